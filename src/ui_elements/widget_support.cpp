#include "ui_elements/widget_support.hpp"

#include "config/config.hpp"
#include "config/config_keys.hpp"

#include <utf8proc.h>

namespace orro::ui {

Font widget_font(Reader reader)
{
    const Settings cfg(config(), reader);
    const std::string family = cfg.text("font.name");
    const int size = cfg.integer("font.size");
    return Font::from_family(family, size);
}

DrawSurface render_text(const Font& font, const std::string& text, Color color)
{
    try {
        return font.render(text, color);
    } catch (const GfxError&) {
        return DrawSurface(0, font.height());
    }
}

void blit_centered(DrawSurface& target, const DrawSurface& image, Point center)
{
    blit(target, image, { center.x - floor_div(image.width(), 2), center.y - floor_div(image.height(), 2) });
}

std::u32string decode_utf8(std::string_view text, bool* valid)
{
    std::u32string out;
    out.reserve(text.size());
    bool ok = true;
    const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    const auto n = static_cast<utf8proc_ssize_t>(text.size());
    utf8proc_ssize_t i = 0;
    while (i < n) {
        utf8proc_int32_t cp = -1;
        const utf8proc_ssize_t len = utf8proc_iterate(p + i, n - i, &cp);
        if (len <= 0 || cp < 0) {
            out.push_back(static_cast<char32_t>(0xDC00u + p[i]));
            ok = false;
            ++i;
        } else {
            out.push_back(static_cast<char32_t>(cp));
            i += len;
        }
    }
    if (valid)
        *valid = ok;
    return out;
}

std::string encode_utf8(std::u32string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char32_t c : text) {
        if (c >= 0xDC80 && c <= 0xDCFF) {
            out.push_back(static_cast<char>(static_cast<unsigned char>(c - 0xDC00)));
            continue;
        }
        utf8proc_uint8_t buf[4];
        if (!utf8proc_codepoint_valid(static_cast<utf8proc_int32_t>(c)))
            continue;
        const utf8proc_ssize_t len = utf8proc_encode_char(static_cast<utf8proc_int32_t>(c), buf);
        out.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(len));
    }
    return out;
}

} // namespace orro::ui
