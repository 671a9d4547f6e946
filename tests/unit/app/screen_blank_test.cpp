// The idle blank: black after the configured time without input, not drawn while black, woken by the first
// press or key, which does nothing else.
#include "app/frame_loop.hpp"
#include "app/screen_blank.hpp"
#include "support/test_support.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace orro {
namespace {

using Frame = ScreenBlank::Frame;
using test::key;
using test::motion;
using test::press_at;
using test::release_at;

const char* name(Frame f)
{
    switch (f) {
    case Frame::Draw:
        return "draw";
    case Frame::Black:
        return "black";
    case Frame::Skip:
        return "skip";
    }
    return "?";
}

// A timeline of events and frames: each step is an event (and whether it passes) or a frame (and what the
// window does), at a time in milliseconds.
struct Step {
    std::uint64_t at;
    std::optional<InputEvent> event; // none: a frame
    std::string expected; // "pass" or "stop" for an event; "draw", "black" or "skip" for a frame
};

void run(ScreenBlank& blank, const std::vector<Step>& steps)
{
    for (const Step& s : steps) {
        SCOPED_TRACE(::testing::Message() << "at " << s.at << " ms");
        if (s.event)
            EXPECT_EQ(blank.pass(*s.event, s.at) ? "pass" : "stop", s.expected);
        else
            EXPECT_EQ(name(blank.frame(s.at)), s.expected);
    }
}

TEST(ScreenBlankTest, BlackAfterTheTimeWithoutInputAndTheWakingTapDoesNothingElse)
{
    ScreenBlank blank(5000, 1000);
    run(blank,
        {
            { 4999, std::nullopt, "draw" }, { 5000, key(Key::Down), "pass" }, // input puts it off
            { 9999, std::nullopt, "draw" }, { 10000, std::nullopt, "black" }, { 10050, std::nullopt, "skip" },
            { 10060, motion(10, 10), "stop" }, // a motion neither wakes nor passes
            { 10070, release_at(10, 10), "stop" }, { 20000, std::nullopt, "skip" },
            { 20001, press_at(100, 100), "stop" }, // wakes, and is no tap
            { 20010, motion(100, 130), "stop" }, { 20020, release_at(100, 130), "stop" },
            { 20050, std::nullopt, "draw" }, { 20060, press_at(100, 100), "pass" }, // the next tap is a tap
            { 20070, release_at(100, 100), "pass" }, { 25069, std::nullopt, "draw" },
            { 25070, std::nullopt, "black" },
            { 25080, key(Key::Enter), "stop" }, // a key wakes and chooses nothing
            { 25090, std::nullopt, "draw" },
            { 25100, InputEvent::quit(), "pass" }, // a window close always passes
        });
}

TEST(ScreenBlankTest, AWakingIsToldOnceEvenWhenTheBlankStartsAndEndsBetweenTwoAsks)
{
    ScreenBlank blank(5000, 0);
    EXPECT_FALSE(blank.take_waking());
    EXPECT_EQ(blank.frame(5000), Frame::Black);
    EXPECT_FALSE(blank.pass(key(Key::Down), 5010)); // woken before anyone asked while it was blank
    EXPECT_TRUE(blank.take_waking());
    EXPECT_FALSE(blank.take_waking());
    EXPECT_TRUE(blank.pass(key(Key::Down), 5020)); // awake: a key is no waking
    EXPECT_EQ(blank.frame(5030), Frame::Draw);
    EXPECT_FALSE(blank.take_waking());
}

TEST(ScreenBlankTest, ZeroNeverBlanks)
{
    ScreenBlank blank(0, 0);
    run(blank,
        { { 0, std::nullopt, "draw" }, { 86'400'000, std::nullopt, "draw" },
            { 86'400'001, press_at(1, 1), "pass" } });
}

TEST(ScreenBlankTest, TheLoopNeitherDrawsNorPresentsASkippedFrame)
{
    struct Host final : FrameHost {
        int frames = 0;
        std::vector<std::string> log;
        DrawSurface s { 4, 4 };
        std::vector<InputEvent> events() override
        {
            return ++frames > 4 ? std::vector<InputEvent> { InputEvent::quit() } : std::vector<InputEvent> {};
        }
        DrawSurface& surface() override { return s; }
        void present() override { log.push_back("present"); }
        void wait(int) override { log.push_back("wait"); }
    } host;
    int frame = 0;
    const FrameSteps steps { [](const InputEvent& e) { return e.kind != InputEvent::Kind::Quit; },
        [&host] { host.log.push_back("update"); }, [&host](DrawSurface&) { host.log.push_back("draw"); } };
    EXPECT_EQ(run_frame_loop(host, steps, 20, 0, [&frame] { return ++frame >= 3; }), 2);
    EXPECT_EQ(host.log,
        (std::vector<std::string> { "update", "draw", "present", "wait", "update", "draw", "present", "wait",
            "update", "wait", "update", "wait" }));
}

} // namespace
} // namespace orro
