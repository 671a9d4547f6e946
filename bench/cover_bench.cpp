// Decoding a cover as the player does (decode_cover, then the rounded 192x192 cover): time and
// the peak of extra resident memory, for JPEG and PNG covers from 600x600 to 16384x16384, for GIF covers up
// to the largest allowed (one colour: the LZW strings are at their longest, the dearest case per pixel) and
// for a progressive JPEG of 2,090 scans. The pictures are made once, at the first run of each case.
//   build/bench/cover_bench --benchmark_counters_tabular=true
// "peak_extra_MB" is the resident memory that one decode adds at its peak (Linux: VmHWM after resetting it
// through /proc/self/clear_refs, less VmRSS before); "refused" is 1 when a limit stopped the picture.
#include "covers/cover.hpp"
#include "gfx/picture_load.hpp"
#include "support/picture_fixtures.hpp"
#include "support/test_support.hpp"

#include <benchmark/benchmark.h>
#include <fstream>
#include <malloc.h>
#include <map>
#include <string>

namespace orro {
namespace {

using fixtures::ByteVec;
using fixtures::JpegKind;

enum class Kind { Jpeg, Png, Gif, Bomb };

const ByteVec& picture_bytes(Kind kind, int w, int h)
{
    static std::map<std::tuple<Kind, int, int>, ByteVec> made;
    auto& bytes = made[{ kind, w, h }];
    if (bytes.empty()) {
        const auto rows = fixtures::ramp_rows(w, h);
        if (kind == Kind::Png)
            bytes = fixtures::png_picture(w, h, rows, false, 1);
        else if (kind == Kind::Gif)
            bytes = fixtures::gif_picture({ w, h, { { 40, 90, 160 }, { 0, 0, 0 } },
                [](int, int) { return std::uint8_t { 0 }; }, false, -1, false, false });
        else
            bytes = fixtures::jpeg_picture(
                w, h, rows, kind == Kind::Bomb ? JpegKind::ScanBomb : JpegKind::Baseline, 85);
    }
    return bytes;
}

long status_kb(const char* field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(key.size()));
    return 0;
}

// One decode to a rounded cover; true when it was refused by a limit.
bool decode_once(const ByteVec& bytes)
{
    try {
        const DrawSurface art = decode_cover(std::span<const std::uint8_t>(bytes));
        benchmark::DoNotOptimize(make_rounded_cover(art).get_pixel(96, 96));
        return false;
    } catch (const ImageRefused&) {
        return true;
    }
}

void BM_Cover(benchmark::State& state, Kind kind, int w, int h)
{
    test::ensure_platform();
    const ByteVec& bytes = picture_bytes(kind, w, h);
    malloc_trim(0); // free memory goes back to the system: what the decode takes shows in the peak
    std::ofstream("/proc/self/clear_refs") << "5"; // resets the peak to the present
    const long before = status_kb("VmRSS");
    const bool refused = decode_once(bytes);
    const long peak = status_kb("VmHWM");
    for (auto _ : state)
        decode_once(bytes);
    state.counters["peak_extra_MB"] = static_cast<double>(peak - before) / 1024.0;
    state.counters["refused"] = refused ? 1 : 0;
    state.counters["file_MB"] = static_cast<double>(bytes.size()) / (1024.0 * 1024.0);
}

#define COVER_CASE(name, kind, w, h)                                                                         \
    BENCHMARK_CAPTURE(BM_Cover, name, kind, w, h)->Unit(benchmark::kMillisecond)->MinTime(0.5)

COVER_CASE(jpeg_600, Kind::Jpeg, 600, 600);
COVER_CASE(jpeg_3000, Kind::Jpeg, 3000, 3000);
COVER_CASE(jpeg_6000, Kind::Jpeg, 6000, 6000);
COVER_CASE(jpeg_16384, Kind::Jpeg, 16384, 16384);
COVER_CASE(png_600, Kind::Png, 600, 600);
COVER_CASE(png_3000, Kind::Png, 3000, 3000);
COVER_CASE(png_6000, Kind::Png, 6000, 6000);
COVER_CASE(png_7071_largest, Kind::Png, 7071, 7071);
COVER_CASE(png_16384, Kind::Png, 16384, 16384);
COVER_CASE(gif_600, Kind::Gif, 600, 600);
COVER_CASE(gif_8192x4096_largest, Kind::Gif, 8192, 4096);
COVER_CASE(progressive_bomb_8192x4096, Kind::Bomb, 8192, 4096);
// Small enough for the memory limit: stopped by the scan limit.
COVER_CASE(progressive_bomb_2800x2800, Kind::Bomb, 2800, 2800);

} // namespace
} // namespace orro

BENCHMARK_MAIN();
