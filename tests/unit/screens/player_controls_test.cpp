// The player's controls (`player.controls`): the volume by keys, wheel and the touch slider, seeking by the
// bar and Shift+Left/Right, the shuffle and repeat toggles, what they draw, and nothing of it without the
// key.
#include "screens/player_controls.hpp"
#include "support/player_fixtures.hpp"

#include <gtest/gtest.h>

namespace orro {
namespace {

using test::key;
using test::motion;
using test::press_at;
using test::release_at;
using test::wheel;

// Drives a player screen, with its controls switched on in all tests but the last, by keys, wheel,
// presses and drags, then reads the outcome from the session's volume, position and modes or from
// the window's pixels. The fixture's helpers build that player and look for drawn marks, and
// count_colour counts exact matches within a rectangle. Time limits are passed by advancing the
// fixture's clock, not by waiting. Tests that change the volume put it back to 100 at their end.
int count_colour(const DrawSurface& s, Rect area, Color c)
{
    int n = 0;
    for (int y = area.y; y < area.y + area.h; ++y)
        for (int x = area.x; x < area.x + area.w; ++x)
            n += s.get_pixel(x, y) == c ? 1 : 0;
    return n;
}

class PlayerControlsTest : public test::PlayerFixture {
protected:
    // The setting goes first because the screen is made with it. Starting at index 1 of three
    // tracks leaves a neighbour on each side. Each call adds tracks, so a test that calls this
    // again clears records before.
    std::unique_ptr<PlayerScreen> player(Touch touch = Touch::Off)
    {
        settings.controls = true;
        add_tracks(3, 6.0);
        return make_player(1, touch);
    }
    // Whether anything is drawn right of the time line, where the level and the modes are written.
    bool note_drawn(PlayerScreen& p)
    {
        p.draw_at(0.0);
        if (p.controls)
            p.controls->draw(window);
        return test::has_marks(window, { 300, 262, 132, 20 }, palette.background);
    }
    InputEvent shifted(Key k)
    {
        InputEvent e = key(k);
        e.shift = true;
        return e;
    }
};

TEST_F(PlayerControlsTest, VolumeByKeysWheelAndMediaKeysInStepsOfFive)
{
    auto p = player();
    session.set_volume(50);
    // The volumes build on each other from 50, so the order counts: a key moves 5 and the wheel 5
    // per step, as wheel(2) takes 65 to 75 and wheel(-3) takes 60 to 45.
    const struct {
        InputEvent event;
        int volume;
    } steps[] = {
        { key(Key::Up), 55 },
        { key(Key::None, "+"), 60 },
        { key(Key::VolumeUp), 65 },
        { wheel(2), 75 },
        { key(Key::Down), 70 },
        { key(Key::None, "-"), 65 },
        { key(Key::VolumeDown), 60 },
        { wheel(-3), 45 },
    };
    for (const auto& s : steps) {
        p->handle_event(s.event);
        EXPECT_EQ(session.volume(), s.volume);
    }
    EXPECT_TRUE(p->controls->level_shown());
    EXPECT_TRUE(note_drawn(*p)) << "the level is written while it changes";
    // The level is gone as soon as exactly LEVEL_SHOWN_MS have passed.
    clock().advance(PlayerControls::LEVEL_SHOWN_MS);
    EXPECT_FALSE(p->controls->level_shown());
    EXPECT_FALSE(note_drawn(*p)) << "and then no more (no mode is on)";
    // A change from elsewhere (a remote) is shown too.
    session.set_volume(20);
    // The volume was set on the session directly, with no event to the player, so update() has to
    // notice it.
    p->update();
    EXPECT_TRUE(p->controls->level_shown());
    session.set_volume(100);
}

TEST_F(PlayerControlsTest, APressOrDragOnTheBarSeeksThereAndShiftArrowsMoveTenSeconds)
{
    for (const bool through : { false, true }) {
        SCOPED_TRACE(through ? "playing through" : "the mixer's stream");
        settings.continue_list = through;
        records.clear();
        auto p = player();
        const Rect bar = PlayerControls::BAR;
        // The band 40 pixels tall about the bar takes the press; above it, nothing.
        p->handle_event(press_at(bar.x + bar.w / 2, bar.y - 15));
        // Half of the bar on a 6 s track is 3000 ms; the margin allows for the track playing on
        // meanwhile.
        EXPECT_NEAR(session.position_ms(), 3000.0, 80.0);
        EXPECT_TRUE(p->controls->dragging());
        // This point is below the band, but a drag once begun goes on following x.
        p->handle_event(motion(bar.x + bar.w / 4, bar.y + 30));
        EXPECT_DOUBLE_EQ(p->controls->shown_seconds(3.0, 6.0), 1.5) << "the bar follows the finger at once";
        // Seeks within a drag are spaced in time, so the clock moves on before the motion that has
        // to reach the session.
        clock().advance(PlayerControls::DRAG_SEEK_MS);
        p->handle_event(motion(bar.x + bar.w / 4, bar.y));
        EXPECT_NEAR(session.position_ms(), 1500.0, 80.0);
        p->handle_event(release_at(bar.x - 5, bar.y));
        EXPECT_FALSE(p->controls->dragging());
        EXPECT_LT(session.position_ms(), 80.0) << "released left of the bar: the start";
        p->handle_event(press_at(bar.x + bar.w / 2, bar.y - 25));
        EXPECT_LT(session.position_ms(), 300.0) << "outside the band: no seek";

        p->handle_event(shifted(Key::Right));
        EXPECT_NEAR(session.position_ms(), 6000.0, 400.0) << "ten seconds on: the end of a 6 s track";
        // 5 s less 10 s would be negative, so the seek has to stop at the start.
        session.seek_to(5000.0);
        p->handle_event(shifted(Key::Left));
        EXPECT_LT(session.position_ms(), 80.0);
        EXPECT_EQ(session.current(), 1u) << "Shift+arrows seek; they change no track";
        p->handle_event(key(Key::Left));
        EXPECT_EQ(session.current(), 0u) << "plain Left still steps back";
    }
}

TEST_F(PlayerControlsTest, SAndRToggleTheModesAndTheModesAreWritten)
{
    auto p = player();
    EXPECT_FALSE(note_drawn(*p));
    p->handle_event(key(Key::None, "s"));
    EXPECT_TRUE(session.shuffle());
    EXPECT_TRUE(note_drawn(*p));
    // Repeat goes from Off to All, One and Off again. Case makes no difference to the keys: S
    // below switches off what s switched on.
    const Repeat cycle[] = { Repeat::All, Repeat::One, Repeat::Off };
    for (const Repeat r : cycle) {
        p->handle_event(key(Key::None, "R"));
        EXPECT_EQ(session.repeat(), r);
    }
    p->handle_event(key(Key::None, "S"));
    EXPECT_FALSE(session.shuffle());
    EXPECT_FALSE(note_drawn(*p));
    // Without touch the icons' places are the player's usual ones: a press there does nothing here.
    p->handle_event(press_at(PlayerControls::SHUFFLE_RECT.x + 5, 5));
    EXPECT_FALSE(session.shuffle());
}

TEST_F(PlayerControlsTest, TouchIconsToggleAndTheVolumeButtonOpensASlider)
{
    auto p = player(Touch::On);
    const Rect shuffle = PlayerControls::SHUFFLE_RECT, repeat = PlayerControls::REPEAT_RECT;
    EXPECT_GE(shuffle.w, 44);
    EXPECT_GE(shuffle.h, 44);
    // Presses 2 pixels inside the edges check that the rectangle answers close to its border, not
    // just at its middle.
    p->handle_event(press_at(shuffle.x + 2, shuffle.y + shuffle.h - 2));
    EXPECT_TRUE(session.shuffle());
    p->handle_event(press_at(repeat.x + repeat.w / 2, repeat.y + 2));
    EXPECT_EQ(session.repeat(), Repeat::All);

    // The icons show their state: the accent when on.
    p->draw_at(0.0);
    p->controls->draw(window);
    EXPECT_GT(count_colour(window, shuffle, palette.accent), 10);

    const Rect button = PlayerControls::volume_rect(320);
    p->handle_event(press_at(button.x + button.w / 2, button.y + button.h / 2));
    ASSERT_TRUE(p->controls->panel_open());
    const Rect panel = PlayerControls::PANEL;
    EXPECT_GE(panel.h, 44);
    // A press in the panel sets the volume where it lands, a drag moves it on.
    p->handle_event(press_at(panel.x + 14, panel.y + 5));
    EXPECT_EQ(session.volume(), 0);
    // Volume 0 lies 14 pixels into the panel and 75 pixels further is 50, so the full range takes
    // 150 pixels.
    p->handle_event(motion(panel.x + 14 + 75, panel.y + 30));
    EXPECT_EQ(session.volume(), 50);
    p->handle_event(release_at(panel.x + 14 + 75, panel.y + 30));
    clock().advance(PlayerControls::PANEL_OPEN_MS);
    p->update();
    EXPECT_FALSE(p->controls->panel_open()) << "it closes by itself";
    session.set_volume(100);
}

TEST_F(PlayerControlsTest, WithoutTheKeyTheControlsAreNotThere)
{
    // Calls make_player() directly, because player() would switch the controls on.
    add_tracks(2, 6.0);
    auto p = make_player(0);
    ASSERT_FALSE(p->controls);
    session.set_volume(50);
    // With the controls, Up and wheel(3) would take 50 to 70, and s and r would change the modes;
    // here each has to be without effect.
    for (const InputEvent& e : { key(Key::Up), wheel(3), key(Key::None, "s"), key(Key::None, "r") })
        p->handle_event(e);
    p->handle_event(press_at(PlayerControls::BAR.x + 100, PlayerControls::BAR.y));
    EXPECT_EQ(session.volume(), 50);
    EXPECT_FALSE(session.shuffle());
    EXPECT_EQ(session.repeat(), Repeat::Off);
    EXPECT_LT(session.position_ms(), 500.0);
    session.set_volume(100);
}

} // namespace
} // namespace orro
