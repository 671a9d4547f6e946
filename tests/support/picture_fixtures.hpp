// Writers of JPEG and PNG pictures of any size for tests and benchmarks, made at run time through libjpeg and
// libpng, row by row, so that a 16384 x 16384 picture never exists whole in memory.
#pragma once

#include "support/mp3_fixtures.hpp"

#include <cstdint>
#include <functional>

namespace orro::fixtures {

// Fills one row of `width` RGB pixels (3 bytes each) for row y.
using RowWriter = std::function<void(int y, std::uint8_t* rgb)>;

enum class JpegKind {
    Baseline,
    Progressive, // libjpeg's usual script of 10 scans
    ScanBomb, // every coefficient of every component refined bit by bit: 2,090 scans
};

ByteVec jpeg_picture(
    int width, int height, const RowWriter& row, JpegKind kind = JpegKind::Baseline, int quality = 90);
// An 8-bit RGB PNG, optionally Adam7-interlaced; `level` is the zlib compression level.
ByteVec png_picture(int width, int height, const RowWriter& row, bool interlaced = false, int level = 6);

// A smooth colour ramp over the whole picture, with a 16-pixel checker in the green channel.
RowWriter ramp_rows(int width, int height);

} // namespace orro::fixtures
