// Work on a thread of its own (a track's load, a cover's read): work that hangs (a read of a share that does
// not answer) holds the caller no longer than its wait, its result comes later, a later start supersedes it,
// a superseded one still counts as out until it comes back, and a failure reaches the caller.
#include "base/load_on_thread.hpp"
#include "support/files.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace orro {
namespace {

using std::chrono::milliseconds;

// Work that waits while it is shut, as a read of a share that hangs.
struct Hold {
    std::mutex mutex;
    std::condition_variable changed;
    bool shut = true;

    void wait()
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return !shut; });
    }
    void open()
    {
        std::lock_guard lock(mutex);
        shut = false;
        changed.notify_all();
    }
};

// A result that counts its destruction, to see a dropped one freed.
std::atomic<int> g_freed { 0 };
struct Counted {
    std::string text;
    bool owner = true;
    explicit Counted(std::string t)
        : text(std::move(t))
    {
    }
    Counted(Counted&& other) noexcept
        : text(std::move(other.text))
    {
        other.owner = false;
    }
    Counted& operator=(Counted&& other) noexcept
    {
        text = std::move(other.text);
        other.owner = false;
        return *this;
    }
    ~Counted()
    {
        if (owner)
            ++g_freed;
    }
};

// Takes the result once the work has come back (the test's own bound on waiting is only for a fault).
template <class Result> std::optional<Result> take_when_back(LoadOnThread<Result>& loader)
{
    for (int i = 0; i < 1000; ++i) {
        if (std::optional<Result> r = loader.take())
            return r;
        std::this_thread::sleep_for(milliseconds(10));
    }
    return std::nullopt;
}

TEST(LoadOnThread, WorkThatComesBackWithinTheWaitIsTakenAtOnce)
{
    LoadOnThread<std::string> loader;
    ASSERT_TRUE(loader.start([] { return std::string("track"); }, milliseconds(5000)));
    const std::optional<std::string> r = loader.take();
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(*r, "track");
    EXPECT_FALSE(loader.pending());
}

TEST(LoadOnThread, WorkThatHangsLetsTheCallerGoOnAndIsTakenWhenItComesBack)
{
    Hold hold;
    LoadOnThread<std::string> loader;
    // The work never comes back while held: the start returns only because it waits no longer than asked.
    EXPECT_FALSE(loader.start(
        [&] {
            hold.wait();
            return std::string("late");
        },
        milliseconds(50)));
    EXPECT_TRUE(loader.pending());
    EXPECT_FALSE(loader.take().has_value()) << "nothing while it hangs";
    EXPECT_TRUE(loader.pending());
    hold.open();
    const std::optional<std::string> r = take_when_back(loader);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(*r, "late");
    EXPECT_FALSE(loader.pending());
}

TEST(LoadOnThread, ALaterStartSupersedesAHangingOneWhoseResultIsFreedOnItsThread)
{
    Hold hold;
    std::atomic<bool> first_back { false };
    LoadOnThread<Counted> loader;
    EXPECT_FALSE(loader.start(
        [&] {
            hold.wait();
            Counted c("first");
            first_back = true;
            return c;
        },
        milliseconds(20)));
    const int freed_before = g_freed.load();
    ASSERT_TRUE(loader.start([] { return Counted("second"); }, milliseconds(5000)));
    {
        const std::optional<Counted> r = loader.take();
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->text, "second");
    }
    EXPECT_EQ(g_freed.load(), freed_before + 1) << "the second, taken and gone";
    EXPECT_FALSE(loader.pending());
    // The second's thread ends just after its result is given; the first, superseded, stays on its own.
    EXPECT_TRUE(test::eventually([&] { return loader.running() == 1; }));
    EXPECT_GE(works_out(), 1);
    // The first comes back after it was superseded: its result is freed, never taken.
    hold.open();
    for (int i = 0; i < 1000 && g_freed.load() < freed_before + 2; ++i)
        std::this_thread::sleep_for(milliseconds(10));
    EXPECT_TRUE(first_back.load());
    EXPECT_EQ(g_freed.load(), freed_before + 2);
    EXPECT_TRUE(test::eventually([&] { return loader.running() == 0; }));
    EXPECT_FALSE(loader.take().has_value());
}

TEST(LoadOnThread, AFailureOfTheWorkIsRaisedWhereItIsTaken)
{
    for (const int wait_ms : { 5000, 0 }) {
        SCOPED_TRACE(wait_ms);
        Hold hold;
        if (wait_ms > 0)
            hold.open();
        LoadOnThread<int> loader;
        const bool back = loader.start(
            [&]() -> int {
                hold.wait();
                throw std::runtime_error("cannot read the track");
            },
            milliseconds(wait_ms));
        EXPECT_EQ(back, wait_ms > 0);
        hold.open();
        try {
            (void)take_when_back(loader);
            ADD_FAILURE() << "no failure raised";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "cannot read the track");
        }
        EXPECT_FALSE(loader.pending());
    }
}

} // namespace
} // namespace orro
