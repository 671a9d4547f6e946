/*
 * Builds test pictures in memory and returns the bytes of each one. JPEG and PNG go through
 * libjpeg and libpng, fed one row at a time by the caller's RowWriter, while GIF, BMP and QOI
 * bytes are put together by hand. Both GIF writers begin with gif_head and pack their codes with
 * CodeWriter; gif_picture derives the codes by LZW, and gif_with_codes takes them from the caller.
 * A failure inside either library prints its message and aborts the process, so there is no error
 * result to check.
 */
#include "support/picture_fixtures.hpp"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <vector>

// clang-format off
#include <jpeglib.h> // needs <cstdio> first
// clang-format on
#include <png.h>

namespace orro::fixtures {

namespace {

// libjpeg requires that error_exit never returns. Aborting keeps that rule and spares jpeg_picture
// a setjmp.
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
    // The three components share their DC scans, which makes 11 scans, one for each bit position
    // from 10 to 0.
    jpeg_scan_info dc {};
    dc.comps_in_scan = 3;
    for (int c = 0; c < 3; ++c)
        dc.component_index[c] = c;
    for (int al = TOP; al >= 0; --al) {
        // Ah is the bit position the previous scan reached and Al the one this scan reaches; an Ah
        // of 0 marks the first pass. The pairs run (0, 10), (10, 9) and so on to (1, 0).
        dc.Ah = al == TOP ? 0 : al + 1;
        dc.Al = al;
        scans.push_back(dc);
    }
    // A progressive AC scan may hold just one component, and Ss = Se narrows it to one
    // coefficient: 3 * 63 * 11 = 2,079 scans, or 2,090 with the DC scans.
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
    // The error manager must be in place before jpeg_CreateCompress, which can already report an
    // error.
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
    // The defaults depend on in_color_space and reset the scan script, so this call comes after
    // the input fields and before the quality and scan settings.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    // cinfo stores a bare pointer into this vector, so it is declared at function scope to outlive
    // the compression.
    const std::vector<jpeg_scan_info> script = scan_bomb_script();
    if (kind == JpegKind::Progressive)
        jpeg_simple_progression(&cinfo);
    if (kind == JpegKind::ScanBomb) {
        cinfo.scan_info = script.data();
        cinfo.num_scans = static_cast<int>(script.size());
    }
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<std::uint8_t> line(static_cast<std::size_t>(width) * 3);
    // jpeg_write_scanlines advances next_scanline, which moves the loop on; one line buffer serves
    // the whole picture.
    while (cinfo.next_scanline < cinfo.image_height) {
        row(static_cast<int>(cinfo.next_scanline), line.data());
        JSAMPROW rows[1] = { line.data() };
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    // out and size are final only after jpeg_finish_compress. The buffer comes from malloc and
    // destroying cinfo does not release it, hence the copy and the separate free.
    ByteVec bytes(out, out + size);
    jpeg_destroy_compress(&cinfo);
    std::free(out);
    return bytes;
}

namespace {

// libpng delivers its output in pieces; the io pointer is the ByteVec that png_picture registered.
void png_append(png_structp png, png_bytep data, png_size_t n)
{
    auto* bytes = static_cast<ByteVec*>(png_get_io_ptr(png));
    bytes->insert(bytes->end(), data, data + n);
}

// Memory needs no flushing, but a null callback would select libpng's default, which treats the io
// pointer as a FILE.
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
    // Adam7 takes seven passes, and libpng picks each pass's pixels out of full rows. The row
    // writer is then called seven times for each y and must give the same pixels each time.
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

namespace {

void put_le16(ByteVec& out, int v)
{
    out.push_back(static_cast<std::uint8_t>(v & 255));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 255));
}

// Packs codes least significant bit first and cuts the bytes into data blocks of up to 255.
class CodeWriter {
public:
    // Adds a code above the bits still waiting. At most 7 bits wait between calls, so a 12-bit
    // code fits in bits_ easily. Codes 4, 1 and 5 of 3 bits each give 4 + (1 << 3) + (5 << 6) =
    // 332: byte 0x4C goes out and one bit, 1, stays held. A code must have no bits above its
    // width.
    void put(int code, int width)
    {
        bits_ |= static_cast<std::uint32_t>(code) << held_;
        held_ += width;
        while (held_ >= 8) {
            bytes_.push_back(static_cast<std::uint8_t>(bits_ & 255));
            bits_ >>= 8;
            held_ -= 8;
        }
    }
    // Call this once, after the last code, as it pads the held bits with zeros to a byte but does
    // not clear them. 300 bytes become blocks of 255 and 45, then the zero length that ends the
    // data.
    void blocks_to(ByteVec& out)
    {
        if (held_ > 0)
            bytes_.push_back(static_cast<std::uint8_t>(bits_ & 255));
        for (std::size_t at = 0; at < bytes_.size(); at += 255) {
            const std::size_t n = std::min<std::size_t>(255, bytes_.size() - at);
            out.push_back(static_cast<std::uint8_t>(n));
            out.insert(out.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(at),
                bytes_.begin() + static_cast<std::ptrdiff_t>(at + n));
        }
        out.push_back(0);
    }

private:
    ByteVec bytes_;
    std::uint32_t bits_ = 0;
    int held_ = 0;
};

// The smallest table size, as a power of two, that holds the colours, and at least 1 bit: 5
// colours give 3 bits, 256 give 8.
int table_bits(std::size_t colours)
{
    int bits = 1;
    while ((std::size_t { 1 } << bits) < colours)
        ++bits;
    return bits;
}

// The file around an image's data: the screen, its colours, a graphic control block, the descriptor.
ByteVec gif_head(int width, int height, const std::vector<std::array<std::uint8_t, 3>>& colours, bool local,
    bool interlaced, int transparent)
{
    const int bits = table_bits(colours.size());
    ByteVec out = bytes_of("GIF89a");
    put_le16(out, width);
    put_le16(out, height);
    // The low three bits hold the table size less one, and 0x80 says that a table follows. The
    // screen and the image descriptor share this layout, so one value serves either place.
    const auto table_flags = static_cast<std::uint8_t>(0x80 | (bits - 1));
    out.push_back(local ? 0 : table_flags);
    out.push_back(0);
    out.push_back(0);
    const auto put_table = [&] {
        // The table must have exactly 2^bits entries, so missing colours are filled with black.
        for (std::size_t i = 0; i < (std::size_t { 1 } << bits); ++i)
            for (int c = 0; c < 3; ++c)
                out.push_back(i < colours.size() ? colours[i][static_cast<std::size_t>(c)] : 0);
    };
    if (!local)
        put_table();
    // Four data bytes: the transparency flag, a delay of 0 in two bytes, and the index. The block
    // applies to the image after it, so it precedes the descriptor.
    if (transparent >= 0)
        out.insert(out.end(), { '!', 0xF9, 4, 1, 0, 0, static_cast<std::uint8_t>(transparent), 0 });
    out.push_back(',');
    put_le16(out, 0);
    put_le16(out, 0);
    put_le16(out, width);
    put_le16(out, height);
    out.push_back(static_cast<std::uint8_t>((interlaced ? 0x40 : 0) | (local ? table_flags : 0)));
    if (local)
        put_table();
    return out;
}

} // namespace

ByteVec gif_picture(const GifParams& params)
{
    ByteVec out = gif_head(params.width, params.height, params.colours, params.local_table, params.interlaced,
        params.transparent);
    // GIF allows no code size below 2, so two colours still get 2: clear is 4, the end code 5 and
    // the first new string 6.
    const int code_size = std::max(2, table_bits(params.colours.size()));
    out.push_back(static_cast<std::uint8_t>(code_size));

    // The pixels in the order they are stored.
    std::vector<int> rows;
    if (params.interlaced) {
        // Four passes of start and step. A height of 10 gives rows 0, 8, then 4, then 2, 6, then
        // 1, 3, 5, 7, 9.
        for (const auto& [start, step] : { std::pair { 0, 8 }, { 4, 8 }, { 2, 4 }, { 1, 2 } })
            for (int y = start; y < params.height; y += step)
                rows.push_back(y);
    } else {
        for (int y = 0; y < params.height; ++y)
            rows.push_back(y);
    }

    // LZW: each new string is a known one and the next index, numbered from clear + 2; the code width grows
    // when the next number no longer fits, up to 12 bits.
    const int clear = 1 << code_size;
    CodeWriter codes;
    // Maps a known string's code and the index after it to the code of the longer string.
    std::map<std::pair<int, int>, int> table;
    int width = code_size + 1;
    int next = clear + 2;
    int current = -1;
    codes.put(clear, width);
    for (const int y : rows) {
        for (int x = 0; x < params.width; ++x) {
            const int index = params.index(x, y);
            if (current < 0) {
                current = index;
                continue;
            }
            if (const auto it = table.find({ current, index }); it != table.end()) {
                current = it->second;
                continue;
            }
            codes.put(current, width);
            if (next < 4096) {
                table[{ current, index }] = next++;
                // Codes widen once a number that needs the extra bit has been given out, since the
                // next code may use it. From 3 bits, assigning 7 makes next 8 and changes nothing;
                // assigning 8 makes it 9, and the width becomes 4.
                if (next > (1 << width) && width < 12)
                    ++width;
            } else if (params.clear_when_full) {
                // The clear code itself still goes out at the old width; the reset takes effect
                // after it.
                codes.put(clear, width);
                table.clear();
                width = code_size + 1;
                next = clear + 2;
            }
            current = index;
        }
    }
    // The loop writes a string only when the next pixel breaks it, so the last one is still
    // pending. This relies on the picture having at least one pixel.
    codes.put(current, width);
    // A reader adds an entry for the last code too, and may widen its codes before the end code.
    if (next < 4096 && ++next > (1 << width) && width < 12)
        ++width;
    codes.put(clear + 1, width);
    codes.blocks_to(out);
    out.push_back(';');
    return out;
}

// Adds no clear or end code and checks nothing, so the caller supplies the whole sequence and each
// width. The colours are black and white.
ByteVec gif_with_codes(int width, int height, int code_size, const std::vector<std::pair<int, int>>& codes)
{
    ByteVec out = gif_head(width, height, { { 0, 0, 0 }, { 255, 255, 255 } }, false, false, -1);
    out.push_back(static_cast<std::uint8_t>(code_size));
    CodeWriter writer;
    for (const auto& [code, bits] : codes)
        writer.put(code, bits);
    writer.blocks_to(out);
    out.push_back(';');
    return out;
}

ByteVec bmp_picture(int width, int height, int bits)
{
    // Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits take 15 bytes, stored as 16.
    const int row_bytes = (width * bits / 8 + 3) / 4 * 4;
    const int table = bits == 8 ? 256 * 4 : 0;
    const int offset = 14 + 40 + table;
    ByteVec out = bytes_of("BM");
    const auto le32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    le32(static_cast<std::uint32_t>(offset + row_bytes * height));
    le32(0);
    le32(static_cast<std::uint32_t>(offset));
    le32(40);
    le32(static_cast<std::uint32_t>(width));
    le32(static_cast<std::uint32_t>(height));
    put_le16(out, 1);
    put_le16(out, bits);
    for (int i = 0; i < 6; ++i)
        le32(0); // no compression, sizes and colour counts left to the reader
    // Entries are stored blue first: entry 1 is the bytes 3, 2, 1, 0.
    for (int i = 0; i < table / 4; ++i)
        le32(static_cast<std::uint32_t>(i * 0x010203));
    // A positive height means rows run bottom-up, so y = 0 is the lowest row of the picture.
    for (int y = 0; y < height; ++y) {
        ByteVec row;
        for (int x = 0; x < width; ++x) {
            if (bits == 8)
                row.push_back(static_cast<std::uint8_t>(x * 16 + y));
            else
                row.insert(
                    row.end(), { static_cast<std::uint8_t>(x * 30), static_cast<std::uint8_t>(y * 60), 128 });
        }
        row.resize(static_cast<std::size_t>(row_bytes));
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

ByteVec qoi_picture(int width, int height)
{
    ByteVec out = bytes_of("qoif");
    // QOI stores its sizes with the most significant byte first, unlike BMP.
    for (const int v : { width, height })
        for (int i = 3; i >= 0; --i)
            out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    out.insert(out.end(), { 3, 0 });
    for (int y = 0; y < height; ++y) {
        out.insert(out.end(), { 0xFE, static_cast<std::uint8_t>(y * 40), 90, 200 }); // a full colour
        out.push_back(0x40 | (2 << 4) | (2 << 2) | 3); // a small difference (+0, +0, +1)
        out.push_back(0xC0 | static_cast<std::uint8_t>(width - 3)); // the same pixel repeated
        out.push_back(0x00); // an index into the recent colours
    }
    // The end marker of a QOI stream.
    out.insert(out.end(), { 0, 0, 0, 0, 0, 0, 0, 1 });
    return out;
}

// The checker is laid on a 600 x 600 grid stretched over the picture, so its cells are 16 pixels
// wide at width 600 and 32 at 1200. The max calls avoid dividing by zero for a single column or
// row.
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
