// Rendered texts kept between frames: a list redraws the same few rows every frame, and rendering a text
// costs far more than copying its image.
#pragma once

#include "gfx/geometry.hpp"
#include "gfx/surface.hpp"
#include "gfx/text.hpp"

#include <cstddef>
#include <list>
#include <string>
#include <unordered_map>

namespace orro {

// The least recently used images are dropped once more than `capacity` are held or once they take more than
// `max_bytes` (4 bytes a pixel, and the text of their key twice): the cache holds at most `max_bytes` plus
// the newest image, however long the texts. An image returned by `get` stays valid until the next call to
// `get` (the newest entry is never the one dropped).
class TextCache {
public:
    static constexpr std::size_t DEFAULT_MAX_BYTES = 8u * 1024 * 1024;

    explicit TextCache(std::size_t capacity = 64, std::size_t max_bytes = DEFAULT_MAX_BYTES);

    // The text rendered antialiased in the colour by the font, exactly as Font::render makes it. A text that
    // the font cannot render (a failure of the font library) gives an empty image of the font's height, so
    // that a bad title leaves a blank instead of ending the program.
    const DrawSurface& get(const Font& font, const std::string& text, Color color);

    std::size_t size() const { return entries_.size(); }
    std::size_t capacity() const { return capacity_; }
    // The bytes of the images held, with their keys.
    std::size_t bytes() const { return bytes_; }
    std::size_t max_bytes() const { return max_bytes_; }

private:
    struct Entry {
        std::string key;
        DrawSurface image;
    };

    std::size_t capacity_;
    std::size_t max_bytes_;
    std::size_t bytes_ = 0;
    std::list<Entry> entries_; // most recently used first
    std::unordered_map<std::string, std::list<Entry>::iterator> index_;
};

} // namespace orro
