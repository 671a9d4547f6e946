// Drawing surfaces and the drawing operations: 32-bit ARGB images with our own rasteriser for rounded
// rectangles, outlines, discs and wide lines, minimum blending, clipping and smooth scaling.
#pragma once

#include "base/geometry.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>

struct SDL_Surface;

namespace orro {

// A failure of the drawing layer (an image that cannot be loaded or converted, a font that cannot be opened),
// carrying the library's error text.
class GfxError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A picture that a limit below stopped before or while decoding: it may well be valid, it is only more than
// a cover is allowed to cost.
class ImageRefused : public GfxError {
public:
    using GfxError::GfxError;
};

// A drawing target: the window's frame or an off-screen image. Always 32-bit ARGB with per-pixel alpha.
// A surface owns its pixels; it can be moved, not copied (use copy() for a duplicate).
class DrawSurface {
public:
    DrawSurface() = default;
    // A new image of that size, fully transparent. A size of 0 is allowed (an empty image).
    DrawSurface(int width, int height);
    // Takes ownership of an SDL surface, converting it to ARGB8888 when it is in another format.
    static DrawSurface adopt(SDL_Surface* surface);
    // A surface over 32-bit ARGB pixels that someone else owns (the window's own buffer), rows `pitch` bytes
    // apart. The pixels must outlive it; it never frees them.
    static DrawSurface view(void* pixels, int width, int height, int pitch);
    ~DrawSurface();
    DrawSurface(DrawSurface&& other) noexcept;
    DrawSurface& operator=(DrawSurface&& other) noexcept;
    DrawSurface(const DrawSurface&) = delete;
    DrawSurface& operator=(const DrawSurface&) = delete;

    [[nodiscard]] DrawSurface copy() const;

    bool valid() const { return surface_ != nullptr; }
    int width() const;
    int height() const;
    Point size() const { return { width(), height() }; }
    // Its rectangle at (0, 0), or of its size centred on a point.
    Rect bounds() const { return { 0, 0, width(), height() }; }
    Rect bounds_centered_on(Point c) const { return bounds().centered_on(c); }

    Color get_pixel(int x, int y) const;
    void set_pixel(int x, int y, Color c);

    // The clip rectangle confines all drawing; none means the whole surface.
    void set_clip(std::optional<Rect> clip);
    Rect clip() const;

    SDL_Surface* sdl() const { return surface_; }
    // The image's identity: a number given to each image when it is made (0 for none), never given again and
    // carried along by a move. A cache keyed by it cannot take a new image for an old one that stood at the
    // same address.
    std::uint64_t id() const { return id_; }

    // Writes the surface as a PNG (tests save what they probed when a check fails).
    void save_png(const std::string& path) const;

private:
    explicit DrawSurface(SDL_Surface* s);
    SDL_Surface* surface_ = nullptr;
    std::uint64_t id_ = 0;
};

// Every pixel within the clip set to the colour, alpha included (with no clip: the whole surface).
void fill(DrawSurface& target, Color color);
// Copies the image with its top-left corner at `pos`, blended by the image's alpha, within the target's clip.
void blit(DrawSurface& target, const DrawSurface& image, Point pos);
// Copies the image at `pos` with minimum blending: each of the four channels becomes the smaller value.
void blit_minimum(DrawSurface& target, const DrawSurface& image, Point pos);

// Every pixel of the area within the clip blended with the colour by its alpha, as a blit of an image of
// that colour would (without making the image).
void fill_blended(DrawSurface& target, Color color, Rect area);
// A rectangle with rounded corners: filled when `width` is 0, else an outline `width` pixels wide drawn
// inside the rectangle. The colour's alpha replaces the pixels (no blending). An empty rectangle draws
// nothing.
void draw_rect(DrawSurface& target, Color color, Rect rect, int width = 0, int radius = 0);
// Each of these costs in proportion to the rows and pixels it covers inside the clip, whatever its size.
// A filled disc of pixels whose centres lie within `radius` of `center`.
void draw_circle(DrawSurface& target, Color color, Point center, int radius);
// A straight line `width` pixels wide from start to end.
void draw_line(DrawSurface& target, Color color, Point start, Point end, int width = 1);

// A filtered copy of that size (bilinear; large reductions go through a box filter first).
[[nodiscard]] DrawSurface smooth_scale(const DrawSurface& image, int width, int height);

// Pictures that are decoded whole (BMP, QOI and WebP by SDL_image; any picture through load_image) larger
// than this are refused before decoding: a cover or an icon never needs more, and a header that claims more
// is either a mistake or an attempt to exhaust memory.
constexpr std::uint32_t MAX_IMAGE_SIDE = 8192;
constexpr std::uint64_t MAX_IMAGE_PIXELS = 32ull * 1024 * 1024;
constexpr std::uint64_t MAX_IMAGE_FILE_BYTES = 256ull * 1024 * 1024;

struct ImageSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const ImageSize&) const = default;
};

// The size that a picture's header announces (PNG, JPEG, GIF, BMP, QOI, WebP), read without decoding; none
// for another format or a header too short to tell.
std::optional<ImageSize> image_size(std::span<const std::uint8_t> bytes);

// Loads a picture from a file or from bytes in memory (PNG, JPEG, ...), decoded by content, as an ARGB image.
// Raises GfxError with the library's text, also for a picture whose header announces more than
// MAX_IMAGE_SIDE pixels on a side or MAX_IMAGE_PIXELS in all.
[[nodiscard]] DrawSurface load_image(const std::string& path);
[[nodiscard]] DrawSurface load_image(std::span<const std::byte> bytes);
[[nodiscard]] DrawSurface load_image(std::span<const std::uint8_t> bytes);
// The limits of our own JPEG, PNG and GIF readers (load_picture), which reduce a picture while decoding it:
// - a JPEG of up to MAX_JPEG_PIXELS (16384 x 16384; each side up to 65535 as the format allows) is decoded
//   at the DCT scaling that reaches the target, in memory that does not grow with its size;
// - a progressive (multi-scan) JPEG keeps all its coefficients while its scans arrive (128 bytes per 8x8
//   block: 3 bytes a pixel at the usual 4:2:0, 6 at 4:4:4): its decoder may use MAX_JPEG_MEMORY, about
//   3000 x 3000 at 4:2:0; and as each scan is a pass over every block, it may have MAX_JPEG_SCANS scans and
//   no more than MAX_JPEG_SCAN_BLOCKS scans times blocks (a 3000 x 3000 4:2:0 picture: 56 scans; libjpeg's
//   own progressive pictures have 10);
// - a PNG of up to MAX_PNG_PIXELS, each side up to MAX_PNG_SIDE, is reduced row by row; its time grows with
//   its pixels;
// - a GIF of up to MAX_GIF_PIXELS (the limit it had when it was decoded whole; each side up to 65535 as the
//   format allows) is reduced row by row; its time grows with its pixels, and a few kilobytes of LZW data
//   can describe that many.
constexpr std::uint64_t MAX_JPEG_PIXELS = 16384ull * 16384;
constexpr std::size_t MAX_JPEG_MEMORY = 28u * 1024 * 1024;
constexpr unsigned MAX_JPEG_SCANS = 100;
constexpr std::uint64_t MAX_JPEG_SCAN_BLOCKS = 12'000'000;
constexpr std::uint64_t MAX_PNG_PIXELS = 50'000'000;
constexpr std::uint32_t MAX_PNG_SIDE = 65535;
// - a PNG's chunks other than the image data declare at most MAX_PNG_CHUNK_BYTES each (a larger one makes the
//   picture unreadable); only IHDR, PLTE, tRNS, IDAT and IEND are read, the others are passed over unread,
//   and at most MAX_PNG_KEPT_CHUNKS ancillary chunks would ever be kept.
constexpr std::size_t MAX_PNG_CHUNK_BYTES = 8u * 1024 * 1024;
constexpr std::uint32_t MAX_PNG_KEPT_CHUNKS = 32;
constexpr std::uint64_t MAX_GIF_PIXELS = MAX_IMAGE_PIXELS;

// Loads a picture from bytes to be shown at `target` size: JPEG, PNG and GIF through our own readers, reduced
// while decoding to at least the target on each side (at most about twice; never enlarged), other formats
// whole through SDL_image behind the size limits above. Raises ImageRefused when a limit stops it, GfxError
// for a picture that cannot be decoded.
[[nodiscard]] DrawSurface load_picture(std::span<const std::uint8_t> bytes, Point target);

// How many pictures have been handed to the decoder since start (those refused by size are not counted).
std::uint64_t images_decoded();

} // namespace orro
