// Text layout's costs on the song list's font: a page of eight titles in mixed scripts (CJK, Hangul, Arabic,
// Hebrew, Thai, Devanagari, emoji) rendered at first need (the fallback fonts not yet sorted or opened),
// rendered again (the fonts open, the texts not cached) and taken from the text cache, beside a page of eight
// Latin titles. The idle CPU of such a page in the real program: scripts/bench_process.py mixed-titles.
#include "base/utf8.hpp"
#include "gfx/surface.hpp"
#include "gfx/text.hpp"
#include "support/test_support.hpp"
#include "ui_elements/text_cache.hpp"

#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace orro {
namespace {

constexpr const char* FONT_FILE = "assets/fonts/Inter/Inter_24pt-Regular.ttf";
constexpr int FONT_SIZE = 22; // the song list's rows
constexpr Color TEXT { 230, 230, 230 };

const std::vector<std::string> MIXED = {
    "\u5343\u3068\u5343\u5C0B\u306E\u795E\u96A0\u3057 (Spirited Away)",
    "\uBD04\uB0A0 \u2014 BTS",
    "\u0623\u063A\u0646\u064A\u0629 \u0627\u0644\u062D\u0628 2",
    "\u05E9\u05D9\u05E8 \u05DC\u05E9\u05DC\u05D5\u05DD (Live)",
    "\u0E40\u0E1E\u0E25\u0E07\u0E23\u0E31\u0E01 \u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35",
    "\u0924\u0941\u092E \u0939\u0940 \u0939\u094B \u2013 Aashiqui 2",
    "Happy \U0001F389\U0001F600 Party \U0001F1EF\U0001F1F5",
    "\u4E2D\u6587\u6B4C\u66F2 \u7B2C\u4E00\u9996",
};

const std::vector<std::string> LATIN = {
    "Bohemian Rhapsody",
    "Stairway to Heaven (Remastered)",
    "Hotel California - Live",
    "Smells Like Teen Spirit",
    "Caf\u00E9 del Mar \u2013 Volumen Cinco",
    "Sigur R\u00F3s: \u00C1g\u00E6tis byrjun",
    "Motörhead \u2014 Ace of Spades",
    "Like a Rolling Stone",
};

const std::vector<std::string>& page(bool mixed)
{
    return mixed ? MIXED : LATIN;
}

// Each iteration starts with no fallback font sorted or opened and a new font: the cost the first page with
// such titles pays once in the program's life.
void BM_PageFirstNeed(benchmark::State& state)
{
    test::ensure_platform();
    const auto& titles = page(state.range(0) != 0);
    for (auto _ : state) {
        state.PauseTiming();
        close_fallback_fonts();
        const Font font = Font::from_file(FONT_FILE, FONT_SIZE);
        state.ResumeTiming();
        for (const std::string& t : titles)
            benchmark::DoNotOptimize(font.render(t, TEXT).width());
    }
}
BENCHMARK(BM_PageFirstNeed)->Arg(1)->Arg(0)->ArgName("mixed")->Unit(benchmark::kMillisecond);

// A page of titles not seen before, the fonts already open: what scrolling to a new page costs.
void BM_PageRender(benchmark::State& state)
{
    test::ensure_platform();
    const auto& titles = page(state.range(0) != 0);
    const Font font = Font::from_file(FONT_FILE, FONT_SIZE);
    for (const std::string& t : titles)
        (void)font.render(t, TEXT);
    for (auto _ : state)
        for (const std::string& t : titles)
            benchmark::DoNotOptimize(font.render(t, TEXT).width());
}
BENCHMARK(BM_PageRender)->Arg(1)->Arg(0)->ArgName("mixed")->Unit(benchmark::kMillisecond);

// The page as every later frame draws it: from the text cache, blitted onto the frame.
void BM_PageCached(benchmark::State& state)
{
    test::ensure_platform();
    const auto& titles = page(state.range(0) != 0);
    const Font font = Font::from_file(FONT_FILE, FONT_SIZE);
    TextCache cache;
    DrawSurface frame(480, 320);
    for (auto _ : state) {
        cache.new_frame();
        int y = 0;
        for (const std::string& t : titles) {
            blit(frame, cache.get(font, t, TEXT), { 10, y });
            y += 36;
        }
        benchmark::DoNotOptimize(frame.get_pixel(20, 20));
    }
}
BENCHMARK(BM_PageCached)->Arg(1)->Arg(0)->ArgName("mixed")->Unit(benchmark::kMicrosecond);

// One hostile title of 1,024 characters, rendered once (fonts open): the worst a tag can ask of the layout.
void BM_HostileTitle(benchmark::State& state)
{
    test::ensure_platform();
    std::string text;
    const auto repeat = [&](const char* s) {
        while (text.size() < 1024 * 3)
            text += s;
    };
    switch (state.range(0)) {
    case 0:
        repeat("\u200D"); // joiners alone
        break;
    case 1:
        repeat("\u0301"); // marks without a letter
        break;
    case 2:
        repeat("\u202B\u202Dx\u2067"); // embeddings, overrides and isolates without their ends
        break;
    case 3:
        for (char32_t c = 0x4E00; c < 0x4E00 + 1024; ++c)
            utf8::append(text, c); // distinct CJK characters
        break;
    default:
        for (char32_t c = 0; c < 1024; ++c)
            utf8::append(text, 0x1F600 + c % 80); // emoji
        break;
    }
    utf8::cut(text, 1024);
    const Font font = Font::from_file(FONT_FILE, FONT_SIZE);
    (void)font.render("\u5343 \U0001F600 \u0623", TEXT); // the fallback fonts open
    for (auto _ : state)
        benchmark::DoNotOptimize(font.render(text, TEXT).width());
    state.SetLabel(std::to_string(font.size(text).x) + " px wide");
}
BENCHMARK(BM_HostileTitle)->DenseRange(0, 4)->ArgName("kind")->Unit(benchmark::kMillisecond);

} // namespace
} // namespace orro

BENCHMARK_MAIN();
