// Looking at the music folder again while the program runs (app/library_refresh.hpp): a real folder looked
// at on the refresh's thread, its new records shown by the state table only at the menu.
#include "app/library_refresh.hpp"
#include "audio/playback.hpp"
#include "screens/menu.hpp"
#include "support/mp3_fixtures.hpp"
#include "support/test_support.hpp"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace orro {
namespace {

using test::key;
namespace fs = std::filesystem;

// A screen that answers Enter with `answer`.
class AnsweringScreen final : public Screen {
public:
    explicit AnsweringScreen(ScreenResult answer)
        : answer_(std::move(answer))
    {
    }
    ScreenResult handle_event(const InputEvent& event) override
    {
        return event.is_key(Key::Enter) ? answer_ : ScreenResult {};
    }
    void update() override { }
    void draw() override { }

private:
    ScreenResult answer_;
};

// Screens that note the titles of every song list they are made over.
class NotingScreens final : public ScreenFactory {
public:
    std::unique_ptr<Screen> make_menu() override
    {
        return std::make_unique<AnsweringScreen>(result::MenuEntry { MainMenu::SONGS });
    }
    std::unique_ptr<Screen> make_songs(const TrackList& tracks) override
    {
        std::string titles;
        for (const Track* t : tracks)
            titles += std::string(t->title()) + ";";
        song_lists.push_back(titles);
        return std::make_unique<AnsweringScreen>(ScreenResult {});
    }
    std::unique_ptr<Screen> make_albums(const TrackList&) override
    {
        return std::make_unique<AnsweringScreen>(ScreenResult {});
    }
    std::unique_ptr<Screen> make_artists(const TrackList&) override
    {
        return std::make_unique<AnsweringScreen>(ScreenResult {});
    }
    std::unique_ptr<Screen> make_player(const TrackList&, std::size_t) override { return nullptr; }

    std::vector<std::string> song_lists;
};

void put(const fs::path& path, const std::string& title)
{
    fixtures::TagParams tag;
    tag.frames = { fixtures::text_frame("TIT2", { title }) };
    fixtures::StreamParams audio;
    audio.frames = 10;
    fixtures::write_file(path, fixtures::concat({ fixtures::id3v2_tag(tag), fixtures::mpeg_stream(audio) }));
}

// Runs update() until the refresh has nothing under way (the look is done and its result taken).
void settle(LibraryRefresh& refresh)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (refresh.busy() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_FALSE(refresh.busy());
    refresh.update();
}

TEST(LibraryRefresh, ChangesFoundShowAtTheMenuAndAFolderGoneKeepsTheTracks)
{
    test::TempDir dir;
    const fs::path music = dir / "music";
    fs::create_directory(music);
    put(music / "a.mp3", "A");
    put(music / "c.mp3", "C");
    LibraryOptions options;
    options.stamps = true;
    auto first = std::make_shared<const LibraryRecords>(scan_library(music.string(), options));
    NotingScreens screens;
    App app(screens, screens.make_menu(), first->all());
    AppLibraryView view(app, nullptr, nullptr, false);
    LibraryRefresh refresh(music.string(), options, first, view);

    // Nothing changed: nothing new to show.
    refresh.request();
    settle(refresh);
    EXPECT_EQ(refresh.shown(), first);

    app.handle_event(key(Key::Enter));
    ASSERT_EQ(app.state(), AppState::SONGS);
    put(music / "b.mp3", "B");
    refresh.request();
    settle(refresh);
    EXPECT_EQ(refresh.shown(), first) << "the song list is shown: it is not changed under the finger";
    EXPECT_EQ(screens.song_lists, (std::vector<std::string> { "A;C;" }));

    app.handle_event(key(Key::Escape));
    ASSERT_EQ(app.state(), AppState::MENU);
    refresh.update();
    ASSERT_NE(refresh.shown(), first);
    EXPECT_EQ(refresh.shown()->tracks.size(), 3u);
    EXPECT_EQ(screens.song_lists, (std::vector<std::string> { "A;C;", "A;B;C;" }));
    EXPECT_EQ(app.song_list_tracks().size(), 3u);
    EXPECT_EQ(app.song_list_tracks()[1]->title(), "B");

    // A folder that cannot be listed any more (a share gone away) changes nothing.
    const LibraryRefresh::Records before = refresh.shown();
    fs::rename(music, dir / "elsewhere");
    refresh.request();
    settle(refresh);
    EXPECT_EQ(refresh.shown(), before);
    EXPECT_EQ(screens.song_lists.size(), 2u);
    EXPECT_TRUE(refresh.stop(std::chrono::seconds(5)));
}

TEST(LibraryRefresh, AWriteAskedForIsDoneEvenWhenTheProgramEndsAtOnce)
{
    test::TempDir dir;
    put(dir / "a.mp3", "A");
    LibraryOptions options;
    options.stamps = true;
    auto records = std::make_shared<const LibraryRecords>(scan_library(dir.path().string(), options));
    NotingScreens screens;
    App app(screens, screens.make_menu(), records->all());
    AppLibraryView view(app, nullptr, nullptr, false);
    std::vector<std::size_t> saved;
    LibraryRefresh refresh(dir.path().string(), options, records, view,
        [&saved](const LibraryRecords& r) { saved.push_back(r.tracks.size()); });
    // A close in the first frame after the scan: the records are still written, once; a look is dropped.
    refresh.save_current();
    refresh.request();
    ASSERT_TRUE(refresh.stop(std::chrono::seconds(10)));
    EXPECT_EQ(saved, (std::vector<std::size_t> { 1 }));
}

TEST(LibraryRefresh, RecordsThePlayerPlaysFromStayUntilItPlaysOthers)
{
    test::ensure_platform();
    test::TempDir dir;
    put(dir / "a.mp3", "A");
    LibraryOptions options;
    options.stamps = true;
    PlaySession session(playback());
    NotingScreens screens;
    std::weak_ptr<const LibraryRecords> first;
    {
        auto records = std::make_shared<const LibraryRecords>(scan_library(dir.path().string(), options));
        first = records;
        App app(screens, screens.make_menu(), records->all());
        AppLibraryView view(app, nullptr, &session, false);
        LibraryRefresh refresh(dir.path().string(), options, records, view);
        records.reset();
        session.play(first.lock()->all(), 0);
        EXPECT_TRUE(view.uses(*first.lock()));

        const auto change = [&](const char* name) {
            put(dir / name, name);
            refresh.request();
            settle(refresh);
        };
        change("b.mp3");
        ASSERT_EQ(refresh.shown()->tracks.size(), 2u);
        EXPECT_FALSE(first.expired()) << "the player plays from the first records: they stay";
        EXPECT_FALSE(view.uses(*refresh.shown()));

        // The player plays from the new records; at the next change the first ones go.
        session.play(refresh.shown()->all(), 1);
        change("c.mp3");
        EXPECT_TRUE(first.expired());
        EXPECT_EQ(session.current_track().title(), "b.mp3");
    }
}

} // namespace
} // namespace orro
