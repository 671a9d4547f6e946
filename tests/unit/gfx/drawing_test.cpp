// The drawing and input layer: rectangle arithmetic, the rasteriser (probed pixel by pixel), scaling, text,
// images and the translation of SDL's events.
#include "gfx/picture_load.hpp"
#include "gfx/platform.hpp"
#include "gfx/surface.hpp"
#include "gfx/text.hpp"
#include "support/test_support.hpp"

#include <SDL.h>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <random>
#include <vector>

namespace orro {
namespace {

using test::Probe;

constexpr Color CLEAR { 0, 0, 0, 0 };
constexpr Color RED { 255, 0, 0, 255 };
constexpr Color BLUE { 0, 0, 255, 255 };
constexpr Color WHITE { 255, 255, 255, 255 };

TEST(RectTest, ContainsIsHalfOpen)
{
    const Rect r { 265, 190, 36, 36 };
    struct Case {
        int x, y;
        bool inside;
    } cases[] = { { 265, 190, true }, { 300, 225, true }, { 301, 190, false }, { 265, 226, false },
        { 264, 200, false }, { 280, 189, false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "(" << c.x << ", " << c.y << ")");
        EXPECT_EQ(r.contains(c.x, c.y), c.inside);
    }
    EXPECT_FALSE((Rect { 0, 0, 0, 10 }).contains(0, 0));
}

TEST(RectTest, ArithmeticRoundsDown)
{
    EXPECT_EQ((Rect { 0, 0, 5, 5 }).center(), (Point { 2, 2 }));
    EXPECT_EQ((Rect { -5, -5, 5, 5 }).center(), (Point { -3, -3 }));
    EXPECT_EQ((Rect { 10, 10, 100, 40 }).right(), 110);
    EXPECT_EQ((Rect { 10, 10, 100, 40 }).bottom(), 50);
    EXPECT_EQ((Rect { 0, 0, 10, 10 }).intersection({ 5, 5, 10, 10 }), (Rect { 5, 5, 5, 5 }));
    EXPECT_TRUE((Rect { 0, 0, 10, 10 }).intersection({ 20, 20, 5, 5 }).empty());
    EXPECT_EQ((Rect { 10, 10, 100, 100 }).inflated(6, 6), (Rect { 7, 7, 106, 106 }));
    EXPECT_EQ((Rect { 10, 10, 4, 4 }).moved(-3, 2), (Rect { 7, 12, 4, 4 }));
    EXPECT_EQ((Rect { 0, 0, 101, 21 }).centered_on({ 240, 126 }), (Rect { 190, 116, 101, 21 }));
    EXPECT_EQ((Rect { 0, 0, 20, 10 }).with_mid_top({ 50, 5 }), (Rect { 40, 5, 20, 10 }));
    EXPECT_EQ(floor_div(-7, 2), -4);
    EXPECT_EQ(floor_div(7, 2), 3);
}

TEST(SurfaceTest, EachImageHasAnIdentityOfItsOwnThatAMoveCarries)
{
    EXPECT_EQ(DrawSurface {}.id(), 0u);
    DrawSurface first(2, 2);
    const std::uint64_t id = first.id();
    EXPECT_NE(id, 0u);
    const DrawSurface moved = std::move(first);
    EXPECT_EQ(moved.id(), id);
    EXPECT_EQ(first.id(), 0u); // NOLINT(bugprone-use-after-move): a moved-from image is none
    EXPECT_NE(moved.copy().id(), id);
    EXPECT_NE(DrawSurface(2, 2).id(), id);
}

TEST(ShapesTest, FilledRectangleCoversExactlyItsArea)
{
    DrawSurface s(40, 30);
    draw_rect(s, RED, { 5, 6, 10, 8 });
    test::expect_pixels(s,
        { { 5, 6, RED }, { 14, 13, RED }, { 15, 6, CLEAR }, { 5, 14, CLEAR }, { 4, 6, CLEAR },
            { 5, 5, CLEAR } },
        "filled_rect");
}

TEST(ShapesTest, EmptyRectangleDrawsNothing)
{
    DrawSurface s(10, 10);
    draw_rect(s, RED, { 2, 2, 0, 5 });
    draw_rect(s, RED, { 2, 2, 5, -1 });
    EXPECT_FALSE(test::has_marks(s, s.bounds(), CLEAR));
}

TEST(ShapesTest, RoundedCornersAreCutAtTheRadius)
{
    DrawSurface s(192, 192);
    draw_rect(s, WHITE, { 0, 0, 192, 192 }, 0, 8);
    test::expect_pixels(s,
        {
            { 0, 0, CLEAR }, { 1, 1, CLEAR }, { 191, 0, CLEAR }, { 0, 191, CLEAR },
            { 191, 191, CLEAR }, // corners
            { 2, 2, WHITE }, { 189, 189, WHITE }, { 8, 0, WHITE }, { 0, 8, WHITE },
            { 96, 96, WHITE }, // inside
            { 183, 0, WHITE }, { 191, 183, WHITE }, // where the straight edges end
        },
        "rounded_rect");
}

TEST(ShapesTest, OutlineIsDrawnInsideTheRectangle)
{
    DrawSurface s(60, 60);
    draw_rect(s, BLUE, { 10, 10, 40, 30 }, 2);
    test::expect_pixels(s,
        { { 10, 10, BLUE }, { 11, 11, BLUE }, { 12, 12, CLEAR }, { 49, 39, BLUE }, { 48, 38, BLUE },
            { 47, 37, CLEAR }, { 50, 40, CLEAR }, { 9, 10, CLEAR }, { 30, 10, BLUE }, { 30, 12, CLEAR } },
        "outline");
}

TEST(ShapesTest, RoundedOutlineFollowsTheCorner)
{
    DrawSurface s(50, 50);
    draw_rect(s, BLUE, { 0, 0, 50, 50 }, 3, 10);
    test::expect_pixels(s,
        { { 0, 0, CLEAR }, { 25, 0, BLUE }, { 25, 2, BLUE }, { 25, 3, CLEAR }, { 3, 3, BLUE },
            { 25, 25, CLEAR }, { 49, 25, BLUE }, { 46, 25, CLEAR } },
        "rounded_outline");
}

TEST(ShapesTest, DrawingStaysInsideTheClip)
{
    DrawSurface s(30, 30);
    s.set_clip(Rect { 5, 5, 10, 10 });
    draw_rect(s, RED, { 0, 0, 30, 30 });
    draw_line(s, RED, { 0, 20 }, { 29, 20 }, 3);
    draw_circle(s, RED, { 25, 25 }, 4);
    test::expect_pixels(
        s, { { 4, 4, CLEAR }, { 5, 5, RED }, { 14, 14, RED }, { 15, 15, CLEAR }, { 20, 20, CLEAR } }, "clip");
    EXPECT_EQ(s.clip(), (Rect { 5, 5, 10, 10 }));
    s.set_clip(std::nullopt);
    EXPECT_EQ(s.clip(), s.bounds());

    // An empty clip confines drawing to nothing (SDL alone would read it as "no clip").
    s.set_clip(Rect { 40, 40, 5, 5 });
    draw_rect(s, BLUE, { 0, 0, 30, 30 });
    s.set_clip(std::nullopt);
    EXPECT_EQ(s.get_pixel(0, 0), CLEAR);
}

TEST(ShapesTest, DiscCoversPixelsWithinTheRadius)
{
    DrawSurface s(40, 40);
    draw_circle(s, RED, { 20, 20 }, 5);
    test::expect_pixels(s,
        { { 20, 20, RED }, { 20, 15, RED }, { 20, 14, CLEAR }, { 25, 20, RED }, { 26, 20, CLEAR },
            { 15, 20, RED }, { 23, 23, RED }, { 24, 24, CLEAR }, { 20, 25, RED }, { 20, 26, CLEAR } },
        "disc");
}

TEST(ShapesTest, LineHasItsWidth)
{
    DrawSurface s(20, 20);
    draw_line(s, BLUE, { 10, 2 }, { 10, 15 }, 2);
    int covered_in_row = 0;
    for (int x = 0; x < 20; ++x)
        covered_in_row += s.get_pixel(x, 8) == BLUE ? 1 : 0;
    EXPECT_EQ(covered_in_row, 2);
    EXPECT_EQ(s.get_pixel(10, 2), BLUE);
    EXPECT_EQ(s.get_pixel(10, 15), BLUE);
    EXPECT_EQ(s.get_pixel(10, 17), CLEAR);

    DrawSurface d(20, 20);
    draw_line(d, BLUE, { 0, 0 }, { 19, 19 }, 1);
    EXPECT_EQ(d.get_pixel(0, 0), BLUE);
    EXPECT_EQ(d.get_pixel(10, 10), BLUE);
    EXPECT_EQ(d.get_pixel(19, 19), BLUE);
    EXPECT_EQ(d.get_pixel(19, 0), CLEAR);
}

TEST(BlendTest, BlitBlendsByAlphaAndMinimumTakesTheSmallerChannel)
{
    DrawSurface target(4, 1);
    fill(target, { 100, 200, 50, 255 });
    DrawSurface half(1, 1);
    fill(half, { 0, 0, 0, 128 });
    blit(target, half, { 0, 0 });
    const Color darkened = target.get_pixel(0, 0);
    EXPECT_NEAR(darkened.r, 50, 1);
    EXPECT_NEAR(darkened.g, 100, 1);
    EXPECT_EQ(darkened.a, 255);

    DrawSurface mask(4, 1);
    mask.set_pixel(1, 0, { 255, 255, 255, 255 });
    mask.set_pixel(2, 0, { 10, 250, 60, 128 });
    blit_minimum(target, mask, { 0, 0 });
    EXPECT_EQ(target.get_pixel(0, 0), CLEAR);
    EXPECT_EQ(target.get_pixel(1, 0), (Color { 100, 200, 50, 255 }));
    EXPECT_EQ(target.get_pixel(2, 0), (Color { 10, 200, 50, 128 }));
    EXPECT_EQ(target.get_pixel(3, 0), CLEAR);
}

// "Over" with exact rounding, written out for one pixel: the reference every blit must match.
Color reference_over(Color d, Color s)
{
    if (s.a == 0)
        return d;
    const int oa255 = s.a * 255 + d.a * (255 - s.a);
    const auto channel = [&](int sc, int dc) {
        return static_cast<std::uint8_t>(
            std::min(255, (sc * s.a * 255 + dc * d.a * (255 - s.a) + oa255 / 2) / oa255));
    };
    return { channel(s.r, d.r), channel(s.g, d.g), channel(s.b, d.b),
        static_cast<std::uint8_t>((oa255 + 127) / 255) };
}

TEST(BlendTest, BlitMatchesExactOverCompositingPixelForPixel)
{
    // Images made of runs of transparent, opaque and partly transparent pixels (as texts and rounded pictures
    // are), blitted at odd offsets onto opaque and translucent targets, clipped and not.
    std::mt19937 rng(7);
    const auto byte = [&] { return static_cast<std::uint8_t>(rng() & 0xFF); };
    for (int round = 0; round < 60; ++round) {
        const int w = 1 + static_cast<int>(rng() % 23), h = 1 + static_cast<int>(rng() % 5);
        DrawSurface image(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w;) {
                const int run = 1 + static_cast<int>(rng() % 9);
                const auto kind = rng() % 3;
                for (int k = 0; k < run && x < w; ++k, ++x) {
                    const std::uint8_t a = kind == 0 ? 0 : kind == 1 ? 255 : byte();
                    image.set_pixel(x, y, { byte(), byte(), byte(), a });
                }
            }
        const bool opaque_target = round % 3 != 0;
        DrawSurface target(30, 8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 30; ++x)
                target.set_pixel(
                    x, y, { byte(), byte(), byte(), opaque_target ? std::uint8_t { 255 } : byte() });
        if (round % 4 == 1)
            target.set_clip(Rect { 3, 1, 17, 5 });
        const DrawSurface before = target.copy();
        const Point pos { static_cast<int>(rng() % 12) - 4, static_cast<int>(rng() % 6) - 2 };
        blit(target, image, pos);
        const Rect covered = Rect { pos.x, pos.y, w, h }.intersection(target.clip());
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 30; ++x) {
                const Color expected = covered.contains(x, y)
                    ? reference_over(before.get_pixel(x, y), image.get_pixel(x - pos.x, y - pos.y))
                    : before.get_pixel(x, y);
                ASSERT_EQ(target.get_pixel(x, y), expected) << "round " << round << " at " << Point { x, y };
            }
    }
}

TEST(BlendTest, FillSetsAlphaTooAndStaysInsideTheClip)
{
    DrawSurface s(3, 3);
    fill(s, { 255, 0, 0, 160 });
    EXPECT_EQ(s.get_pixel(2, 2), (Color { 255, 0, 0, 160 }));

    // Clips of widths around the fill's eight-pixel steps: every pixel inside set, none outside.
    for (const Rect clip : { Rect { 0, 0, 21, 4 }, Rect { 3, 1, 1, 2 }, Rect { 2, 0, 7, 3 },
             Rect { 5, 2, 8, 1 }, Rect { 1, 1, 9, 2 }, Rect { 4, 0, 17, 4 } }) {
        DrawSurface t(21, 4);
        fill(t, BLUE);
        t.set_clip(clip);
        fill(t, RED);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 21; ++x)
                ASSERT_EQ(t.get_pixel(x, y), clip.contains(x, y) ? RED : BLUE)
                    << clip << " at " << Point { x, y };
    }
}

TEST(ScaleTest, ScalesToTheExactSizeAndKeepsUniformColour)
{
    DrawSurface src(300, 200);
    fill(src, { 10, 120, 240, 255 });
    const DrawSurface out = smooth_scale(src, 192, 192);
    ASSERT_EQ(out.size(), (Point { 192, 192 }));
    for (Point p : { Point { 0, 0 }, Point { 191, 191 }, Point { 96, 50 } })
        EXPECT_EQ(out.get_pixel(p.x, p.y), (Color { 10, 120, 240, 255 }));
    EXPECT_EQ(smooth_scale(src, 0, 10).width(), 0);
}

TEST(ScaleTest, LargeReductionAveragesInsteadOfAliasing)
{
    // A one-pixel checkerboard shrunk 600 -> 192 must come out grey, not as a moire of black and white.
    DrawSurface src(600, 600);
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 600; ++x)
            src.set_pixel(x, y, (x + y) % 2 ? Color { 255, 255, 255, 255 } : Color { 0, 0, 0, 255 });
    const DrawSurface out = smooth_scale(src, 192, 192);
    for (Point p : { Point { 10, 10 }, Point { 100, 57 }, Point { 191, 3 } }) {
        const Color c = out.get_pixel(p.x, p.y);
        EXPECT_NEAR(c.r, 128, 24) << p;
    }
}

TEST(ScaleTest, EnlargesSmoothly)
{
    DrawSurface src(2, 1);
    src.set_pixel(0, 0, { 0, 0, 0, 255 });
    src.set_pixel(1, 0, { 255, 255, 255, 255 });
    const DrawSurface out = smooth_scale(src, 36, 36);
    const Color mid = out.get_pixel(18, 18);
    EXPECT_GT(mid.r, 40);
    EXPECT_LT(mid.r, 215);
}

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

TEST_F(TextTest, ImagesLoadFromFilesAndBytesAndRejectGarbage)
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

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override { test::ensure_platform(); }

    static SDL_Window* find_window(const char* caption)
    {
        for (Uint32 id = 1; id < 64; ++id)
            if (SDL_Window* w = SDL_GetWindowFromID(id); w && std::string(SDL_GetWindowTitle(w)) == caption)
                return w;
        return nullptr;
    }
    static Color shown_pixel(SDL_Window* w, int x, int y)
    {
        SDL_Surface* s = SDL_GetWindowSurface(w);
        const auto* row
            = static_cast<const std::uint8_t*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch;
        Uint32 px = 0;
        std::memcpy(&px, row + static_cast<std::ptrdiff_t>(x) * s->format->BytesPerPixel, sizeof px);
        Color c { 0, 0, 0, 255 };
        SDL_GetRGB(px, s->format, &c.r, &c.g, &c.b);
        return c;
    }
};

TEST_F(WindowTest, EachFrameIsDrawnIntoTheWindowsOwnPixelsAndShown)
{
    Window window(64, 48, "Window test");
    SDL_Window* sdl = find_window("Window test");
    ASSERT_NE(sdl, nullptr);
    DrawSurface& frame = window.surface();
    EXPECT_EQ(&frame, &window.surface()) << "the frame object stays the same";
    ASSERT_EQ(frame.size(), (Point { 64, 48 }));
    // The window's buffer has our layout here, so drawing goes straight into it: presenting copies nothing.
    EXPECT_EQ(frame.sdl()->pixels, SDL_GetWindowSurface(sdl)->pixels);
    for (const Color c : { RED, BLUE }) {
        fill(window.surface(), c);
        draw_rect(window.surface(), WHITE, { 10, 10, 4, 4 });
        window.present();
        EXPECT_EQ(shown_pixel(sdl, 0, 0), c);
        EXPECT_EQ(shown_pixel(sdl, 63, 47), c);
        EXPECT_EQ(shown_pixel(sdl, 11, 11), WHITE);
    }
}

TEST_F(WindowTest, AWindowBufferOfAnotherSizeGetsAnOffScreenFrameCopiedAtPresent)
{
    Window window(64, 48, "Window test resized");
    SDL_Window* sdl = find_window("Window test resized");
    ASSERT_NE(sdl, nullptr);
    DrawSurface& frame = window.surface();
    // The window's buffer is replaced by one of another size (as after a mode change): the frame moves to
    // an off-screen image of the configured size, drawn as before and copied into the buffer at present.
    ASSERT_EQ(SDL_SetWindowFullscreen(sdl, 0), 0) << SDL_GetError();
    SDL_SetWindowSize(sdl, 80, 60);
    SDL_PumpEvents();
    ASSERT_EQ(&window.surface(), &frame);
    ASSERT_EQ(SDL_GetWindowSurface(sdl)->w, 80);
    EXPECT_NE(frame.sdl()->pixels, SDL_GetWindowSurface(sdl)->pixels);
    EXPECT_EQ(frame.size(), (Point { 64, 48 }));
    SDL_FillRect(SDL_GetWindowSurface(sdl), nullptr, 0);
    fill(window.surface(), RED);
    window.present();
    EXPECT_EQ(shown_pixel(sdl, 0, 0), RED);
    EXPECT_EQ(shown_pixel(sdl, 63, 47), RED);
    EXPECT_EQ(shown_pixel(sdl, 70, 55), (Color { 0, 0, 0, 255 }));
}

class EventTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::ensure_platform();
        (void)pending_events();
    }
    static void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    static SDL_Event key_down(SDL_Keycode sym, Uint8 repeat = 0)
    {
        SDL_Event e {};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = sym;
        e.key.repeat = repeat;
        return e;
    }
    static SDL_Event text(const char* t)
    {
        SDL_Event e {};
        e.type = SDL_TEXTINPUT;
        SDL_strlcpy(e.text.text, t, sizeof(e.text.text));
        return e;
    }
};

TEST_F(EventTest, KeyPressCarriesTheTextItTyped)
{
    push(text("é")); // from an input method, with no key of its own
    push(key_down(SDLK_a));
    push(text("a"));
    push(key_down(SDLK_RETURN));
    push(key_down(SDLK_KP_ENTER));
    push(key_down(SDLK_ESCAPE));
    push(key_down(SDLK_DOWN, 1)); // auto-repeat is not a new press
    const auto events = pending_events();
    ASSERT_EQ(events.size(), 5u);
    EXPECT_TRUE(
        events[0].kind == InputEvent::Kind::KeyPress && events[0].key == Key::None && events[0].text == "é");
    EXPECT_TRUE(
        events[1].kind == InputEvent::Kind::KeyPress && events[1].key == Key::None && events[1].text == "a");
    EXPECT_TRUE(events[2].is_key(Key::Enter) && events[2].text.empty());
    EXPECT_TRUE(events[3].is_key(Key::KeypadEnter));
    EXPECT_TRUE(events[4].is_key(Key::Escape));
}

TEST_F(EventTest, OnlyArrowKeysRepeatAndOnlyWhenAsked)
{
    struct Restore {
        ~Restore() { set_arrow_key_repeat(false); }
    } restore;
    const SDL_Keycode held[] = { SDLK_UP, SDLK_DOWN, SDLK_LEFT, SDLK_RIGHT, SDLK_RETURN, SDLK_KP_ENTER,
        SDLK_SPACE, SDLK_ESCAPE, SDLK_BACKSPACE, SDLK_a };
    for (const bool on : { false, true }) {
        SCOPED_TRACE(on ? "repeat on" : "repeat off");
        set_arrow_key_repeat(on);
        for (const SDL_Keycode sym : held) {
            push(key_down(sym));
            push(key_down(sym, 1));
            push(key_down(sym, 1));
        }
        std::vector<Key> keys;
        for (const InputEvent& e : pending_events()) {
            ASSERT_EQ(e.kind, InputEvent::Kind::KeyPress);
            keys.push_back(e.key);
        }
        std::vector<Key> expected;
        for (const Key k : { Key::Up, Key::Down, Key::Left, Key::Right })
            expected.insert(expected.end(), on ? 3 : 1, k);
        expected.insert(expected.end(),
            { Key::Enter, Key::KeypadEnter, Key::Space, Key::Escape, Key::Backspace, Key::None });
        EXPECT_EQ(keys, expected);
    }
}

TEST_F(EventTest, PointerEventsAndWheel)
{
    SDL_Event down {};
    down.type = SDL_MOUSEBUTTONDOWN;
    down.button.button = 3;
    down.button.x = 12;
    down.button.y = 34;
    push(down);
    SDL_Event up = down;
    up.type = SDL_MOUSEBUTTONUP;
    push(up);
    SDL_Event move {};
    move.type = SDL_MOUSEMOTION;
    move.motion.x = 7;
    move.motion.y = 8;
    push(move);
    SDL_Event wheel {};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = -1;
    push(wheel);
    SDL_Event flipped = wheel;
    flipped.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    push(flipped);
    SDL_Event quit {};
    quit.type = SDL_QUIT;
    push(quit);

    const auto events = pending_events();
    ASSERT_EQ(events.size(), 6u);
    EXPECT_TRUE(events[0].is_press(3));
    EXPECT_EQ(events[0].pos, (Point { 12, 34 }));
    EXPECT_EQ(events[1].kind, InputEvent::Kind::ButtonRelease);
    EXPECT_EQ(events[2].kind, InputEvent::Kind::Motion);
    EXPECT_EQ(events[2].pos, (Point { 7, 8 }));
    // A wheel notch is a wheel event, never a button press.
    EXPECT_EQ(events[3].kind, InputEvent::Kind::Wheel);
    EXPECT_EQ(events[3].wheel, -1);
    EXPECT_EQ(events[4].wheel, 1);
    EXPECT_EQ(events[5].kind, InputEvent::Kind::Quit);
}

TEST(ClockTest, ManualClockAnswersWhatWasSet)
{
    {
        test::ManualClock manual(50, 100.0);
        EXPECT_EQ(clock().ticks(), 50u);
        EXPECT_DOUBLE_EQ(clock().wall_time(), 100.0);
        clock().advance(101);
        EXPECT_EQ(clock().ticks(), 151u);
        EXPECT_DOUBLE_EQ(clock().wall_time(), 100.101);
    }
    EXPECT_FALSE(clock().manual());
    EXPECT_GT(clock().wall_time(), 1.0e9);
}

TEST(PointerTest, OverrideWins)
{
    test::ScopedPointer at(17, 23);
    EXPECT_EQ(pointer_position(), (Point { 17, 23 }));
}

} // namespace
} // namespace orro
