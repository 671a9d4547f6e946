// Fonts and text (gfx/text.hpp): rendering on transparency, the family lookup, and font files that are
// missing or are not regular files.
#include "gfx/surface.hpp"
#include "gfx/text.hpp"
#include "support/test_support.hpp"

#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

namespace orro {
namespace {

constexpr Color CLEAR { 0, 0, 0, 0 };

class TextTest : public ::testing::Test {
protected:
    void SetUp() override { test::ensure_platform(); }
};

TEST_F(TextTest, RendersAntialiasedTextOnTransparency)
{
    const Font font = Font::from_file("assets/fonts/Inter/Inter_24pt-Regular.ttf", 22);
    const DrawSurface img = font.render("Songs", { 210, 210, 210 });
    EXPECT_EQ(img.width(), font.size("Songs").x);
    EXPECT_GE(img.height(), font.height());
    EXPECT_EQ(img.get_pixel(0, 0).a, 0);
    bool opaque = false, partial = false;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const Color c = img.get_pixel(x, y);
            opaque = opaque || c.a == 255;
            partial = partial || (c.a > 0 && c.a < 255);
            if (c.a > 0) {
                EXPECT_EQ(c.r, 210);
            }
        }
    EXPECT_TRUE(opaque);
    EXPECT_TRUE(partial) << "text should be antialiased";
}

TEST_F(TextTest, EmptyTextIsAZeroWidthImage)
{
    const Font font = Font::from_file("assets/fonts/Inter/Inter_18pt-Regular.ttf", 16);
    const DrawSurface img = font.render("", { 0, 0, 0 });
    EXPECT_EQ(img.width(), 0);
    EXPECT_EQ(img.height(), font.height());
    EXPECT_EQ(font.size("").x, 0);
    DrawSurface target(10, 10);
    blit(target, img, { 0, 0 });
    EXPECT_FALSE(test::has_marks(target, target.bounds(), CLEAR));
}

TEST_F(TextTest, FamilyLookupFindsAMetricCompatibleFace)
{
    const Font font = Font::from_family("Arial", 20);
    EXPECT_NE(font.source().find("Liberation"), std::string::npos) << font.source();
    EXPECT_GT(font.size("Yes").x, 0);
    // An unknown family still gives a font (fontconfig's default face).
    EXPECT_TRUE(Font::from_family("No Such Family 12345", 20).valid());
}

TEST_F(TextTest, MissingFontFileIsAnErrorNamingTheFile)
{
    try {
        (void)Font::from_file("assets/fonts/none.ttf", 20);
        FAIL() << "no error";
    } catch (const GfxError& e) {
        EXPECT_NE(std::string(e.what()).find("assets/fonts/none.ttf"), std::string::npos);
    }
}

TEST(FileLimits, FontFilesThatAreNotRegularFilesAreRefusedWithoutWaiting)
{
    test::ensure_platform();
    const test::TempDir dir;
    const auto fifo = dir / "font.ttf";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path;
        std::string cause;
        std::string shown = path;
    };
    const Case cases[] = {
        { fifo.string(), "not a regular file" },
        { "/dev/zero", "not a regular file" },
        { dir.path().string(), "a folder, not a file" },
        { std::string("assets/fonts/Inter/Inter_18pt-Regular.ttf\0x", 43), "the path holds a NUL character",
            "assets/fonts/Inter/Inter_18pt-Regular.ttf" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            (void)Font::from_file(c.path, 20);
            ADD_FAILURE() << "no error";
        } catch (const GfxError& e) {
            EXPECT_EQ(std::string(e.what()), "cannot load font " + c.shown + ": " + c.cause);
        }
    }
    EXPECT_TRUE(Font::from_file("assets/fonts/Inter/Inter_18pt-Regular.ttf", 20).valid());
}

} // namespace
} // namespace orro
