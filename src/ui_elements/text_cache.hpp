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

// The least recently used images are dropped once more than `capacity` are held. An image returned by `get`
// stays valid until the next call to `get` (the newest entry is never the one dropped).
class TextCache {
public:
    explicit TextCache(std::size_t capacity = 64);

    // The text rendered antialiased in the colour by the font, exactly as Font::render makes it. A text that
    // the font cannot render (a failure of the font library) gives an empty image of the font's height, so
    // that a bad title leaves a blank instead of ending the program.
    const DrawSurface& get(const Font& font, const std::string& text, Color color);

    std::size_t size() const { return entries_.size(); }
    std::size_t capacity() const { return capacity_; }

private:
    struct Entry {
        std::string key;
        DrawSurface image;
    };

    std::size_t capacity_;
    std::list<Entry> entries_; // most recently used first
    std::unordered_map<std::string, std::list<Entry>::iterator> index_;
};

} // namespace orro
