// Frame cost of the toolkit widgets on a 480 x 320 frame, and command discovery over a folder of many files.
#include "config/config.hpp"
#include "gfx/platform.hpp"
#include "gfx/surface.hpp"
#include "support/widget_config.hpp"
#include "ui_elements/ui_elements.hpp"
#include "ui_elements/widget_styles.hpp"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace orro {
namespace {

// Measures the steady per-frame cost of each widget: a benchmark builds its widget and a 480 x 320
// surface once, brings the widget into the wanted state, and times only what is inside its state
// loop. Each benchmark calls prepare() first, because that starts the platform and yields the one
// shared configuration the styles are made from. The last benchmark draws nothing; it times a
// search through a temporary folder that it fills beforehand and deletes afterwards.
struct Setup {
    Setup()
    {
        // The helpers of the unit tests pull in GoogleTest; the benchmark starts the platform itself.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        // The guard is never deleted, so its destructor does not run among those of the other
        // statics at exit.
        static const PlatformGuard* const platform = new PlatformGuard; // for the benchmark's life
        (void)platform;
    }
};

// The configuration the widgets' styles are built from: the unit tests' one.
const ConfigDict& prepare()
{
    // The two statics are initialised in this order on the first call, so the platform is up
    // before the configuration is parsed. Later calls return the same object, so the references
    // the benchmarks hold stay valid.
    static Setup once;
    static const ConfigDict cfg = test::parse_test_config();
    return cfg;
}

void BM_MessageBoxShown(benchmark::State& state)
{
    const ConfigDict& cfg = prepare();
    MessageBox box("Are you sure?", message_box_style(cfg), button_style(cfg), {}, {});
    box.show();
    DrawSurface frame(480, 320);
    for (auto _ : state) {
        // Repainting puts the box over the same pixels in each iteration. Its cost is part of this
        // figure, while the other widget benchmarks draw over their own previous frame.
        fill(frame, { 28, 32, 40, 255 });
        box.draw(frame);
        // Makes the compiler treat the pixels as read, so that it cannot drop the drawing.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MessageBoxShown);

void BM_Button(benchmark::State& state)
{
    const ConfigDict& cfg = prepare();
    Button b("Open box", { 135, 20, 150, 40 }, button_style(cfg), {});
    DrawSurface frame(480, 320);
    for (auto _ : state) {
        b.draw(frame);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Button);

void BM_SevenTabsAndIndicator(benchmark::State& state)
{
    const ConfigDict& cfg = prepare();
    TabManager m({ "One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight", "Nine", "Ten" },
        tab_style(cfg), tab_pages_style(cfg));
    DrawSurface frame(480, 320);
    for (auto _ : state) {
        m.draw(frame);
        // Ten tabs exist, but only those from first_visible up to, not including, window_end() are
        // drawn, each at the height the manager gives it.
        for (int i = m.first_visible; i < m.window_end(); ++i)
            m.tabs[static_cast<std::size_t>(i)].draw(frame, m.tab_screen_y(i), i == m.active);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SevenTabsAndIndicator);

void BM_SearchBoxFocusedWithText(benchmark::State& state)
{
    const ConfigDict& cfg = prepare();
    SearchBox box({ 135, 20, 300, 40 }, search_box_style(cfg), "Search");
    // The press at (140, 30) falls inside the box, which spans x 135 to 435 and y 20 to 60, and
    // has to come before the typing.
    box.handle_event(InputEvent::button_press(1, 140, 30));
    for (char c : std::string("a search of some length"))
        box.handle_event(InputEvent::key_press(Key::None, std::string(1, c)));
    DrawSurface frame(480, 320);
    for (auto _ : state) {
        box.update();
        box.draw(frame);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SearchBoxFocusedWithText);

void BM_AppIconHovered(benchmark::State& state)
{
    const ConfigDict& cfg = prepare();
    std::ostringstream sink;
    // Whatever building the tile prints goes to the sink. The old buffer is put back before the
    // sink is destroyed, or std::cout would point at a dead object.
    auto* old = std::cout.rdbuf(sink.rdbuf());
    AppIcon tile("Terminal", "/nonexistent/icon.png", { 135, 20, 96, 96 }, app_icon_style(cfg), {});
    std::cout.rdbuf(old);
    tile.hovered = true;
    DrawSurface frame(480, 320);
    for (auto _ : state) {
        tile.draw(frame);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_AppIconHovered);

void BM_SliderAndBanner(benchmark::State& state)
{
    const ConfigDict& cfg = prepare();
    Slider slider({ 145, 120, 275, 8 }, slider_style(cfg), 0, 100, 40);
    WarningMessage banner("This is a warning", warning_style(cfg));
    banner.show();
    DrawSurface frame(480, 320);
    for (auto _ : state) {
        slider.draw(frame);
        banner.draw(frame);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SliderAndBanner);

// Command discovery over one folder of N files, a quarter of them not executable.
void BM_GetShellCommands(benchmark::State& state)
{
    (void)prepare();
    namespace fs = std::filesystem;
    const fs::path dir
        = fs::temp_directory_path() / ("orro-bench-commands-" + std::to_string(state.range(0)));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const auto n = state.range(0);
    for (std::int64_t i = 0; i < n; ++i) {
        const auto path = dir / ("cmd" + std::to_string(i));
        std::ofstream { path };
        // Multiples of 4 get read permission alone: of 100 files, 0, 4 up to 96 make 25 that
        // cannot be executed and 75 that can.
        std::filesystem::permissions(
            path, i % 4 == 0 ? std::filesystem::perms::owner_read : std::filesystem::perms::owner_all);
    }
    setenv(".PATH", dir.c_str(), 1);
    std::size_t found = 0;
    for (auto _ : state)
        found = AppIcon::get_shell_commands("icon.png").size();
    state.counters["commands"] = static_cast<double>(found);
    // The rate counts files looked at, not commands found: 100 for each iteration over the folder
    // of 100.
    state.SetItemsProcessed(state.iterations() * n);
    unsetenv(".PATH");
    fs::remove_all(dir);
}
BENCHMARK(BM_GetShellCommands)->Arg(100)->Arg(2000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace orro

BENCHMARK_MAIN();
