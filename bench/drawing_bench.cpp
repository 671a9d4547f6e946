// The drawing layer's costs on a 480x320 frame: the whole-window fill every frame begins with, the player's
// rounded cover (192x192, opaque with transparent corners), a rendered text (mostly transparent, with
// antialiased edges), and blending onto a frame that is not opaque.
#include "gfx/surface.hpp"
#include "gfx/text.hpp"
#include "player.hpp"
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

} // namespace
} // namespace orro

BENCHMARK_MAIN();
