// The player's texts kept between frames (ui_elements/text_cache.hpp): its title, artist and time are
// rendered only when they change.
#include "support/mp3_fixtures.hpp"
#include "support/player_fixtures.hpp"
#include "ui_elements/text_cache.hpp"

#include <gtest/gtest.h>

namespace orro {
namespace {

class PlayerTextTest : public test::PlayerFixture { };

TEST_F(PlayerTextTest, TitleArtistAndTimeAreRenderedOnlyWhenTheyChange)
{
    const std::string long_title(1000, 'T');
    const auto first = dir / "first.mp3";
    fixtures::write_file(first, fixtures::tagged_mp3(long_title, std::string(300, 'A'), "Album"));
    // The title equals the one in the file's tag, and 100.0 seconds gives the "1:40" half of the
    // time text.
    add_track(long_title, first.string(), 100.0);
    add_tracks(1);
    auto player = make_player(0);

    player->update();
    player->draw_at(5.0);
    // Taken after the first draw, so the checks below compare differences and don't depend on how
    // many texts that draw needed.
    const std::uint64_t after_first = texts_rendered();
    for (int frame = 0; frame < 20; ++frame) {
        player->update();
        player->draw_at(5.5); // the same second: "0:05/1:40" again
    }
    EXPECT_EQ(texts_rendered(), after_first) << "nothing rendered again while nothing changed";

    // Crossing from 5.5 to 6.0 changes the shown second, so exactly one text differs.
    player->draw_at(6.0);
    EXPECT_EQ(texts_rendered(), after_first + 1) << "only the time text";

    player->next_track();
    player->update();
    player->draw_at(0.0);
    // One of the three is the 6.0 draw's time text, leaving at least two for the new track.
    EXPECT_GE(texts_rendered(), after_first + 3) << "the new title and time";
    expect_text(fonts().title, "Track 1", { 242, 40 }, "next_title");
}

} // namespace
} // namespace orro
