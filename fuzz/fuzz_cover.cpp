// Making the rounded cover from arbitrary picture bytes: the decoders as the player calls them (our own
// reducing JPEG and PNG readers, SDL_image for the rest), then the stretch to the cover square and the
// rounded mask. A picture refused by a limit is an ordinary outcome, as is a broken one.
#include "covers/cover.hpp"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        const orro::DrawSurface art = orro::decode_cover(std::span<const std::uint8_t>(data, size));
        const orro::DrawSurface cover = orro::make_rounded_cover(art);
        if (cover.width() != orro::COVER_SIZE || cover.height() != orro::COVER_SIZE)
            __builtin_trap(); // the cover always fills its square
    } catch (const std::exception&) {
    }
    return 0;
}
