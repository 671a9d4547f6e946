#include "base/stop_signals.hpp"

#include <array>
#include <atomic>
#include <cassert>
#include <csignal>

namespace orro {

namespace {

constexpr std::array<int, 3> SIGNALS { SIGTERM, SIGINT, SIGHUP };

// Written by the handler, read by the frame loop: a lock-free atomic is safe in a handler, and a plain
// sig_atomic_t would not be safe to read from another thread.
std::atomic<int> g_caught { 0 };
static_assert(std::atomic<int>::is_always_lock_free);
std::array<struct sigaction, SIGNALS.size()> g_before {};
bool g_installed = false;

extern "C" void note_stop_signal(int sig)
{
    int none = 0;
    g_caught.compare_exchange_strong(none, sig, std::memory_order_relaxed);
}

} // namespace

StopSignals::StopSignals()
{
    assert(!g_installed);
    g_caught.store(0, std::memory_order_relaxed);
    struct sigaction action { };
    action.sa_handler = note_stop_signal;
    sigemptyset(&action.sa_mask);
    // SA_RESETHAND: the next signal of the kind takes the default action. SA_RESTART: reads and writes that
    // the signal falls into go on rather than fail.
    action.sa_flags = static_cast<int>(SA_RESETHAND | SA_RESTART); // SA_RESETHAND is the sign bit
    for (std::size_t i = 0; i < SIGNALS.size(); ++i)
        sigaction(SIGNALS[i], &action, &g_before[i]);
    g_installed = true;
}

StopSignals::~StopSignals()
{
    for (std::size_t i = 0; i < SIGNALS.size(); ++i)
        sigaction(SIGNALS[i], &g_before[i], nullptr);
    g_caught.store(0, std::memory_order_relaxed);
    g_installed = false;
}

int stop_signal()
{
    return g_caught.load(std::memory_order_relaxed);
}

} // namespace orro
