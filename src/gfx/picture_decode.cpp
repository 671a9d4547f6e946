#include "gfx/picture_decode.hpp"

#include "base/bytes.hpp"

#include <SDL.h>
#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// clang-format off
#include <jpeglib.h> // needs <cstdio> first
#include <jerror.h>
// clang-format on
#include <png.h>

namespace orro::detail {

namespace {

// Sums the pixels of a picture into boxes of fx by fy source pixels as its rows arrive, in any order (the
// passes of an interlaced PNG come in seven sweeps): the memory is that of the reduced picture, whatever the
// size of the source. The box sides are the largest whole numbers that keep the result at least the target
// size, so the result is between the target and twice the target on each side (or the source's own size
// when that is smaller). Channels are averaged as they are stored, unpremultiplied, as the box filter of
// smooth_scale does.
class BoxReducer {
public:
    BoxReducer(std::uint32_t width, std::uint32_t height, Point target)
        : width_(width)
        , height_(height)
        , fx_(std::max<std::uint32_t>(1, width / static_cast<std::uint32_t>(std::max(1, target.x))))
        , fy_(std::max<std::uint32_t>(1, height / static_cast<std::uint32_t>(std::max(1, target.y))))
    {
        // A box's sums must fit 32 bits (255 per pixel): only a tiny target on a huge picture needs this.
        while (std::uint64_t { fx_ } * fy_ > 0xFFFFFFFFu / 255) {
            if (fx_ >= fy_)
                fx_ /= 2;
            else
                fy_ /= 2;
        }
        out_w_ = (width + fx_ - 1) / fx_;
        out_h_ = (height + fy_ - 1) / fy_;
        // Boxes of one pixel are the pixels themselves: they go straight into the picture.
        if (fx_ == 1 && fy_ == 1)
            whole_.emplace(static_cast<int>(width), static_cast<int>(height));
        else
            sums_.assign(std::size_t { out_w_ } * out_h_ * 4, 0);
    }

    // Adds `n` pixels of source row `y`, four bytes each (R, G, B, A); pixel i lies at column x0 + i * dx.
    void add(std::uint32_t y, std::uint32_t x0, std::uint32_t dx, const std::uint8_t* rgba, std::uint32_t n)
    {
        if (y >= height_)
            return;
        if (whole_) {
            auto* dst = static_cast<std::uint32_t*>(whole_->sdl()->pixels)
                + std::size_t { y } * static_cast<std::size_t>(whole_->sdl()->pitch) / 4;
            for (std::uint64_t x = x0; n > 0 && x < width_; --n, x += dx, rgba += 4)
                dst[x] = (std::uint32_t { rgba[3] } << 24) | (std::uint32_t { rgba[0] } << 16)
                    | (std::uint32_t { rgba[1] } << 8) | rgba[2];
            return;
        }
        std::uint32_t* row = sums_.data() + std::size_t { y / fy_ } * out_w_ * 4;
        if (dx == 1) {
            // A box's share of the row is summed in registers and added to the box once.
            n = x0 < width_ ? std::min(n, width_ - x0) : 0;
            std::uint32_t* s = row + std::size_t { x0 / fx_ } * 4;
            std::uint32_t room = fx_ - x0 % fx_; // pixels left in the first box
            for (const std::uint8_t* end = rgba + std::size_t { n } * 4; rgba != end; s += 4, room = fx_) {
                const std::uint8_t* box_end
                    = rgba + std::min<std::size_t>(room, static_cast<std::size_t>(end - rgba) / 4) * 4;
                std::uint32_t r = 0, g = 0, b = 0, a = 0;
                for (; rgba != box_end; rgba += 4) {
                    r += rgba[0];
                    g += rgba[1];
                    b += rgba[2];
                    a += rgba[3];
                }
                s[0] += r;
                s[1] += g;
                s[2] += b;
                s[3] += a;
            }
            return;
        }
        for (std::uint32_t i = 0; i < n; ++i, rgba += 4) {
            const std::uint64_t x = x0 + std::uint64_t { i } * dx;
            if (x >= width_)
                break;
            std::uint32_t* s = row + (x / fx_) * 4;
            for (int c = 0; c < 4; ++c)
                s[c] += rgba[c];
        }
    }

    // The reduced picture as ARGB, each pixel the rounded mean of its box.
    DrawSurface finish()
    {
        if (whole_)
            return std::move(*whole_);
        DrawSurface out(static_cast<int>(out_w_), static_cast<int>(out_h_));
        for (std::uint32_t cy = 0; cy < out_h_; ++cy) {
            const std::uint64_t rows = std::min<std::uint64_t>(fy_, height_ - std::uint64_t { cy } * fy_);
            auto* dst = static_cast<std::uint32_t*>(out.sdl()->pixels)
                + std::size_t { cy } * static_cast<std::size_t>(out.sdl()->pitch) / 4;
            const std::uint32_t* s = sums_.data() + std::size_t { cy } * out_w_ * 4;
            for (std::uint32_t cx = 0; cx < out_w_; ++cx, s += 4) {
                const std::uint64_t cols = std::min<std::uint64_t>(fx_, width_ - std::uint64_t { cx } * fx_);
                const std::uint64_t n = rows * cols;
                const auto mean = [&](int c) { return static_cast<std::uint32_t>((s[c] + n / 2) / n); };
                dst[cx] = (mean(3) << 24) | (mean(0) << 16) | (mean(1) << 8) | mean(2);
            }
        }
        return out;
    }

private:
    std::uint32_t width_, height_, fx_, fy_, out_w_ = 0, out_h_ = 0;
    std::vector<std::uint32_t> sums_;
    std::optional<DrawSurface> whole_;
};

std::string size_text(std::uint64_t w, std::uint64_t h)
{
    return std::to_string(w) + "x" + std::to_string(h) + " pixels";
}

// ---- JPEG ----

// libjpeg reports a fatal error by calling error_exit, which must not return: it jumps back to the set-up
// point in run_jpeg. Everything that owns memory lives outside that function (in JpegJob), so the jump skips
// no destructor.
struct JpegErrors {
    jpeg_error_mgr mgr {};
    std::jmp_buf jump {};
    bool refused = false; // a limit stopped the decoder, not a fault of the picture
    unsigned max_scans = MAX_JPEG_SCANS; // fewer for a picture of many blocks
    char message[JMSG_LENGTH_MAX] {};
};

JpegErrors& errors_of(j_common_ptr cinfo)
{
    return *reinterpret_cast<JpegErrors*>(cinfo->err); // mgr is the first member
}

[[noreturn]] void jpeg_fail(j_common_ptr cinfo)
{
    JpegErrors& e = errors_of(cinfo);
    (*cinfo->err->format_message)(cinfo, e.message);
    const int code = cinfo->err->msg_code;
    if (code == JERR_OUT_OF_MEMORY || code == JERR_NO_BACKING_STORE) {
        e.refused = true;
        std::snprintf(e.message, sizeof e.message, "picture needs more than %zu MiB to decode",
            MAX_JPEG_MEMORY / (1024 * 1024));
    }
    std::longjmp(e.jump, 1);
}

// Warnings (corrupt data that libjpeg works around) are not written anywhere.
void jpeg_quiet(j_common_ptr, int) { }

// Called by libjpeg as it works through the data: stops a progressive picture at too many scans, each of
// which is a pass over all the picture's coefficients.
void jpeg_progress(j_common_ptr cinfo)
{
    const auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    JpegErrors& e = errors_of(cinfo);
    if (d->input_scan_number > static_cast<int>(e.max_scans)) {
        e.refused = true;
        std::snprintf(e.message, sizeof e.message, "picture has more than %u scans", e.max_scans);
        std::longjmp(e.jump, 1);
    }
}

struct JpegJob {
    std::span<const std::uint8_t> bytes;
    Point target;
    jpeg_decompress_struct cinfo {};
    JpegErrors errors;
    jpeg_progress_mgr progress {};
    std::optional<BoxReducer> reducer;
    std::vector<std::uint8_t> row; // one output row as libjpeg writes it
    std::vector<std::uint8_t> rgba; // the same row as RGBA, for CMYK pictures
    bool cmyk = false;

    JpegJob(std::span<const std::uint8_t> b, Point t)
        : bytes(b)
        , target(t)
    {
        cinfo.err = jpeg_std_error(&errors.mgr);
        errors.mgr.error_exit = jpeg_fail;
        errors.mgr.emit_message = jpeg_quiet;
        jpeg_CreateDecompress(&cinfo, JPEG_LIB_VERSION, sizeof cinfo);
        cinfo.mem->max_memory_to_use = static_cast<long>(MAX_JPEG_MEMORY);
        progress.progress_monitor = jpeg_progress;
        cinfo.progress = &progress;
    }
    ~JpegJob() { jpeg_destroy_decompress(&cinfo); }
    JpegJob(const JpegJob&) = delete;
    JpegJob& operator=(const JpegJob&) = delete;

    // After the header: refuses what is over the pixel limit and chooses the DCT scaling and the colours.
    void configure()
    {
        const std::uint64_t w = cinfo.image_width, h = cinfo.image_height;
        if (w * h > MAX_JPEG_PIXELS)
            throw ImageRefused("picture too large (" + size_text(w, h) + ")");
        // The smallest of the scalings n/8 that keeps each side at least the target (or the whole side).
        const auto enough = [](std::uint64_t side, int n, int want) {
            return (side * static_cast<std::uint64_t>(n) + 7) / 8
                >= std::min<std::uint64_t>(side, static_cast<std::uint64_t>(std::max(1, want)));
        };
        int n = 1;
        while (n < 8 && !(enough(w, n, target.x) && enough(h, n, target.y)))
            ++n;
        // Each scan is a pass over the picture's 8x8 blocks: the scans allowed shrink as the blocks grow.
        std::uint64_t blocks = 0;
        for (int c = 0; c < cinfo.num_components; ++c)
            blocks
                += std::uint64_t { cinfo.comp_info[c].width_in_blocks } * cinfo.comp_info[c].height_in_blocks;
        errors.max_scans = static_cast<unsigned>(std::min<std::uint64_t>(
            MAX_JPEG_SCANS, MAX_JPEG_SCAN_BLOCKS / std::max<std::uint64_t>(blocks, 1)));
        cinfo.scale_num = static_cast<unsigned>(n);
        cinfo.scale_denom = 8;
        cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
        cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    }

    void start()
    {
        reducer.emplace(cinfo.output_width, cinfo.output_height, target);
        row.resize(std::size_t { cinfo.output_width } * 4);
        if (cmyk)
            rgba.resize(row.size());
    }

    void add_row(std::uint32_t y)
    {
        const std::uint8_t* px = row.data();
        if (cmyk) {
            // Adobe writes CMYK inverted: each channel already holds 255 - ink.
            for (std::size_t i = 0; i < row.size(); i += 4) {
                const unsigned k = row[i + 3];
                rgba[i] = static_cast<std::uint8_t>((row[i] * k + 127) / 255);
                rgba[i + 1] = static_cast<std::uint8_t>((row[i + 1] * k + 127) / 255);
                rgba[i + 2] = static_cast<std::uint8_t>((row[i + 2] * k + 127) / 255);
                rgba[i + 3] = 255;
            }
            px = rgba.data();
        }
        reducer->add(y, 0, 1, px, cinfo.output_width);
    }
};

// The libjpeg calls, between the jump's set-up point and a normal return. False when libjpeg failed.
bool run_jpeg(JpegJob& job)
{
    if (setjmp(job.errors.jump))
        return false;
    jpeg_mem_src(&job.cinfo, job.bytes.data(), static_cast<unsigned long>(job.bytes.size()));
    jpeg_read_header(&job.cinfo, TRUE);
    job.configure();
    jpeg_start_decompress(&job.cinfo);
    job.start();
    while (job.cinfo.output_scanline < job.cinfo.output_height) {
        JSAMPROW rows[1] = { job.row.data() };
        const std::uint32_t y = job.cinfo.output_scanline;
        if (jpeg_read_scanlines(&job.cinfo, rows, 1) != 1)
            return false;
        job.add_row(y);
    }
    return true;
}

// ---- PNG ----

struct PngJob {
    std::span<const std::uint8_t> bytes;
    std::size_t read_at = 0;
    Point target;
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::string message;
    std::optional<BoxReducer> reducer;
    std::vector<std::uint8_t> row;

    PngJob(std::span<const std::uint8_t> b, Point t);
    ~PngJob() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
    PngJob(const PngJob&) = delete;
    PngJob& operator=(const PngJob&) = delete;
};

[[noreturn]] void png_fail(png_structp png, png_const_charp text)
{
    auto* job = static_cast<PngJob*>(png_get_error_ptr(png));
    job->message = text ? text : "broken PNG";
    png_longjmp(png, 1);
}

void png_quiet(png_structp, png_const_charp) { }

void png_read_bytes(png_structp png, png_bytep out, png_size_t n)
{
    auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
    if (job->bytes.size() - job->read_at < n)
        png_error(png, "the picture's data is cut off");
    std::memcpy(out, job->bytes.data() + job->read_at, n);
    job->read_at += n;
}

PngJob::PngJob(std::span<const std::uint8_t> b, Point t)
    : bytes(b)
    , target(t)
{
    png = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, png_fail, png_quiet);
    if (png)
        info = png_create_info_struct(png);
    if (!png || !info)
        throw GfxError("cannot start the PNG reader");
    png_set_read_fn(png, this, png_read_bytes);
    png_set_user_limits(png, MAX_PNG_SIDE, MAX_PNG_SIDE);
    // libpng allocates a chunk's declared length before its bytes arrive: a few bytes declaring a text chunk
    // of 2 GiB would take 2 GiB. Only the critical chunks and tRNS make the picture, so every other chunk
    // (text, colour profiles, palettes of suggestions, unknown ones) is passed over unread, no chunk may
    // declare more than MAX_PNG_CHUNK_BYTES (image data excepted: libpng bounds it by the picture's size
    // and reads it in small pieces), and no ancillary chunk is kept.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_chunk_malloc_max(png, MAX_PNG_CHUNK_BYTES);
    png_set_chunk_cache_max(png, MAX_PNG_KEPT_CHUNKS);
#ifdef PNG_IGNORE_ADLER32
    // The chunks' CRCs already guard the data; the zlib checksum would be a second pass over every byte.
    png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
}

// Each of the seven passes of an interlaced picture holds every n-th pixel of every m-th row from an offset:
// read without libpng's interlace handling (which needs the whole picture in memory), a pass's rows come as
// short rows of their own, and each pixel is added at its place.
constexpr std::uint32_t ADAM7[7][4] = {
    // first column, column step, first row, row step
    { 0, 8, 0, 8 },
    { 4, 8, 0, 8 },
    { 0, 4, 4, 8 },
    { 2, 4, 0, 4 },
    { 0, 2, 2, 4 },
    { 1, 2, 0, 2 },
    { 0, 1, 1, 2 },
};

bool run_png(PngJob& job)
{
    if (setjmp(png_jmpbuf(job.png)))
        return false;
    png_read_info(job.png, job.info);
    const std::uint32_t w = png_get_image_width(job.png, job.info);
    const std::uint32_t h = png_get_image_height(job.png, job.info);
    const int colour = png_get_color_type(job.png, job.info);
    const bool interlaced = png_get_interlace_type(job.png, job.info) == PNG_INTERLACE_ADAM7;
    if (std::uint64_t { w } * h > MAX_PNG_PIXELS)
        throw ImageRefused("picture too large (" + size_text(w, h) + ")");
    png_set_expand(job.png);
    png_set_strip_16(job.png);
    png_set_gray_to_rgb(job.png);
    if (!(colour & PNG_COLOR_MASK_ALPHA) && !png_get_valid(job.png, job.info, PNG_INFO_tRNS))
        png_set_filler(job.png, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(job.png, job.info);
    if (png_get_channels(job.png, job.info) != 4 || png_get_bit_depth(job.png, job.info) != 8)
        png_error(job.png, "unsupported PNG pixel format");
    job.reducer.emplace(w, h, job.target);
    job.row.resize(std::size_t { w } * 4);
    if (!interlaced) {
        for (std::uint32_t y = 0; y < h; ++y) {
            png_read_row(job.png, job.row.data(), nullptr);
            job.reducer->add(y, 0, 1, job.row.data(), w);
        }
        return true;
    }
    for (const auto& pass : ADAM7) {
        if (w <= pass[0] || h <= pass[2])
            continue; // libpng skips an empty pass
        const std::uint32_t cols = (w - pass[0] + pass[1] - 1) / pass[1];
        for (std::uint32_t y = pass[2]; y < h; y += pass[3]) {
            png_read_row(job.png, job.row.data(), nullptr);
            job.reducer->add(y, pass[0], pass[1], job.row.data(), cols);
        }
    }
    return true;
}

// ---- GIF ----

using bytes::le16;

constexpr int LZW_MAX_CODES = 4096; // codes of at most 12 bits

// The image's data blocks read as one stream of codes, least significant bit first. The stream ends at the
// empty block that closes the data, or where the bytes end.
class GifCodes {
public:
    GifCodes(std::span<const std::uint8_t> bytes, std::size_t at)
        : b_(bytes)
        , pos_(at)
    {
    }

    // The next code of `width` bits (at most 13), or -1 at the end of the data.
    int next(int width)
    {
        while (held_ < width) {
            if (block_left_ == 0) {
                if (ended_ || pos_ >= b_.size() || b_[pos_] == 0) {
                    ended_ = true;
                    return -1;
                }
                block_left_ = b_[pos_++];
            }
            if (pos_ >= b_.size()) {
                ended_ = true;
                return -1;
            }
            bits_ |= std::uint32_t { b_[pos_++] } << held_;
            held_ += 8;
            --block_left_;
        }
        const auto code = static_cast<int>(bits_ & ((1u << width) - 1));
        bits_ >>= width;
        held_ -= width;
        return code;
    }

private:
    std::span<const std::uint8_t> b_;
    std::size_t pos_;
    std::size_t block_left_ = 0;
    std::uint32_t bits_ = 0;
    int held_ = 0;
    bool ended_ = false;
};

// The rows of a GIF's image in the order its pixels arrive: top to bottom, or the four passes of an
// interlaced image (every 8th row from 0, every 8th from 4, every 4th from 2, every 2nd from 1).
class GifRows {
public:
    GifRows(std::uint32_t height, bool interlaced)
        : height_(height)
        , interlaced_(interlaced)
    {
    }
    bool done() const { return y_ >= height_; }
    std::uint32_t row() const { return y_; }
    void advance()
    {
        if (!interlaced_) {
            ++y_;
            return;
        }
        static constexpr std::uint32_t START[4] = { 0, 4, 2, 1 };
        static constexpr std::uint32_t STEP[4] = { 8, 8, 4, 2 };
        y_ += STEP[pass_];
        while (y_ >= height_ && pass_ < 3)
            y_ = START[++pass_];
    }

private:
    std::uint32_t height_;
    bool interlaced_;
    int pass_ = 0;
    std::uint32_t y_ = 0;
};

// Decodes the LZW data of `image` as colour indices, handed a row at a time to `row_done`, until every row
// has come or the data ends or breaks off (a code the table does not hold yet). Each code's string is walked
// back through its prefixes, each of which is a smaller code, so a walk is at most 4096 steps and the table
// holds no cycle whatever the data; a string that fits in the current row is written there back to front.
// Codes over 8 bits wide (code sizes 9 to 12, outside the standard) keep the low 8 bits of a literal as its
// index.
class GifPixels {
public:
    GifPixels(const GifImage& image, std::vector<std::uint8_t>& row)
        : clear_(1 << image.code_size)
        , min_width_(image.code_size + 1)
        , rows_(image.size.height, image.interlaced)
        , row_(row.data())
        , width_(row.size())
    {
    }

    template <typename RowDone> void decode(GifCodes& codes, RowDone&& row_done)
    {
        const int end = clear_ + 1;
        int width = min_width_;
        int next = clear_ + 2;
        int prev = -1;
        while (!rows_.done()) {
            const int code = codes.next(width);
            if (code < 0 || code == end)
                return;
            if (code == clear_) {
                width = min_width_;
                next = clear_ + 2;
                prev = -1;
                continue;
            }
            if (prev < 0) {
                if (code > clear_)
                    return; // a string before the table has any
                put_string(code, row_done);
                prev = code;
                continue;
            }
            if (code > next || (code == next && next >= LZW_MAX_CODES))
                return; // a code the table does not hold
            // The new entry is prev's string and the first index of this code's string; a code naming the
            // entry being made (the string repeats) begins as prev's does.
            if (next < LZW_MAX_CODES) {
                add(next, prev, first_index(code < next ? code : prev));
                ++next;
                if (next >= (1 << width) && width < 12)
                    ++width;
            }
            put_string(code, row_done);
            prev = code;
        }
    }

    // Fills what the data left out with index 0 and hands the rest of the rows over.
    template <typename RowDone> void finish(RowDone&& row_done)
    {
        if (rows_.done())
            return;
        std::fill(row_ + x_, row_ + width_, std::uint8_t { 0 });
        row_done(rows_.row());
        rows_.advance();
        std::fill(row_, row_ + width_, std::uint8_t { 0 });
        for (; !rows_.done(); rows_.advance())
            row_done(rows_.row());
    }

private:
    void add(int code, int prefix, std::uint8_t suffix)
    {
        const auto c = static_cast<std::size_t>(code);
        prefix_[c] = static_cast<std::uint16_t>(prefix);
        suffix_[c] = suffix;
        length_[c] = static_cast<std::uint16_t>(length(prefix) + 1);
        first_[c] = first_index(prefix);
    }

    std::size_t length(int code) const { return code < clear_ ? 1 : length_[static_cast<std::size_t>(code)]; }
    std::uint8_t first_index(int code) const
    {
        return code < clear_ ? static_cast<std::uint8_t>(code) : first_[static_cast<std::size_t>(code)];
    }

    template <typename RowDone> void row_full(RowDone& row_done)
    {
        row_done(rows_.row());
        rows_.advance();
        x_ = 0;
    }

    // Puts the string of `code`.
    template <typename RowDone> void put_string(int code, RowDone& row_done)
    {
        const std::size_t n = length(code);
        if (n <= width_ - x_) {
            std::uint8_t* at = row_ + x_ + n;
            while (code >= clear_) {
                *--at = suffix_[static_cast<std::size_t>(code)];
                code = prefix_[static_cast<std::size_t>(code)];
            }
            *--at = static_cast<std::uint8_t>(code);
            x_ += n;
            if (x_ == width_)
                row_full(row_done);
            return;
        }
        // Across the end of the row: through a stack, a row's share at a time.
        std::size_t held = 0;
        while (code >= clear_) {
            stack_[held++] = suffix_[static_cast<std::size_t>(code)];
            code = prefix_[static_cast<std::size_t>(code)];
        }
        stack_[held++] = static_cast<std::uint8_t>(code);
        while (held > 0 && !rows_.done()) {
            const std::size_t share = std::min(held, width_ - x_);
            std::reverse_copy(stack_.data() + held - share, stack_.data() + held, row_ + x_);
            held -= share;
            x_ += share;
            if (x_ == width_)
                row_full(row_done);
        }
    }

    int clear_;
    int min_width_;
    GifRows rows_;
    std::uint8_t* row_;
    std::size_t width_;
    std::size_t x_ = 0;
    std::array<std::uint16_t, LZW_MAX_CODES> prefix_ {};
    std::array<std::uint16_t, LZW_MAX_CODES> length_ {};
    std::array<std::uint8_t, LZW_MAX_CODES> suffix_ {};
    std::array<std::uint8_t, LZW_MAX_CODES> first_ {};
    std::array<std::uint8_t, LZW_MAX_CODES + 1> stack_ {};
};

// The image's colours as RGBA. Indices past its table are white, and the transparent index has alpha 0.
std::array<std::uint8_t, 256 * 4> gif_palette(std::span<const std::uint8_t> b, const GifImage& image)
{
    std::array<std::uint8_t, 256 * 4> rgba;
    rgba.fill(255);
    for (unsigned i = 0; i < image.colours.count; ++i)
        for (unsigned c = 0; c < 3; ++c)
            rgba[i * 4 + c]
                = image.colours.present ? b[image.colours.offset + i * 3 + c] : std::uint8_t { 0 };
    if (image.transparent >= 0)
        rgba[static_cast<std::size_t>(image.transparent) * 4 + 3] = 0;
    return rgba;
}

} // namespace

DrawSurface decode_jpeg(std::span<const std::uint8_t> bytes, Point target)
{
    JpegJob job(bytes, target);
    if (!run_jpeg(job)) {
        if (job.errors.refused)
            throw ImageRefused(job.errors.message);
        throw GfxError(std::string("broken JPEG: ") + job.errors.message);
    }
    return job.reducer->finish();
}

DrawSurface decode_png(std::span<const std::uint8_t> bytes, Point target)
{
    PngJob job(bytes, target);
    if (!run_png(job))
        throw GfxError("broken PNG: " + job.message);
    return job.reducer->finish();
}

std::optional<GifLayout> gif_layout(std::span<const std::uint8_t> b)
{
    if (b.size() < 13)
        return std::nullopt;
    GifLayout layout { { le16(&b[6]), le16(&b[8]) }, std::nullopt };
    std::size_t pos = 13;
    const auto read_n = [&](std::size_t n) {
        if (b.size() - pos < n)
            return false;
        pos += n;
        return true;
    };
    // One data block: its length, or -1 when it cannot be read.
    const auto data_block = [&]() -> int {
        if (pos >= b.size())
            return -1;
        const std::uint8_t count = b[pos++];
        return count == 0 || read_n(count) ? count : -1;
    };
    // A colour table's flags hold its size: 2 << (flags & 7) colours.
    const auto table = [&](std::uint8_t flags) {
        GifColours colours { pos, (flags & 0x80) != 0, 2u << (flags & 7) };
        return !colours.present || read_n(std::size_t { 3 } * colours.count) ? std::optional(colours)
                                                                             : std::nullopt;
    };
    const std::optional<GifColours> global = table(b[10]);
    if (!global)
        return layout;
    int transparent = -1;
    while (pos < b.size()) {
        const std::uint8_t c = b[pos++];
        if (c == ';')
            break;
        if (c == '!') {
            if (pos >= b.size())
                break;
            if (b[pos++] == 0xF9) { // graphic control: its first block's flags and transparent index
                const std::size_t block = pos;
                if (data_block() >= 4 && (b[block + 1] & 1))
                    transparent = b[block + 4];
            }
            while (data_block() > 0) { }
            continue;
        }
        if (c != ',')
            continue;
        const std::size_t descriptor = pos;
        if (!read_n(9))
            break;
        const std::uint8_t flags = b[descriptor + 8];
        const std::optional<GifColours> local = table(flags);
        if (!local || pos >= b.size())
            break;
        const std::uint8_t code_size = b[pos++];
        const ImageSize size { le16(&b[descriptor + 4]), le16(&b[descriptor + 6]) };
        if (code_size <= 12 && size.width > 0 && size.height > 0) {
            layout.image = GifImage { size, (flags & 0x40) != 0, code_size, local->present ? *local : *global,
                transparent, pos };
            break;
        }
    }
    return layout;
}

DrawSurface decode_gif(std::span<const std::uint8_t> bytes, Point target)
{
    const auto layout = gif_layout(bytes);
    if (!layout || !layout->image)
        throw GfxError("broken GIF: no image in it");
    const GifImage& image = *layout->image;
    const auto palette = gif_palette(bytes, image);
    BoxReducer reducer(image.size.width, image.size.height, target);
    std::vector<std::uint8_t> row(image.size.width);
    std::vector<std::uint8_t> rgba(row.size() * 4);
    const auto row_done = [&](std::uint32_t y) {
        const std::uint8_t* index = row.data();
        const std::uint8_t* const colours = palette.data();
        std::uint8_t* out = rgba.data();
        for (const std::uint8_t* end = index + row.size(); index != end; ++index, out += 4)
            std::memcpy(out, colours + std::size_t { *index } * 4, 4);
        reducer.add(y, 0, 1, rgba.data(), image.size.width);
    };
    auto pixels = std::make_unique<GifPixels>(image, row);
    GifCodes codes(bytes, image.data);
    pixels->decode(codes, row_done);
    pixels->finish(row_done);
    return reducer.finish();
}

} // namespace orro::detail
