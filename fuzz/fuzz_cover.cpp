// Making the rounded cover from arbitrary picture bytes: the decoders as the player calls them (our own
// reducing JPEG and PNG readers, SDL_image for the rest), then the stretch to the cover square and the
// rounded mask. A picture refused by a limit is an ordinary outcome, as is a broken one.
#include "gfx/picture_load.hpp"
#include "gfx/surface.hpp"
#include "screens/player.hpp"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        constexpr int side = orro::PlayerScreen::COVER_SIZE;
        const orro::DrawSurface art
            = orro::load_picture(std::span<const std::uint8_t>(data, size), { side, side });
        const orro::DrawSurface cover = orro::make_rounded_cover(art);
        if (cover.width() != orro::PlayerScreen::COVER_SIZE
            || cover.height() != orro::PlayerScreen::COVER_SIZE)
            __builtin_trap(); // the cover always fills its square
    } catch (const std::exception&) {
    }
    return 0;
}
