// The cover (covers/cover.hpp): pictures decoded reduced to the cover's size, within the limits.
#include "covers/cover.hpp"
#include "gfx/picture_load.hpp"
#include "library/mp3_tags.hpp"
#include "support/format_fixtures.hpp"
#include "support/mp3_fixtures.hpp"
#include "support/picture_fixtures.hpp"
#include "support/test_support.hpp"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace orro {
namespace {

using fixtures::ByteVec;

// ---- Covers decoded reduced, within the limits -----------------------------------------------------------

using fixtures::JpegKind;

constexpr Point COVER { COVER_SIZE, COVER_SIZE };

DrawSurface picture(const ByteVec& bytes)
{
    return decode_cover(std::span<const std::uint8_t>(bytes));
}

// Four quadrants: red, green / blue, white.
fixtures::RowWriter quadrants(int width, int height)
{
    return [width, height](int y, std::uint8_t* rgb) {
        for (int x = 0; x < width; ++x, rgb += 3) {
            const bool right = x >= width / 2, low = y >= height / 2;
            const std::uint8_t c[4][3] = { { 220, 0, 0 }, { 0, 200, 0 }, { 0, 0, 220 }, { 255, 255, 255 } };
            const auto& q = c[(low ? 2 : 0) + (right ? 1 : 0)];
            rgb[0] = q[0];
            rgb[1] = q[1];
            rgb[2] = q[2];
        }
    };
}

void expect_near(Color actual, Color expected, int tolerance, const std::string& where)
{
    EXPECT_LE(std::abs(actual.r - expected.r), tolerance) << where;
    EXPECT_LE(std::abs(actual.g - expected.g), tolerance) << where;
    EXPECT_LE(std::abs(actual.b - expected.b), tolerance) << where;
    EXPECT_EQ(actual.a, expected.a) << where;
}

// The quadrant colours at the four quarter points of a rounded cover.
void expect_quadrants(const DrawSurface& cover, int tolerance)
{
    ASSERT_EQ(cover.size(), COVER);
    expect_near(cover.get_pixel(48, 48), { 220, 0, 0, 255 }, tolerance, "top left");
    expect_near(cover.get_pixel(144, 48), { 0, 200, 0, 255 }, tolerance, "top right");
    expect_near(cover.get_pixel(48, 144), { 0, 0, 220, 255 }, tolerance, "bottom left");
    expect_near(cover.get_pixel(144, 144), { 255, 255, 255, 255 }, tolerance, "bottom right");
}

TEST(CoverDecodeTest, PicturesBeyondTheWholeDecodeLimitsShowReduced)
{
    test::ensure_platform();
    const struct {
        const char* name;
        ByteVec bytes;
    } cases[] = {
        // 36 million pixels: more than SDL_image is given whole.
        { "jpeg 6000 x 6000",
            fixtures::jpeg_picture(6000, 6000, quadrants(6000, 6000), JpegKind::Baseline, 50) },
        { "jpeg 12000 x 400", fixtures::jpeg_picture(12000, 400, quadrants(12000, 400)) },
        { "progressive jpeg", fixtures::jpeg_picture(900, 700, quadrants(900, 700), JpegKind::Progressive) },
        { "png 9000 x 1200", fixtures::png_picture(9000, 1200, quadrants(9000, 1200), false, 1) },
        { "interlaced png", fixtures::png_picture(1001, 999, quadrants(1001, 999), true, 1) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DrawSurface art = picture(c.bytes);
        EXPECT_GE(art.width(), COVER.x);
        EXPECT_GE(art.height(), COVER.y);
        EXPECT_LT(art.width(), 2 * COVER.x) << "reduced while decoding";
        EXPECT_LT(art.height(), 2 * COVER.y);
        expect_quadrants(make_rounded_cover(art), 8);
    }
}

TEST(CoverDecodeTest, AnInterlacedPngReducesToTheSamePixelsAsAPlainOne)
{
    test::ensure_platform();
    for (const Point size : { Point { 700, 500 }, Point { 13, 9 }, Point { 1, 1 }, Point { 385, 2 } }) {
        SCOPED_TRACE(std::to_string(size.x) + "x" + std::to_string(size.y));
        const auto rows = fixtures::ramp_rows(size.x, size.y);
        const DrawSurface plain = picture(fixtures::png_picture(size.x, size.y, rows));
        const DrawSurface interlaced = picture(fixtures::png_picture(size.x, size.y, rows, true));
        ASSERT_EQ(plain.size(), interlaced.size());
        test::expect_region(interlaced, plain, plain.bounds(), "interlaced");
    }
}

TEST(CoverDecodeTest, AnOrdinaryCoverLooksAsTheWholePictureScaled)
{
    test::ensure_platform();
    // Smooth colours: what differs between two good filters is at sharp edges, not in the content.
    const fixtures::RowWriter rows = [](int y, std::uint8_t* rgb) {
        for (int x = 0; x < 600; ++x, rgb += 3) {
            rgb[0] = static_cast<std::uint8_t>(x * 255 / 599);
            rgb[1] = static_cast<std::uint8_t>(y * 255 / 599);
            rgb[2] = static_cast<std::uint8_t>(128 + 100 * std::sin((x + 2 * y) / 60.0));
        }
    };
    for (const ByteVec& bytes : { fixtures::jpeg_picture(600, 600, rows, JpegKind::Baseline, 95),
             fixtures::png_picture(600, 600, rows) }) {
        const std::span<const std::uint8_t> span(bytes);
        const DrawSurface before = make_rounded_cover(load_image(span));
        const DrawSurface now = make_rounded_cover(decode_cover(span));
        int worst = 0;
        for (int y = 4; y < 192; y += 7)
            for (int x = 4; x < 192; x += 7) {
                const Color a = before.get_pixel(x, y), b = now.get_pixel(x, y);
                worst = std::max({ worst, std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b) });
            }
        EXPECT_LE(worst, 6);
    }
}

TEST(CoverDecodeTest, LimitsRefuseAPictureRatherThanFailIt)
{
    test::ensure_platform();
    const auto rows = fixtures::ramp_rows(256, 256);
    const ByteVec bomb = fixtures::jpeg_picture(256, 256, rows, JpegKind::ScanBomb);
    try {
        (void)picture(bomb);
        ADD_FAILURE() << "a JPEG of 2,090 scans decoded";
    } catch (const ImageRefused& e) {
        EXPECT_NE(std::string(e.what()).find("scans"), std::string::npos) << e.what();
    }
    // Its usual 10 scans are fine.
    EXPECT_EQ(picture(fixtures::jpeg_picture(256, 256, rows, JpegKind::Progressive)).size(), COVER);

    // A progressive picture keeps all its coefficients: 5000 x 5000 at 4:2:0 would need 72 MiB.
    const auto big_rows = [](int, std::uint8_t* rgb) { std::fill_n(rgb, 5000 * 3, std::uint8_t { 90 }); };
    const ByteVec big_progressive = fixtures::jpeg_picture(5000, 5000, big_rows, JpegKind::Progressive, 10);
    EXPECT_THROW((void)picture(big_progressive), ImageRefused);

    const std::uint64_t decoded = images_decoded();
    EXPECT_THROW((void)picture(test::png_header(10000, 10000)), ImageRefused) << "100 million pixels";
    EXPECT_THROW((void)picture(test::png_header(70000, 10)), ImageRefused) << "a side over 65535";
    EXPECT_THROW((void)picture(test::png_header(8, 70000)), ImageRefused) << "a side over 65535";
    EXPECT_EQ(images_decoded(), decoded) << "refused before decoding";

    // A broken picture is no refusal.
    ByteVec cut = fixtures::png_picture(300, 300, fixtures::ramp_rows(300, 300));
    cut.resize(cut.size() / 2);
    try {
        (void)picture(cut);
        ADD_FAILURE() << "a cut PNG decoded";
    } catch (const ImageRefused&) {
        ADD_FAILURE() << "a cut PNG was refused, not failed";
    } catch (const GfxError&) {
    }
    ByteVec cut_jpeg = fixtures::jpeg_picture(300, 300, fixtures::ramp_rows(300, 300));
    cut_jpeg.resize(200);
    EXPECT_THROW((void)picture(cut_jpeg), GfxError);
}

// How much the resident memory of a child process grows at its peak while it runs `work`, in MiB (255 at
// most; -1, and a failure, when the child did not finish). The child starts from this process's pages, so
// its peak is this work's alone.
int child_peak_growth_mib(const std::function<void()>& work)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        rusage before {}, after {};
        ::getrusage(RUSAGE_SELF, &before);
        try {
            work();
        } catch (...) {
        }
        ::getrusage(RUSAGE_SELF, &after);
        _exit(static_cast<int>(std::min<long>(255, (after.ru_maxrss - before.ru_maxrss) / 1024)));
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        ADD_FAILURE() << "the child did not finish (status " << status << ")";
        return -1;
    }
    return WEXITSTATUS(status);
}

// A cover needs IHDR, PLTE, tRNS, IDAT and IEND. Any other chunk is passed over unread, whatever length it
// declares: a chunk declaring 2 GiB in a file of a few hundred bytes once took 2 GiB.
TEST(CoverDecodeTest, ChunksTheCoverDoesNotNeedCostNothing)
{
    test::ensure_platform();
    const ByteVec plain = fixtures::png_solid(40, 30, { 10, 200, 30 });
    for (const char* type : { "tEXt", "zTXt", "iTXt", "sPLT", "iCCP", "eXIf", "prVt" }) {
        SCOPED_TRACE(type);
        const ByteVec huge
            = fixtures::png_with_chunks(plain, { { type, fixtures::bytes_of("Comment"), 0x7FFFFFFFu } });
        EXPECT_THROW((void)picture(huge), GfxError);
        EXPECT_LT(child_peak_growth_mib([&] { (void)picture(huge); }), 16);
        // Stated with the bytes there, up to the limit on a chunk, it is read past.
        const ByteVec big = fixtures::png_with_chunks(
            plain, { { type, ByteVec(MAX_PNG_CHUNK_BYTES - 64 * 1024, 'x'), std::nullopt } });
        EXPECT_LT(child_peak_growth_mib([&] { (void)picture(big); }), 16);
        test::expect_region(picture(big), picture(plain), { 0, 0, 40, 30 }, "beside a large chunk");
    }
    // Small chunks of every kind (broken ones included) change nothing; tRNS is still read.
    const ByteVec noisy = fixtures::png_with_chunks(plain,
        { { "tEXt", fixtures::bytes_of("Title\0Cover"), std::nullopt },
            { "zTXt", fixtures::bytes_of("Broken\0\0not zlib"), std::nullopt },
            { "iCCP", fixtures::bytes_of("profile\0\0junk"), std::nullopt },
            { "gAMA", { 0, 0, 0, 1 }, std::nullopt }, { "prVt", { 1, 2, 3 }, std::nullopt } });
    test::expect_region(picture(noisy), picture(plain), { 0, 0, 40, 30 }, "among small chunks");
    const ByteVec keyed
        = fixtures::png_with_chunks(plain, { { "tRNS", { 0, 10, 0, 200, 0, 30 }, std::nullopt } });
    EXPECT_EQ(picture(keyed).get_pixel(5, 5).a, 0) << "the colour tRNS names is transparent";
}

} // namespace
} // namespace orro
