// The screens with touch on, for the tests of each screen: a window, the default fonts and palette, a hundred
// tracks and a manual clock; where row i of a touch list is; a screen's answer as short words.
#pragma once

#include "gfx/platform.hpp"
#include "screens/song_selector.hpp"
#include "support/screen_support.hpp"
#include "support/test_support.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace orro::test {

inline std::vector<Track> numbered(int n)
{
    std::vector<Track> tracks;
    for (int i = 0; i < n; ++i)
        tracks.push_back({ "Song " + std::to_string(i), "/music/" + std::to_string(i) + ".mp3", 60.0,
            "Album " + std::to_string(i % 7), "Artist " + std::to_string(i % 3) });
    return tracks;
}

// Where row i of a touch list is, a few pixels into it.
inline int touch_row_y(int i)
{
    return SongSelector::TOUCH_AREA.y + 40 * i + 5;
}

class TouchScreenTest : public ::testing::Test {
protected:
    DrawSurface window { 480, 320 };
    const FontSet& fonts = test::default_fonts();
    Palette palette = test::default_palette();
    test::TrackStore store { numbered(100) };
    test::ManualClock manual { 5000 };

    SongSelector songs(Touch touch = Touch::On)
    {
        return SongSelector(store.list(), fonts, palette, window,
            touch == Touch::On ? SongSelector::TOUCH_AREA : SongSelector::DEFAULT_AREA,
            SongSelector::DEFAULT_LINE_HEIGHT, touch);
    }
};

} // namespace orro::test
