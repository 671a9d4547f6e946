// Rendered texts kept between frames: the list's cache stays within its byte budget however long the texts,
// and knows a font by its identity (not its address).
#include "support/test_support.hpp"
#include "ui_elements/text_cache.hpp"

#include <gtest/gtest.h>
#include <optional>

namespace orro {
namespace {

TEST(TextCacheTest, ATextComposedOnASolidColourIsOpaqueAndCopiesToTheBlendedPixels)
{
    test::ensure_platform();
    const Font& font = test::item_font();
    TextCache cache;
    const Color text { 210, 210, 210 };
    for (const Color under : { Color { 28, 32, 40 }, Color { 100, 150, 255 } }) {
        SCOPED_TRACE(testing::Message() << int(under.r));
        const DrawSurface& composed = cache.get_on(font, "Wolf 0:42 ÅÉ", text, under);
        DrawSurface blended(composed.width() + 4, composed.height() + 4);
        fill(blended, under);
        blit(blended, cache.get(font, "Wolf 0:42 ÅÉ", text), { 2, 2 });
        DrawSurface copied(blended.width(), blended.height());
        fill(copied, under);
        copy_pixels(copied, cache.get_on(font, "Wolf 0:42 ÅÉ", text, under), { 2, 2 });
        test::expect_same_region(copied, blended, copied.bounds(), "composed_text");
        EXPECT_EQ(composed.get_pixel(0, 0).a, 255);
    }
    // Over a colour that is not opaque the composed image would be wrong: the text's own image comes back.
    const DrawSurface& plain = cache.get(font, "Wolf", text);
    EXPECT_EQ(cache.get_on(font, "Wolf", text, { 28, 32, 40, 128 }).id(), plain.id());
}

TEST(TextCacheTest, LongTextsAreHeldWithinTheByteBudget)
{
    test::ensure_platform();
    const Font& font = test::item_font();
    TextCache cache;
    const Color white { 255, 255, 255, 255 };
    // Each about 600 glyphs wide: some 1.5 MB of pixels, so the budget holds a handful, not 64.
    const auto text = [](int i) { return std::to_string(i) + std::string(600, 'W'); };
    std::size_t largest = 0;
    for (int i = 0; i < 40; ++i) {
        const DrawSurface& image = cache.get(font, text(i), white);
        largest = std::max(largest, static_cast<std::size_t>(image.width() * image.height()) * 4);
        EXPECT_LE(cache.bytes(), cache.max_bytes() + largest + 2 * text(i).size() + 64);
    }
    EXPECT_LT(cache.size(), 40u);
    EXPECT_GE(cache.size(), 2u);

    const std::uint64_t rendered = texts_rendered();
    (void)cache.get(font, text(39), white);
    EXPECT_EQ(texts_rendered(), rendered) << "the newest is kept";
    (void)cache.get(font, text(0), white);
    EXPECT_EQ(texts_rendered(), rendered + 1) << "the oldest was dropped for its bytes";

    // Short texts still fill the cache up to its count.
    TextCache small;
    for (int i = 0; i < 100; ++i)
        (void)small.get(font, std::to_string(i), white);
    EXPECT_EQ(small.size(), small.capacity());
}

// A page of long titles takes more than the budget: with frames, each is rendered once and then copied at
// every frame (they were rendered again at every frame, the least recently used dropping each in turn).
TEST(TextCacheTest, AFrameKeepsEveryTextItDraws)
{
    test::ensure_platform();
    const Font& font = test::item_font();
    TextCache cache;
    const Color white { 255, 255, 255, 255 };
    const auto text = [](int i) { return std::to_string(i) + std::string(600, 'W'); }; // about 1.5 MB each
    const auto draw_page = [&](int first) {
        cache.new_frame();
        for (int i = first; i < first + 8; ++i)
            (void)cache.get(font, text(i), white);
    };
    draw_page(0);
    EXPECT_GT(cache.bytes(), cache.max_bytes()) << "the page alone passes the budget";
    const std::uint64_t rendered = texts_rendered();
    for (int frame = 0; frame < 5; ++frame)
        draw_page(0);
    EXPECT_EQ(texts_rendered(), rendered) << "the page is rendered once";
    // The next page replaces it: the earlier texts go down to the budget, the new page stays whole.
    const std::size_t page_bytes = cache.bytes();
    draw_page(8);
    EXPECT_EQ(texts_rendered(), rendered + 8);
    EXPECT_LE(cache.bytes(), cache.max_bytes() + page_bytes);
    draw_page(8);
    EXPECT_EQ(texts_rendered(), rendered + 8);
    (void)cache.get(font, text(0), white);
    EXPECT_EQ(texts_rendered(), rendered + 9) << "the first page was dropped";
}

TEST(TextCacheTest, AFontIsKnownByItsIdentityNotItsAddress)
{
    test::ensure_platform();
    const std::string path = "assets/fonts/Inter/Inter_24pt-Regular.ttf";
    const Color white { 255, 255, 255, 255 };
    TextCache cache;
    // The second font stands where the first one stood: the same Font object's storage.
    std::optional<Font> font;
    font.emplace(Font::from_file(path, 16));
    const int small_height = cache.get(*font, "Songs", white).height();
    EXPECT_EQ(small_height, font->height());
    font.reset();
    font.emplace(Font::from_file(path, 40));
    EXPECT_EQ(cache.get(*font, "Songs", white).height(), font->height());
    EXPECT_EQ(cache.width(*font, "Songs", white), font->text_width("Songs"));
    EXPECT_GT(font->height(), small_height);
    EXPECT_EQ(cache.size(), 2u);

    // A moved font is the same font: its texts are found again.
    const Font moved = std::move(*font);
    const std::uint64_t rendered = texts_rendered();
    (void)cache.get(moved, "Songs", white);
    EXPECT_EQ(texts_rendered(), rendered);
}

// Every channel of the colour, and of the colour a text is composed on, is part of what a text is kept by:
// colours one channel apart give each its own image, the one that rendering the text afresh gives.
TEST(TextCacheTest, EachChannelOfTheColoursTellsTextsApart)
{
    test::ensure_platform();
    const Font& font = test::item_font();
    TextCache cache;
    const Color base { 10, 20, 30, 255 };
    const Color colours[] = { base, { 200, 20, 30, 255 }, { 10, 200, 30, 255 }, { 10, 20, 200, 255 },
        { 10, 20, 30, 128 }, { 250, 240, 230, 255 } };
    for (int round = 0; round < 2; ++round) {
        for (const Color c : colours) {
            SCOPED_TRACE(testing::Message() << "round " << round << ": " << c);
            const DrawSurface fresh = font.render("Wolf", c);
            const DrawSurface& kept = cache.get(font, "Wolf", c);
            ASSERT_EQ(kept.size(), fresh.size());
            test::expect_same_region(kept, fresh, fresh.bounds(), "kept_colour");
        }
    }
    const Color text { 210, 210, 210, 255 };
    const Color unders[]
        = { { 28, 32, 40, 255 }, { 200, 32, 40, 255 }, { 28, 200, 40, 255 }, { 28, 32, 200, 255 } };
    for (int round = 0; round < 2; ++round) {
        for (const Color under : unders) {
            SCOPED_TRACE(testing::Message() << "round " << round << ": under " << under);
            const DrawSurface& composed = cache.get_on(font, "Wolf", text, under);
            EXPECT_EQ(composed.get_pixel(0, 0), under) << "composed on its own colour";
        }
    }
}

} // namespace
} // namespace orro
