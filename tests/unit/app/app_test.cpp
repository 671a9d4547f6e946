// The frame loop's state table, driven with fake screens that record what reaches them and answer what the
// test tells them to.
#include "app/app.hpp"
#include "audio/playback.hpp"
#include "screens/menu.hpp"
#include "support/test_support.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace orro {
namespace {

using test::key;

// A screen that logs its events, updates, draws and destruction, and answers key presses from a table.
class FakeScreen final : public Screen {
public:
    FakeScreen(std::string name, std::vector<std::string>& log, std::map<Key, ScreenResult> answers = {})
        : name_(std::move(name))
        , log_(log)
        , answers_(std::move(answers))
    {
    }
    ~FakeScreen() override { log_.push_back(name_ + " dropped"); }

    ScreenResult handle_event(const InputEvent& event) override
    {
        log_.push_back(name_ + " got " + describe(event));
        if (event.kind == InputEvent::Kind::KeyPress)
            if (auto it = answers_.find(event.key); it != answers_.end())
                return it->second;
        return {};
    }
    void update() override { log_.push_back(name_ + " update"); }
    void draw() override { log_.push_back(name_ + " draw"); }

    static std::string describe(const InputEvent& e)
    {
        switch (e.kind) {
        case InputEvent::Kind::KeyPress:
            switch (e.key) {
            case Key::Escape:
                return "Escape";
            case Key::Enter:
                return "Enter";
            case Key::Space:
                return "Space";
            case Key::Up:
                return "Up";
            case Key::Down:
                return "Down";
            case Key::Left:
                return "Left";
            case Key::Right:
                return "Right";
            case Key::Home:
                return "Home";
            case Key::End:
                return "End";
            default:
                return "key";
            }
        case InputEvent::Kind::ButtonPress:
            return "press";
        case InputEvent::Kind::Wheel:
            return "wheel";
        default:
            return "event";
        }
    }

private:
    std::string name_;
    std::vector<std::string>& log_;
    std::map<Key, ScreenResult> answers_;
};

// Tracks of a made-up scan: 0 and 2 on one album, 1 and 3 by one artist.
struct Library {
    std::vector<Track> tracks { { "a", "0.mp3", 1, "X", "P" }, { "b", "1.mp3", 2, "Y", "Q" },
        { "c", "2.mp3", 3, "X", "R" }, { "d", "3.mp3", 4, "Z", "Q" } };
    TrackList all() const { return { &tracks[0], &tracks[1], &tracks[2], &tracks[3] }; }
    TrackList album() const { return { &tracks[0], &tracks[2] }; }
    TrackList artist() const { return { &tracks[1], &tracks[3] }; }
};

std::string names(const TrackList& tracks)
{
    std::string s;
    for (const Track* t : tracks)
        s += t->title();
    return s;
}

// Screens answer: song lists PLAY_SONG 1 on Enter, the album screen its album on Enter, the artist screen its
// artist on Enter; every screen but the menu BACK on Space, the menu BACK on Left. Each screen is numbered in
// the order it was made.
class FakeScreens final : public ScreenFactory {
public:
    FakeScreens(std::vector<std::string>& log, const Library& lib)
        : log_(log)
        , lib_(lib)
    {
    }

    std::unique_ptr<Screen> make_menu() override
    {
        return make("menu",
            { { Key::Enter, result::MenuEntry { MainMenu::SONGS } },
                { Key::Home, result::MenuEntry { MainMenu::PLAYLISTS } },
                { Key::Up, result::MenuEntry { MainMenu::ALBUMS } },
                { Key::Down, result::MenuEntry { MainMenu::ARTISTS } },
                { Key::Right, result::MenuEntry { MainMenu::NOW_PLAYING } }, { Key::Left, result::Back {} },
                { Key::End, result::MenuEntry { MainMenu::SEARCH } },
                { Key::Space, result::PlaySong { 0 } } });
    }
    std::unique_ptr<Screen> make_songs(const TrackList& tracks) override
    {
        return make("songs(" + names(tracks) + ")",
            { { Key::Enter, result::PlaySong { 1 } }, { Key::Space, result::Back {} },
                { Key::Home, result::Enqueue { 2 } }, { Key::Up, result::SelectAlbum { lib_.album() } },
                { Key::Right, result::MenuEntry { MainMenu::ALBUMS } } });
    }
    std::unique_ptr<Screen> make_albums(const TrackList& tracks) override
    {
        return make("albums(" + names(tracks) + ")",
            { { Key::Enter, result::SelectAlbum { lib_.album() } }, { Key::Space, result::Back {} },
                { Key::Down, result::SelectArtist { lib_.artist() } }, { Key::Up, result::PlaySong { 0 } } });
    }
    std::unique_ptr<Screen> make_artists(const TrackList& tracks) override
    {
        return make("artists(" + names(tracks) + ")",
            { { Key::Enter, result::SelectArtist { lib_.artist() } }, { Key::Space, result::Back {} },
                { Key::Up, result::SelectAlbum { lib_.album() } } });
    }
    // The search answers the album's second song on Enter, the album on Up, the artist on Down.
    bool makes_search() const override { return search; }
    std::unique_ptr<Screen> make_search(const TrackList& tracks) override
    {
        return make("search(" + names(tracks) + ")",
            { { Key::Enter, result::PlayList { lib_.album(), 1 } },
                { Key::Up, result::SelectAlbum { lib_.album() } },
                { Key::Down, result::SelectArtist { lib_.artist() } }, { Key::Space, result::Back {} },
                { Key::Right, result::PlaySong { 0 } } });
    }
    std::unique_ptr<Screen> make_player(const TrackList& tracks, std::size_t index) override
    {
        return make("player(" + names(tracks) + " " + std::to_string(index) + ")",
            { { Key::Space, result::Back {} }, { Key::Enter, result::PlaySong { 0 } } });
    }
    // The playlist screen, when asked for: Enter answers its first playlist (the tracks 3 and 0).
    std::unique_ptr<Screen> make_playlists() override
    {
        if (!playlists)
            return nullptr;
        return make("playlists",
            { { Key::Enter, result::SelectPlaylist { { &lib_.tracks[3], &lib_.tracks[0] } } },
                { Key::Space, result::Back {} } });
    }
    bool playlists = false;
    bool search = true;

private:
    std::unique_ptr<Screen> make(const std::string& what, std::map<Key, ScreenResult> answers)
    {
        const std::string name = what + "#" + std::to_string(++made_);
        log_.push_back("made " + name);
        return std::make_unique<FakeScreen>(name, log_, std::move(answers));
    }

    std::vector<std::string>& log_;
    const Library& lib_;
    int made_ = 0;
};

class AppTest : public ::testing::Test {
protected:
    std::vector<std::string> log;
    Library lib;
    FakeScreens factory { log, lib };
    App app { factory, factory.make_menu(), lib.all() };

    // How many screens have been built so far.
    long made() const
    {
        return std::count_if(
            log.begin(), log.end(), [](const std::string& l) { return l.starts_with("made"); });
    }

    // Sends events and returns what the log gained meanwhile.
    std::vector<std::string> send(std::initializer_list<InputEvent> events)
    {
        const std::size_t from = log.size();
        for (const InputEvent& e : events)
            EXPECT_TRUE(app.handle_event(e)) << "the loop ended";
        return { log.begin() + static_cast<std::ptrdiff_t>(from), log.end() };
    }
};

using Lines = std::vector<std::string>;

TEST_F(AppTest, StartsAtTheMenuWithTheListsOverAllTracks)
{
    EXPECT_EQ(
        log, (Lines { "made menu#1", "made songs(abcd)#2", "made albums(abcd)#3", "made artists(abcd)#4" }));
    EXPECT_EQ(app.state(), AppState::MENU);
    EXPECT_FALSE(app.has_player());
}

TEST_F(AppTest, MenuEntriesSwitchTheState)
{
    struct Case {
        Key key;
        AppState state;
    } cases[] = {
        { Key::Enter, AppState::SONGS }, { Key::Up, AppState::ALBUMS }, { Key::Down, AppState::ARTISTS },
        { Key::Right, AppState::MENU }, // NOW_PLAYING with no player yet
        { Key::Left,
            AppState::MENU }, // BACK at the menu: there is nothing further back, and the loop goes on
        { Key::Space, AppState::MENU }, // PLAY_SONG is not for the menu
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(FakeScreen::describe(key(c.key)));
        send({ key(c.key) });
        EXPECT_EQ(app.state(), c.state);
        if (app.state() != AppState::MENU)
            send({ key(Key::Escape) });
    }
    EXPECT_FALSE(app.has_player()) << "\"Now Playing\" with no player does nothing";
}

TEST_F(AppTest, SecondEventOfAFrameGoesToTheNewScreen)
{
    EXPECT_EQ(send({ key(Key::Enter), key(Key::Down), key(Key::Space), key(Key::Up) }),
        (Lines { "menu#1 got Enter", "songs(abcd)#2 got Down", "songs(abcd)#2 got Space", "menu#1 got Up" }));
    EXPECT_EQ(app.state(), AppState::ALBUMS);
}

TEST_F(AppTest, EscapeQuitsAtTheMenuAndReturnsToItElsewhere)
{
    // From each state, Escape goes back to the menu, which gets the same Escape.
    send({ key(Key::Enter), key(Key::Enter) }); // a song plays
    ASSERT_EQ(app.state(), AppState::PLAYER);
    for (const Key k : { Key::Right, Key::Enter, Key::Up, Key::Down }) {
        send({ key(k) });
        ASSERT_NE(app.state(), AppState::MENU);
        const Lines got = send({ key(Key::Escape) });
        EXPECT_EQ(got, (Lines { "menu#1 got Escape" })) << "state " << FakeScreen::describe(key(k));
        EXPECT_EQ(app.state(), AppState::MENU);
    }
    const std::size_t before = log.size();
    EXPECT_FALSE(app.handle_event(key(Key::Escape)));
    EXPECT_EQ(log.size(), before) << "the quitting Escape reaches no screen";
}

TEST_F(AppTest, WindowCloseQuitsInEveryState)
{
    for (const Key k : { Key::Left, Key::Enter, Key::Up, Key::Down }) {
        std::vector<std::string> own_log;
        FakeScreens own(own_log, lib);
        App fresh(own, own.make_menu(), lib.all());
        fresh.handle_event(key(k));
        const std::size_t before = own_log.size();
        EXPECT_FALSE(fresh.handle_event(InputEvent::quit()));
        EXPECT_EQ(own_log.size(), before);
    }
}

TEST_F(AppTest, ADefaultMadeEventEndsNothing)
{
    EXPECT_EQ(InputEvent {}.kind, InputEvent::Kind::None);
    EXPECT_TRUE(app.handle_event(InputEvent {})) << "at the menu";
    send({ key(Key::Enter) });
    EXPECT_TRUE(app.handle_event(InputEvent {})) << "in the song list";
    EXPECT_EQ(app.state(), AppState::SONGS);
}

TEST_F(AppTest, BackReturnsToTheMenuAndOtherAnswersChangeNothing)
{
    struct Case {
        Key enter; // the menu key that leads to the state
        Key answer_key;
        AppState after;
    } cases[] = {
        { Key::Enter, Key::Space, AppState::MENU }, // songs: BACK
        { Key::Enter, Key::Up, AppState::SONGS }, // songs: SELECT_ALBUM is not for it
        { Key::Enter, Key::Right, AppState::SONGS }, // songs: a menu entry is not for it
        { Key::Up, Key::Space, AppState::MENU }, // albums: BACK
        { Key::Up, Key::Down, AppState::ALBUMS }, // albums: SELECT_ARTIST is not for it
        { Key::Up, Key::Up, AppState::ALBUMS }, // albums: PLAY_SONG is not for it
        { Key::Down, Key::Space, AppState::MENU }, // artists: BACK
        { Key::Down, Key::Up, AppState::ARTISTS }, // artists: SELECT_ALBUM is not for it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
            << FakeScreen::describe(key(c.enter)) << " then " << FakeScreen::describe(key(c.answer_key)));
        const long made_before = made();
        send({ key(c.enter), key(c.answer_key) });
        EXPECT_EQ(app.state(), c.after);
        EXPECT_EQ(made(), made_before) << "no screen is built";
        if (app.state() != AppState::MENU)
            send({ key(Key::Escape) });
    }
    EXPECT_EQ(names(app.song_list_tracks()), "abcd");
}

TEST_F(AppTest, ChosenAlbumReplacesTheSongListWhichStaysBehindSongs)
{
    EXPECT_EQ(send({ key(Key::Up), key(Key::Enter) }),
        (Lines { "menu#1 got Up", "albums(abcd)#3 got Enter", "made songs(ac)#5", "songs(abcd)#2 dropped" }));
    EXPECT_EQ(app.state(), AppState::SONGS);
    EXPECT_EQ(names(app.song_list_tracks()), "ac");
    // Back at the menu, "Songs" shows the album's list, and the album screen is the one from the start.
    EXPECT_EQ(send({ key(Key::Escape), key(Key::Enter), key(Key::Down), key(Key::Escape), key(Key::Up),
                  key(Key::Space) }),
        (Lines { "menu#1 got Escape", "menu#1 got Enter", "songs(ac)#5 got Down", "menu#1 got Escape",
            "menu#1 got Up", "albums(abcd)#3 got Space" }));
    // An artist chosen next replaces it again.
    EXPECT_EQ(send({ key(Key::Down), key(Key::Enter) }),
        (Lines {
            "menu#1 got Down", "artists(abcd)#4 got Enter", "made songs(bd)#6", "songs(ac)#5 dropped" }));
    EXPECT_EQ(names(app.song_list_tracks()), "bd");
}

TEST_F(AppTest, PlaySongBuildsAPlayerOverTheCurrentSongList)
{
    send({ key(Key::Up), key(Key::Enter) }); // the album's list: a, c
    EXPECT_EQ(send({ key(Key::Enter) }), (Lines { "songs(ac)#5 got Enter", "made player(ac 1)#6" }));
    EXPECT_EQ(app.state(), AppState::PLAYER);
    EXPECT_TRUE(app.has_player());
    // Leaving the player keeps it; "Now Playing" returns to the same one.
    EXPECT_EQ(send({ key(Key::Space), key(Key::Right), key(Key::Down) }),
        (Lines { "player(ac 1)#6 got Space", "menu#1 got Right", "player(ac 1)#6 got Down" }));
    EXPECT_EQ(app.state(), AppState::PLAYER);
    // A PLAY_SONG answered by the player itself is not for it.
    send({ key(Key::Enter) });
    EXPECT_EQ(log.back(), "player(ac 1)#6 got Enter");
    // The next song: the old player goes before the new one is made.
    EXPECT_EQ(send({ key(Key::Escape), key(Key::Enter), key(Key::Enter) }),
        (Lines { "menu#1 got Escape", "menu#1 got Enter", "songs(ac)#5 got Enter", "player(ac 1)#6 dropped",
            "made player(ac 1)#7" }));
}

TEST_F(AppTest, UpdateAndDrawGoToTheCurrentScreenAfterTheBackground)
{
    DrawSurface window(48, 32);
    window.set_clip(Rect { 0, 0, 4, 4 });
    const Color bg { 28, 32, 40 };
    const std::size_t from = log.size();
    app.update();
    app.draw(window, bg);
    send({ key(Key::Enter) });
    app.update();
    app.draw(window, bg);
    EXPECT_EQ(Lines(log.begin() + static_cast<std::ptrdiff_t>(from), log.end()),
        (Lines { "menu#1 update", "menu#1 draw", "menu#1 got Enter", "songs(abcd)#2 update",
            "songs(abcd)#2 draw" }));
    test::expect_pixels(window, { { 0, 0, bg }, { 47, 31, bg } }, "app_background");
}

// A screen with a part that it can draw alone: its looks are set by the test, and it logs whole and part
// draws.
class PartScreen final : public Screen {
public:
    explicit PartScreen(std::vector<std::string>& log)
        : log_(log)
    {
    }
    ScreenResult handle_event(const InputEvent&) override { return {}; }
    void update() override { }
    void draw() override { log_.push_back("whole"); }
    std::optional<std::uint64_t> look() const override { return look_; }
    std::optional<std::uint64_t> look_apart() const override { return apart_; }
    std::vector<Rect> draw_part() override
    {
        log_.push_back("part");
        return { PART };
    }
    bool covers_window() const override { return true; }

    static constexpr Rect PART { 1, 2, 3, 4 };
    std::uint64_t look_ = 0;
    std::optional<std::uint64_t> apart_ = 7;

private:
    std::vector<std::string>& log_;
};

// The part is drawn alone only over the screen's own last frame when nothing else changed: not at the first
// frame, not after an event, not when the rest of its look changed, and never unless the caller allows it.
TEST_F(AppTest, AScreenDrawsItsPartAloneOnlyWhenNothingElseChanged)
{
    std::vector<std::string> parts;
    auto owned = std::make_unique<PartScreen>(parts);
    PartScreen& screen = *owned;
    App part_app(factory, std::move(owned), lib.all());
    DrawSurface window(8, 8);
    const Color bg { 0, 0, 0 };
    EXPECT_EQ(part_app.draw(window, bg, true), std::nullopt) << "the first frame";
    screen.look_ = 1;
    EXPECT_EQ(part_app.draw(window, bg, true), std::vector<Rect> { PartScreen::PART });
    EXPECT_FALSE(part_app.needs_draw());
    screen.look_ = 2;
    EXPECT_EQ(part_app.draw(window, bg, false), std::nullopt) << "not allowed by the caller";
    part_app.handle_event(InputEvent::motion(1, 1));
    EXPECT_EQ(part_app.draw(window, bg, true), std::nullopt) << "after an event";
    screen.apart_ = 8;
    EXPECT_EQ(part_app.draw(window, bg, true), std::nullopt) << "the rest changed";
    EXPECT_EQ(part_app.draw(window, bg, true), std::vector<Rect> { PartScreen::PART });
    screen.apart_ = std::nullopt;
    EXPECT_EQ(part_app.draw(window, bg, true), std::nullopt) << "a screen without a part";
    EXPECT_EQ(parts, (Lines { "whole", "part", "whole", "whole", "whole", "part", "whole" }));
}

// ---- Back one screen (`browse.history`) -------------------------------------------------------------------

class HistoryTest : public AppTest {
protected:
    App app { factory, factory.make_menu(), lib.all(), nullptr, History::On };

    std::vector<std::string> send(std::initializer_list<InputEvent> events)
    {
        const std::size_t from = log.size();
        for (const InputEvent& e : events)
            EXPECT_TRUE(app.handle_event(e)) << "the loop ended";
        return { log.begin() + static_cast<std::ptrdiff_t>(from), log.end() };
    }
    using States = std::vector<AppState>;
};

TEST_F(HistoryTest, BackGoesOneScreenBackToEachScreenAsItWasLeft)
{
    log.clear();
    // The menu, the albums, an album's songs, the player: each over the one before.
    EXPECT_EQ(send({ key(Key::Up), key(Key::Enter), key(Key::Enter) }),
        (Lines { "menu#5 got Up", "albums(abcd)#7 got Enter", "made songs(ac)#9", "songs(ac)#9 got Enter",
            "made player(ac 1)#10" }));
    EXPECT_EQ(
        app.history(), (States { AppState::MENU, AppState::ALBUMS, AppState::SONGS, AppState::PLAYER }));
    EXPECT_EQ(names(app.song_list_tracks()), "ac");
    // Escape goes back to the album's songs, which do not see it; the music goes on (the player is kept).
    EXPECT_EQ(send({ key(Key::Escape) }), Lines {});
    EXPECT_EQ(app.state(), AppState::SONGS);
    EXPECT_TRUE(app.has_player());
    EXPECT_EQ(send({ key(Key::Down) }), (Lines { "songs(ac)#9 got Down" }))
        << "the same screen, as it was left";
    // Back (the back control's answer) goes on to the albums, and the album's songs go.
    EXPECT_EQ(send({ key(Key::Space) }), (Lines { "songs(ac)#9 got Space", "songs(ac)#9 dropped" }));
    EXPECT_EQ(app.state(), AppState::ALBUMS);
    EXPECT_EQ(send({ key(Key::Escape), key(Key::Enter) }), (Lines { "menu#5 got Enter" }));
    // "Songs" shows every song, whatever group was chosen before.
    EXPECT_EQ(app.history(), (States { AppState::MENU, AppState::SONGS }));
    EXPECT_EQ(names(app.song_list_tracks()), "abcd");
    EXPECT_EQ(send({ key(Key::Down) }), (Lines { "songs(abcd)#6 got Down" }));
    // Escape at the menu still quits; a Back answered by the menu does not.
    send({ key(Key::Escape), key(Key::Left) });
    EXPECT_EQ(app.history(), States { AppState::MENU });
    EXPECT_FALSE(app.handle_event(key(Key::Escape)));
}

TEST_F(HistoryTest, ANewPlayerReplacesTheOldOneAndGoesBackToWhereItWasChosen)
{
    send({ key(Key::Enter), key(Key::Enter) }); // Songs, then a song
    EXPECT_EQ(app.history(), (States { AppState::MENU, AppState::SONGS, AppState::PLAYER }));
    log.clear();
    EXPECT_EQ(send({ key(Key::Escape), key(Key::Enter) }),
        (Lines { "songs(abcd)#6 got Enter", "player(abcd 1)#9 dropped", "made player(abcd 1)#10" }));
    EXPECT_EQ(app.history(), (States { AppState::MENU, AppState::SONGS, AppState::PLAYER }))
        << "one player, over the list it was chosen from";
    // Through "Now Playing" the player stands over the menu, and goes back to it.
    send({ key(Key::Escape), key(Key::Escape), key(Key::Right) });
    EXPECT_EQ(app.history(), (States { AppState::MENU, AppState::PLAYER }));
    EXPECT_EQ(log.back(), "menu#5 got Right");
    send({ key(Key::Space) });
    EXPECT_EQ(app.history(), States { AppState::MENU });
    // From an artist's songs.
    send({ key(Key::Down), key(Key::Enter), key(Key::Enter) });
    EXPECT_EQ(
        app.history(), (States { AppState::MENU, AppState::ARTISTS, AppState::SONGS, AppState::PLAYER }));
    EXPECT_EQ(log.back(), "made player(bd 1)#12");
    EXPECT_EQ(log[log.size() - 2], "player(abcd 1)#10 dropped");
}

TEST_F(HistoryTest, ManyStepsKeepTheHistoryAndTheScreensBounded)
{
    // A long walk of every key the fakes answer: the history never grows past the screens' one direction,
    // and no screen outlives its place in it.
    const Key keys[] = { Key::Enter, Key::Up, Key::Down, Key::Right, Key::Space, Key::Left, Key::Escape };
    unsigned seed = 12345;
    std::size_t deepest = 0;
    for (int step = 0; step < 5000; ++step) {
        seed = seed * 1103515245U + 12345U;
        const Key k = keys[(seed >> 16) % std::size(keys)];
        if (k == Key::Escape && app.state() == AppState::MENU)
            continue;
        EXPECT_TRUE(app.handle_event(key(k)));
        deepest = std::max(deepest, app.history().size());
        ASSERT_LE(app.history().size(), App::MAX_HISTORY);
        const auto made = std::count_if(
            log.begin(), log.end(), [](const std::string& l) { return l.starts_with("made"); });
        const auto dropped = std::count_if(
            log.begin(), log.end(), [](const std::string& l) { return l.ends_with("dropped"); });
        // The menu of the fixture's own App, and this one's menu, songs, albums, artists, one group's songs
        // and one player.
        ASSERT_LE(made - dropped, 4 + 6) << "at step " << step;
    }
    EXPECT_EQ(deepest, App::MAX_HISTORY) << "the walk went as deep as the screens go";
}

TEST(AppPlaylists, APlaylistOpensItsSongsInItsOrderAndBackLeadsToThePlaylists)
{
    for (const History history : { History::Off, History::On }) {
        SCOPED_TRACE(history == History::On ? "with the history" : "without");
        std::vector<std::string> log;
        Library lib;
        FakeScreens factory { log, lib };
        factory.playlists = true;
        App app { factory, factory.make_menu(), lib.all(), nullptr, history };
        EXPECT_EQ(log.back(), "made playlists#5");
        app.handle_event(key(Key::Home));
        EXPECT_EQ(app.state(), AppState::PLAYLISTS);
        app.handle_event(key(Key::Enter));
        EXPECT_EQ(app.state(), AppState::SONGS);
        EXPECT_EQ(names(app.song_list_tracks()), "da");
        app.handle_event(key(Key::Enter)); // the song list's PLAY_SONG 1
        EXPECT_EQ(log.back(), "made player(da 1)#7");
        app.handle_event(key(Key::Escape));
        EXPECT_EQ(app.state(), history == History::On ? AppState::SONGS : AppState::MENU);
        app.handle_event(key(Key::Escape));
        EXPECT_EQ(app.state(), history == History::On ? AppState::PLAYLISTS : AppState::MENU);
    }
}

TEST(AppPlaylists, WithoutThemTheEntryLeadsNowhere)
{
    std::vector<std::string> log;
    Library lib;
    FakeScreens factory { log, lib };
    App app { factory, factory.make_menu(), lib.all() };
    app.handle_event(key(Key::Home));
    EXPECT_EQ(app.state(), AppState::MENU);
    EXPECT_EQ(std::count(log.begin(), log.end(), "made playlists#5"), 0);
}

TEST(AppQueue, AQueuedSongGoesToTheSessionOrStartsAPlayerWhenNoneIs)
{
    test::ensure_platform();
    std::vector<std::string> log;
    Library lib;
    FakeScreens factory { log, lib };
    PlaySession session { playback() };
    App app { factory, factory.make_menu(), lib.all(), &session };
    app.handle_event(key(Key::Enter)); // "Songs"
    app.handle_event(key(Key::Home)); // Q on the third song
    EXPECT_EQ(app.state(), AppState::SONGS) << "the list stays shown";
    EXPECT_TRUE(app.has_player());
    EXPECT_EQ(log.back(), "made player(c 0)#5");
    // A player now plays (the fake one leaves the session empty): the next song goes on the session's queue.
    testing::internal::CaptureStdout();
    app.handle_event(key(Key::Home));
    (void)testing::internal::GetCapturedStdout(); // the made-up file cannot load
    ASSERT_EQ(session.tracks().size(), 1u);
    EXPECT_EQ(session.tracks()[0], &lib.tracks[2]);
    EXPECT_EQ(app.state(), AppState::SONGS);
}

// ---- The search's answers --------------------------------------------------------------------------------

TEST_F(HistoryTest, TheSearchIsMadeOnceAndItsAnswersOpenOverIt)
{
    log.clear();
    EXPECT_EQ(send({ key(Key::End) }), (Lines { "menu#5 got End", "made search(abcd)#9" }));
    EXPECT_EQ(app.state(), AppState::SEARCH);
    EXPECT_EQ(send({ key(Key::Enter) }), (Lines { "search(abcd)#9 got Enter", "made player(ac 1)#10" }))
        << "a song of the matches plays over the matches' list";
    EXPECT_EQ(app.history(), (States { AppState::MENU, AppState::SEARCH, AppState::PLAYER }));
    send({ key(Key::Escape), key(Key::Up) });
    EXPECT_EQ(app.history(), (States { AppState::MENU, AppState::SEARCH, AppState::SONGS }));
    EXPECT_EQ(log.back(), "made songs(ac)#11");
    send({ key(Key::Enter) }); // a song of the album
    EXPECT_EQ(app.history().size(), App::MAX_HISTORY);
    send({ key(Key::Escape), key(Key::Escape), key(Key::Down), key(Key::Escape), key(Key::Right) });
    EXPECT_EQ(app.history(), (States { AppState::MENU, AppState::SEARCH }))
        << "PLAY_SONG is not the search's";
    const long made_before = made();
    send({ key(Key::Space), key(Key::End) });
    EXPECT_EQ(app.state(), AppState::SEARCH);
    EXPECT_EQ(made(), made_before) << "the same search, as it was left";
}

TEST(AppSearchKeys, CtrlFAndSlashOpenTheSearchOverTheMenuFromEveryOtherScreen)
{
    struct Case {
        const char* walk;
        std::vector<InputEvent> keys; // from the menu to the screen the shortcut is pressed on
    };
    const std::vector<Case> cases { { "the menu", {} }, { "the songs", { key(Key::Enter) } },
        { "an album's songs", { key(Key::Up), key(Key::Enter) } },
        { "the player", { key(Key::Down), key(Key::Enter), key(Key::Enter) } } };
    for (const History history : { History::Off, History::On })
        for (const Case& c : cases)
            for (const InputEvent& shortcut : { key(Key::Find), key(Key::None, "/") }) {
                SCOPED_TRACE(std::string(c.walk) + (history == History::On ? ", with the history" : "")
                    + (shortcut.key == Key::Find ? ", Ctrl+F" : ", /"));
                std::vector<std::string> log;
                Library lib;
                FakeScreens factory { log, lib };
                App app { factory, factory.make_menu(), lib.all(), nullptr, history };
                for (const InputEvent& e : c.keys)
                    app.handle_event(e);
                const std::size_t from = log.size();
                EXPECT_TRUE(app.handle_event(shortcut));
                EXPECT_EQ(app.history(), (std::vector<AppState> { AppState::MENU, AppState::SEARCH }));
                EXPECT_EQ(std::count_if(log.begin() + static_cast<std::ptrdiff_t>(from), log.end(),
                              [](const std::string& l) { return l.find(" got ") != std::string::npos; }),
                    0)
                    << "the screen it was pressed on does not see it";
                // In the search, "/" is the query's; Escape goes back to the menu.
                log.clear();
                app.handle_event(key(Key::None, "/"));
                app.handle_event(key(Key::Find));
                ASSERT_EQ(log.size(), 2u);
                for (const std::string& line : log)
                    EXPECT_TRUE(line.starts_with("search(abcd)#") && line.ends_with(" got key")) << line;
                app.handle_event(key(Key::Escape));
                EXPECT_EQ(app.state(), AppState::MENU);
            }
}

TEST(AppSearchKeys, WithoutTheSearchTheKeysReachTheScreen)
{
    std::vector<std::string> log;
    Library lib;
    FakeScreens factory { log, lib };
    factory.search = false;
    App app { factory, factory.make_menu(), lib.all() };
    log.clear();
    app.handle_event(key(Key::None, "/"));
    app.handle_event(key(Key::Find));
    EXPECT_EQ(log, (Lines { "menu#1 got key", "menu#1 got key" }));
    EXPECT_EQ(app.state(), AppState::MENU);
}

TEST_F(AppTest, WithoutTheHistoryTheSearchIsOverEveryTrackAfterAGroupWasChosen)
{
    send({ key(Key::Up), key(Key::Enter), key(Key::Escape) }); // an album's songs take the song list's place
    EXPECT_EQ(names(app.song_list_tracks()), "ac");
    EXPECT_EQ(send({ key(Key::End) }), (Lines { "menu#1 got End", "made search(abcd)#6" }));
    EXPECT_EQ(send({ key(Key::Down) }),
        (Lines { "search(abcd)#6 got Down", "made songs(bd)#7", "songs(ac)#5 dropped" }));
    EXPECT_EQ(app.state(), AppState::SONGS);
    send({ key(Key::Escape), key(Key::End), key(Key::Space) });
    EXPECT_EQ(app.state(), AppState::MENU);
}

} // namespace
} // namespace orro
