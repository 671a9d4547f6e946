// Our own picture readers: JPEG (through libjpeg-turbo), PNG (through libpng) and GIF (our own LZW decoder).
// They reduce a picture while decoding it, so that its cost in memory does not grow with its size, and they
// keep to the limits of picture_load.hpp.
#pragma once

#include "gfx/picture_load.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace orro::detail {

// Decodes a JPEG, reduced to the smallest size not below `target` on either side that the DCT scaling and a
// whole-number box reduction reach (never enlarged). Raises ImageRefused when a limit stops it and GfxError
// for a broken picture.
DrawSurface decode_jpeg(std::span<const std::uint8_t> bytes, Point target);
// The same for a PNG, reduced row by row with a box filter.
DrawSurface decode_png(std::span<const std::uint8_t> bytes, Point target);
// The same for the picture of a GIF (the image that gif_layout finds), reduced row by row; a `target` of the
// picture's own size gives it whole. Data that ends early or breaks off leaves the rest of the picture in
// colour 0, as GIF readers do; a GIF without an image is a GfxError.
DrawSurface decode_gif(std::span<const std::uint8_t> bytes, Point target);

// The colours that a GIF's image uses: `count` entries (2 to 256) of a table of 3 bytes each at `offset`, or
// black ones when the file has no table for it.
struct GifColours {
    std::size_t offset = 0;
    bool present = false;
    unsigned count = 2;
};

// The image of a GIF that is shown: the first image descriptor whose LZW code size is at most 12 and whose
// sides are not zero.
struct GifImage {
    ImageSize size;
    bool interlaced = false;
    int code_size = 0; // LZW minimum code size, 0 to 12
    GifColours colours;
    int transparent = -1; // the colour index of the last graphic control block before it that names one
    std::size_t data = 0; // where its first data block starts
};

struct GifLayout {
    ImageSize screen;
    std::optional<GifImage> image;
};

// Walks a GIF's blocks to its image: after the screen descriptor and its colour table it skips extension
// blocks and, one at a time, any byte that starts no block; an image descriptor that cannot be started (a
// code size over 12, a side of 0) is passed over and the walk goes on after its code size, as lenient readers
// do. A read that runs past the end consumes nothing. None for fewer than 13 bytes.
std::optional<GifLayout> gif_layout(std::span<const std::uint8_t> bytes);

} // namespace orro::detail
