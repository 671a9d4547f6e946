// The one frame loop of the programs: the order of a frame's steps, where an event ends the loop, the frame
// count that ends it, and the frame clock that holds the rate (on the process clock, set by hand).
#include "app/frame_loop.hpp"
#include "support/test_support.hpp"

#include <algorithm>
#include <deque>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace orro {
namespace {

using Lines = std::vector<std::string>;

// A host that hands out the queued frames' events and logs what the loop asks of it.
class FakeHost final : public FrameHost {
public:
    explicit FakeHost(std::deque<std::vector<InputEvent>> frames)
        : frames_(std::move(frames))
    {
    }
    std::vector<InputEvent> events() override
    {
        log.push_back("events");
        if (frames_.empty())
            return { InputEvent::quit() }; // ends a loop that the test forgot to end
        std::vector<InputEvent> next = std::move(frames_.front());
        frames_.pop_front();
        return next;
    }
    DrawSurface& surface() override
    {
        log.push_back("surface");
        return surface_;
    }
    void present() override { log.push_back("present"); }
    void wait(int fps) override { log.push_back("wait " + std::to_string(fps)); }

    Lines log;

private:
    std::deque<std::vector<InputEvent>> frames_;
    DrawSurface surface_ { 4, 4 };
};

// Steps that log into the host's log; Escape ends the loop.
FrameSteps logging_steps(FakeHost& host)
{
    return { [&host](const InputEvent& e) {
                host.log.push_back(e.is_key(Key::Escape) ? "Escape" : "event");
                return !e.is_key(Key::Escape) && e.kind != InputEvent::Kind::Quit;
            },
        [&host] { host.log.push_back("update"); },
        [&host](DrawSurface& s) { host.log.push_back("draw " + std::to_string(s.width())); } };
}

TEST(FrameLoopTest, EachFrameTakesEventsUpdatesDrawsPresentsAndWaits)
{
    FakeHost host({ { test::key(Key::Down), test::key(Key::Up) }, {},
        { test::key(Key::Down), test::key(Key::Escape), test::key(Key::Up) } });
    EXPECT_EQ(run_frame_loop(host, logging_steps(host), 20), 2);
    const Lines frame = { "update", "surface", "draw 4", "present", "wait 20" };
    Lines expected = { "events", "event", "event" };
    expected.insert(expected.end(), frame.begin(), frame.end());
    expected.push_back("events");
    expected.insert(expected.end(), frame.begin(), frame.end());
    // The event that ends the loop is the last thing done: the frame's later events are dropped, nothing
    // is drawn.
    expected.insert(expected.end(), { "events", "event", "Escape" });
    EXPECT_EQ(host.log, expected);
}

TEST(FrameLoopTest, AFrameCountEndsTheLoopAfterThatFramesPresent)
{
    for (const long count : { 1L, 3L }) {
        SCOPED_TRACE(count);
        FakeHost host({ {}, {}, {}, {}, {} });
        EXPECT_EQ(run_frame_loop(host, logging_steps(host), 30, count), count);
        EXPECT_EQ(std::count(host.log.begin(), host.log.end(), "present"), count);
        EXPECT_EQ(std::count(host.log.begin(), host.log.end(), "wait 30"), count - 1);
        EXPECT_EQ(host.log.back(), "present") << "no wait after the last frame";
    }
    // No count (0 or less): the loop runs until an event ends it.
    FakeHost host({ {}, {}, {} });
    EXPECT_EQ(run_frame_loop(host, logging_steps(host), 20, 0), 3);
}

// The frame clock on the process clock, set by hand: a sleep moves the clock by what it slept, less the
// shortfall of a sleep that wakes early.
std::vector<std::uint64_t> g_sleeps;
std::uint64_t g_shortfall = 0;

std::uint64_t manual_now()
{
    return clock().ticks();
}

void manual_sleep(std::uint64_t ms)
{
    g_sleeps.push_back(ms);
    const std::uint64_t short_by = std::min(g_shortfall, ms);
    g_shortfall -= short_by;
    clock().advance(ms - short_by);
}

class FrameClockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_sleeps.clear();
        g_shortfall = 0;
        clock().set_ticks(1000);
    }
    void TearDown() override { clock().use_real_time(); }
    FrameClock frames { manual_now, manual_sleep };
};

TEST_F(FrameClockTest, EachWaitEndsAFrameTimeAfterTheLast)
{
    frames.wait(20);
    EXPECT_TRUE(g_sleeps.empty()) << "the first frame waits for nothing";
    clock().advance(10); // the frame's work took 10 ms of its 50
    frames.wait(20);
    EXPECT_EQ(g_sleeps, (std::vector<std::uint64_t> { 40 }));
    EXPECT_EQ(clock().ticks(), 1050u);

    clock().advance(70); // a frame that overran its time: no sleep, the next frame counts from now
    frames.wait(20);
    EXPECT_EQ(g_sleeps.size(), 1u);
    clock().advance(5);
    frames.wait(40);
    EXPECT_EQ(g_sleeps.back(), 20u);
    EXPECT_EQ(clock().ticks(), 1145u);
}

TEST_F(FrameClockTest, ASleepThatWakesEarlyIsMadeUpToTheDueTime)
{
    frames.wait(20);
    g_shortfall = 3;
    frames.wait(20);
    EXPECT_EQ(g_sleeps, (std::vector<std::uint64_t> { 50, 1, 1, 1 }));
    EXPECT_EQ(clock().ticks(), 1050u);
}

} // namespace
} // namespace orro
