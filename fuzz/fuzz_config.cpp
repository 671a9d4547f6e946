// Loading a configuration from arbitrary bytes: parse, expand, then look up every key the system reads with
// each reader's form. Only ConfigError may come out.
#include "config.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

const char* const INT_KEYS[] = { "warning_duration", "screen.width", "screen.height", "font.size",
    "radius.button", "radius.warning", "radius.tab", "radius.modal", "radius.input", "radius.app_icon",
    "radius.slider", "radius.slider_knob", "tab.margin", "tab.height", "tab.width", "indicator.radius",
    "indicator.spacing" };
const char* const COLOR_KEYS[] = { "accent_color", "colors.background_light", "colors.text_light",
    "colors.button", "colors.button_hover", "colors.warning_text", "colors.warning_bg", "colors.tab_active",
    "colors.tab_bg", "colors.text", "colors.indicator", "colors.indicator_active", "colors.input_bg",
    "colors.input_border", "colors.input_text", "colors.input_placeholder", "colors.cell_active",
    "colors.cell_bg", "colors.accent", "colors.slider_bg", "colors.slider_fill", "colors.slider_knob",
    "colors.slider_active_knob" };
const char* const TEXT_KEYS[]
    = { "music_dir", "font.name", "font.paths.semibold", "font.paths.regular", "font.paths.small" };

template <typename F> void guarded(F&& f)
{
    try {
        f();
    } catch (const orro::ConfigError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    orro::ConfigMapping parsed;
    try {
        parsed = orro::parse_config_text(text, "fuzz.yaml");
    } catch (const orro::ConfigError&) {
        return 0;
    }
    const orro::ConfigValue expanded = orro::expand_paths(orro::ConfigValue(parsed));
    const orro::ConfigDict dict(expanded.as_mapping());
    for (const char* key : INT_KEYS) {
        guarded([&] { (void)dict.get_int32(key, 5, orro::Empty::FallsBack); });
        guarded([&] { (void)dict.require_int32(key); });
    }
    for (const char* key : COLOR_KEYS) {
        guarded([&] { (void)dict.get_color(key, { 1, 2, 3 }); });
        guarded([&] { (void)dict.require_color(key); });
    }
    for (const char* key : TEXT_KEYS)
        guarded([&] { (void)dict.get_text(key, "x", orro::Empty::FallsBack); });
    guarded([&] { (void)dict.get_section("font.paths", {}, orro::Empty::FallsBack); });
    return 0;
}
