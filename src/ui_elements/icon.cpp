/*
 * Looks at the path first, then loads and scales inside one try block, so a standard exception
 * from either step ends in the filled square at the bottom.
 */
#include "ui_elements/icon.hpp"

#include "base/console.hpp"
#include "base/regular_file.hpp"
#include "gfx/picture_load.hpp"

#include <exception>

namespace orro {

DrawSurface load_icon(const std::string& path, Point size, Color fallback, const IconReport* report)
{
    const auto say = [report](const std::string& tail) {
        if (report)
            print_line(std::string(report->widget) + tail);
    };
    // Starts with the quote that closes the path: path `a.png` and name `Clock` give `'a.png' for
    // 'Clock'`.
    const std::string for_name = report ? "' for '" + std::string(report->name) + "'" : std::string();
    say(": Attempting to load '" + path + for_name);
    const OpenedFile::Failure looked = look_at_file(path).failure;
    // Only warns here; a missing path still goes on to `load_image`, and the exception's text
    // becomes the printed reason.
    if (looked != OpenedFile::Failure::None)
        say(" WARNING: File does not exist: " + path);
    try {
        // load_image never opens such a file either; this keeps the launcher's own line for it.
        if (looked == OpenedFile::Failure::Directory || looked == OpenedFile::Failure::NotRegular)
            throw GfxError("not a regular file: " + path);
        return smooth_scale(load_image(path), size.x, size.y);
    } catch (const std::exception& e) {
        say(": Failed to load icon '" + path + for_name + ". Error: " + e.what());
    }
    DrawSurface square(size.x, size.y);
    fill(square, fallback);
    return square;
}

} // namespace orro
