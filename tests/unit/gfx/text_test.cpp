// Fonts and text (gfx/text.hpp): rendering on transparency, the family lookup, font files that are missing
// or are not regular files, and the layout of every script (fallback fonts, bidi order, shaping, emoji).
#include "base/utf8.hpp"
#include "gfx/surface.hpp"
#include "gfx/text.hpp"
#include "support/test_support.hpp"

#include <SDL_ttf.h>
#include <cmath>
#include <filesystem>
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>
#include <hb.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace orro {
namespace {

// The background that has_marks compares with: a pixel nothing was drawn on, fully transparent.
constexpr Color CLEAR { 0, 0, 0, 0 };

// Runs ensure_platform before each test. FileLimits below is a plain TEST outside this fixture and
// therefore makes the call itself.
class TextTest : public ::testing::Test {
protected:
    void SetUp() override { test::ensure_platform(); }
};

// Antialiasing has to live in the alpha channel: some pixels opaque, some partly so, and the
// corner untouched.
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
            // An edge pixel keeps the full text colour and differs in alpha alone. Had it been
            // mixed with a background, its red would fall below 210 and text would get a dark rim
            // on other backgrounds. Pixels with alpha 0 are skipped because their colour is not
            // seen.
            if (c.a > 0) {
                EXPECT_EQ(c.r, 210);
            }
        }
    EXPECT_TRUE(opaque);
    EXPECT_TRUE(partial) << "text should be antialiased";
}

// An empty string still has the line's height, so a caller that stacks lines by image height needs
// no special case. The blit shows that a zero-width image can be drawn like any other and marks
// nothing.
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

// Arial is expected to resolve to a Liberation face, whose advances match it, so the test depends
// on the fontconfig aliases and the Liberation fonts of the machine it runs on.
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
        // FAIL leaves the test at once. An exception of another type is not caught here and fails
        // the test as well, so GfxError is part of what is checked.
        FAIL() << "no error";
    } catch (const GfxError& e) {
        EXPECT_NE(std::string(e.what()).find("assets/fonts/none.ttf"), std::string::npos);
    }
}

// Opening a FIFO for reading blocks until someone opens it for writing, and /dev/zero has no end.
// A loader that opens or reads first and looks at the file type later would hang here instead of
// failing.
TEST(FileLimits, FontFilesThatAreNotRegularFilesAreRefusedWithoutWaiting)
{
    test::ensure_platform();
    const test::TempDir dir;
    const auto fifo = dir / "font.ttf";
    // Without the FIFO the first case would meet a missing file and report another cause, so the
    // test stops here.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The path as given, the cause expected, and the path as the message prints it. The last one
    // takes its default from path, which therefore has to be declared before it.
    struct Case {
        std::string path;
        std::string cause;
        std::string shown = path;
    };
    // The last path needs its explicit length: 41 characters of a real font's path, a NUL and an x
    // make 43, while a string built from the bare literal would end at the NUL. C file functions
    // would stop there too and open the existing font, so the loader has to look for the NUL
    // itself.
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
            // The whole message is compared. The path has to be cut at its NUL before it goes in,
            // since what() is read as a C string and the cause after a NUL would be lost.
            EXPECT_EQ(std::string(e.what()), "cannot load font " + c.shown + ": " + c.cause);
        }
    }
    // After the refusals, the path that was refused with a NUL behind it loads normally.
    EXPECT_TRUE(Font::from_file("assets/fonts/Inter/Inter_18pt-Regular.ttf", 20).valid());
}

// ---- Layout: what the main font covers left to right is drawn as before; the rest is laid out

constexpr const char* REGULAR = "assets/fonts/Inter/Inter_24pt-Regular.ttf";
// Two optical sizes of the regular weight and one semi-bold. The paths are relative, so the tests
// have to run from the folder that holds assets.
constexpr const char* FONT_FILES[]
    = { "assets/fonts/Inter/Inter_18pt-Regular.ttf", REGULAR, "assets/fonts/Inter/Inter_28pt-SemiBold.ttf" };

// Whether every pixel of two images is the same.
bool same_pixels(const DrawSurface& a, const DrawSurface& b)
{
    // Checked first, because the loop takes its bounds from a and would otherwise read outside a
    // smaller b.
    if (a.size() != b.size())
        return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.get_pixel(x, y) != b.get_pixel(x, y))
                return false;
    return true;
}

// The reference is SDL_ttf itself: the same file opened a second time at the same size and
// rendered without our layout. Text that the main font covers from left to right has to match it
// pixel for pixel and come out as one run, so a change to the layout code cannot shift ordinary
// titles.
TEST_F(TextTest, LatinGreekAndCyrillicTitlesKeepTheFontLibrarysOwnPixels)
{
    const char* titles[] = {
        "Bohemian Rhapsody",
        "Caf\u00E9 del Mar \u2013 Volumen Cinco (Remastered 2011)",
        "Sigur R\u00F3s: \u00C1g\u00E6tis byrjun",
        "Motörhead — Ace of Spades",
        "\u00BFQu\u00E9 pasa? \u00A1Olé! \u00C6\u00D8\u00C5 \u0141\u00F3d\u017A \u0218tefan",
        "\u0388\u03BD\u03B1 \u03C4\u03C1\u03B1\u03B3\u03BF\u03CD\u03B4\u03B9 \u03B3\u03B9\u03B1 "
        "\u03C4\u03B7\u03BD \u0391\u03B8\u03AE\u03BD\u03B1",
        "\u039C\u03B9\u03BA\u03B7\u03C2 \u0398\u03B5\u03BF\u03B4\u03C9\u03C1\u03AC\u03BA\u03B7\u03C2",
        "\u041F\u0435\u0441\u043D\u044F \u043E \u0442\u0440\u0435\u0432\u043E\u0436\u043D\u043E\u0439 "
        "\u043C\u043E\u043B\u043E\u0434\u043E\u0441\u0442\u0438",
        "\u041A\u0438\u043D\u043E \u2014 \u0413\u0440\u0443\u043F\u043F\u0430 \u043A\u0440\u043E\u0432\u0438 "
        "(1988)",
        "\u0406\u0433\u043E\u0440 \u0404\u0432\u0433\u0435\u043D \u0490\u0430\u043D\u0430",
        "Track 01 [Live @ Wembley] #2 & 50% \"Quoted\" 'single'",
    };
    for (const char* file : FONT_FILES) {
        const Font font = Font::from_file(file, 20);
        TTF_Font* own = TTF_OpenFont(file, 20);
        ASSERT_NE(own, nullptr);
        for (const char* title : titles) {
            SCOPED_TRACE(std::string(file) + ": " + title);
            const DrawSurface ours = font.render(title, { 230, 220, 210 });
            // The colour has to equal the one given to font.render above, or the comparison fails
            // for a reason that has nothing to do with layout.
            const DrawSurface plain
                = DrawSurface::adopt(TTF_RenderUTF8_Blended(own, title, { 230, 220, 210, 255 }));
            EXPECT_TRUE(same_pixels(ours, plain));
            int w = 0, h = 0;
            TTF_SizeUTF8(own, title, &w, &h);
            // The measured size is checked apart from the picture, as callers place text by size()
            // before anything is drawn.
            EXPECT_EQ(font.size(title), (Point { w, h }));
            const std::vector<TextRun> runs = font.layout(title);
            // Fatal, because the next line reads runs[0].
            ASSERT_EQ(runs.size(), 1u);
            EXPECT_EQ(runs[0].font_file, file);
        }
        TTF_CloseFont(own);
    }
}

// Whether the face (file and index) has a glyph for the code point, asked of the font library directly.
bool face_has(const TextRun& run, char32_t c)
{
    // A collection file holds several faces, so the file name alone does not say which one drew
    // the run; the index picks it. A face that cannot be opened counts as lacking the glyph, which
    // makes the caller's check fail.
    TTF_Font* face = TTF_OpenFontIndex(run.font_file.c_str(), 20, run.font_index);
    if (!face)
        return false;
    const bool has = TTF_GlyphIsProvided32(face, c) != 0;
    TTF_CloseFont(face);
    return has;
}

// For each script the runs are checked against the faces they name, then the picture against the
// runs. The test needs installed fonts for all these scripts, since the main font alone would
// leave fallback false.
TEST_F(TextTest, EveryScriptIsDrawnByAFaceThatHasItsGlyphs)
{
    struct Case {
        const char* name;
        std::string text;
        std::string script; // of the run that is not the main font's
        bool right_to_left;
    };
    // The script is a four-letter ISO 15924 tag. The CJK text also holds a kana letter, so a run
    // tagged Hani need not be the only one; a single matching run is enough. Emoji leave the tag
    // empty, which waives the check of script and direction.
    const Case cases[] = {
        { "CJK", "\u65E5\u672C\u8A9E\u306E\u6B4C \u4E2D\u6587\u6B4C\u66F2", "Hani", false },
        { "Hangul", "\uC74C\uC545 \uD50C\uB808\uC774\uC5B4", "Hang", false },
        { "Arabic", "\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645", "Arab",
            true },
        { "Hebrew", "\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD", "Hebr", true },
        { "Thai", "\u0E40\u0E1E\u0E25\u0E07\u0E44\u0E17\u0E22 \u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35", "Thai",
            false },
        { "Devanagari", "\u0928\u092E\u0938\u094D\u0924\u0947 \u0926\u0941\u0928\u093F\u092F\u093E", "Deva",
            false },
        { "emoji",
            "Party \U0001F389\U0001F600\U0001F468\u200D\U0001F469\u200D\U0001F467 \U0001F1EF\U0001F1F5", "",
            false },
        { "Arabic, Latin and digits", "\u0623\u063A\u0646\u064A\u0629 Song 2 (\u0661\u0662)", "Arab", true },
    };
    const Font font = Font::from_file(REGULAR, 20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<TextRun> runs = font.layout(c.text);
        ASSERT_FALSE(runs.empty());
        // An empty script starts direction as true, so the emoji case passes that check without a
        // matching run.
        bool fallback = false, direction = c.script.empty();
        // The left edge the next run must have. The runs have to start at 0 and touch each other;
        // after the loop x is their total width, which the image has to match.
        int x = 0;
        for (const TextRun& run : runs) {
            SCOPED_TRACE(run.text + " from " + run.font_file);
            EXPECT_EQ(run.x, x) << "runs follow each other";
            x += run.width;
            // Default-ignorable characters, such as the joiners inside the family emoji, steer
            // shaping and are not drawn, so a face may lack a glyph for them without showing a
            // box.
            for (const char32_t cp : utf8::decode(run.text))
                if (!utf8::is_default_ignorable(cp)) {
                    EXPECT_TRUE(face_has(run, cp)) << "U+" << std::hex << static_cast<unsigned>(cp);
                }
            // Spaces, digits or Latin words may stay with the main font. What counts is that at
            // least one run comes from another face and that one such run has the expected script
            // and direction.
            if (run.font_file != REGULAR) {
                fallback = true;
                direction = direction || (run.script == c.script && run.right_to_left == c.right_to_left);
            }
        }
        EXPECT_TRUE(fallback);
        EXPECT_TRUE(direction) << "the script's letters go "
                               << (c.right_to_left ? "right to left" : "left to right");
        // Drawing and measuring have to come to the same width as the runs, or text placed by
        // size() would be cut off or leave a gap.
        const DrawSurface img = font.render(c.text, { 255, 255, 255 });
        EXPECT_EQ(img.width(), x);
        EXPECT_EQ(img.width(), font.size(c.text).x);
        EXPECT_GE(img.height(), font.height());
        // A fallback face may be taller than the main font, so the line may grow, but to no more
        // than twice its height.
        EXPECT_LE(img.height(), 2 * font.height());
        // Ink across the whole width: no run but spaces is left blank.
        for (const TextRun& run : runs)
            if (run.text.find_first_not_of(' ') != std::string::npos) {
                EXPECT_TRUE(test::has_marks(img, { run.x, 0, run.width, img.height() }, CLEAR)) << run.text;
            }
    }
}

// An emoji has to be scaled to the line, whatever size its font stores it in: the height equals
// the font's, so a title with an emoji is no taller than one without.
TEST_F(TextTest, EmojiAreColourPicturesOfTheLinesHeight)
{
    const Font font = Font::from_file(REGULAR, 20);
    const std::string text = "\U0001F600";
    const std::vector<TextRun> runs = font.layout(text);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_TRUE(runs[0].emoji);
    const DrawSurface img = font.render(text, { 255, 255, 255 });
    EXPECT_EQ(img.height(), font.height());
    // Roughly square, from three quarters to five quarters of the height. At a height of 24 that
    // allows widths from 18 to 30.
    EXPECT_GE(img.width(), font.height() * 3 / 4);
    EXPECT_LE(img.width(), font.height() * 5 / 4);
    // The grinning face is yellow, whatever colour the text asks for.
    const Color middle = img.get_pixel(img.width() / 2, img.height() / 3);
    // Strong red with weak blue means yellow or orange. The text colour asked for is white, with
    // blue at 255, so the limit on blue is what tells a picture from a glyph filled with that
    // colour. The limits are loose, so the exact shade does not matter.
    EXPECT_GT(middle.a, 200);
    EXPECT_GT(middle.r, 200);
    EXPECT_LT(middle.b, 120);
    // A pictograph with text presentation by default is not a picture.
    for (const TextRun& run : font.layout("I \u2764 it"))
        EXPECT_FALSE(run.emoji) << run.text;
}

// The width HarfBuzz gives a text in a face (each advance rounded to a pixel, as the font library draws it),
// shaped right to left as Arabic.
int harfbuzz_width(const TextRun& run, int size, std::u32string_view text)
{
    // Shapes the text apart from the code under test, with the same file and face index that the
    // run names, so that both sides measure the same glyphs.
    hb_blob_t* blob = hb_blob_create_from_file(run.font_file.c_str());
    hb_face_t* face = hb_face_create(blob, static_cast<unsigned>(run.font_index));
    hb_font_t* font = hb_font_create(face);
    // HarfBuzz returns advances in the units of this scale. With 64 units to a pixel, size 20
    // gives a scale of 1280, and an advance of 640 means 10 pixels.
    hb_font_set_scale(font, size * 64, size * 64);
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf32(
        buffer, reinterpret_cast<const std::uint32_t*>(text.data()), static_cast<int>(text.size()), 0, -1);
    // Direction and script are set by hand rather than guessed from the text, so a single letter
    // or a space is shaped under the same rules as the whole string.
    hb_buffer_set_direction(buffer, HB_DIRECTION_RTL);
    hb_buffer_set_script(buffer, HB_SCRIPT_ARABIC);
    hb_shape(font, buffer, nullptr, 0);
    unsigned n = 0;
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &n);
    double width = 0;
    // Rounding comes before adding: three advances of 6.4 pixels give 18, while rounding their sum
    // of 19.2 would give 19. Over a long text that difference would exceed the tolerance of the
    // test.
    for (unsigned i = 0; i < n; ++i)
        width += std::round(pos[i].x_advance / 64.0);
    // The positions read above belong to the buffer, so it may go only once the width is summed.
    hb_buffer_destroy(buffer);
    hb_font_destroy(font);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
    return static_cast<int>(width);
}

// Joining is seen through width: Arabic letters in their joined forms are narrower than the same
// letters standing alone. The test measures both with HarfBuzz and asks which of the two the font
// gives.
TEST_F(TextTest, ArabicIsShapedIntoJoinedForms)
{
    const std::string text = "\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645";
    const std::u32string cps = utf8::decode(text);
    for (const int size : { 16, 20, 26 }) {
        SCOPED_TRACE(size);
        const Font font = Font::from_file(REGULAR, size);
        const std::vector<TextRun> runs = font.layout(text);
        // One run has to cover the words and the space between them, because the reference widths
        // are taken for the whole text in the face of runs[0].
        ASSERT_EQ(runs.size(), 1u);
        ASSERT_TRUE(runs[0].right_to_left);
        const int joined = harfbuzz_width(runs[0], size, cps);
        // Each character is shaped in a buffer of its own and has no neighbour to join, so the sum
        // is the width the text would have unshaped.
        int isolated = 0;
        for (const char32_t c : cps)
            isolated += harfbuzz_width(runs[0], size, std::u32string(1, c));
        // A check on the test itself. The comparisons allow 2 pixels either way, so the two widths
        // must lie well apart, or an unjoined text could pass as a joined one.
        ASSERT_GT(isolated - joined, 10) << "the text should join into narrower forms";
        EXPECT_NEAR(font.size(text).x, joined, 2);
        // A zero-width non-joiner after every letter forbids joining: the same text then takes its isolated
        // forms' width.
        std::string apart;
        for (const char32_t c : cps) {
            utf8::append(apart, c);
            utf8::append(apart, 0x200C);
        }
        EXPECT_NEAR(font.size(apart).x, isolated, 2);
    }
}

// Runs are listed as they stand on the screen, from the left, while the text inside each run stays
// in reading order. A run of Arabic and a space therefore ends with the space in its string,
// though the space is drawn at its left end.
TEST_F(TextTest, MixedTitlesAreInTheirVisualOrder)
{
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> runs; // from the left
        std::vector<bool> right_to_left;
    };
    const std::string song = "\u0623\u063A\u0646\u064A\u0629"; // "song"
    // In the second title the digits follow Arabic, so they are placed to its left and yet read
    // left to right themselves: "Song ", then "12", then the Arabic word. In the last one the
    // override character turns "cd" round and appears in no run, and the missing end mark lets it
    // reach to the end of the text.
    const Case cases[] = {
        { "a right-to-left title with Latin and digits", song + " Song 2", { "Song 2", song + " " },
            { false, true } },
        { "a left-to-right title with Arabic and digits", "Song " + song + " 12",
            { "Song ", "12", song + " " }, { false, false, true } },
        { "Hebrew between Latin words", "Live \u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD Tour",
            { "Live ", "\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD", " Tour" },
            { false, true, false } },
        { "an override without its end", "ab\u202Ecd", { "ab", "cd" }, { false, true } },
    };
    const Font font = Font::from_file(REGULAR, 20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> texts;
        std::vector<bool> rtl;
        for (const TextRun& run : font.layout(c.text)) {
            texts.push_back(run.text);
            rtl.push_back(run.right_to_left);
        }
        EXPECT_EQ(texts, c.runs);
        EXPECT_EQ(rtl, c.right_to_left);
    }
    // In the picture, the Latin word of a right-to-left title stands left of the Arabic one.
    const std::string title = song + " Song 2";
    const std::vector<TextRun> runs = font.layout(title);
    const DrawSurface img = font.render(title, { 255, 255, 255 });
    // The same words rendered alone, as the reference for the left part of the mixed title.
    const DrawSurface latin = font.render("Song 2", { 255, 255, 255 });
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_TRUE(test::has_marks(img, { 0, 0, latin.width(), img.height() }, CLEAR));
    EXPECT_TRUE(test::has_marks(img, { runs[1].x, 0, runs[1].width, img.height() }, CLEAR));
    // Alpha alone is compared, as both pictures use the same white. The scan starts at x = 0 in
    // both, so it also fails if the Latin run stands anywhere but at the left edge.
    bool same_as_latin = true;
    for (int y = 0; y < latin.height() && y < img.height(); ++y)
        for (int x = 0; x < latin.width(); ++x)
            same_as_latin = same_as_latin && img.get_pixel(x, y).a == latin.get_pixel(x, y).a;
    EXPECT_TRUE(same_as_latin) << "the Latin run is drawn as the Latin text alone";
}

// When no fallback has a character, the text has to stay with the main font, whose missing-glyph
// box shows that something is there. Both characters share one run, so they are not split up by
// the failed search.
TEST_F(TextTest, CharactersNoFontHasKeepTheMainFontsBox)
{
    const Font font = Font::from_file(REGULAR, 20);
    const std::string text = "\U000F0000\U000F0001"; // private use: no installed font has them
    const std::vector<TextRun> runs = font.layout(text);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].font_file, REGULAR);
    const DrawSurface img = font.render(text, { 255, 255, 255 });
    EXPECT_GT(img.width(), 0);
    EXPECT_TRUE(test::has_marks(img, img.bounds(), CLEAR)) << "boxes";
}

TEST_F(TextTest, AFallbackFontThatCannotBeOpenedIsPassedOver)
{
    // A fontconfig set-up of one Thai font whose file goes away after fontconfig has listed it.
    const test::TempDir dir;
    const auto copy = dir / "Thai.ttf";
    // Needs the Noto Thai font at this path; copy_file throws without it and the test fails.
    std::filesystem::copy_file("/usr/share/fonts/truetype/noto/NotoSansThai-Regular.ttf", copy);
    FcConfig* before = FcConfigGetCurrent();
    // FcConfigGetCurrent adds no reference of its own. Without this one, making another
    // configuration current could free the old one, and it could not be put back below.
    FcConfigReference(before);
    FcConfig* config = FcConfigCreate();
    ASSERT_TRUE(FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(copy.c_str())));
    ASSERT_TRUE(FcConfigSetCurrent(config));
    FcConfigDestroy(config); // the current configuration holds it
    // Fallback fonts opened by earlier tests come from the system's set and could still serve
    // Thai, so they are closed before the one-font set-up is tried.
    close_fallback_fonts();
    // Removed after fontconfig has read it: the configuration still offers the path, and opening
    // it fails, which is the case under test.
    std::filesystem::remove(copy);
    const std::string thai = "\u0E40\u0E1E\u0E25\u0E07";
    std::vector<TextRun> runs;
    DrawSurface img;
    {
        // The font lives in this block alone, so it is gone before the configuration changes back.
        // The runs and the image are declared outside because they are checked later.
        const Font font = Font::from_file(REGULAR, 20);
        runs = font.layout(thai);
        img = font.render(thai, { 255, 255, 255 });
    }
    // The system's configuration returns before the results are checked. A fatal assertion leaves
    // the test at once and would otherwise hand the one-font set-up to the tests that follow.
    FcConfigSetCurrent(before);
    FcConfigDestroy(before);
    // Drops what was remembered under the small configuration, so the next layout searches the
    // system's fonts afresh.
    close_fallback_fonts();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].font_file, REGULAR) << "the main font's boxes";
    EXPECT_GT(img.width(), 0);
    // With the system's fonts back, Thai is Thai again, also in a font that had drawn it before they closed.
    const Font font = Font::from_file(REGULAR, 20);
    EXPECT_NE(font.layout(thai).at(0).font_file, REGULAR);
    // The font stays alive across this call. Its next layout and render have to find and open the
    // fallback again rather than use one that has been closed.
    close_fallback_fonts();
    EXPECT_NE(font.layout(thai).at(0).font_file, REGULAR);
    EXPECT_GT(font.render(thai, { 255, 255, 255 }).width(), 0);
}

// The texts need no particular look. They must not crash or throw, drawing and measuring must
// agree, and the picture's size must stay bounded by the number of characters.
TEST_F(TextTest, HostileTextsGiveATitleOrBoxesInBoundedSize)
{
    std::string cjk;
    for (char32_t c = 0x4E00; c < 0x4E00 + 1024; ++c)
        utf8::append(cjk, c);
    std::string joiners;
    for (int i = 0; i < 1024; ++i)
        joiners += "\u200D";
    std::string emoji;
    for (char32_t c = 0x1F600; c < 0x1F600 + 64; ++c)
        utf8::append(emoji, c);
    struct Case {
        const char* name;
        std::string text;
    };
    // The first text holds the bytes ED A0 80 and ED BF BF, which would encode the surrogates
    // U+D800 and U+DFFF and are not valid UTF-8. The bidi cases open levels that are never closed,
    // or close some that were never opened. The long ones press on whatever work or storage grows
    // with each distinct glyph.
    const Case cases[] = {
        { "unpaired surrogates", "a\xED\xA0\x80 b\xED\xBF\xBF" },
        { "lone combining marks", "\xCC\x81\xCC\x81 x \xD9\x8B" },
        { "1,024 ZWJs", joiners },
        { "1,024 ZWJs after a letter", "a" + joiners },
        { "embeddings, isolates and overrides without their ends",
            "\u202B\u202Dab\u2067\u2068c\u202E\u05D0d\u2066" },
        { "only ends", "\u202C\u2069\u202C x" },
        { "1,024 distinct CJK characters", cjk },
        { "64 distinct emoji", emoji },
        { "a lone skin-tone modifier and selector", "\U0001F3FD\uFE0F" },
    };
    const Font font = Font::from_file(REGULAR, 20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DrawSurface img = font.render(c.text, { 255, 255, 255 });
        EXPECT_EQ(img.width(), font.size(c.text).x);
        EXPECT_LE(img.height(), 2 * font.height());
        // At most as wide as each character in a line of its own at twice the font's height.
        EXPECT_LE(img.width(), static_cast<int>(utf8::decode(c.text).size()) * 2 * font.height());
    }
}

} // namespace
} // namespace orro
