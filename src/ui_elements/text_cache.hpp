// Rendered texts kept between frames: a list redraws the same few rows every frame, and the player its
// title, artist and time; rendering a text costs far more than copying its image.
#pragma once

#include "base/geometry.hpp"
#include "gfx/surface.hpp"
#include "gfx/text.hpp"

#include <cstddef>
#include <cstdint>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace orro {

// Texts are keyed by the font's identity (Font::id), the colour and the text. The least recently used images
// are dropped once more than `capacity` are held or once they take more than `max_bytes` (4 bytes a pixel,
// and the text of their key twice), except those of the frame being drawn: a user that calls `new_frame`
// before drawing each frame keeps every text of that frame, so a frame whose texts pass the bounds (a page of
// very long titles) renders them once, not at every frame; the cache then holds at most `max_bytes` plus the
// images of one frame. Without `new_frame`, only the newest image is kept beyond the bounds. An image
// returned by `get` stays valid until the next call to `get` or `width`, and with frames until the next
// frame.

class TextCache {
public:
    static constexpr std::size_t DEFAULT_CAPACITY = 64;
    static constexpr std::size_t DEFAULT_MAX_BYTES = 8u * 1024 * 1024;

    explicit TextCache(std::size_t capacity = DEFAULT_CAPACITY, std::size_t max_bytes = DEFAULT_MAX_BYTES);

    // The text as render_or_blank makes it: rendered antialiased in the colour by the font, or, when the font
    // library cannot render it, an empty image of the font's height.
    const DrawSurface& get(const Font& font, std::string_view text, Color color);
    // The same text composed once on a solid colour (`under`, opaque): an opaque image that a frame copies
    // rather than blends, giving the pixels that drawing `get`'s image over that colour gives. Under a
    // colour that is not opaque, `get`'s image.
    const DrawSurface& get_on(const Font& font, std::string_view text, Color color, Color under);
    // Starts a frame: the texts asked for from here on are kept at least until the next one starts.
    void new_frame() { ++frame_; }
    // The text's width as the font measures it (Font::text_width), kept with its image: measured once, when
    // first asked for.
    int width(const Font& font, std::string_view text, Color color);

    std::size_t size() const { return entries_.size(); }
    std::size_t capacity() const { return capacity_; }
    // The bytes of the images held, with their keys.
    std::size_t bytes() const { return bytes_; }
    std::size_t max_bytes() const { return max_bytes_; }

private:
    struct Entry {
        std::string key;
        DrawSurface image;
        std::optional<int> width;
        std::uint64_t frame = 0; // the last frame that asked for it
    };

    // The entry of the text, made (and the oldest dropped past the bounds) when it is not held.
    Entry& entry(const Font& font, std::string_view text, Color color, std::optional<Color> under);

    std::size_t capacity_;
    std::size_t max_bytes_;
    std::size_t bytes_ = 0;
    std::uint64_t frame_ = 0; // 0 until the first new_frame
    std::list<Entry> entries_; // most recently used first
    std::unordered_map<std::string, std::list<Entry>::iterator> index_;
};

} // namespace orro
