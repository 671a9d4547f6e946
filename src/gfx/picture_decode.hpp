// Our own JPEG and PNG readers (libjpeg-turbo, libpng): they reduce a picture while decoding it, so that its
// cost in memory does not grow with its size, and they keep to the limits of surface.hpp.
#pragma once

#include "gfx/surface.hpp"

#include <cstdint>
#include <span>

namespace orro::detail {

// Decodes a JPEG, reduced to the smallest size not below `target` on either side that the DCT scaling and a
// whole-number box reduction reach (never enlarged). Raises ImageRefused when a limit stops it and GfxError
// for a broken picture.
DrawSurface decode_jpeg(std::span<const std::uint8_t> bytes, Point target);
// The same for a PNG, reduced row by row with a box filter.
DrawSurface decode_png(std::span<const std::uint8_t> bytes, Point target);

} // namespace orro::detail
