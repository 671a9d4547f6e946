// Writers of JPEG, PNG, GIF, BMP and QOI pictures of any size for tests and benchmarks, made at run time
// through libjpeg and libpng, row by row, so that a 16384 x 16384 picture never exists whole in memory.
#pragma once

#include "support/mp3_fixtures.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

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

// A GIF of one image, its LZW data written by our own encoder.
struct GifParams {
    int width = 1;
    int height = 1;
    std::vector<std::array<std::uint8_t, 3>> colours; // 2, 4, ... 256 of them
    std::function<std::uint8_t(int x, int y)> index; // the colour index of each pixel
    bool interlaced = false;
    int transparent = -1; // a graphic control block names this index transparent
    bool local_table = false; // the colours as the image's own table instead of the screen's
    bool clear_when_full = true; // a clear code when the table is full, or go on with the full table
};
ByteVec gif_picture(const GifParams& params);
// A GIF of one image whose data is the given codes, each (code, width in bits), packed as GIF packs them.
ByteVec gif_with_codes(int width, int height, int code_size, const std::vector<std::pair<int, int>>& codes);

// An uncompressed BMP of 24 bits a pixel, or of 8 with a 256-colour table, in a colour ramp.
ByteVec bmp_picture(int width, int height, int bits);
// A QOI picture (RGB) in a colour ramp, written with runs, index, difference and full-colour chunks.
ByteVec qoi_picture(int width, int height);

// A smooth colour ramp over the whole picture, with a 16-pixel checker in the green channel.
RowWriter ramp_rows(int width, int height);

} // namespace orro::fixtures
