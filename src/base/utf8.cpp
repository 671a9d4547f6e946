#include "base/utf8.hpp"

#include <utf8proc.h>

namespace orro::utf8 {

void append(std::string& out, char32_t cp)
{
    const auto value = static_cast<utf8proc_int32_t>(cp);
    utf8proc_uint8_t buf[4];
    const utf8proc_ssize_t n = utf8proc_encode_char(utf8proc_codepoint_valid(value) ? value : 0xFFFD, buf);
    out.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n));
}

std::size_t char_length(std::string_view text)
{
    if (text.empty())
        return 0;
    utf8proc_int32_t cp = -1;
    const utf8proc_ssize_t n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data()),
        static_cast<utf8proc_ssize_t>(text.size()), &cp);
    return n > 0 && cp >= 0 ? static_cast<std::size_t>(n) : 1;
}

bool is_valid(std::string_view text)
{
    while (!text.empty()) {
        utf8proc_int32_t cp = -1;
        const utf8proc_ssize_t n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data()),
            static_cast<utf8proc_ssize_t>(text.size()), &cp);
        if (n <= 0 || cp < 0)
            return false;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::size_t prefix_bytes(std::string_view text, std::size_t max_chars)
{
    std::size_t pos = 0;
    for (std::size_t i = 0; i < max_chars && pos < text.size(); ++i) {
        // ASCII needs no decoder.
        pos += static_cast<unsigned char>(text[pos]) < 0x80 ? 1 : char_length(text.substr(pos));
    }
    return pos;
}

void cut(std::string& text, std::size_t max_chars)
{
    if (text.size() > max_chars)
        text.resize(prefix_bytes(text, max_chars));
}

} // namespace orro::utf8
