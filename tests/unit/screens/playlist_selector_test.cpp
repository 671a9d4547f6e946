// The playlist screen (screens/playlist_selector.hpp): one row per playlist in the order given, its tracks
// answered in the playlist's own order, duplicates and all.
#include "screens/playlist_selector.hpp"
#include "support/screen_support.hpp"
#include "support/test_support.hpp"

#include <gtest/gtest.h>

namespace orro {
namespace {

using test::key;

// Three playlists over a store of three tracks go to the screen, and key events alone drive it to
// its answers. The playlists hold pointers into the store, so an expected answer is written as the
// same addresses, in the playlist's order with repeats.
TEST(PlaylistSelectorTest, RowsArePlaylistsAndEnterAnswersTheirTracksInTheirOrder)
{
    const test::TrackStore store { { { "a", "a.mp3", 1, "X", "P" }, { "b", "b.mp3", 2, "Y", "Q" },
        { "c", "c.mp3", 3, "X", "R" } } };
    std::vector<Playlist> lists(3);
    lists[0].name = "Best";
    lists[0].tracks = { &store[2], &store[0], &store[2] };
    lists[1].name = "Empty";
    lists[2].name = "Road Trip";
    lists[2].tracks = { &store[1] };

    DrawSurface window(480, 320);
    PlaylistSelector screen(lists, test::default_fonts(), test::default_palette(), window);
    EXPECT_EQ(screen.list.items, (std::vector<std::string> { "Best", "Empty", "Road Trip" }));
    // The count is of entries, not of distinct tracks: row 0 names two tracks but holds three.
    EXPECT_EQ(screen.groups.count(0), 3u);
    EXPECT_EQ(screen.groups.count(1), 0u);

    EXPECT_EQ(screen.handle_event(key(Key::Enter)),
        ScreenResult(result::SelectPlaylist { { &store[2], &store[0], &store[2] } }));
    // Two steps down pass the empty row 1 and stop on row 2.
    screen.handle_event(key(Key::Down));
    screen.handle_event(key(Key::Down));
    EXPECT_EQ(screen.handle_event(key(Key::Enter)), ScreenResult(result::SelectPlaylist { { &store[1] } }));
    EXPECT_EQ(screen.handle_event(key(Key::Escape)), ScreenResult(result::Back {}));
}

} // namespace
} // namespace orro
