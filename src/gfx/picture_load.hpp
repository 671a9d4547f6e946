// Loading pictures from files and bytes: format and size from the header, the limits, dispatch to decoders.
// BMP, QOI and WebP go whole to SDL_image; JPEG, PNG and GIF to our reducing readers (picture_decode.hpp).
#pragma once

#include "gfx/surface.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace orro {

// A picture that a limit below stopped before or while decoding: it may well be valid, it is only more than
// a cover is allowed to cost.
class ImageRefused : public GfxError {
public:
    using GfxError::GfxError;
};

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
