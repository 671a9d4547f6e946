#include "gfx/picture_load.hpp"

#include "base/bytes.hpp"
#include "base/regular_file.hpp"
#include "gfx/picture_decode.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace orro {

namespace {

std::uint64_t g_images_decoded = 0;

using bytes::be16;
using bytes::be32;
using bytes::le16;
using bytes::le32;

bool starts_with(std::span<const std::uint8_t> b, std::string_view magic, std::size_t at = 0)
{
    return b.size() >= at + magic.size() && std::memcmp(b.data() + at, magic.data(), magic.size()) == 0;
}

bool is_gif(std::span<const std::uint8_t> b)
{
    return starts_with(b, "GIF87a") || starts_with(b, "GIF89a");
}

// JPEG: walks the marker segments up to the first start-of-frame, which holds the size.
std::optional<ImageSize> jpeg_size(std::span<const std::uint8_t> b)
{
    std::size_t i = 2;
    while (i + 4 <= b.size()) {
        if (b[i] != 0xFF)
            return std::nullopt;
        const std::uint8_t marker = b[i + 1];
        if (marker == 0xFF) { // fill byte
            ++i;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) { // markers without a length
            i += 2;
            continue;
        }
        const std::size_t length = be16(&b[i + 2]);
        const bool start_of_frame
            = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (start_of_frame) {
            if (i + 9 > b.size())
                return std::nullopt;
            return ImageSize { be16(&b[i + 7]), be16(&b[i + 5]) };
        }
        if (length < 2 || marker == 0xDA || marker == 0xD9)
            return std::nullopt;
        i += 2 + length;
    }
    return std::nullopt;
}

// The size of a GIF's picture: its image's own, which may exceed the screen's; the screen's when it has none.
std::optional<ImageSize> gif_size(std::span<const std::uint8_t> b)
{
    const auto layout = detail::gif_layout(b);
    if (!layout)
        return std::nullopt;
    return layout->image ? layout->image->size : layout->screen;
}

std::optional<ImageSize> webp_size(std::span<const std::uint8_t> b)
{
    if (starts_with(b, "VP8X", 12) && b.size() >= 30)
        return ImageSize { 1 + (le32(&b[24]) & 0xFFFFFFu), 1 + (le32(&b[27]) & 0xFFFFFFu) };
    if (starts_with(b, "VP8L", 12) && b.size() >= 25) {
        const std::uint32_t bits = le32(&b[21]);
        return ImageSize { 1 + (bits & 0x3FFFu), 1 + ((bits >> 14) & 0x3FFFu) };
    }
    if (starts_with(b, "VP8 ", 12) && b.size() >= 30)
        return ImageSize { le16(&b[26]) & 0x3FFFu, le16(&b[28]) & 0x3FFFu };
    return std::nullopt;
}

// Refuses a picture whose header announces more pixels than a cover or an icon can sensibly have, before
// any memory is spent on it.
void check_image_size(std::span<const std::uint8_t> bytes)
{
    const auto size = image_size(bytes);
    if (!size)
        return;
    const std::uint64_t pixels = std::uint64_t { size->width } * size->height;
    if (size->width > MAX_IMAGE_SIDE || size->height > MAX_IMAGE_SIDE || pixels > MAX_IMAGE_PIXELS)
        throw ImageRefused("picture too large (" + std::to_string(size->width) + "x"
            + std::to_string(size->height) + " pixels)");
    // SDL_image allocates the whole picture before reading its data: a QOI or an uncompressed BMP whose bytes
    // cannot hold the pixels it declares is cut off, and is not handed over.
    const auto cut_off = [&] {
        throw GfxError("the picture's data is cut off (" + std::to_string(bytes.size()) + " bytes for "
            + std::to_string(size->width) + "x" + std::to_string(size->height) + " pixels)");
    };
    if (starts_with(bytes, "qoif")) {
        // 14 bytes of header, 8 of end marker; a run byte stands for at most 62 pixels.
        constexpr std::uint64_t QOI_FRAME = 14 + 8;
        if (bytes.size() < QOI_FRAME || pixels > 62 * (bytes.size() - QOI_FRAME))
            cut_off();
    } else if (starts_with(bytes, "BM") && bytes.size() >= 34) {
        const bool os2 = le32(&bytes[14]) == 12;
        const std::uint32_t bits = le16(&bytes[os2 ? 24 : 28]);
        const std::uint32_t compression = os2 ? 0 : le32(&bytes[30]);
        // Rows of whole 32-bit words, every row stored (no compression, or masks of the colours).
        if (compression == 0 || compression == 3 || compression == 6) {
            const std::uint64_t row = (std::uint64_t { size->width } * bits + 31) / 32 * 4;
            if (std::uint64_t { le32(&bytes[10]) } + row * size->height > bytes.size())
                cut_off();
        }
    }
}

// Decodes bytes by their content; `type` names the format for the few that cannot be told by content.
DrawSurface decode(std::span<const std::uint8_t> bytes, const char* type)
{
    if (bytes.empty())
        throw GfxError("no data");
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX))
        throw GfxError("too large");
    check_image_size(bytes);
    ++g_images_decoded;
    // SDL_image's GIF reader overruns its LZW stack on codes that form a cycle: GIFs are read by our own.
    if (is_gif(bytes)) {
        const ImageSize size = *image_size(bytes);
        return detail::decode_gif(bytes, { static_cast<int>(size.width), static_cast<int>(size.height) });
    }
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw)
        throw GfxError(SDL_GetError());
    SDL_Surface* s = IMG_LoadTyped_RW(rw, 1, type);
    if (!s)
        throw GfxError(IMG_GetError());
    return DrawSurface::adopt(s);
}

// The same failure, its text led by what was being done; a refusal stays a refusal.
[[noreturn]] void rethrow_with_prefix(const std::string& prefix, const GfxError& e)
{
    if (dynamic_cast<const ImageRefused*>(&e))
        throw ImageRefused(prefix + e.what());
    throw GfxError(prefix + e.what());
}

} // namespace

std::uint64_t images_decoded()
{
    return g_images_decoded;
}

std::optional<ImageSize> image_size(std::span<const std::uint8_t> b)
{
    if (starts_with(b, "\x89PNG\r\n\x1a\n") && b.size() >= 24 && starts_with(b, "IHDR", 12))
        return ImageSize { be32(&b[16]), be32(&b[20]) };
    if (starts_with(b, "\xFF\xD8"))
        return jpeg_size(b);
    if (is_gif(b))
        return gif_size(b);
    if (starts_with(b, "BM") && b.size() >= 26) {
        if (le32(&b[14]) == 12)
            return ImageSize { le16(&b[18]), le16(&b[20]) };
        // A negative height means rows stored top-down.
        const auto height = static_cast<std::int32_t>(le32(&b[22]));
        const std::uint32_t rows = height < 0 ? 0u - static_cast<std::uint32_t>(height) : le32(&b[22]);
        return ImageSize { le32(&b[18]), rows };
    }
    if (starts_with(b, "qoif") && b.size() >= 12)
        return ImageSize { be32(&b[4]), be32(&b[8]) };
    if (starts_with(b, "RIFF") && starts_with(b, "WEBP", 8))
        return webp_size(b);
    return std::nullopt;
}

DrawSurface load_image(const std::string& path)
{
    try {
        // A picture file that a user names: a pipe or a device is never waited on.
        const OpenedFile file = open_regular_file(path);
        if (file.failure != OpenedFile::Failure::None)
            throw GfxError(describe_failure(
                file, { .open = "cannot open the file: {}", .examine = "cannot read the file" }));
        if (file.size > MAX_IMAGE_FILE_BYTES)
            throw GfxError("file too large");
        std::vector<std::uint8_t> bytes;
        const auto size = static_cast<std::size_t>(file.size);
        if (read_file(file, size, bytes).error != 0 || bytes.size() != size)
            throw GfxError("cannot read the file");
        const std::string ext = std::filesystem::path(path).extension().string();
        return decode(bytes, ext.size() > 1 ? ext.c_str() + 1 : nullptr);
    } catch (const GfxError& e) {
        rethrow_with_prefix("cannot load image " + path + ": ", e);
    }
}

DrawSurface load_image(std::span<const std::uint8_t> bytes)
{
    try {
        // Bytes come from outside (a tag's picture): only the formats whose header we read are handed to the
        // decoders. SDL_image would also try SVG, XPM, TGA and more by content, parsers that hostile text
        // reaches easily (its SVG reader leaks on some broken input).
        if (!image_size(bytes))
            throw GfxError("not a picture in a known format (PNG, JPEG, GIF, BMP, QOI, WebP)");
        return decode(bytes, nullptr);
    } catch (const GfxError& e) {
        rethrow_with_prefix("cannot decode an image: ", e);
    }
}

DrawSurface load_picture(std::span<const std::uint8_t> bytes, Point target)
{
    try {
        const auto size = image_size(bytes);
        if (!size)
            throw GfxError("not a picture in a known format (PNG, JPEG, GIF, BMP, QOI, WebP)");
        const std::uint64_t pixels = std::uint64_t { size->width } * size->height;
        const bool png = starts_with(bytes, "\x89PNG\r\n\x1a\n");
        const bool gif = is_gif(bytes);
        if ((png && (size->width > MAX_PNG_SIDE || size->height > MAX_PNG_SIDE || pixels > MAX_PNG_PIXELS))
            || (gif && pixels > MAX_GIF_PIXELS)
            || (!png && starts_with(bytes, "\xFF\xD8") && pixels > MAX_JPEG_PIXELS))
            throw ImageRefused("picture too large (" + std::to_string(size->width) + "x"
                + std::to_string(size->height) + " pixels)");
        if (starts_with(bytes, "\xFF\xD8")) {
            ++g_images_decoded;
            return detail::decode_jpeg(bytes, target);
        }
        if (png) {
            ++g_images_decoded;
            return detail::decode_png(bytes, target);
        }
        if (gif) {
            ++g_images_decoded;
            return detail::decode_gif(bytes, target);
        }
        return decode(bytes, nullptr);
    } catch (const GfxError& e) {
        rethrow_with_prefix("cannot decode an image: ", e);
    }
}

DrawSurface load_image(std::span<const std::byte> bytes)
{
    return load_image(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

} // namespace orro
