// A screen's answer in test messages: a failed comparison of two answers names them in words, since the
// printers are found through the answers' own namespace.
#include "screens/menu.hpp"
#include "screens/screen.hpp"
#include "support/screen_support.hpp"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <string>

namespace orro {
namespace {

// Holds the printed form of a ScreenResult to fixed words. Two comparisons made to fail show both
// sides in the failure text, then a table runs each answer through GoogleTest's printer and
// through test::describe.
TEST(ScreenResultPrinting, AFailedComparisonNamesBothAnswers)
{
    // The macro passes only if its statement gives exactly one non-fatal failure containing the
    // given text, so the same comparison runs twice, once for each side's words.
    EXPECT_NONFATAL_FAILURE(
        EXPECT_EQ(ScreenResult { result::PlaySong { 3 } }, ScreenResult { result::Back {} }), "PLAY_SONG 3");
    EXPECT_NONFATAL_FAILURE(
        EXPECT_EQ(ScreenResult { result::PlaySong { 3 } }, ScreenResult { result::Back {} }), "BACK");

    const Track a { "A", "/m/a.mp3", 1.0, "", "" };
    const Track b { "B", "/m/b.mp3", 1.0, "", "" };
    // A null track must print as the word null, while other tracks print as their files.
    const struct {
        ScreenResult answer;
        std::string words;
    } cases[] = {
        { result::MenuEntry { MainMenu::ALBUMS }, "\"Albums\"" },
        { result::PlayList { { &a, &b }, 1 }, "PLAY_LIST 1 [/m/a.mp3, /m/b.mp3]" },
        { result::SelectAlbum { { &a } }, "SELECT_ALBUM [/m/a.mp3]" },
        { result::SelectArtist { { &b } }, "SELECT_ARTIST [/m/b.mp3]" },
        { result::Enqueue { 7 }, "ENQUEUE 7" },
        { result::SelectPlaylist { { &a, nullptr } }, "SELECT_PLAYLIST [/m/a.mp3, null]" },
    };
    for (const auto& c : cases) {
        const std::string printed = testing::PrintToString(c.answer);
        // GoogleTest's text need only contain the words, whereas describe must equal them.
        EXPECT_NE(printed.find(c.words), std::string::npos) << printed;
        EXPECT_EQ(test::describe(c.answer), c.words);
    }
    EXPECT_EQ(test::describe(ScreenResult {}), "nothing");
}

} // namespace
} // namespace orro
