/*
 * Reads the colours and the browse switches out of the configuration dictionary, through a
 * Settings made for the music screens.
 */
#include "screens/screen.hpp"

#include "config/config.hpp"
#include "config/config_keys.hpp"

namespace orro {

Palette make_palette(const ConfigDict& dict)
{
    const Settings cfg(dict, Reader::MusicScreens);
    Palette palette { cfg.colour("colors.background_light"), cfg.colour("colors.text_light"),
        cfg.colour("accent_color"), { 200, 200, 200 } };
    // Read after `palette.text` is set, since that colour is the fallback when no dark one is
    // configured.
    palette.text_dark = cfg.colour("colors.text_dark", palette.text);
    return palette;
}

BrowseSettings browse_settings(const ConfigDict& dict)
{
    const Settings cfg(dict, Reader::MusicScreens);
    BrowseSettings browse;
    browse.history = cfg.boolean("browse.history");
    browse.jump = cfg.boolean("browse.jump");
    browse.search = cfg.boolean("browse.search");
    return browse;
}

} // namespace orro
