// Loading pictures (gfx/picture_load.hpp) from files and bytes: the sizes headers announce, and the refusal
// of pictures too large, cut off, or of a format we do not read.
#include "gfx/drawing.hpp"
#include "gfx/picture_load.hpp"
#include "gfx/surface.hpp"
#include "support/mp3_fixtures.hpp"
#include "support/picture_fixtures.hpp"
#include "support/test_support.hpp"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace orro {
namespace {

using fixtures::ByteVec;

using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(std::initializer_list<int> values)
{
    Bytes out;
    for (int v : values)
        out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

Bytes be32(std::uint32_t v)
{
    return bytes_of({ int(v >> 24), int((v >> 16) & 255), int((v >> 8) & 255), int(v & 255) });
}

Bytes le32(std::uint32_t v)
{
    return bytes_of({ int(v & 255), int((v >> 8) & 255), int((v >> 16) & 255), int(v >> 24) });
}

// A PNG signature and IHDR chunk announcing a size (the checksum is not right: enough for the header).
Bytes png_header(std::uint32_t w, std::uint32_t h)
{
    return bytes_of({ 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A }) + be32(13) + text("IHDR") + be32(w)
        + be32(h) + bytes_of({ 8, 6, 0, 0, 0, 0, 0, 0, 0 });
}

// SOI, an APP0 segment, a quantisation table segment, fill bytes, then a start-of-frame `sof`.
Bytes jpeg_header(int sof, int w, int h)
{
    return bytes_of({ 0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10 }) + text("JFIF") + Bytes(10, 0)
        + bytes_of({ 0xFF, 0xDB, 0x00, 0x04, 0x00, 0x01, 0xFF, 0xFF })
        + bytes_of({ 0xFF, sof, 0x00, 0x11, 0x08, h >> 8, h & 255, w >> 8, w & 255, 0x03 }) + Bytes(9, 0);
}

Bytes le16(int v)
{
    return bytes_of({ v & 255, (v >> 8) & 255 });
}

// A GIF's signature and screen descriptor (no colour table).
Bytes gif_screen(int w, int h)
{
    return text("GIF89a") + le16(w) + le16(h) + bytes_of({ 0, 0, 0 });
}

// An image descriptor at (0, 0) and its data: a clear code, one pixel, the end code (2-bit colours).
Bytes gif_image(int w, int h, int code_size = 2)
{
    return text(",") + le16(0) + le16(0) + le16(w) + le16(h) + bytes_of({ 0, code_size, 2, 0x44, 0x01, 0 });
}

Bytes real_png(int w, int h, const test::TempDir& dir)
{
    DrawSurface s(w, h);
    fill(s, { 10, 20, 30, 255 });
    const auto path = dir / "real.png";
    s.save_png(path.string());
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
}

TEST(ImageSizeTest, HeadersAnnounceTheirSize)
{
    test::ensure_platform();
    test::TempDir dir;
    const Bytes cut_png = png_header(4, 4);
    struct Case {
        const char* name;
        Bytes bytes;
        std::optional<ImageSize> expected;
    };
    const Case cases[] = {
        { "png", real_png(300, 200, dir), ImageSize { 300, 200 } },
        { "jpeg baseline", jpeg_header(0xC0, 200, 300), ImageSize { 200, 300 } },
        { "jpeg progressive", jpeg_header(0xC2, 4000, 3000), ImageSize { 4000, 3000 } },
        { "gif", text("GIF89a") + bytes_of({ 0x40, 0x01, 0xF0, 0x00, 0, 0, 0 }), ImageSize { 320, 240 } },
        { "bmp bottom-up", text("BM") + Bytes(12, 0) + le32(40) + le32(640) + le32(480) + Bytes(4, 0),
            ImageSize { 640, 480 } },
        { "bmp top-down", text("BM") + Bytes(12, 0) + le32(40) + le32(64) + le32(0xFFFFFF00u) + Bytes(4, 0),
            ImageSize { 64, 256 } },
        { "qoi", text("qoif") + be32(70000) + be32(2) + bytes_of({ 4, 0 }), ImageSize { 70000, 2 } },
        { "webp extended",
            text("RIFF") + le32(30) + text("WEBPVP8X") + le32(10) + Bytes(4, 0)
                + bytes_of({ 0x1F, 0x4E, 0x00, 0x0F, 0x27, 0x00 }),
            ImageSize { 20000, 10000 } },
        // Nothing to go by: the decoder decides.
        { "unknown", text("hello, not a picture"), std::nullopt },
        { "png cut in its header", Bytes(cut_png.begin(), cut_png.begin() + 20), std::nullopt },
        { "jpeg segment running off the end", bytes_of({ 0xFF, 0xD8, 0xFF, 0xE1, 0x7F, 0xFF, 1, 2, 3 }),
            std::nullopt },
        { "jpeg without a frame header", bytes_of({ 0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x08, 0, 0, 0, 0, 0, 0 }),
            std::nullopt },
        { "empty", Bytes {}, std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(image_size(c.bytes), c.expected);
    }
}

TEST(ImageSizeTest, AGifsSizeIsTheImageItsDecoderAllocates)
{
    // The decoder allocates the first image it can start, at that image's own size, which may exceed the
    // screen's; it passes over stray bytes and over blocks of extensions, and goes on past an image it cannot
    // start. Each case is decoded for real: the size read must be the size decoded.
    test::ensure_platform();
    // An image descriptor of 60000 x 60000 without its data, to hide inside blocks of 10 bytes.
    const Bytes descriptor = gif_image(60000, 60000);
    const Bytes hidden(descriptor.begin(), descriptor.begin() + 10);
    struct Case {
        const char* name;
        Bytes bytes;
        ImageSize expected;
    };
    const Case cases[] = {
        { "one image", gif_screen(4, 3) + gif_image(4, 3) + text(";"), { 4, 3 } },
        { "an image larger than the screen, after stray bytes",
            gif_screen(2, 2) + text("xyz") + gif_image(9, 7), { 9, 7 } },
        { "a comment block holding what looks like an image",
            gif_screen(2, 2) + bytes_of({ '!', 0xFE, 10 }) + hidden + bytes_of({ 0 }) + gif_image(3, 3),
            { 3, 3 } },
        { "a graphic control extension whose first block is empty",
            gif_screen(2, 2) + bytes_of({ '!', 0xF9, 0, 10 }) + hidden + bytes_of({ 0 }) + gif_image(5, 6),
            { 5, 6 } },
        { "a first image with an invalid code size", gif_screen(2, 2) + gif_image(8, 8, 13) + gif_image(6, 5),
            { 6, 5 } },
        { "a first image of width 0", gif_screen(2, 2) + gif_image(0, 4) + gif_image(7, 2), { 7, 2 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(image_size(c.bytes), c.expected);
        const DrawSurface decoded = load_image(std::span<const std::uint8_t>(c.bytes));
        EXPECT_EQ(decoded.size(), (Point { int(c.expected.width), int(c.expected.height) }));
    }
}

TEST(ImageSizeTest, PicturesBeyondTheLimitsAreRefusedUndecoded)
{
    test::ensure_platform();
    struct Case {
        const char* name;
        Bytes bytes;
    };
    const Case cases[] = {
        { "png 100000 x 100000", png_header(100000, 100000) },
        { "png one side too long", png_header(MAX_IMAGE_SIDE + 1, 1) },
        { "png too many pixels", png_header(MAX_IMAGE_SIDE, MAX_IMAGE_SIDE) },
        { "jpeg 65535 x 65535", jpeg_header(0xC0, 65535, 65535) },
        { "gif 65535 x 65535", text("GIF89a") + bytes_of({ 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0 }) },
        // A small screen whose image, found after stray bytes, is 14136 x 19041 (the decoder would allocate
        // 270 million pixels for it).
        { "gif image larger than its screen", gif_screen(16, 16) + text("<svg") + gif_image(14136, 19041) },
    };
    const std::uint64_t decoded = images_decoded();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            (void)load_image(std::span<const std::uint8_t>(c.bytes));
            ADD_FAILURE() << "decoded";
        } catch (const GfxError& e) {
            EXPECT_NE(std::string(e.what()).find("too large"), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(images_decoded(), decoded) << "refused before the decoder saw them";

    // At the limits a picture still decodes (here its data is cut off, so the decoder fails on its own).
    const Bytes at_limit = png_header(MAX_IMAGE_SIDE, MAX_IMAGE_PIXELS / MAX_IMAGE_SIDE);
    try {
        (void)load_image(std::span<const std::uint8_t>(at_limit));
    } catch (const GfxError& e) {
        EXPECT_EQ(std::string(e.what()).find("too large"), std::string::npos) << e.what();
    }
    EXPECT_EQ(images_decoded(), decoded + 1);
}

// A QOI or an uncompressed BMP is decoded whole by SDL_image, which allocates the picture first: one whose
// bytes cannot hold the pixels it declares is refused as cut off before the decoder sees it.
TEST(ImageSizeTest, PicturesWhoseBytesCannotHoldTheirPixelsAreNotDecoded)
{
    test::ensure_platform();
    const Bytes qoi = fixtures::qoi_picture(300, 200);
    const Bytes bmp = fixtures::bmp_picture(300, 200, 24);
    const Bytes paletted = fixtures::bmp_picture(300, 200, 8);
    const auto cut = [](Bytes b, std::size_t n) {
        b.resize(n);
        return b;
    };
    const std::uint64_t decoded = images_decoded();
    for (const auto& [name, bytes] :
        std::vector<std::pair<std::string, Bytes>> { { "qoi header alone", cut(qoi, 14) },
            { "qoi of 30 bytes", cut(qoi, 30) }, { "bmp half there", cut(bmp, bmp.size() / 2) },
            { "bmp one byte short", cut(bmp, bmp.size() - 1) },
            { "paletted bmp half there", cut(paletted, paletted.size() / 2) } }) {
        SCOPED_TRACE(name);
        try {
            (void)load_image(std::span<const std::uint8_t>(bytes));
            ADD_FAILURE() << "decoded";
        } catch (const ImageRefused& e) {
            ADD_FAILURE() << "refused as too large, not as cut off: " << e.what();
        } catch (const GfxError& e) {
            EXPECT_NE(std::string(e.what()).find("cut off"), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(images_decoded(), decoded) << "the decoder never saw them";
    for (const Bytes& whole : { qoi, bmp, paletted })
        EXPECT_EQ(load_image(std::span<const std::uint8_t>(whole)).size(), (Point { 300, 200 }));
}

TEST(ImageSizeTest, FilesAreGuardedLikeBytes)
{
    test::ensure_platform();
    test::TempDir dir;
    const auto huge = dir / "huge.png";
    const Bytes header = png_header(50000, 50000);
    test::write_file(huge, std::string(header.begin(), header.end()));
    try {
        (void)load_image(huge.string());
        ADD_FAILURE() << "decoded";
    } catch (const GfxError& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find(huge.string()), std::string::npos) << what;
        EXPECT_NE(what.find("too large"), std::string::npos) << what;
    }
    const auto real = dir / "real.png";
    DrawSurface s(7, 5);
    fill(s, { 1, 2, 3, 255 });
    s.save_png(real.string());
    const DrawSurface back = load_image(real.string());
    EXPECT_EQ(back.size(), (Point { 7, 5 }));
    EXPECT_EQ(back.get_pixel(6, 4), (Color { 1, 2, 3, 255 }));
}

class PictureLoadTest : public ::testing::Test {
protected:
    void SetUp() override { test::ensure_platform(); }
};

TEST_F(PictureLoadTest, ImagesLoadFromFilesAndBytesAndRejectGarbage)
{
    test::TempDir dir;
    DrawSurface src(30, 20);
    fill(src, { 1, 2, 3, 255 });
    src.set_pixel(0, 0, { 200, 100, 50, 0 });
    const auto path = (dir / "pic.png").string();
    src.save_png(path);

    const DrawSurface from_file = load_image(path);
    EXPECT_EQ(from_file.size(), (Point { 30, 20 }));
    EXPECT_EQ(from_file.get_pixel(5, 5), (Color { 1, 2, 3, 255 }));
    EXPECT_EQ(from_file.get_pixel(0, 0).a, 0);

    std::ifstream f(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes(
        (std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const DrawSurface from_bytes = load_image(std::span<const std::uint8_t>(bytes));
    EXPECT_EQ(from_bytes.get_pixel(29, 19), (Color { 1, 2, 3, 255 }));

    std::vector<std::uint8_t> truncated(bytes.begin(), bytes.begin() + 40);
    EXPECT_THROW((void)load_image(std::span<const std::uint8_t>(truncated)), GfxError);
    const std::vector<std::uint8_t> junk(100, 0x5A);
    EXPECT_THROW((void)load_image(std::span<const std::uint8_t>(junk)), GfxError);
    EXPECT_THROW((void)load_image(std::span<const std::uint8_t>()), GfxError);
    EXPECT_THROW((void)load_image((dir / "missing.png").string()), GfxError);
}

TEST(PictureLoadFileTest, APipeOrAFolderIsRefusedWithoutBeingWaitedOn)
{
    test::TempDir dir;
    const std::string fifo = (dir / "icon.png").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : { fifo, dir.path().string(), std::string("/dev/zero") }) {
        SCOPED_TRACE(path);
        try {
            (void)load_image(path);
            ADD_FAILURE() << "loaded";
        } catch (const GfxError& e) {
            EXPECT_EQ(std::string(e.what()), "cannot load image " + path + ": not a regular file");
        }
    }
}

TEST(HostilePictures, FormatsWithoutAHeaderWeReadAreRefusedUndecoded)
{
    // A tag's picture is PNG or JPEG in practice; SDL_image would also parse SVG, XPM, TGA and more by
    // content. The first case came from fuzzing: the SVG reader leaked on it.
    test::ensure_platform();
    const char* cases[] = {
        "<svg\xff\xd8\xff\xff\xe0\x02\x89PN\x10",
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\"><rect width=\"4\" height=\"4\" "
        "fill=\"red\"/></svg>",
        "/* XPM */\nstatic char *x[] = {\"1 1 1 1\", \"a c #FF0000\", \"a\"};\n",
    };
    const std::uint64_t decoded = images_decoded();
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        const ByteVec bytes = fixtures::bytes_of(text);
        EXPECT_THROW((void)load_image(std::span<const std::uint8_t>(bytes)), GfxError);
    }
    EXPECT_EQ(images_decoded(), decoded) << "no decoder saw them";
    const ByteVec png = fixtures::png_solid(3, 2, { 1, 2, 3 });
    EXPECT_EQ(load_image(std::span<const std::uint8_t>(png)).width(), 3) << "a PNG still decodes";
}

} // namespace
} // namespace orro
