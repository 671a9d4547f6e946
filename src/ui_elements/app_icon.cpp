#include "ui_elements/app_icon.hpp"

#include "base/console.hpp"
#include "base/utf8.hpp"
#include "config/config.hpp"
#include "config/config_keys.hpp"
#include "gfx/picture_load.hpp"
#include "ui_elements/widget_support.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace orro {

namespace fs = std::filesystem;

namespace {

// The icon is 25 pixels smaller than the tile each way; not positive gives an empty image.
Point icon_size_for(Rect r)
{
    return { std::max(0, r.w - 25), std::max(0, r.h - 25) };
}

DrawSurface load_icon(const std::string& path, const std::string& name, Point size)
{
    print_line("AppIcon: Attempting to load '" + path + "' for '" + name + "'");
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (!fs::is_regular_file(status))
        print_line("AppIcon WARNING: File does not exist: " + path);
    try {
        // Something that exists but is no regular file (a folder, a pipe, a device) is not opened: reading a
        // pipe could wait for ever.
        if (fs::exists(status) && !fs::is_regular_file(status))
            throw GfxError("not a regular file: " + path);
        return smooth_scale(load_image(path), size.x, size.y);
    } catch (const std::exception& e) {
        print_line("AppIcon: Failed to load icon '" + path + "' for '" + name + "'. Error: " + e.what());
    }
    DrawSurface placeholder(size.x, size.y);
    fill(placeholder, { 255, 0, 0, 255 });
    return placeholder;
}

// Whether the operating system lets the running user execute the path and it is not a folder (links are
// followed: a broken link fails both tests).
bool is_executable_file(const fs::path& p)
{
    if (::access(p.c_str(), X_OK) != 0)
        return false;
    struct stat st { };
    if (::stat(p.c_str(), &st) != 0)
        return false;
    return !S_ISDIR(st.st_mode);
}

} // namespace

AppIcon::AppIcon(std::string name, std::string icon_path_, Rect rect_, Callback callback_)
    : Button(std::move(name), rect_, std::move(callback_))
    , icon_path(std::move(icon_path_))
{
    const Settings cfg(config(), Reader::AppIcon);
    const Color accent = cfg.colour("accent_color");
    _font_size = cfg.integer("font.size");
    bg_active = cfg.colour("colors.cell_active");
    bg_idle = cfg.colour("colors.cell_bg");
    border_radius = cfg.integer("radius.app_icon");
    border_color = cfg.colour("colors.accent", accent);
    text_color = cfg.colour("colors.text");
    icon = load_icon(icon_path, text, icon_size_for(rect));
}

Point AppIcon::icon_position() const
{
    return { rect.x + floor_div(rect.w, 2) - floor_div(icon.width(), 2), rect.y + 12 };
}

const Font& AppIcon::_caption_font(const std::string& family, int size) const
{
    if (!_caption || _caption->family != family || _caption->size != size)
        _caption = CaptionFont { family, size, Font::from_family(family, size) };
    return _caption->font;
}

void AppIcon::draw(DrawSurface& surface) const
{
    draw_rect(surface, hovered ? bg_active : bg_idle, rect, 0, border_radius);
    const Settings cfg(config(), Reader::AppIconHover);
    if (hovered) {
        const Color outline = cfg.colour("accent_color", border_color);
        draw_rect(surface, outline, outline_rect(), 3, border_radius + 3);
    }
    blit(surface, icon, icon_position());
    if (hovered) {
        const std::string family = cfg.text("font.name");
        const Font& caption_font = _caption_font(family, _font_size + 12);
        const DrawSurface caption = render_or_blank(caption_font, text, text_color);
        const Point center { floor_div(surface.width(), 2),
            surface.height() - floor_div(caption.height(), 2) - 15 };
        ui::blit_centered(surface, caption, center);
    }
}

std::u32string command_sort_key(const std::string& name)
{
    // Escaped bytes (U+DC80..U+DCFF) are surrogates, which the mapping leaves alone.
    return utf8::lower_full(utf8::decode(name));
}

std::vector<ShellCommand> AppIcon::get_shell_commands(const std::string& icon_fallback)
{
    const char* raw = std::getenv(".PATH");
    const std::string path_var = raw ? raw : "";

    std::vector<std::string> folders;
    std::size_t start = 0;
    while (true) {
        const std::size_t colon = path_var.find(':', start);
        folders.push_back(
            path_var.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
        if (colon == std::string::npos)
            break;
        start = colon + 1;
    }

    std::vector<ShellCommand> found;
    std::set<std::string> seen;
    for (const std::string& folder : folders) {
        const fs::path dir = folder.empty() ? fs::path(".") : fs::path(folder);
        std::error_code ec;
        fs::directory_iterator it(dir, ec);
        if (ec)
            continue;
        for (const fs::directory_iterator end; it != end; it.increment(ec)) {
            if (ec)
                break;
            const fs::path& p = it->path();
            const std::string name = p.filename().string();
            if (name.empty() || name.front() == '.')
                continue;
            if (!is_executable_file(p) || !seen.insert(name).second)
                continue;
            found.push_back({ name, name, icon_fallback });
        }
    }

    std::vector<std::pair<std::u32string, ShellCommand>> keyed;
    keyed.reserve(found.size());
    for (ShellCommand& c : found)
        keyed.emplace_back(command_sort_key(c.name), std::move(c));
    std::stable_sort(
        keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<ShellCommand> out;
    out.reserve(keyed.size());
    for (auto& k : keyed)
        out.push_back(std::move(k.second));
    return out;
}

} // namespace orro
