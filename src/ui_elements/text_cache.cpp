#include "ui_elements/text_cache.hpp"

#include "gfx/drawing.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace orro {

namespace {

// The font's identity, the colour's four channels, the solid colour under the text (a zero byte for none,
// else a one and its channels) and the text, in one string.
std::string make_key(const Font& font, std::string_view text, Color color, std::optional<Color> under)
{
    const std::uint64_t id = font.id();
    std::string key(sizeof id + 4, '\0');
    std::memcpy(key.data(), &id, sizeof id);
    key[sizeof id + 0] = static_cast<char>(color.r);
    key[sizeof id + 1] = static_cast<char>(color.g);
    key[sizeof id + 2] = static_cast<char>(color.b);
    key[sizeof id + 3] = static_cast<char>(color.a);
    key += under ? '\1' : '\0';
    if (under) {
        key += static_cast<char>(under->r);
        key += static_cast<char>(under->g);
        key += static_cast<char>(under->b);
    }
    key += text;
    return key;
}

// The text's image drawn over a solid colour: every pixel opaque, as the text blended onto that colour.
DrawSurface composed_on(const DrawSurface& text, Color under)
{
    DrawSurface out(text.width(), text.height());
    fill(out, under);
    blit(out, text, { 0, 0 });
    return out;
}

// What an entry holds: its image's pixels and its key, stored twice (in the list and in the index).
std::size_t entry_bytes(const std::string& key, const DrawSurface& image)
{
    return static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(image.height()) * 4
        + 2 * key.size();
}

} // namespace

TextCache::TextCache(std::size_t capacity, std::size_t max_bytes)
    : capacity_(std::max<std::size_t>(capacity, 2))
    , max_bytes_(max_bytes)
{
}

const DrawSurface& TextCache::get(const Font& font, std::string_view text, Color color)
{
    return entry(font, text, color, std::nullopt).image;
}

const DrawSurface& TextCache::get_on(const Font& font, std::string_view text, Color color, Color under)
{
    // Over a colour that is not opaque the composed image would not be the text drawn over it.
    return entry(font, text, color, under.a == 255 ? std::optional<Color>(under) : std::nullopt).image;
}

int TextCache::width(const Font& font, std::string_view text, Color color)
{
    Entry& e = entry(font, text, color, std::nullopt);
    if (!e.width)
        e.width = font.text_width(std::string(text));
    return *e.width;
}

TextCache::Entry& TextCache::entry(
    const Font& font, std::string_view text, Color color, std::optional<Color> under)
{
    std::string key = make_key(font, text, color, under);
    if (auto it = index_.find(key); it != index_.end()) {
        entries_.splice(entries_.begin(), entries_, it->second);
        it->second->frame = frame_;
        return *it->second;
    }
    DrawSurface image = render_or_blank(font, std::string(text), color);
    if (under)
        image = composed_on(image, *under);
    entries_.push_front({ key, std::move(image), std::nullopt, frame_ });
    index_.emplace(std::move(key), entries_.begin());
    bytes_ += entry_bytes(entries_.front().key, entries_.front().image);
    // The list runs from the most recently used: once its last entry belongs to this frame, all do.
    while (entries_.size() > 1 && (entries_.size() > capacity_ || bytes_ > max_bytes_)
        && (frame_ == 0 || entries_.back().frame != frame_)) {
        bytes_ -= entry_bytes(entries_.back().key, entries_.back().image);
        index_.erase(entries_.back().key);
        entries_.pop_back();
    }
    return entries_.front();
}

} // namespace orro
