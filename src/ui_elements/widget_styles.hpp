// The toolkit's looks from the configuration: one builder per widget style, each reading its keys once
// through the key table (with that widget's defaults and ranges). Owners build a style once and hand it to
// the widgets they make; the widgets themselves never read the configuration. A value out of its range, or a
// required key that is absent, raises ConfigError naming the key when the style is built.
#pragma once

#include "config/config.hpp"
#include "ui_elements/app_icon.hpp"
#include "ui_elements/button.hpp"
#include "ui_elements/message_box.hpp"
#include "ui_elements/search_box.hpp"
#include "ui_elements/slider.hpp"
#include "ui_elements/tab.hpp"
#include "ui_elements/warning_message.hpp"

namespace orro {

// `font.name` and `font.size`; `colors.button`, `colors.button_hover`, `radius.button` and
// `colors.text_light` are required.
ButtonStyle button_style(const ConfigDict& cfg);
// The tile's colours and radius; the outline is `accent_color` else the tile's border colour
// (`colors.accent`, else `accent_color`, else white); the caption font is `font.name` at `font.size` + 12.
AppIconStyle app_icon_style(const ConfigDict& cfg);
// `screen.width`, `screen.height`, `tab.margin`, `colors.tab_bg`, `radius.modal`, `colors.text` and the font,
// all with defaults. (The box's buttons take `button_style`.)
MessageBoxStyle message_box_style(const ConfigDict& cfg);
// The input colours, `colors.tab_bg` for the border without focus, `radius.input` and the font, all with
// defaults.
SearchBoxStyle search_box_style(const ConfigDict& cfg);
// The slider's colours and radii, all with defaults.
SliderStyle slider_style(const ConfigDict& cfg);
// `tab.margin`, `tab.height`, `tab.width`, `colors.tab_active`, `colors.tab_bg`, `radius.tab` and
// `colors.text` are required; the font has defaults.
TabStyle tab_style(const ConfigDict& cfg);
// The manager's own tab height and margin, the screen size and the indicator's keys, with defaults, most of
// them "empty falls back".
TabPagesStyle tab_pages_style(const ConfigDict& cfg);
// `warning_duration`, `colors.warning_text`, `colors.warning_bg`, `radius.warning` and `screen.width` are
// required; the font has defaults.
WarningStyle warning_style(const ConfigDict& cfg);

} // namespace orro
