/*
 * Draws an application tile and lists the commands that such tiles can offer. A tile loads its
 * icon once when built, then paints its fill and icon, adding an outline and a caption at the foot
 * of the surface while hovered. The command list comes from a colon-separated set of folders in
 * the environment, filtered to executable files, with one entry per name, sorted without regard to
 * case.
 */
#include "ui_elements/app_icon.hpp"

#include "base/regular_file.hpp"
#include "base/utf8.hpp"
#include "ui_elements/icon.hpp"
#include "ui_elements/widget_support.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <set>
#include <unistd.h>
#include <utility>

namespace orro {

namespace fs = std::filesystem;

namespace {

// The icon is 25 pixels smaller than the tile each way; not positive gives an empty image.
Point icon_size_for(Rect r)
{
    // A 100 x 80 tile gives a 75 x 55 icon; a tile 20 wide gives width 0.
    return { std::max(0, r.w - 25), std::max(0, r.h - 25) };
}

// Whether the operating system lets the running user execute the path and it is not a folder (links are
// followed: a broken link fails both tests).
bool is_executable_file(const fs::path& p)
{
    // A folder the user may enter passes this test as well, so the second look is needed to reject
    // it.
    if (::access(p.c_str(), X_OK) != 0)
        return false;
    const OpenedFile::Failure looked = look_at_file(p.string()).failure;
    return looked != OpenedFile::Failure::Examine && looked != OpenedFile::Failure::Directory;
}

} // namespace

AppIcon::AppIcon(
    std::string name, std::string icon_path_, Rect rect_, const AppIconStyle& style, Callback callback_)
    : Button(std::move(name), rect_, ui::open_font(style.caption), std::move(callback_))
    , bg_active(style.hover_fill)
    , bg_idle(style.fill)
    , border_radius(style.radius)
    , border_color(style.border)
    , outline_color(style.outline)
    , text_color(style.text)
    , icon_path(std::move(icon_path_))
{
    // The parameters `name` and `icon_path_` have been moved from by now, so the members are read
    // instead.
    const IconReport report { "AppIcon", text };
    icon = load_icon(icon_path, icon_size_for(rect), ICON_FALLBACK, &report);
}

Point AppIcon::icon_position() const
{
    // Each half is rounded down by itself: a tile 100 wide with an icon 75 wide gives an offset of
    // 50 - 37 = 13.
    return { rect.x + floor_div(rect.w, 2) - floor_div(icon.width(), 2), rect.y + 12 };
}

void AppIcon::draw(DrawSurface& surface) const
{
    draw_rect(surface, hovered ? bg_active : bg_idle, rect, 0, border_radius);
    if (hovered)
        draw_rect(surface, outline_color, outline_rect(), 3, border_radius + 3);
    blit(surface, icon, icon_position());
    if (hovered) {
        const DrawSurface caption = render_or_blank(font, text, text_color);
        // Leaves 15 pixels below the caption: on a surface 320 high, a caption 20 high is centred
        // at 295 and ends at 305.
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
    // A null pointer must not reach std::string. An unset variable becomes one empty entry, read
    // below as the current folder.
    const std::string path_var = raw ? raw : "";

    std::vector<std::string> folders;
    std::size_t start = 0;
    // Empty entries are kept: "/a::/b" gives "/a", "" and "/b".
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
        // With an error code, a folder that cannot be opened is skipped instead of throwing and
        // losing the whole list.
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
            // The executable test comes first, so a plain file in an earlier folder does not claim
            // the name. Among executables the earliest folder wins.
            if (!is_executable_file(p) || !seen.insert(name).second)
                continue;
            found.push_back({ name, name, icon_fallback });
        }
    }

    std::vector<std::pair<std::u32string, ShellCommand>> keyed;
    keyed.reserve(found.size());
    // Keys are made once per command, not at each comparison. The key is complete before
    // emplace_back moves the command out.
    for (ShellCommand& c : found)
        keyed.emplace_back(command_sort_key(c.name), std::move(c));
    // Names with equal keys, such as "Make" and "make", stay in the order found.
    std::stable_sort(
        keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<ShellCommand> out;
    out.reserve(keyed.size());
    for (auto& k : keyed)
        out.push_back(std::move(k.second));
    return out;
}

} // namespace orro
