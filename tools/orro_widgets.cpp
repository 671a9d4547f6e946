// orro-widgets: a gallery of the widget toolkit in one full-screen window, so that a person can see and try
// every widget. Tab pages on the left switch between "Buttons" (a button that opens the Yes/No box, one that
// shows the warning banner), "Input" (a text entry box, a slider with its value shown) and "Launcher" (tiles
// for the first commands found through ".PATH"). It reads the same configuration as the player. Escape or
// closing the window quits; what a button, box or tile does is written as one line on standard output.
#include "app/frame_loop.hpp"
#include "base/assets.hpp"
#include "base/console.hpp"
#include "base/version.hpp"
#include "config/config.hpp"
#include "config/config_keys.hpp"
#include "gfx/platform.hpp"
#include "gfx/surface.hpp"
#include "gfx/text.hpp"
#include "ui_elements/ui_elements.hpp"
#include "ui_elements/widget_styles.hpp"

#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orro {
namespace {

// Handed to run_frame_loop; 20 frames a second is one every 50 ms.
constexpr int FRAMES_PER_SECOND = 20;
constexpr int TILE_SIZE = 96;
constexpr int TILE_GAP = 8;
constexpr const char* ICON_FALLBACK = "assets/controlls/play.png";

// The values are positions in the list of tab names given to tabs_, so the two orders must change
// together. The enum is unscoped so that they compare directly with get_active_index().
enum Page { BUTTONS = 0, INPUT = 1, LAUNCHER = 2 };

// Holds the widgets of all pages at once and passes events and drawing on to those of the active
// tab only. The widgets' callbacks capture `this`, so a Gallery has to stay at one address for its
// whole life.
class Gallery {
public:
    // Members are initialised in the order of their declaration, not of this list. left_ reads
    // tabs_, the page's widgets read left_ and width_, and the box and buttons read button_style_,
    // so moving a declaration can make one of them read a member that is not built yet.
    Gallery(int width, int height, const ConfigDict& configuration)
        : width_(width)
        , height_(height)
        , background_(Settings(configuration, Reader::Gallery).colour("colors.background_light"))
        , text_color_(Settings(configuration, Reader::Gallery).colour("colors.text"))
        , button_style_(button_style(configuration))
        , tabs_({ "Buttons", "Input", "Launcher" }, tab_style(configuration), tab_pages_style(configuration))
        , left_(tabs_.tabs.front().rect.right() + 10)
        , label_font_(Font::from_family(Settings(configuration, Reader::Gallery).text("font.name"), 16))
        , box_(
              "Are you sure?", message_box_style(configuration), button_style_,
              [this] { say("Answer: Yes"); }, [this] { say("Answer: No"); })
        , banner_("This is a warning", warning_style(configuration))
        , open_box_("Open box", { left_, 20, 150, 40 }, button_style_, [this] { box_.show(); })
        , show_banner_("Show banner", { left_, 70, 150, 40 }, button_style_, [this] { banner_.show(); })
        , search_({ left_, 20, std::max(40, width_ - left_ - 40), 40 }, search_box_style(configuration),
              "Type and press Enter", [this](const std::string& text) { say("Entered: " + text); })
        , slider_({ left_ + 10, 120, std::max(20, width_ - left_ - 70), 8 }, slider_style(configuration), 0.0,
              100.0, 50.0, [this](double v) { slider_text_ = value_text(v); })
        , slider_text_(value_text(50.0))
    {
        const AppIconStyle tile_style = app_icon_style(configuration);
        const std::vector<ShellCommand> commands = AppIcon::get_shell_commands(find_asset(ICON_FALLBACK));
        const int room = width_ - left_ - 30; // the page-indicator dots stand at the right edge
        // n tiles take n * 96 + (n - 1) * 8 pixels, hence the one gap added to the room. A room of
        // 650 gives 658 / 104 = 6 tiles, which take 616. The minimum of 1 keeps a tile on a very
        // narrow screen and keeps a negative number out of the unsigned cast.
        const auto fit = static_cast<std::size_t>(std::max(1, (room + TILE_GAP) / (TILE_SIZE + TILE_GAP)));
        for (std::size_t i = 0; i < commands.size() && i < fit; ++i) {
            const ShellCommand& c = commands[i];
            const Rect r { left_ + static_cast<int>(i) * (TILE_SIZE + TILE_GAP), 20, TILE_SIZE, TILE_SIZE };
            // A copy for the callback to own: `commands` is gone when the constructor ends, while
            // the tile can be chosen much later.
            const std::string name = c.name;
            tiles_.push_back(std::make_unique<AppIcon>(
                c.label, c.icon_path, r, tile_style, [this, name] { say("Chosen: " + name); }));
        }
    }

    // False when the gallery is to end.
    bool handle_event(const InputEvent& event)
    {
        // Tested before the box, so Escape ends the gallery even while the box is open, instead of
        // closing the box.
        if (event.kind == InputEvent::Kind::Quit || event.is_key(Key::Escape))
            return false;
        // The box is modal: while it shows, nothing else sees the events.
        if (box_.visible) {
            box_.handle_event(event);
            return true;
        }
        // The tabs go first and the active page is read afterwards, so an event that switches the
        // tab is also passed to the widgets of the page it opens.
        tabs_.handle_event(event);
        switch (tabs_.get_active_index()) {
        case BUTTONS:
            open_box_.handle_event(event);
            show_banner_.handle_event(event);
            break;
        case INPUT:
            search_.handle_event(event);
            slider_.handle_event(event);
            break;
        case LAUNCHER:
            for (auto& t : tiles_)
                t->handle_event(event);
            break;
        default:
            break;
        }
        return true;
    }

    // Runs whatever page is shown and also while the box is open, so a banner still times out
    // after the user has switched to another tab.
    void update()
    {
        banner_.update();
        search_.update();
    }

    // Later drawing covers earlier: background, tabs, the active page, the status line, then the
    // banner, and last the modal box on top of everything.
    void draw(DrawSurface& s)
    {
        fill(s, background_);
        tabs_.draw(s);
        // Draws only the tabs now scrolled into view, with window_end() one past the last of them.
        // `i` is the tab's place in the whole list, so it can be compared with `active`, while
        // tab_screen_y gives its place on the screen.
        for (int i = tabs_.first_visible; i < tabs_.window_end(); ++i)
            tabs_.tabs[static_cast<std::size_t>(i)].draw(s, tabs_.tab_screen_y(i), i == tabs_.active);
        switch (tabs_.get_active_index()) {
        case BUTTONS:
            open_box_.draw(s);
            show_banner_.draw(s);
            break;
        case INPUT:
            search_.draw(s);
            slider_.draw(s);
            label(s, slider_text_, { left_, 140 });
            break;
        case LAUNCHER:
            for (const auto& t : tiles_)
                t->draw(s);
            if (tiles_.empty())
                label(s, "No commands found through .PATH", { left_, 20 });
            break;
        default:
            break;
        }
        label(s, status_, { left_, height_ - 90 });
        banner_.draw(s);
        box_.draw(s);
    }

private:
    // Static, as the constructor calls it while the object is still being built. 50.0 gives
    // "Value: 50.0".
    static std::string value_text(double v)
    {
        char buf[32];
        std::snprintf(buf, sizeof buf, "Value: %.1f", v);
        return buf;
    }

    // The status line keeps only the latest message, while standard output gets each one.
    void say(const std::string& line)
    {
        status_ = line;
        print_line(line);
    }

    void label(DrawSurface& s, const std::string& text, Point at) const
    {
        // status_ is empty until a widget first reports something, and then there is nothing to
        // render.
        if (!text.empty())
            blit(s, label_font_.render(text, text_color_), at);
    }

    int width_;
    int height_;
    Color background_;
    Color text_color_;
    ButtonStyle button_style_; // the gallery's buttons and the box's
    TabManager tabs_;
    // The left edge of the page area, 10 pixels right of the first tab; it must stay declared
    // after tabs_.
    int left_;
    Font label_font_;
    MessageBox box_;
    WarningMessage banner_;
    Button open_box_;
    Button show_banner_;
    SearchBox search_;
    Slider slider_;
    std::string slider_text_;
    std::string status_;
    // Held by pointer, so that a tile keeps its address when the vector grows.
    std::vector<std::unique_ptr<AppIcon>> tiles_;
};

int run_gallery(const ConfigDict& configuration)
{
    const Settings cfg(configuration, Reader::Gallery);
    // The size is read before the platform starts, so a bad value raises its error with no window
    // opened.
    const int width = cfg.integer("screen.width");
    const int height = cfg.integer("screen.height");
    // Declared before the window and the gallery, so it is destroyed after them: the gallery's
    // fonts and the window go while the platform is still up.
    const PlatformGuard platform;
    {
        Window window(width, height, "Orro Widgets");
        WindowHost host(window);
        Gallery gallery(width, height, configuration);
        // The steps refer to the gallery by reference and are used only inside this block, where
        // it is alive. The loop learns that it should end from handle_event returning false.
        const FrameSteps steps { [&gallery](const InputEvent& event) { return gallery.handle_event(event); },
            [&gallery] { gallery.update(); }, [&gallery](DrawSurface& surface) { gallery.draw(surface); } };
        run_frame_loop(host, steps, FRAMES_PER_SECOND);
    }
    return 0;
}

} // namespace
} // namespace orro

namespace {

constexpr const char* HELP = R"(Usage: orro-widgets
       orro-widgets --help | --version

Shows the Orro widget toolkit in one full-screen window, so that you can see and try every widget. The tabs
on the left switch between three pages:
  Buttons    "Open box" opens the Yes/No confirmation box; "Show banner" shows the timed warning banner.
  Input      a text entry box (type, then Enter) and a slider with its value shown.
  Launcher   a tile for each of the first commands found in the folders of the environment variable
             ".PATH" (a name with a dot, so set it with env: env .PATH=/usr/bin orro-widgets).
What a button, box or tile does is written as one line on standard output. Escape or closing the window
quits.

It reads the same configuration as the player (orro.yaml in the per-user configuration folder, else beside
the program): screen.width and screen.height, and the toolkit's colours and font.name.

Exit status: 0 when closed; 1 when it cannot start (a message goes to standard error); 2 for a wrong
command line.
)";

} // namespace

int main(int argc, char** argv)
{
    orro::ignore_sigpipe();
    // The two options count only when they stand alone: `--help extra` falls through to the usage
    // message and status 2.
    if (argc > 1) {
        if (std::string_view(argv[1]) == "--help" && argc == 2) {
            std::fputs(HELP, stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
        if (std::string_view(argv[1]) == "--version" && argc == 2) {
            std::printf("orro-widgets %.*s\n", static_cast<int>(orro::program_version().size()),
                orro::program_version().data());
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
        orro::print_error_line("orro-widgets: it takes no arguments but --help or --version");
        orro::print_error_line("Try 'orro-widgets --help'.");
        return 2;
    }
    try {
        // Stored first, because config() on the next line hands back what was set here. Both calls
        // are inside the try, so an error in loading, in building the widgets or in the loop is
        // printed and ends with status 1.
        orro::set_config(orro::load_config());
        return orro::run_gallery(orro::config());
    } catch (const std::exception& e) {
        orro::print_error_line(std::string("orro-widgets: ") + e.what());
    }
    return 1;
}
