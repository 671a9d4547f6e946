// The one icon loader: a picture file scaled once to the icon's size, or, when the file cannot serve, a
// square of the owner's fallback colour in its place. The player's transport icons and the launcher tiles
// load theirs through it.
#pragma once

#include "base/geometry.hpp"
#include "gfx/surface.hpp"

#include <string>
#include <string_view>

namespace orro {

// Who loads an icon, for the lines that report the load: the widget's kind and the name of the thing the icon
// stands for. With a report the loader writes, on standard output:
//   "<widget>: Attempting to load '<path>' for '<name>'" first,
//   "<widget> WARNING: File does not exist: <path>" when the path names no regular file,
//   "<widget>: Failed to load icon '<path>' for '<name>'. Error: <why>" when the fallback takes its place.
struct IconReport {
    std::string_view widget;
    std::string_view name;
};

// The picture at `path` scaled to `size` (smoothly, alpha kept); a square of `fallback` that size when the
// file is missing, is no regular file (a folder or a pipe is never opened: reading a pipe could wait for
// ever), or cannot be read or decoded. A size that is not positive either way gives an empty image. Without a
// report nothing is written.
DrawSurface load_icon(
    const std::string& path, Point size, Color fallback, const IconReport* report = nullptr);

} // namespace orro
