/*
 * Turns the configuration into the plain style values that widgets are built from. Each builder
 * opens a Settings view of the dictionary for its own Reader, copies keys into a fresh style and
 * returns it by value, so no state is shared between builders and a style does not follow later
 * changes to the dictionary. The order of reads matters in the app icon builder, where some values
 * serve as fallbacks for later ones.
 */
#include "ui_elements/widget_styles.hpp"

#include "config/config_keys.hpp"

namespace orro {

namespace {

// The widget font of a reader: `font.name` at `font.size` ("Arial" and 20, both "empty falls back").
FontSpec widget_font(const Settings& cfg)
{
    // The caller passes its own Settings, so the family and size are looked up under the Reader of
    // the widget being styled.
    FontSpec spec;
    spec.family = cfg.text("font.name");
    spec.size = cfg.integer("font.size");
    return spec;
}

} // namespace

ButtonStyle button_style(const ConfigDict& dict)
{
    const Settings cfg(dict, Reader::Button);
    ButtonStyle style;
    style.font = widget_font(cfg);
    style.fill = cfg.colour("colors.button");
    style.hover_fill = cfg.colour("colors.button_hover");
    style.radius = cfg.integer("radius.button");
    style.text = cfg.colour("colors.text_light");
    return style;
}

AppIconStyle app_icon_style(const ConfigDict& dict)
{
    const Settings cfg(dict, Reader::AppIcon);
    AppIconStyle style;
    // Read ahead of the other colours because it is the fallback for `colors.accent` below.
    const Color accent = cfg.colour("accent_color");
    const int font_size = cfg.integer("font.size");
    style.hover_fill = cfg.colour("colors.cell_active");
    style.fill = cfg.colour("colors.cell_bg");
    style.radius = cfg.integer("radius.app_icon");
    style.border = cfg.colour("colors.accent", accent);
    style.text = cfg.colour("colors.text");
    // A second view under another Reader: the outline looks up `accent_color` again, this time
    // falling back to the border. The border must be set by then, or the fallback would be a
    // colour not yet read.
    const Settings hover(dict, Reader::AppIconHover);
    style.outline = hover.colour("accent_color", style.border);
    // The family comes from the hover view but the size from the tile's own view: a `font.size` of
    // 20 gives a caption of 32.
    style.caption = { hover.text("font.name"), font_size + 12 };
    return style;
}

MessageBoxStyle message_box_style(const ConfigDict& dict)
{
    const Settings cfg(dict, Reader::MessageBox);
    MessageBoxStyle style;
    style.screen_width = cfg.integer("screen.width");
    style.screen_height = cfg.integer("screen.height");
    style.margin = cfg.integer("tab.margin");
    // The box shares its colour key with the resting tab, so a change of `colors.tab_bg` recolours
    // both, and the border of a search box without focus as well.
    style.box = cfg.colour("colors.tab_bg");
    style.box_radius = cfg.integer("radius.modal");
    style.text = cfg.colour("colors.text");
    style.font = widget_font(cfg);
    return style;
}

SearchBoxStyle search_box_style(const ConfigDict& dict)
{
    const Settings cfg(dict, Reader::SearchBox);
    SearchBoxStyle style;
    style.font = widget_font(cfg);
    style.fill = cfg.colour("colors.input_bg");
    style.border_active = cfg.colour("colors.input_border");
    style.border_inactive = cfg.colour("colors.tab_bg");
    style.text = cfg.colour("colors.input_text");
    style.placeholder = cfg.colour("colors.input_placeholder");
    style.radius = cfg.integer("radius.input");
    return style;
}

SliderStyle slider_style(const ConfigDict& dict)
{
    const Settings cfg(dict, Reader::Slider);
    SliderStyle style;
    style.bar = cfg.colour("colors.slider_bg");
    style.fill = cfg.colour("colors.slider_fill");
    style.knob = cfg.colour("colors.slider_knob");
    style.knob_active = cfg.colour("colors.slider_active_knob");
    style.bar_radius = cfg.integer("radius.slider");
    style.knob_radius = cfg.integer("radius.slider_knob");
    return style;
}

TabStyle tab_style(const ConfigDict& dict)
{
    const Settings cfg(dict, Reader::Tab);
    TabStyle style;
    style.font = widget_font(cfg);
    style.margin = cfg.integer("tab.margin");
    style.height = cfg.integer("tab.height");
    style.width = cfg.integer("tab.width");
    style.active_fill = cfg.colour("colors.tab_active");
    style.fill = cfg.colour("colors.tab_bg");
    style.radius = cfg.integer("radius.tab");
    style.text = cfg.colour("colors.text");
    return style;
}

TabPagesStyle tab_pages_style(const ConfigDict& dict)
{
    const Settings cfg(dict, Reader::TabPages);
    TabPagesStyle style;
    // The tab height and margin are the same keys that tab_style reads, but looked up under the
    // TabPages Reader, so a default or range for one does not have to suit the other.
    style.tab_height = cfg.integer("tab.height");
    style.tab_margin = cfg.integer("tab.margin");
    style.screen_width = cfg.integer("screen.width");
    style.screen_height = cfg.integer("screen.height");
    style.dot_radius = cfg.integer("indicator.radius");
    style.dot_spacing = cfg.integer("indicator.spacing");
    style.dot = cfg.colour("colors.indicator");
    style.dot_active = cfg.colour("colors.indicator_active");
    return style;
}

WarningStyle warning_style(const ConfigDict& dict)
{
    const Settings cfg(dict, Reader::WarningBanner);
    WarningStyle style;
    style.font = widget_font(cfg);
    // Milliseconds, as WarningMessage::update compares them with clock ticks.
    style.duration_ms = cfg.integer("warning_duration");
    style.text = cfg.colour("colors.warning_text");
    style.background = cfg.colour("colors.warning_bg");
    style.radius = cfg.integer("radius.warning");
    style.screen_width = cfg.integer("screen.width");
    return style;
}

} // namespace orro
