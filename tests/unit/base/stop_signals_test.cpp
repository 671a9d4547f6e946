// The stop signals: each of SIGTERM, SIGINT and SIGHUP is noted and nothing else happens; a second one of the
// kind ends the program; gone, the guard leaves the actions as it found them.
#include "base/stop_signals.hpp"

#include <csignal>
#include <gtest/gtest.h>

namespace orro {
namespace {

volatile std::sig_atomic_t g_before_seen = 0;
extern "C" void before_handler(int sig)
{
    g_before_seen = sig;
}

TEST(StopSignalsTest, EachSignalIsNotedAndTheActionsBeforeComeBack)
{
    for (const int sig : { SIGTERM, SIGINT, SIGHUP }) {
        SCOPED_TRACE(sig);
        const auto old = std::signal(sig, before_handler);
        {
            StopSignals guard;
            EXPECT_EQ(stop_signal(), 0);
            ASSERT_EQ(std::raise(sig), 0);
            EXPECT_EQ(stop_signal(), sig) << "noted, and the program goes on";
            EXPECT_EQ(g_before_seen, 0) << "the handler before is not called";
        }
        EXPECT_EQ(stop_signal(), 0) << "forgotten with the guard";
        ASSERT_EQ(std::raise(sig), 0);
        EXPECT_EQ(g_before_seen, sig) << "the action before is back";
        g_before_seen = 0;
        std::signal(sig, old);
    }
}

TEST(StopSignalsTest, TheFirstSignalIsKeptAndASecondOfTheKindEndsTheProgram)
{
    {
        StopSignals guard;
        ASSERT_EQ(std::raise(SIGHUP), 0);
        ASSERT_EQ(std::raise(SIGINT), 0);
        EXPECT_EQ(stop_signal(), SIGHUP);
    }
    EXPECT_EXIT(
        {
            StopSignals guard;
            std::raise(SIGTERM);
            std::raise(SIGTERM);
        },
        ::testing::KilledBySignal(SIGTERM), "");
}

} // namespace
} // namespace orro
