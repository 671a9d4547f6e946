// The drawing target: a 32-bit ARGB image that owns its pixels (or views the window's), with its clip.
#pragma once

#include "base/geometry.hpp"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

struct SDL_Surface;

namespace orro {

// A failure of the drawing layer (an image that cannot be loaded or converted, a font that cannot be opened),
// carrying the library's error text.
class GfxError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A drawing target: the window's frame or an off-screen image. Always 32-bit ARGB with per-pixel alpha.
// A surface owns its pixels; it can be moved, not copied (use copy() for a duplicate).
class DrawSurface {
public:
    DrawSurface() = default;
    // A new image of that size, fully transparent. A size of 0 is allowed (an empty image).
    DrawSurface(int width, int height);
    // Takes ownership of an SDL surface, converting it to ARGB8888 when it is in another format.
    static DrawSurface adopt(SDL_Surface* surface);
    // A surface over 32-bit ARGB pixels that someone else owns (the window's own buffer), rows `pitch` bytes
    // apart. The pixels must outlive it; it never frees them.
    static DrawSurface view(void* pixels, int width, int height, int pitch);
    ~DrawSurface();
    DrawSurface(DrawSurface&& other) noexcept;
    DrawSurface& operator=(DrawSurface&& other) noexcept;
    DrawSurface(const DrawSurface&) = delete;
    DrawSurface& operator=(const DrawSurface&) = delete;

    [[nodiscard]] DrawSurface copy() const;

    bool valid() const { return surface_ != nullptr; }
    int width() const;
    int height() const;
    Point size() const { return { width(), height() }; }
    // Its rectangle at (0, 0), or of its size centred on a point.
    Rect bounds() const { return { 0, 0, width(), height() }; }
    Rect bounds_centered_on(Point c) const { return bounds().centered_on(c); }

    Color get_pixel(int x, int y) const;
    void set_pixel(int x, int y, Color c);

    // The clip rectangle confines all drawing; none means the whole surface. Under a limit it is cut to
    // the limit too.
    void set_clip(std::optional<Rect> clip);
    Rect clip() const;
    // Confines all drawing to `limit` as well, whatever clip is set meanwhile (none: no limit): a screen's
    // whole drawing then changes only the pixels inside the limit, as the whole frame has them there.
    void set_limit(std::optional<Rect> limit);

    SDL_Surface* sdl() const { return surface_; }
    // The image's identity: a number given to each image when it is made (0 for none), never given again and
    // carried along by a move. A cache keyed by it cannot take a new image for an old one that stood at the
    // same address.
    std::uint64_t id() const { return id_; }

    // Writes the surface as a PNG (tests save what they probed when a check fails).
    void save_png(const std::string& path) const;

private:
    explicit DrawSurface(SDL_Surface* s);
    SDL_Surface* surface_ = nullptr;
    std::uint64_t id_ = 0;
    std::optional<Rect> clip_asked_; // the clip as last set, before the limit cut it
    std::optional<Rect> limit_;
};

} // namespace orro

// Whoever holds a surface draws on it: the drawing operations come with it.
#include "gfx/drawing.hpp" // IWYU pragma: export
