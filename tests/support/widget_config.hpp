// Configuration for tests: a file with a distinct colour for every part of the toolkit (the widget tests
// build their styles from it and from copies with one key taken out or changed). Only the test of the global
// configuration itself sets it: every reader builds what it reads once and hands it in.
#pragma once

#include "config/config.hpp"

#include <functional>
#include <string>
#include <string_view>

namespace orro::test {

// Every key the toolkit reads, each colour different from the others so that a probe tells the parts apart.
// Radii of the plain shapes are 0, so that corners can be probed.
inline constexpr std::string_view WIDGET_CONFIG = R"(
screen: {width: 480, height: 320}
accent_color: [1, 2, 3]
warning_duration: 100
font: {name: Arial, size: 20}
colors:
  text_light: [210, 211, 212]
  button: [60, 61, 62]
  button_hover: [90, 91, 92]
  warning_text: [250, 251, 252]
  warning_bg: [200, 60, 50]
  tab_active: [100, 150, 255]
  tab_bg: [50, 51, 52]
  text: [220, 221, 222]
  indicator: [180, 181, 182]
  indicator_active: [255, 254, 253]
  input_bg: [255, 255, 255]
  input_border: [100, 101, 102]
  input_text: [0, 0, 0]
  input_placeholder: [150, 151, 152]
  cell_active: [240, 241, 242]
  cell_bg: [230, 231, 232]
  accent: [10, 20, 30]
  slider_bg: [80, 81, 82]
  slider_fill: [50, 150, 250]
  slider_knob: [200, 201, 202]
  slider_active_knob: [255, 255, 250]
radius: {button: 0, warning: 0, tab: 0, modal: 0, input: 0, app_icon: 0, slider: 0, slider_knob: 0}
tab: {margin: 5, height: 40, width: 120}
indicator: {radius: 4, spacing: 10}
)";

// The parsed text as a ConfigDict.
ConfigDict parse_test_config(std::string_view yaml = WIDGET_CONFIG);
// A copy with the key at a dotted path ("colors.button") removed.
ConfigDict without_key(ConfigDict dict, std::string_view path);
// A copy with the value at a dotted path set (sections are made when missing).
ConfigDict with_value(ConfigDict dict, std::string_view path, ConfigValue value);

// The message of the ConfigError that `fn` raises, or a test failure when it raises none.
std::string error_of(const std::function<void()>& fn);

} // namespace orro::test
