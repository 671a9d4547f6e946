// Loading a configuration from arbitrary bytes: parse, expand, look up every key the programs read by every
// reader, then build and draw every widget and every music screen with those settings. Only ConfigError
// (and GfxError, for a font path that names no font) may come out, and no setting may make a frame slow.
#include "app/main.hpp"
#include "audio/play_session.hpp"
#include "audio/playback.hpp"
#include "config/config.hpp"
#include "config/config_keys.hpp"
#include "gfx/platform.hpp"
#include "gfx/surface.hpp"
#include "screens/album_selector.hpp"
#include "screens/artist_selector.hpp"
#include "screens/menu.hpp"
#include "screens/player.hpp"
#include "screens/search_screen.hpp"
#include "screens/song_selector.hpp"
#include "ui_elements/ui_elements.hpp"
#include "ui_elements/widget_styles.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

using namespace orro;

// Turns each input into a dictionary, checks the known keys against it, then installs it as the
// global configuration and draws the screens and widgets on one surface. This wrapper marks how
// far a rejected setting reaches: the two expected errors end only the call they came from, and
// other exceptions escape to the fuzzer as findings. The screens share a single call, so the first
// rejection skips the remaining ones, while each widget has its own and is tried regardless of the
// others.
template <typename F> void guarded(F&& f)
{
    try {
        f();
    } catch (const ConfigError&) {
    } catch (const GfxError&) {
    }
}

void read_every_key(const ConfigDict& dict)
{
    for (const KeySpec& key_spec : config_keys()) {
        for (const KeyRead& read : key_spec.reads) {
            // A key may be read by several readers, so it is checked once through each. Each check
            // is guarded by itself, so one rejection does not hide the next.
            const Settings s(dict, read.reader);
            guarded([&] { s.check(key_spec); });
        }
    }
}

// The frame is always 480x320: the configured screen size moves things about, the surface stays small.
void frame(Screen& screen)
{
    // The events come before update and draw, so the frame shows the state they lead to.
    screen.handle_event(InputEvent::motion(100, 60));
    screen.handle_event(InputEvent::key_press(Key::Down));
    screen.update();
    screen.draw();
}

void music_screens(DrawSurface& window)
{
    const Settings cfg(config(), Reader::MusicScreens);
    // A ConfigError here leaves the function before a font is opened or a screen is built.
    cfg.check_all();
    const FontSet fonts { Font::from_file(cfg.text("font.paths.semibold"), 28),
        Font::from_file(cfg.text("font.paths.regular"), 22),
        Font::from_file(cfg.text("font.paths.small"), 16) };
    // The fourth colour is fixed; the other three come from the input.
    const Palette palette { cfg.colour("colors.background_light"), cfg.colour("colors.text_light"),
        cfg.colour("accent_color"), { 200, 200, 200 } };
    // The list below points into this vector, which is constant and so never moves its elements.
    // The second record has a long title and an empty artist, to reach the drawing of both.
    static const std::vector<Track> tracks = { { "A title", "/nonexistent/a.mp3", 61.0, "Album", "Artist" },
        { "Another title long enough to crawl along its row", "/nonexistent/b.mp3", 7.5, "Album", "" } };
    const TrackList list { &tracks[0], &tracks[1] };
    MainMenu menu(fonts, palette, window);
    frame(menu);
    SongSelector songs(list, fonts, palette, window);
    frame(songs);
    AlbumSelector albums(list, fonts, palette, window);
    frame(albums);
    ArtistSelector artists(list, fonts, palette, window);
    frame(artists);
    // Declared before the player that is given it, so it is destroyed after the player.
    PlaySession session(playback());
    PlayerScreen player(list, 1, fonts, palette, window, session, player_settings(config()));
    frame(player);
    // The menu with search and the search screen are built only when the input turns search on.
    if (browse_settings(config()).search) {
        MainMenu with_search(fonts, palette, window, Touch::Off, true);
        frame(with_search);
        SearchScreen search(list, fonts, palette, window, search_box_style(config()));
        // Both track titles contain this word.
        search.handle_event(InputEvent::key_press(Key::None, "title"));
        frame(search);
    }
}

void widgets(DrawSurface& s)
{
    guarded([&] {
        Button button("Button", { 10, 10, 120, 40 }, button_style(config()), nullptr);
        button.draw(s);
        // The point (20, 20) lies inside the button, which spans x 10 to 130 and y 10 to 50, so it
        // is drawn once before and once after the pointer reaches it.
        button.handle_event(InputEvent::motion(20, 20));
        button.draw(s);
    });
    guarded([&] {
        MessageBox box(
            "Are you sure?", message_box_style(config()), button_style(config()), nullptr, nullptr);
        box.show();
        box.draw(s);
    });
    guarded([&] {
        WarningMessage banner("A warning", warning_style(config()));
        banner.show();
        banner.update();
        banner.draw(s);
    });
    guarded([&] {
        TabManager tabs({ "One", "Two", "Three" }, tab_style(config()), tab_pages_style(config()));
        tabs.handle_event(InputEvent::wheel_steps(-1));
        tabs.draw(s);
        for (int i = tabs.first_visible; i < tabs.window_end(); ++i)
            tabs.tabs[static_cast<std::size_t>(i)].draw(s, tabs.tab_screen_y(i), i == tabs.active);
    });
    guarded([&] {
        SearchBox box({ 10, 60, 200, 40 }, search_box_style(config()), "Search", nullptr);
        // The press lands inside the box (x 10 to 210, y 60 to 100) before the key is sent.
        box.handle_event(InputEvent::button_press(1, 20, 70));
        box.handle_event(InputEvent::key_press(Key::None, "x"));
        box.draw(s);
    });
    guarded([&] {
        Slider slider({ 10, 120, 200, 8 }, slider_style(config()), 0.0, 100.0, 50.0, nullptr);
        slider.draw(s);
    });
    guarded([&] {
        AppIcon tile(
            "tile", "assets/controlls/play.png", { 250, 10, 96, 96 }, app_icon_style(config()), nullptr);
        tile.draw(s);
        // The point (260, 20) is inside the tile, so the second draw follows the pointer's
        // arrival.
        tile.handle_event(InputEvent::motion(260, 20));
        tile.draw(s);
    });
}

} // namespace

// Font lookups by family (the fuzzed `font.name`) reach fontconfig, which keeps allocations for the life of
// the process by design, as tests/lsan.supp says for the unit tests.
extern "C" const char* __lsan_default_suppressions()
{
    // The pattern matches by library name, so a leak with no frame of that library in its stack is
    // still reported.
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The last argument, 0, keeps a driver already named in the environment. Both are set before
    // the guard starts the platform.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    static const orro::PlatformGuard* const platform = new orro::PlatformGuard; // for the fuzzer's life
    (void)platform;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The view does not copy the bytes and they have no terminating zero, so the size must travel
    // with them.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ConfigDict dict;
    try {
        ConfigValue expanded = expand_paths(ConfigValue(parse_config_text(text, "fuzz.yaml")));
        dict = ConfigDict(std::move(expanded.as_mapping()));
    } catch (const ConfigError&) {
        // Rejected text stops here, before set_config, so the global configuration is not touched.
        return 0;
    }
    read_every_key(dict);

    // The dictionary is moved away here, so the key checks that read it must come first.
    set_config(std::move(dict));
    DrawSurface surface(480, 320);
    guarded([&] { music_screens(surface); });
    widgets(surface);
    // Puts an empty configuration back, so that no setting of this input is left for the next one.
    set_config({});
    return 0;
}
