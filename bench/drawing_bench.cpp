// The drawing layer's costs on a 480x320 frame: the whole-window fill every frame begins with, the player's
// rounded cover (192x192, opaque with transparent corners), a rendered text (mostly transparent, with
// antialiased edges), and blending onto a frame that is not opaque.
#include "covers/cover.hpp"
#include "gfx/surface.hpp"
#include "gfx/text.hpp"
#include "support/test_support.hpp"

#include <benchmark/benchmark.h>

namespace orro {
namespace {

DrawSurface opaque_frame()
{
    DrawSurface frame(480, 320);
    fill(frame, { 28, 32, 40, 255 });
    return frame;
}

void BM_FillWindow(benchmark::State& state)
{
    DrawSurface frame = opaque_frame();
    for (auto _ : state) {
        fill(frame, { 28, 32, 40, 255 });
        benchmark::DoNotOptimize(frame.get_pixel(10, 10));
    }
}
BENCHMARK(BM_FillWindow)->Unit(benchmark::kMicrosecond);

void BM_BlitRoundedCover(benchmark::State& state)
{
    DrawSurface art(600, 600);
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 600; ++x)
            art.set_pixel(x, y, { static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 90, 255 });
    const DrawSurface cover = make_rounded_cover(art);
    DrawSurface frame = opaque_frame();
    for (auto _ : state) {
        blit(frame, cover, { 30, 40 });
        benchmark::DoNotOptimize(frame.get_pixel(100, 100));
    }
}
BENCHMARK(BM_BlitRoundedCover)->Unit(benchmark::kMicrosecond);

void BM_BlitText(benchmark::State& state)
{
    test::ensure_platform();
    const Font font = Font::from_file("assets/fonts/Inter/Inter_28pt-SemiBold.ttf", 28);
    const DrawSurface text = font.render("A title of a song, rendered once", { 210, 210, 210 });
    DrawSurface frame = opaque_frame();
    for (auto _ : state) {
        blit(frame, text, { 20, 40 });
        benchmark::DoNotOptimize(frame.get_pixel(100, 50));
    }
    state.counters["pixels"] = static_cast<double>(text.width() * text.height());
}
BENCHMARK(BM_BlitText)->Unit(benchmark::kMicrosecond);

void BM_BlitTextOnTransparentImage(benchmark::State& state)
{
    test::ensure_platform();
    const Font font = Font::from_file("assets/fonts/Inter/Inter_28pt-SemiBold.ttf", 28);
    const DrawSurface text = font.render("A title of a song, rendered once", { 210, 210, 210 });
    for (auto _ : state) {
        DrawSurface target(text.width(), text.height());
        blit(target, text, { 0, 0 });
        benchmark::DoNotOptimize(target.get_pixel(10, 10));
    }
}
BENCHMARK(BM_BlitTextOnTransparentImage)->Unit(benchmark::kMicrosecond);

// Shapes with the largest values a setting or a layout can give: each costs what it covers of the frame,
// however large it is (a disc of radius 2147483647 once never finished; 100,000,000 took 4.7 s).
void BM_HugeShape(benchmark::State& state)
{
    DrawSurface frame = opaque_frame();
    const auto which = state.range(0);
    for (auto _ : state) {
        switch (which) {
        case 0: // a disc over the whole frame
            draw_circle(frame, { 200, 0, 0, 255 }, { 240, 160 }, 2147483647);
            break;
        case 1: // a disc whose edge just crosses the frame
            draw_circle(frame, { 200, 0, 0, 255 }, { 240, -100000000 }, 100000160);
            break;
        case 2: // a page dot of the largest radius a setting allows, off the frame
            draw_circle(frame, { 200, 0, 0, 255 }, { 466, -1000000 }, 8192);
            break;
        case 3: // a rounded rectangle of the largest sizes, outlined
            draw_rect(frame, { 0, 200, 0, 255 }, { -5, -5, 2147483647, 2147483647 }, 8192, 8192);
            break;
        default: // a wide line across the int range
            draw_line(frame, { 0, 0, 200, 255 }, { -2147483647, 0 }, { 2147483647, 320 }, 8192);
            break;
        }
        benchmark::DoNotOptimize(frame.get_pixel(10, 10));
    }
    const char* const labels[] = { "disc r=2^31-1 covering the frame",
        "disc r=1e8, its edge across the frame", "disc r=8192 off the frame",
        "rectangle 2^31-1, outline 8192", "line across the int range, width 8192" };
    state.SetLabel(labels[which]);
}
BENCHMARK(BM_HugeShape)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace orro

BENCHMARK_MAIN();
