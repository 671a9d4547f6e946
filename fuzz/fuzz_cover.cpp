// Making the rounded cover from arbitrary picture bytes: the decoder as the player calls it, then the
// stretch to the cover square and the rounded mask.
#include "gfx/surface.hpp"
#include "player.hpp"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        const orro::DrawSurface art = orro::load_image(std::span<const std::uint8_t>(data, size));
        const orro::DrawSurface cover = orro::make_rounded_cover(art);
        if (cover.width() != orro::PlayerScreen::COVER_SIZE
            || cover.height() != orro::PlayerScreen::COVER_SIZE)
            __builtin_trap(); // the cover always fills its square
    } catch (const std::exception&) {
    }
    return 0;
}
