#include "support/picture_fixtures.hpp"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

// clang-format off
#include <jpeglib.h> // needs <cstdio> first
// clang-format on
#include <png.h>

namespace orro::fixtures {

namespace {

[[noreturn]] void jpeg_writer_failed(j_common_ptr cinfo)
{
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    // The writer only sees our own well-formed input: a failure here is a broken fixture.
    std::fprintf(stderr, "jpeg fixture: %s\n", text);
    std::abort();
}

// The scan script that refines each coefficient of each component one bit at a time, from bit 10 down.
std::vector<jpeg_scan_info> scan_bomb_script()
{
    constexpr int TOP = 10;
    std::vector<jpeg_scan_info> scans;
    jpeg_scan_info dc {};
    dc.comps_in_scan = 3;
    for (int c = 0; c < 3; ++c)
        dc.component_index[c] = c;
    for (int al = TOP; al >= 0; --al) {
        dc.Ah = al == TOP ? 0 : al + 1;
        dc.Al = al;
        scans.push_back(dc);
    }
    for (int c = 0; c < 3; ++c) {
        for (int k = 1; k < 64; ++k) {
            for (int al = TOP; al >= 0; --al) {
                jpeg_scan_info ac {};
                ac.comps_in_scan = 1;
                ac.component_index[0] = c;
                ac.Ss = k;
                ac.Se = k;
                ac.Ah = al == TOP ? 0 : al + 1;
                ac.Al = al;
                scans.push_back(ac);
            }
        }
    }
    return scans;
}

} // namespace

ByteVec jpeg_picture(int width, int height, const RowWriter& row, JpegKind kind, int quality)
{
    jpeg_compress_struct cinfo {};
    jpeg_error_mgr err {};
    cinfo.err = jpeg_std_error(&err);
    err.error_exit = jpeg_writer_failed;
    jpeg_CreateCompress(&cinfo, JPEG_LIB_VERSION, sizeof cinfo);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    const std::vector<jpeg_scan_info> script = scan_bomb_script();
    if (kind == JpegKind::Progressive)
        jpeg_simple_progression(&cinfo);
    if (kind == JpegKind::ScanBomb) {
        cinfo.scan_info = script.data();
        cinfo.num_scans = static_cast<int>(script.size());
    }
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<std::uint8_t> line(static_cast<std::size_t>(width) * 3);
    while (cinfo.next_scanline < cinfo.image_height) {
        row(static_cast<int>(cinfo.next_scanline), line.data());
        JSAMPROW rows[1] = { line.data() };
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    ByteVec bytes(out, out + size);
    jpeg_destroy_compress(&cinfo);
    std::free(out);
    return bytes;
}

namespace {

void png_append(png_structp png, png_bytep data, png_size_t n)
{
    auto* bytes = static_cast<ByteVec*>(png_get_io_ptr(png));
    bytes->insert(bytes->end(), data, data + n);
}

void png_no_flush(png_structp) { }

[[noreturn]] void png_writer_failed(png_structp, png_const_charp text)
{
    std::fprintf(stderr, "png fixture: %s\n", text);
    std::abort();
}

} // namespace

ByteVec png_picture(int width, int height, const RowWriter& row, bool interlaced, int level)
{
    ByteVec bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_writer_failed, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &bytes, png_append, png_no_flush);
    png_set_compression_level(png, level);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
        PNG_COLOR_TYPE_RGB, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
        PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const int passes = interlaced ? png_set_interlace_handling(png) : 1;
    std::vector<std::uint8_t> line(static_cast<std::size_t>(width) * 3);
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < height; ++y) {
            row(y, line.data());
            png_write_row(png, line.data());
        }
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

RowWriter ramp_rows(int width, int height)
{
    return [width, height](int y, std::uint8_t* rgb) {
        for (int x = 0; x < width; ++x, rgb += 3) {
            rgb[0] = static_cast<std::uint8_t>(255LL * x / std::max(1, width - 1));
            rgb[1] = static_cast<std::uint8_t>(
                (((x * 600LL / width) / 16 + (y * 600LL / height) / 16) % 2) * 200);
            rgb[2] = static_cast<std::uint8_t>(255LL * y / std::max(1, height - 1));
        }
    };
}

} // namespace orro::fixtures
