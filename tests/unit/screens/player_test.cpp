// The player screen (screens/player.hpp) with the real engine (dummy audio), real fonts and an off-screen
// window: keys, icons, the slide, drawing, touch, playing a list through, and hostile files.
#include "audio/playback.hpp"
#include "config/config.hpp"
#include "covers/cover.hpp"
#include "screens/menu.hpp"
#include "screens/player.hpp"
#include "support/audio_fixtures.hpp"
#include "support/hostile_folder.hpp"
#include "support/player_fixtures.hpp"
#include "support/test_support.hpp"
#include "ui_elements/icon.hpp"

#include <chrono>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace orro {
namespace {

using test::key;
using test::press_at;

// Adds nothing to the shared fixture. It gives these tests a suite name of their own, while the
// tracks, the session, the window and the captured output come from test::PlayerFixture.
class PlayerTest : public test::PlayerFixture { };

// Builds a player over the middle one of three tracks, so that a player that ignored its start
// index would show up in `current`. The four lines are compared whole and in order, and the
// slide's fields are read before an update has run.
TEST_F(PlayerTest, ConstructionStartsTheTrackAndWritesFourLinesEachTime)
{
    add_tracks(3);
    // The second round shows that the four lines belong to the constructor, not to the process: a
    // line written once would be absent here, and output left over from round one would make the
    // count eight.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        auto player = make_player(1);
        const auto lines = output_lines();
        ASSERT_EQ(lines.size(), 4u) << output;
        EXPECT_EQ(lines[0], "<image 36x36 ARGB> <image 36x36 ARGB> <image 36x36 ARGB>");
        EXPECT_EQ(lines[1], std::filesystem::current_path().string());
        // The folder is spelled this way in the icon paths the other tests load too, so the
        // expected text has to match it letter for letter.
        EXPECT_EQ(lines[2], "assets/controlls");
        EXPECT_EQ(lines[3], "assets/controlls/previous.png");
        EXPECT_EQ(player->current, 1u);
        EXPECT_TRUE(player->playing);
        EXPECT_TRUE(playback().started());
        EXPECT_EQ(player->title_offset, 0.0);
        EXPECT_EQ(player->scroll_direction, 1);
        // 1024.0 is the test clock's wall time at the load. The slide tests below count their
        // steps from the same value.
        EXPECT_EQ(player->last_scroll_time, 1024.0);
        EXPECT_EQ(player->scroll_paused_until, 0.0);
    }
}

// The keys and the icons' squares, without touch and with it: each step is one event to the player, with the
// answer and the player's state after it. A change of the touch column starts a new player over the second of
// three tracks.
TEST_F(PlayerTest, EventTableAndHitSquares)
{
    add_tracks(3);
    // One row of the table. `current` and `playing` hold the state after the event, and rows with
    // the same touch setting share a player, so each starts from where the row above left it. A
    // row inserted or moved changes what the rows below must expect.
    struct Step {
        Touch touch;
        const char* what;
        InputEvent event;
        bool back;
        std::size_t current;
        bool playing;
    };
    // The presses sit on the squares' edges. Without touch, previous spans x 265 to 265 + 36 - 1 =
    // 300, so 301 misses. With touch the square grows by 6 px on each side: x 259 to 306 and y 184
    // to 231. Next then ends at 377 - 6 + 48 - 1 = 418, so 419 misses.
    constexpr Touch OFF = Touch::Off, ON = Touch::On;
    // The icons are drawn 36 px square at x 265, 321 and 377, y 190; with touch each takes a 48 px square.
    const Step steps[] = {
        { OFF, "space pauses", key(Key::Space, " "), false, 1, false },
        { OFF, "enter resumes", key(Key::Enter), false, 1, true },
        { OFF, "keypad enter does nothing", key(Key::KeypadEnter), false, 1, true },
        { OFF, "left", key(Key::Left), false, 0, true },
        { OFF, "left wraps to the last", key(Key::Left), false, 2, true },
        { OFF, "right wraps to the first", key(Key::Right), false, 0, true },
        { OFF, "right", key(Key::Right), false, 1, true },
        { OFF, "escape answers back", key(Key::Escape), true, 1, true },
        { OFF, "other keys", key(Key::Up), false, 1, true },
        { OFF, "typed text", key(Key::None, "a"), false, 1, true },
        { OFF, "previous square, first pixel", press_at(265, 190), false, 0, true },
        { OFF, "previous square, last pixel", press_at(300, 225), false, 2, true },
        { OFF, "between previous and play", press_at(301, 190), false, 2, true },
        { OFF, "play square, first pixel", press_at(321, 190), false, 2, false },
        { OFF, "play square, last pixel", press_at(356, 225), false, 2, true },
        { OFF, "next square, first pixel", press_at(377, 190), false, 0, true },
        { OFF, "next square, last pixel", press_at(412, 225), false, 1, true },
        { OFF, "right of next", press_at(413, 225), false, 1, true },
        { OFF, "below the row", press_at(377, 226), false, 1, true },
        { OFF, "above the row", press_at(377, 189), false, 1, true },
        { OFF, "right button on previous", press_at(265, 190, 3), false, 1, true },
        { OFF, "release on previous", test::release_at(265, 190), false, 1, true },
        { OFF, "motion over play", test::motion(330, 200), false, 1, true },
        { OFF, "wheel", test::wheel(-1), false, 1, true },
        { OFF, "the back control's corner without touch", press_at(10, 10), false, 1, true },
        { OFF, "previous's touch square without touch", press_at(259, 184), false, 1, true },
        { OFF, "next's touch square without touch", press_at(418, 231), false, 1, true },
        { ON, "back control", press_at(10, 10), true, 1, true },
        { ON, "previous, 6 px left and above its picture", press_at(259, 184), false, 0, true },
        { ON, "previous, its square's last pixel", press_at(306, 231), false, 2, true },
        { ON, "between previous and play", press_at(309, 200), false, 2, true },
        { ON, "play, left of its picture", press_at(315, 200), false, 2, false },
        { ON, "next, right of its picture (a new track plays)", press_at(418, 231), false, 0, true },
        { ON, "right of next's square", press_at(419, 231), false, 0, true },
        { ON, "below the squares", press_at(330, 232), false, 0, true },
    };
    std::unique_ptr<PlayerScreen> player;
    // Starts empty, and an empty optional differs from both touch values, so the first row builds
    // the first player without a special case.
    std::optional<Touch> touch;
    for (const Step& s : steps) {
        SCOPED_TRACE(::testing::Message() << s.what << (s.touch == ON ? ", touch on" : ""));
        if (touch != s.touch) {
            // Destroys the old player before the new one is built. The assignment alone would
            // construct the new player first, and two players would briefly exist over the same
            // session and engine.
            player.reset();
            player = make_player(1, s.touch);
            touch = s.touch;
        }
        // From track 1, the first "left" gives 0 and the second wraps to 2; "right" then wraps to
        // 0 and the next gives 1. An unhandled event must leave both fields as the row above had
        // them.
        const ScreenResult answer = player->handle_event(s.event);
        EXPECT_EQ(std::holds_alternative<result::Back>(answer), s.back);
        if (!s.back) {
            // Rejects other answers as well as Back: a step that stays on the screen must answer
            // with the empty alternative of the variant, not with some further result.
            EXPECT_TRUE(std::holds_alternative<std::monostate>(answer));
        }
        EXPECT_EQ(player->current, s.current);
        EXPECT_EQ(player->playing, s.playing);
    }
}

// Reads the settings from an empty mapping, then from one with both keys set, then from one with a
// value of the wrong type.
TEST(PlayerSettingsTest, ReadFromTheKeysWithTheirDefaults)
{
    const PlayerSettings absent = player_settings(ConfigDict(ConfigMapping {}));
    EXPECT_EQ(absent.screen_height, 320);
    EXPECT_FALSE(absent.continue_list);
    const PlayerSettings set
        = player_settings(ConfigDict(ConfigMapping { { "screen", ConfigMapping { { "height", 400 } } },
            { "player", ConfigMapping { { "continue", true } } } }));
    EXPECT_EQ(set.screen_height, 400);
    EXPECT_TRUE(set.continue_list);
    // A number where a boolean belongs is an error. It is neither taken as true nor replaced by
    // the default.
    EXPECT_THROW(
        player_settings(ConfigDict(ConfigMapping { { "player", ConfigMapping { { "continue", 3 } } } })),
        ConfigError);
}

// The icon row keeps its distance from the bottom of the configured height: y is 190 at 320, which
// is 130 above the bottom, so at 400 it is 400 - 130 = 270. The height comes from the settings;
// the window is not resized here.
TEST_F(PlayerTest, TheIconRowFollowsTheConfiguredHeight)
{
    add_tracks(2);
    settings.screen_height = 400;
    auto player = make_player(0);
    player->handle_event(press_at(265, 190));
    EXPECT_EQ(player->current, 0u) << "the default row is empty now";
    player->handle_event(press_at(377, 270));
    EXPECT_EQ(player->current, 1u);
    // 305 is the row's last pixel at this height (270 + 35), so this press checks the lower edge
    // of the moved square, as the first press checked that nothing was left at the old one.
    player->handle_event(press_at(321, 305));
    EXPECT_FALSE(player->playing);

    player->draw_at(0.0);
    expect_icon(player->ic_next, { 377, 270 }, "height_400_next");
    expect_icon(player->ic_play, { 321, 270 }, "height_400_play");
    // The bar and the time text stay where they were.
    EXPECT_EQ(window.get_pixel(240, 254), (Color { 200, 200, 200, 255 }));
}

// With one track, both directions wrap to index 0, so `current` cannot tell a fresh load from a
// key that did nothing. The position and the playing flag do that instead.
TEST_F(PlayerTest, OneTrackStepsToItselfAndStartsAgain)
{
    // Three seconds leave room to wait for 200 ms of playing, twice, without reaching the track's
    // end.
    add_tracks(1, 3.0);
    auto player = make_player(0);
    for (const Key k : { Key::Right, Key::Left }) {
        // Waits until playback is well past the start. Right after a load the position is near
        // zero anyway, and the comparison below could not tell a restart from a track that simply
        // went on.
        ASSERT_TRUE(test::eventually([] { return playback().position_ms() >= 200.0; }));
        // Pausing freezes the position, so `held` is still right when it is compared. It also
        // gives the check of `playing` something to prove, since the key has to turn a paused
        // player back to playing.
        player->toggle_play();
        const double held = playback().position_ms();
        player->handle_event(key(k));
        EXPECT_EQ(player->current, 0u);
        EXPECT_TRUE(player->playing) << "a new load plays";
        // Compared with the held position and not with zero, because the new load plays at once
        // and may have moved on by the time it is read.
        EXPECT_LT(playback().position_ms(), held) << "from the beginning";
    }
}

// Covers two ways for a load to fail: a file that holds no audio and a file that does not exist.
// In both, the screen is built and drawn as usual, with the track's title and an empty bar.
TEST_F(PlayerTest, AFailedLoadShowsTheTrackWithThePlayIconAndSpaceFlipsTheFlag)
{
    add_tracks(1);
    const auto broken = dir / "broken.mp3";
    test::write_file(broken, "no audio in here\n");
    add_track("Broken One", broken.string());
    const auto missing = dir / "missing.mp3";
    add_track("Missing One", missing.string());

    // Track 0 is a playable one and is left out; 1 is the text file and 2 the missing path.
    for (const std::size_t index : { std::size_t { 1 }, std::size_t { 2 } }) {
        SCOPED_TRACE(records[index].file());
        auto player = make_player(index);
        const auto lines = output_lines();
        // The four lines of a normal construction, then the load error as the fifth.
        ASSERT_EQ(lines.size(), 5u) << output;
        EXPECT_EQ(lines[4].rfind("Error loading track " + records[index].file().str() + ": ", 0), 0u)
            << lines[4];
        // Some cause has to follow the prefix, but its wording is not fixed here, as the two
        // failures need not give the same one.
        EXPECT_GT(lines[4].size(), ("Error loading track " + records[index].file().str() + ": ").size());
        EXPECT_FALSE(player->playing);
        EXPECT_FALSE(playback().loaded()) << "nothing plays on under the failed track's title";

        player->draw();
        expect_icon(player->ic_play, { 321, 190 }, "failed_load_play_icon");
        EXPECT_TRUE(test::has_marks(window, { 242, 40, 218, 30 }, palette.background)) << "the title shows";
        expect_bar_fill(0, "failed_load_bar");

        // Space acts on the flag even with nothing loaded, and the icon follows the flag and not
        // the engine. The second press shows that the flag flips back as well.
        player->handle_event(key(Key::Space, " "));
        EXPECT_TRUE(player->playing);
        player->draw();
        expect_icon(player->ic_pause, { 321, 190 }, "failed_load_pause_icon");
        player->handle_event(key(Key::Space, " "));
        EXPECT_FALSE(player->playing);
    }
}

// A good icon is scaled to 36 by 36 and keeps its alpha. Whatever cannot be decoded gives a square
// of the same size in the fallback colour, so callers need no error path.
TEST_F(PlayerTest, IconsLoadAt36With_AlphaOrFallBackToATranslucentRedSquare)
{
    const Point size { PlayerScreen::ICON_SIZE, PlayerScreen::ICON_SIZE };
    const DrawSurface play = load_icon("assets/controlls/play.png", size, PlayerScreen::ICON_FALLBACK);
    EXPECT_EQ(play.size(), (Point { 36, 36 }));
    // Just the alpha is compared: the colour stored under a fully transparent pixel has no effect
    // on what is seen.
    EXPECT_EQ(play.get_pixel(0, 0).a, 0) << "transparent around the shape";
    EXPECT_EQ(play.get_pixel(18, 18), (Color { 255, 255, 255, 255 }));

    const auto not_png = dir / "not.png";
    test::write_file(not_png, "plain text");
    const auto huge = dir / "huge.png";
    // A PNG header alone, claiming 60000 by 60000. Decoded at four bytes a pixel, that would take
    // about 14.4 GB, so the loader has to give up on it and use the fallback.
    const std::vector<std::uint8_t> header = test::png_header(60000, 60000);
    test::write_file(huge, std::string(header.begin(), header.end()));
    const auto truncated = dir / "truncated.png";
    {
        // Saves a real 50 by 50 picture and keeps the first half of its bytes, so the file starts
        // as a PNG should and fails later than the plain text does.
        DrawSurface s(50, 50);
        fill(s, { 1, 2, 3, 255 });
        s.save_png((dir / "whole.png").string());
        const std::string whole = test::read_file(dir / "whole.png");
        test::write_file(truncated, whole.substr(0, whole.size() / 2));
    }
    // The last entry is the directory itself, a path that exists but cannot be read as a file.
    for (const auto& path : { dir / "missing.png", not_png, huge, truncated, dir.path() }) {
        SCOPED_TRACE(path.string());
        // Googletest allows one stdout capture at a time, so this one is opened and collected
        // within the same pass of the loop.
        testing::internal::CaptureStdout();
        const DrawSurface icon = load_icon(path.string(), size, PlayerScreen::ICON_FALLBACK);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "no message";
        // An ASSERT, because the pixels read next reach x 35 and y 35 and need the full size to be
        // there.
        ASSERT_EQ(icon.size(), (Point { 36, 36 }));
        for (const Point p : { Point { 0, 0 }, Point { 35, 35 }, Point { 18, 7 } })
            EXPECT_EQ(icon.get_pixel(p.x, p.y), (Color { 255, 0, 0, 160 }));
    }
}

TEST_F(PlayerTest, WithoutIconFilesEveryIconIsRedAndTheSquaresStillWork)
{
    add_tracks(3);
    std::unique_ptr<PlayerScreen> player;
    {
        // The icon paths are relative, so a working directory without an assets folder makes every
        // icon load fail. The icons are read during construction, so they stay red after the scope
        // ends and the directory is restored; the player is declared outside because it has to
        // outlive the scope.
        test::ScopedCwd cwd(dir.path());
        player = make_player(0);
    }
    const auto lines = output_lines();
    ASSERT_GE(lines.size(), 2u);
    // The second line names the working directory, which confirms that the player really was built
    // inside the temporary folder.
    EXPECT_EQ(lines[1], dir.path().string());
    for (const DrawSurface* icon :
        { &player->ic_prev, &player->ic_play, &player->ic_pause, &player->ic_next })
        EXPECT_EQ(icon->get_pixel(10, 10), (Color { 255, 0, 0, 160 }));
    // The presses land inside the squares and behave as they do with real pictures: previous wraps
    // from 0 to 2, play pauses, and next wraps from 2 to 0 and plays again, since a new load
    // clears the pause.
    player->handle_event(press_at(280, 200));
    EXPECT_EQ(player->current, 2u);
    player->handle_event(press_at(330, 200));
    EXPECT_FALSE(player->playing);
    player->handle_event(press_at(390, 200));
    EXPECT_EQ(player->current, 0u);
    EXPECT_TRUE(player->playing);

    player->draw_at(0.0);
    // The red square blends over the background.
    const Color bg = palette.background;
    // Integer blending at alpha 160, with 95 = 255 - 160 as the background's share and 127 added
    // to round to the nearest value. Red 255 over 100 gives (40800 + 9500 + 127) / 255 = 197.
    const auto blend
        = [](int red, int under) { return static_cast<std::uint8_t>((red * 160 + under * 95 + 127) / 255); };
    EXPECT_EQ(window.get_pixel(265, 190), (Color { blend(255, bg.r), blend(0, bg.g), blend(0, bg.b), 255 }));
}

// Runs the player with an audio driver that SDL cannot find. It must still show its track and
// answer its keys, and the message about the output must come once, not with every load.
TEST_F(PlayerTest, WithoutAudioOutputThePlayerShowsAndSaysSoOnce)
{
    add_tracks(2);
    // The engine is shared by the tests and may already be running on the dummy driver. It is shut
    // down first, so that building the player has to open the output anew.
    playback().shutdown();
    {
        // SDL looks at this variable when audio is initialised, so it has to be set before the
        // player is built and to stay set while the player is used.
        test::ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
        auto player = make_player(0);
        const auto lines = output_lines();
        // One line for the missing output, the four lines of every construction, then the error
        // for the first track.
        ASSERT_EQ(lines.size(), 6u) << output;
        EXPECT_EQ(lines[0].rfind("No audio output: ", 0), 0u) << lines[0];
        EXPECT_TRUE(lines[0].ends_with("; playing silently")) << lines[0];
        EXPECT_EQ(lines[5], "Error loading track " + records[0].file().str() + ": no audio output");
        EXPECT_FALSE(player->playing);
        testing::internal::CaptureStdout();
        // Right loads the second track, which fails with a line of its own and without a second
        // "No audio output". Space then flips the flag that the failed load left off, which is why
        // `playing` is true further down with nothing to hear.
        player->handle_event(key(Key::Right));
        player->handle_event(key(Key::Space, " "));
        player->update();
        player->draw();
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Error loading track " + records[1].file().str() + ": no audio output\n");
        EXPECT_TRUE(player->playing);
        expect_bar_fill(0, "no_audio_bar");
    }
    // Comes after the scope has put the environment back, so the shared engine starts on the usual
    // driver again for the tests that follow.
    playback().initialise();
}

// The slide, at exact clock values: steps of 1/16 s move 3.125 pixels, so every offset is exact.
class SlideTest : public test::PlayerFixture {
protected:
    // 1/16 and 3.125 are both exact in binary, so sums of them carry no rounding error and the
    // offsets can be compared with EXPECT_EQ. The one-second rest at each turn is 16 steps.
    static constexpr double STEP = 1.0 / 16.0;

    // A window just wide enough that the text overflows the column by `overflow` pixels.
    void size_window_for(const Font& font, const std::string& text, int overflow)
    {
        // The text column starts at x 242 and ends 20 px before the window's right edge, so its
        // width is the window's less 262. A text 318 px wide with an overflow of 100 gives a
        // window of 480 and a column of 218.
        const int width = font.text_width(text);
        // Refuses a text so short that its column would be 10 px or less. ASSERT macros need a
        // function that returns void, so the helper sets the window instead of returning it.
        ASSERT_GT(width, overflow + 10);
        window = DrawSurface(width - overflow + 262, 320);
    }

    // There is one direction for both lines and a separate offset for each, which is why a turn by
    // one line turns the other too.
    struct State {
        double title;
        double artist;
        int direction;
    };
    // Runs `steps` updates, one per STEP of wall time, and records the state after each (index 0: before).
    std::vector<State> run(PlayerScreen& p, int steps)
    {
        // The state before the first update goes in first, so states[n] is the state after n steps
        // and the tests can use step numbers as indices.
        std::vector<State> out { { p.title_offset, p.artist_offset, p.scroll_direction } };
        for (int i = 1; i <= steps; ++i) {
            // Worked out from the fixed start and not added up, so step i falls exactly i/16 s
            // after 1024.0. A second call starts over at the same times.
            clock().set_wall_time(1024.0 + i * STEP);
            p.update();
            out.push_back({ p.title_offset, p.artist_offset, p.scroll_direction });
        }
        return out;
    }
};

// Follows a title with 100 px of overflow through a whole cycle. After the turn in step 1 the rest
// lasts 16 steps; step 17 makes the first move and step 48 the 32nd, 32 * 3.125 = 100. Step 17
// moves by one step's worth, so the time spent resting is not saved up and made good afterwards.
TEST_F(SlideTest, ALoneTitleRestsSlidesTurnsAndComesBack)
{
    const std::string title = "A title that is far too long for its column";
    size_window_for(fonts().title, title, 100);
    add_track(title, silent_file("t.mp3", 2.0));
    auto player = make_player(0);
    // 130 steps cover the last row of the table, step 113, with some to spare.
    const auto states = run(*player, 130);
    const struct {
        int step;
        double offset;
        int direction;
        const char* what;
    } expect[] = {
        { 0, 0.0, 1, "loaded" },
        { 1, 0.0, -1, "pushed past home: turns at once and rests" },
        { 16, 0.0, -1, "resting" },
        { 17, -3.125, -1, "the rest of 1 s is over" },
        { 32, -50.0, -1, "50 pixels a second" },
        { 48, -100.0, -1, "exactly at the end: no turn yet" },
        { 49, -100.0, 1, "past it: clamped, turned" },
        { 64, -100.0, 1, "resting at the end" },
        { 65, -96.875, 1, "back" },
        { 96, 0.0, 1, "exactly home: no turn yet" },
        { 97, 0.0, -1, "turned at home" },
        { 113, -3.125, -1, "and again" },
    };
    for (const auto& e : expect) {
        SCOPED_TRACE(::testing::Message() << "step " << e.step << ": " << e.what);
        EXPECT_EQ(states[static_cast<std::size_t>(e.step)].title, e.offset);
        EXPECT_EQ(states[static_cast<std::size_t>(e.step)].direction, e.direction);
    }
    // The table samples a dozen steps. This checks that no step in between leaves the range from
    // the text's end to home.
    for (const State& s : states) {
        EXPECT_LE(s.title, 0.0);
        EXPECT_GE(s.title, -100.0);
    }
}

// The artist overflows by 40 and the title by more than 60. From step 17 on both move, and after
// 13 moves, at step 29, they would be at -40.625: the artist is clamped to -40, while the title
// has already made its move. After the rest, 13 moves back bring the title to exactly 0 at step 57
// and push the artist past it, which turns both again.
TEST_F(SlideTest, TitleAndArtistTurnTogetherWhereTheShorterOverflowEnds)
{
    const std::string artist = "An artist name of some length";
    size_window_for(fonts().item, artist, 40);
    const std::string title = "A title very much longer than the artist, so that it overflows far more";
    add_track(title, silent_file("t.mp3", 2.0));
    auto player = make_player(0);
    // Makes sure that the title's own end lies beyond -60. With a shorter title it might turn
    // first, and the step numbers below would mean something else.
    ASSERT_GT(fonts().title.text_width(title) - (window.width() - 262), 60);
    // Set after construction, because loading a track sets the artist from its file and would
    // replace this value.
    player->artist = artist;
    const auto states = run(*player, 60);

    // Step 1: the title turns at home; the artist, its rest having just begun, does not move (and so does
    // not flip the direction back).
    EXPECT_EQ(states[1].direction, -1);
    EXPECT_EQ(states[1].artist, 0.0);
    EXPECT_EQ(states[20].title, states[20].artist) << "moving together";
    // Step 29: the artist passes -40, clamps and turns both; the title stands a step further on.
    EXPECT_EQ(states[28].direction, -1);
    EXPECT_EQ(states[29].artist, -40.0);
    EXPECT_EQ(states[29].title, -40.625);
    EXPECT_EQ(states[29].direction, 1);
    EXPECT_EQ(states[44].title, -40.625) << "both rest";
    // On the way back the artist reaches home first (step 57) and turns both again.
    EXPECT_EQ(states[56].direction, 1);
    EXPECT_EQ(states[57].artist, 0.0);
    EXPECT_EQ(states[57].title, 0.0);
    EXPECT_EQ(states[57].direction, -1);
    for (const State& s : states)
        EXPECT_GE(s.title, -45.0) << "the title never gets near its own end";
}

TEST_F(SlideTest, OnlyAnOverflowingTextMoves)
{
    // The artist overflows by 30 px and the title by nothing. Moves start at step 17, so step 22
    // is the sixth, at -18.75, and step 26 the tenth: -31.25, clamped to -30.
    const std::string artist = "An artist name of some length";
    size_window_for(fonts().item, artist, 30);
    add_track("Short", silent_file("t.mp3", 2.0));
    auto player = make_player(0);
    player->artist = artist;
    const auto states = run(*player, 40);
    for (const State& s : states)
        EXPECT_EQ(s.title, 0.0);
    EXPECT_EQ(states[1].direction, -1) << "the artist turned at home";
    EXPECT_EQ(states[22].artist, -3.125 * 6);
    EXPECT_EQ(states[26].artist, -30.0) << "clamped at its end";
    EXPECT_EQ(states[26].direction, 1);

    // A title exactly as wide as the column never moves, whatever its offset.
    const std::string exact = "Exactly as wide";
    // Leaves a column of exactly the text's width, so the overflow is 0. This is the border case
    // between a text that fits and one that slides.
    window = DrawSurface(fonts().title.text_width(exact) + 262, 320);
    add_track(exact, silent_file("u.mp3", 2.0));
    auto second = make_player(1);
    // An offset that a load would not leave behind. If the title were handled at all it would be
    // moved or clamped to 0, so finding -5.0 again shows that update() left it alone.
    second->title_offset = -5.0;
    run(*second, 40);
    EXPECT_EQ(second->title_offset, -5.0);
    EXPECT_EQ(second->scroll_direction, 1);
}

TEST_F(SlideTest, TimeAwayIsAppliedAtOnceAndLoadsResetTheSlide)
{
    const std::string title = "A title that is far too long for its column";
    size_window_for(fonts().title, title, 100);
    add_track(title, silent_file("t.mp3", 2.0));
    add_track(title, silent_file("u.mp3", 2.0));
    auto player = make_player(0);
    run(*player, 20);
    // Twenty steps less the 16 up to the end of the rest leave four moves, -12.5 px.
    EXPECT_EQ(player->title_offset, -3.125 * 4);
    // Ten seconds on another screen: the first call moves 500 pixels, lands at the end, turns and rests.
    clock().set_wall_time(1024.0 + 20 * STEP + 10.0);
    player->update();
    EXPECT_EQ(player->title_offset, -100.0);
    EXPECT_EQ(player->scroll_direction, 1);
    // The rest runs one second from the late update itself, not from the moment at which the title
    // would have reached its end.
    EXPECT_EQ(player->scroll_paused_until, 1024.0 + 20 * STEP + 11.0);

    clock().set_wall_time(1100.0);
    player->handle_event(key(Key::Right));
    EXPECT_EQ(player->title_offset, 0.0);
    EXPECT_EQ(player->artist_offset, 0.0);
    EXPECT_EQ(player->scroll_direction, 1);
    EXPECT_EQ(player->scroll_paused_until, 0.0);
    // The load takes the current time as the start. With the old time kept, the next update would
    // apply the whole gap since then to the new title.
    EXPECT_EQ(player->last_scroll_time, 1100.0);
}

// Drawing: layout, clip, bar and times.
class DrawTest : public test::PlayerFixture { };

// The filled part is 384 * position / length cut to a whole pixel, and the times are cut to whole
// seconds, so 205.97 reads 3:25. A length of zero or NaN gives an empty bar and 0:00: no quotient
// may be taken there, as converting NaN to an int is undefined.
TEST_F(DrawTest, ProgressFillAndTimeText)
{
    const auto path = silent_file("t.mp3", 1.0);
    // The length comes from the track's record and the position is passed to draw_at, so one short
    // silent file serves all the cases and none has to play that far.
    const struct {
        double length;
        double position;
        int fill;
        const char* text;
    } cases[] = {
        { 205.97, 65.4, 121, "1:05/3:25" }, // int(384 * 65.4 / 205.97)
        { 205.97, 0.0, 0, "0:00/3:25" },
        { 205.97, 205.97, 384, "3:25/3:25" },
        { 100.0, 250.0, 384, "4:10/1:40" }, // past the end: full, and the time keeps counting
        { 0.0, 12.0, 0, "0:12/0:00" },
        { std::nan(""), 12.0, 0, "0:12/0:00" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Each case replaces the list, so that its own track is the one at index 0.
        records.clear();
        add_track("Song", path, c.length);
        auto player = make_player(0);
        player->draw_at(c.position);
        expect_bar_fill(c.fill, std::string("bar_") + std::to_string(c.fill));
        expect_text(fonts().small, c.text, { 48, 262 }, "time_text");
    }
}

// As a track plays, a frame drawn in part (the bar and the time over the last frame) is the whole frame
// at its position, and every pixel that differs from the last frame lies in the part's area: also when the
// time line gets narrower (a seek back from 10:05 to 0:01) or wider, and with the controls' note written on
// the time line's row.
TEST_F(DrawTest, TheBarAndTimeDrawnAloneMakeTheWholeFrame)
{
    // 725 seconds reads as 12:05, long enough for a position of 605 seconds, whose text is one
    // digit wider than that of 1 second.
    add_track("Song", silent_file("t.mp3", 1.0), 725.0);
    for (const bool with_controls : { false, true }) {
        SCOPED_TRACE(with_controls ? "controls, shuffle and repeat on" : "no controls");
        // The controls are drawn over the player's frame and exist when this setting is on as the
        // player is built, so it is set first.
        settings.controls = with_controls;
        session.set_shuffle(with_controls);
        session.set_repeat(with_controls ? Repeat::All : Repeat::Off);
        auto player = make_player(0);
        player->artist = "Someone";
        // Draws a complete frame in the order of the layers, player first and controls on top. It
        // is the reference that the partial drawing has to match pixel for pixel.
        const auto whole = [&](double seconds) {
            player->draw_at(seconds);
            if (player->controls)
                player->controls->draw(window);
        };
        // The third pair moves the bar without changing the text: 384 * 30 / 725 is 15.9 and 384 *
        // 30.4 / 725 is 16.1, so the fill grows from 15 to 16 while the time stays at 0:30. The
        // last pair crosses a full minute.
        const struct {
            double from;
            double to;
        } cases[] = { { 605.0, 1.0 }, { 1.0, 605.0 }, { 30.0, 30.4 }, { 59.9, 61.0 } };
        for (const auto& c : cases) {
            const std::string name = "part_" + std::to_string(static_cast<int>(c.from)) + "_to_"
                + std::to_string(static_cast<int>(c.to));
            SCOPED_TRACE(name);
            // A partial drawing goes over whatever the window holds, so the window must first hold
            // the complete earlier frame. The copies are needed because the later draws overwrite
            // it.
            whole(c.from);
            const DrawSurface before = window.copy();
            const std::vector<Rect> parts = player->draw_part_at(c.to);
            const DrawSurface drawn_in_part = window.copy();
            whole(c.to);
            test::expect_same_region(drawn_in_part, window, window.bounds(), name);
            EXPECT_EQ(parts.size(), 1U);
            // Compares the two complete frames, not the partial one: whatever differs between them
            // must lie inside the reported rectangles, or a window updated from those alone would
            // keep old pixels.
            EXPECT_EQ(test::changed_pixels(before, window, parts).outside, 0)
                << "pixels changed outside the part";
        }
        // The part is drawn only apart from everything else: the look without it stays as the bar moves.
        const std::optional<std::uint64_t> apart = player->look_apart();
        ASSERT_TRUE(apart);
        player->artist = "Someone else";
        // The artist does not belong to the bar's part, so a change of it must show in this value,
        // and a whole frame gets drawn.
        EXPECT_NE(player->look_apart(), apart);
    }
    session.set_shuffle(false);
    session.set_repeat(Repeat::Off);
}

// While an over-wide title and artist slide, a frame drawn in parts (each line that moved, and the bar and
// the time when they changed too) is the whole frame, and nothing outside the parts changes: in the plain
// layout and in the one with the controls, touch and the "Next" line. The slide leaves the look without the
// parts as it is; in a layout where the lines meet the icons (a screen 200 pixels tall) it does not, and
// its frames are drawn whole.
TEST_F(DrawTest, TheSlidingLinesDrawnAloneMakeTheWholeFrame)
{
    // Round brackets matter here: with braces this would be a string of two characters and not
    // forty times the letter W.
    const std::string wide(40, 'W');
    add_track("Title " + wide, silent_file("t.mp3", 1.0), 725.0);
    // The second track is there for the "Next" line, which needs something to follow the first.
    add_track("Next one", silent_file("u.mp3", 1.0), 725.0);
    for (const bool full : { false, true }) {
        SCOPED_TRACE(full ? "controls, touch and the next line" : "plain");
        settings.controls = full;
        settings.queue = full;
        auto player = make_player(0, full ? Touch::On : Touch::Off);
        player->artist = "Artist " + wide;
        const auto whole = [&](double seconds) {
            player->draw_at(seconds);
            if (player->controls)
                player->controls->draw(window);
        };
        // The positions are chosen by what they change. From 30.0 to 30.2 the fill stays at 15 and
        // the time at 0:30, so just the two lines move; at 31.0 both the fill and the time change
        // and add a third part. In the last row -3.1 and -3.9 fall on the same whole pixel, so
        // nothing needs drawing.
        const struct {
            const char* name;
            double title_from, title_to, artist_from, artist_to;
            double from, to; // the position
            std::size_t parts;
        } cases[] = {
            { "the title", -3.0, -6.5, 0.0, 0.0, 30.0, 30.0, 1 },
            { "the artist", -6.5, -6.5, -2.0, -5.0, 30.0, 30.0, 1 },
            { "both", 0.0, -2.5, 0.0, -2.5, 30.0, 30.2, 2 },
            { "both and the bar and the time", -80.0, -77.0, -40.0, -43.0, 30.0, 31.0, 3 },
            { "within a column", -3.1, -3.9, -1.2, -1.8, 30.0, 30.0, 0 },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            player->title_offset = c.title_from;
            player->artist_offset = c.artist_from;
            whole(c.from);
            const DrawSurface before = window.copy();
            // Taken before the offsets change, so that the comparison covers the slide itself: a
            // difference here would mean a whole frame for every step of it.
            const std::optional<std::uint64_t> apart = player->look_apart();
            player->title_offset = c.title_to;
            player->artist_offset = c.artist_to;
            EXPECT_EQ(player->look_apart(), apart);
            const std::vector<Rect> parts = player->draw_part_at(c.to);
            const DrawSurface drawn_in_parts = window.copy();
            whole(c.to);
            test::expect_same_region(drawn_in_parts, window, window.bounds(), c.name);
            EXPECT_EQ(parts.size(), c.parts);
            const test::Changes changes = test::changed_pixels(before, window, parts);
            EXPECT_EQ(changes.outside, 0) << "pixels changed outside the parts";
            // Checks both directions: a reported part must contain a real change, and when none is
            // reported the two frames must be equal.
            EXPECT_EQ(changes.inside > 0, c.parts > 0);
        }
    }
    settings.controls = false;
    settings.queue = false;
    // Puts the icon row at y 200 - 130 = 70, level with the lines of text that start at y 40.
    // Drawing a line alone there would touch the icons' pixels.
    settings.screen_height = 200;
    auto low = make_player(0);
    low->artist = "Artist " + wide;
    low->draw_at(30.0);
    const std::optional<std::uint64_t> apart = low->look_apart();
    low->title_offset = -5.0;
    EXPECT_NE(low->look_apart(), apart) << "the lines meet the icons: the slide draws whole frames";
}

// A silent file without tags, so the grey placeholder and the title stand alone. The cover's
// square runs from x 30 to 221 and y 40 to 231, 192 px each way; the pixels just past it, at x 222
// and y 232, must be background.
TEST_F(DrawTest, LayoutWithoutCoverOrArtist)
{
    add_track("Song", silent_file("t.mp3", 1.0), 30.0);
    auto player = make_player(0);
    player->draw_at(0.0);
    const Color bg = palette.background;
    const Color grey { 200, 200, 200, 255 };
    const Color dark { 10, 10, 10, 255 };
    test::expect_pixels(window,
        {
            { 0, 0, bg },
            { 30, 40, bg }, // the cover's rounded corner
            { 30, 130, dark },
            { 31, 130, dark },
            { 32, 130, grey }, // 2-pixel outline, placeholder inside
            { 126, 136, grey },
            { 221, 130, dark },
            { 222, 130, bg }, // right edge 222
            { 126, 40, dark },
            { 126, 231, dark },
            { 126, 232, bg },
        },
        "layout_no_cover");
    expect_icon(player->ic_prev, { 265, 190 }, "layout_prev");
    expect_icon(player->ic_pause, { 321, 190 }, "layout_pause");
    expect_icon(player->ic_next, { 377, 190 }, "layout_next");
    expect_text(fonts().title, "Song", { 242, 40 }, "layout_title");
    // No artist line below the title.
    const int artist_y = 40 + fonts().title.render("Song", palette.text).height() + 2;
    EXPECT_FALSE(test::has_marks(window, { 242, artist_y, 218, 30 }, bg));

    // An empty name differs from no name in the optional, but must look the same on the screen.
    player->artist = "";
    player->draw_at(0.0);
    EXPECT_FALSE(test::has_marks(window, { 242, artist_y, 218, 30 }, bg)) << "an empty artist draws nothing";
    player->artist = "Someone";
    player->draw_at(0.0);
    expect_text(fonts().item, "Someone", { 242, artist_y }, "layout_artist");
}

TEST_F(DrawTest, SlidingTextStaysInsideItsColumn)
{
    const std::string title = "A title that is far too long for its column, really far too long";
    add_track(title, silent_file("t.mp3", 1.0));
    auto player = make_player(0);
    const int width = fonts().title.text_width(title);
    const DrawSurface image = fonts().title.render(title, palette.text);
    const Color bg = palette.background;
    // Home, a half-pixel position on the way, and the far left end, where the text's last column
    // meets the column's right edge.
    for (const double offset : { 0.0, -37.5, -(width - 218.0) }) {
        SCOPED_TRACE(offset);
        player->title_offset = offset;
        player->draw_at(0.0);
        EXPECT_FALSE(test::has_marks(window, { 222, 40, 20, image.height() }, bg)) << "left of the column";
        EXPECT_FALSE(test::has_marks(window, { 460, 40, 20, image.height() }, bg)) << "right of the column";
        // Without this, the two checks above would also pass if the title were not drawn at all.
        EXPECT_TRUE(test::has_marks(window, { 242, 40, 218, image.height() }, bg));
    }
    // At the left end the text's last column lands on x = 459, the clip's last.
    player->title_offset = -(width - 218.0);
    player->draw_at(0.0);
    // As large as the window, so the same coordinates hold in both. The title is blitted here
    // without a clip and spills over to the left, which is why the comparison covers the column
    // and nothing beside it.
    DrawSurface expected(480, 320);
    fill(expected, bg);
    blit(expected, image, { 242 - (width - 218), 40 });
    test::expect_region(window, expected, { 242, 40, 218, image.height() }, "title_left_end");
}

// ---- Playing a list through (`player.continue`) ----------------------------------------------------------

using test::eventually;

using test::PlayerContinueTest;

TEST_F(PlayerContinueTest, TheListPlaysThroughInOrderAndStopsAfterItsLastTrack)
{
    // Tracks of 0.3 s let the whole list play out in real time within the test.
    add_tracks(3, 0.3);
    settings.continue_list = true;
    auto player = make_player(0);
    ASSERT_TRUE(session.plays_through());
    EXPECT_EQ(session.queued(), 1u) << "the next track is ready from the start";
    const std::uint64_t changes = playback().track_changes();

    // The engine changes track by itself; the screen moves only when the loop's step follows it.
    ASSERT_TRUE(eventually([&] { return playback().track_changes() == changes + 1; }));
    EXPECT_EQ(player->current, 0u);
    ASSERT_TRUE(follow_until([&] { return player->current == 1u; }));
    EXPECT_EQ(output, "") << "a change writes what a load does: nothing, when it succeeds";
    EXPECT_TRUE(player->playing);
    EXPECT_EQ(session.queued(), 2u);
    EXPECT_EQ(player->last_scroll_time, 1024.0) << "the slide starts anew";

    ASSERT_TRUE(follow_until([&] { return player->current == 2u; }));
    EXPECT_FALSE(session.queued()) << "nothing after the last track";
    ASSERT_TRUE(follow_until([&] { return session.list_ended(); }));
    EXPECT_EQ(player->current, 2u);
    EXPECT_FALSE(player->playing);
    // Three tracks make two changes; reaching the end of the list does not count as one.
    EXPECT_EQ(playback().track_changes(), changes + 2);
    EXPECT_EQ(playback().position_ms(), 300.0) << "the bar stays full";
    player->draw();
    expect_icon(player->ic_play, { 321, 190 }, "list_ended_play_icon");

    // Space starts the list again from its first track.
    player->handle_event(key(Key::Space, " "));
    EXPECT_EQ(player->current, 0u);
    EXPECT_TRUE(player->playing);
    EXPECT_FALSE(session.list_ended());
    EXPECT_EQ(session.queued(), 1u);
    EXPECT_LT(playback().position_ms(), 300.0);
}

TEST_F(PlayerContinueTest, TracksThatFailArePassedOverWithTheirLinesWhenTheChangeComes)
{
    add_tracks(1, 0.3); // 0
    const auto text = dir / "text.mp3";
    test::write_file(text, "no audio in here\n");
    add_track("Broken", text.string()); // 1
    add_track("Missing", (dir / "missing.mp3").string()); // 2
    add_tracks(1, 0.3); // 3
    add_track("Broken too", text.string()); // 4
    settings.continue_list = true;

    auto player = make_player(0);
    EXPECT_EQ(output_lines().size(), 4u) << "no line before the change:\n" << output;
    // The two broken tracks are already passed over in the queue, from 0 straight to 3, but their
    // errors are kept back until the change, when the screen gets there.
    EXPECT_EQ(session.queued(), 3u);

    ASSERT_TRUE(follow_until([&] { return player->current != 0u; }));
    EXPECT_EQ(player->current, 3u);
    EXPECT_TRUE(player->playing);
    const std::vector<std::string> lines = output_lines();
    ASSERT_EQ(lines.size(), 2u) << output;
    EXPECT_EQ(lines[0].rfind(error_line(1), 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind(error_line(2), 0), 0u) << lines[1];
    EXPECT_GT(lines[1].size(), error_line(2).size()) << "with the cause";

    // The last track fails too: the list ends after track 3, with that track's line.
    ASSERT_TRUE(follow_until([&] { return session.list_ended(); }));
    // The failing last track never becomes the current one: the screen stays on the last track
    // that played.
    EXPECT_EQ(player->current, 3u);
    ASSERT_EQ(output_lines().size(), 1u) << output;
    EXPECT_EQ(output_lines()[0].rfind(error_line(4), 0), 0u) << output;
}

// The player starts on the list's last track, so the list ends soon. Space goes back to track 0,
// which fails with its line, and moves on to track 1 instead of stopping at the failure.
TEST_F(PlayerContinueTest, SpaceAfterTheEndPassesOverAFailingFirstTrack)
{
    const auto text = dir / "text.mp3";
    test::write_file(text, "no audio in here\n");
    add_track("Broken", text.string()); // 0
    add_tracks(1, 0.3); // 1
    settings.continue_list = true;
    auto player = make_player(1);
    ASSERT_TRUE(follow_until([&] { return session.list_ended(); }));

    // The key is sent outside the helpers that capture output, so it is captured here and put in
    // `output`, where output_lines() looks for it.
    testing::internal::CaptureStdout();
    player->handle_event(key(Key::Space, " "));
    output = testing::internal::GetCapturedStdout();
    ASSERT_EQ(output_lines().size(), 1u) << output;
    EXPECT_EQ(output_lines()[0].rfind(error_line(0), 0), 0u) << output;
    EXPECT_EQ(player->current, 1u);
    EXPECT_TRUE(player->playing);
}

// Next and Previous step from the track that the screen shows; a change that the loop has not followed yet
// is dropped by their load, so the screen never jumps twice and always names what plays. A pause in that
// moment holds the new track, which the step then shows, paused.
TEST_F(PlayerContinueTest, KeysDuringAChangeActOnTheTrackShown)
{
    // `after_key` is the track shown right after the event and `after_follow` the one after
    // further loop steps. They differ for Space alone, since a pause loads nothing and leaves the
    // change to be followed.
    struct Case {
        const char* what;
        InputEvent event;
        std::size_t after_key;
        std::size_t after_follow;
        bool playing;
    };
    const Case cases[] = {
        { "Right", key(Key::Right), 1, 1, true },
        { "Left", key(Key::Left), 2, 2, true },
        { "Space", key(Key::Space, " "), 0, 1, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        records.clear();
        // The first track ends quickly to bring about the change; the other two last 3 s, so that
        // no second change can come during the checks.
        add_tracks(1, 0.3);
        add_tracks(2, 3.0);
        settings.continue_list = true;
        auto player = make_player(0);
        const std::uint64_t changes = playback().track_changes();
        // Leaves the engine on track 1 while the screen still shows track 0. Left then gives 2,
        // one before the track shown with wrapping, and not 0, one before the track that plays.
        ASSERT_TRUE(eventually([&] { return playback().track_changes() == changes + 1; }));
        ASSERT_EQ(player->current, 0u) << "not followed yet";

        player->handle_event(c.event);
        EXPECT_EQ(player->current, c.after_key);
        EXPECT_EQ(player->playing, c.playing);
        EXPECT_LT(playback().position_ms(), 1000.0) << "the track that plays is at its beginning";
        for (int frame = 0; frame < 5; ++frame)
            session.follow();
        EXPECT_EQ(player->current, c.after_follow) << "a stale change moves nothing";
        EXPECT_EQ(player->playing, c.playing);
        EXPECT_FALSE(session.list_ended());
        // An exact comparison after 100 ms is possible because the position of a paused track
        // stands still.
        const double held = playback().position_ms();
        if (!c.playing) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            EXPECT_EQ(playback().position_ms(), held) << "paused";
        }
    }
}

// ---- With touch on ---------------------------------------------------------------------------------------

class TouchPlayerTest : public test::PlayerFixture { };

TEST_F(TouchPlayerTest, BackControlAndWiderIconSquares)
{
    // What a press on each square does is in the player's event table; here, how the player looks.
    add_tracks(3);
    auto player = make_player(1, Touch::On);
    player->draw_at(0.0);
    // The back control in the corner, the cover lowered clear of it, the icons where they were.
    test::expect_pixels(window,
        { { 10, 23, palette.accent }, { 100, 45, palette.background }, { 100, 55, { 200, 200, 200 } } },
        "touch_player");
    // Touch widens the square that takes the press, not the picture: the icon is still drawn at
    // (265, 190), although its square begins at (259, 184).
    expect_icon(player->ic_prev, { 265, 190 }, "touch_player_prev");
}

// ---- Hostile files --------------------------------------------------------------------------------------

using HostileFilesTest = test::HostileFolder<test::PlayerFixture>;
using test::hostile_files;

TEST_F(HostileFilesTest, TheFifosAreNeverOpened)
{
    // Opened for reading, a FIFO waits for a writer for ever: the scan and the player must finish instead.
    write_folder();
    const std::vector<ScannedTrack> scanned = scan_folder();
    // The scan has to report an entry for every hostile file, the FIFOs included, so finishing by
    // leaving some out would fail as well.
    ASSERT_EQ(scanned.size(), hostile_files().size());
    // Replaces the list with the one FIFO, so that the player's first load is the case under test.
    records.clear();
    add_track("x", (dir / "x.mp3").string(), 0.0);
    auto player = make_player(0);
    EXPECT_FALSE(player->playing) << "a FIFO is no track";
    EXPECT_NE(output.find("Error loading track " + (dir / "x.mp3").string()), std::string::npos) << output;
}

TEST_F(HostileFilesTest, ThePlayerStepsThroughThemAllAndKeepsDrawing)
{
    write_folder();
    for (const ScannedTrack& s : scan_folder())
        records.push_back(s.track);
    auto player = make_player(0);
    // Two rounds visit every file twice. Pausing on the even steps makes the next load start from
    // a paused player as well as from a playing one.
    for (std::size_t step = 0; step < 2 * records.size(); ++step) {
        SCOPED_TRACE(records[player->current].file());
        player->update();
        player->draw();
        // Many of these files may have no usable cover, which is fine; one that does show must
        // have the full square size, whatever the picture in the file claimed.
        if (player->album_art_ready) {
            EXPECT_EQ(player->album_art_ready->width(), COVER_SIZE);
            EXPECT_EQ(player->album_art_ready->height(), COVER_SIZE);
        }
        if (step % 2 == 0)
            player->toggle_play();
        player->next_track();
        EXPECT_EQ(player->current, (step + 1) % records.size());
    }
    // The two full rounds end at index 0, and one full round backwards has to come back to it, by
    // way of the wrap to the last file.
    for (std::size_t step = 0; step < records.size(); ++step)
        player->prev_track();
    EXPECT_EQ(player->current, 0u);
}

// Playing through decodes with our own decoder, in the audio thread, and opens each next track ahead: every
// hostile file is loaded, queued behind another and played for a moment, and the loop's step follows.
TEST_F(HostileFilesTest, PlayingThroughLoadsQueuesAndDecodesThemAll)
{
    // Declared before the player, so it is destroyed after it, and it runs however the test is
    // left. The engine is shared, so gapless playing must not stay on for the next test.
    struct Off {
        ~Off() { playback().set_gapless(false); }
    } off;
    write_folder();
    for (const ScannedTrack& s : scan_folder())
        records.push_back(s.track);
    settings.continue_list = true;
    auto player = make_player(0);
    // The error lines depend on the files and are not what is tested. They are collected to keep
    // them out of the test's own output, and thrown away at the end.
    testing::internal::CaptureStdout();
    for (std::size_t step = 0; step < records.size(); ++step) {
        SCOPED_TRACE(records[player->current].file());
        // Three frames with 15 ms between them give the audio thread some 45 ms to decode the
        // track before the next load cuts it off.
        for (int frame = 0; frame < 3; ++frame) {
            session.follow();
            player->draw();
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
        }
        if (session.queued()) {
            // Without repeat the queue goes forwards and does not wrap, so a queued index must lie
            // after the one shown.
            EXPECT_GT(*session.queued(), player->current);
        }
        // Loads by index and not by stepping, so every file gets its turn even when following has
        // already moved the player on.
        player->load_track(step);
        EXPECT_EQ(player->current, step);
    }
    // The last files play out, and the list ends.
    EXPECT_TRUE(test::eventually([&] {
        // The end of the list is noticed by this step, so it has to run on each poll. If the last
        // file could not be loaded, nothing plays and no end would come, hence the second
        // condition.
        session.follow();
        return session.list_ended() || !player->playing;
    }));
    (void)testing::internal::GetCapturedStdout();
}

} // namespace
} // namespace orro
