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

namespace {

struct Range {
    char32_t first;
    char32_t last;
};

template <std::size_t N> bool in(const Range (&ranges)[N], char32_t c)
{
    for (const Range& r : ranges)
        if (c >= r.first && c <= r.last)
            return true;
    return false;
}

// Other_Lowercase and Other_Uppercase (PropList.txt, Unicode 15): cased code points outside the letter
// categories, such as ordinal indicators, modifier letters, Roman numerals and circled letters.
constexpr Range OTHER_CASED[] = {
    { 0x00AA, 0x00AA },
    { 0x00BA, 0x00BA },
    { 0x02B0, 0x02B8 },
    { 0x02C0, 0x02C1 },
    { 0x02E0, 0x02E4 },
    { 0x0345, 0x0345 },
    { 0x037A, 0x037A },
    { 0x10FC, 0x10FC },
    { 0x1D2C, 0x1D6A },
    { 0x1D78, 0x1D78 },
    { 0x1D9B, 0x1DBF },
    { 0x2071, 0x2071 },
    { 0x207F, 0x207F },
    { 0x2090, 0x209C },
    { 0x2160, 0x217F },
    { 0x24B6, 0x24E9 },
    { 0x2C7C, 0x2C7D },
    { 0xA69C, 0xA69D },
    { 0xA770, 0xA770 },
    { 0xA7F2, 0xA7F4 },
    { 0xA7F8, 0xA7F9 },
    { 0xAB5C, 0xAB5F },
    { 0xAB69, 0xAB69 },
    { 0x10780, 0x10780 },
    { 0x10783, 0x10785 },
    { 0x10787, 0x107B0 },
    { 0x107B2, 0x107BA },
    { 0x1E030, 0x1E06D },
    { 0x1F130, 0x1F149 },
    { 0x1F150, 0x1F169 },
    { 0x1F170, 0x1F189 },
};

// The punctuation that is case-ignorable besides the mark, format and modifier categories: the word-break
// classes MidLetter, MidNumLet and Single_Quote.
constexpr Range IGNORABLE_PUNCTUATION[] = {
    { 0x0027, 0x0027 },
    { 0x002E, 0x002E },
    { 0x003A, 0x003A },
    { 0x00B7, 0x00B7 },
    { 0x0387, 0x0387 },
    { 0x055F, 0x055F },
    { 0x05F4, 0x05F4 },
    { 0x2018, 0x2019 },
    { 0x2024, 0x2024 },
    { 0x2027, 0x2027 },
    { 0xFE13, 0xFE13 },
    { 0xFE52, 0xFE52 },
    { 0xFE55, 0xFE55 },
    { 0xFF07, 0xFF07 },
    { 0xFF0E, 0xFF0E },
    { 0xFF1A, 0xFF1A },
};

bool valid(char32_t c)
{
    return utf8proc_codepoint_valid(static_cast<utf8proc_int32_t>(c));
}

utf8proc_category_t category(char32_t c)
{
    return utf8proc_category(static_cast<utf8proc_int32_t>(c));
}

constexpr char32_t CAPITAL_SIGMA = 0x03A3;
constexpr char32_t SMALL_SIGMA = 0x03C3;
constexpr char32_t FINAL_SIGMA = 0x03C2;

// Final_Sigma: the sigma at `i` follows a cased letter (with case-ignorable code points between) and is not
// followed by one (likewise).
bool ends_word(std::u32string_view text, std::size_t i)
{
    std::size_t k = i;
    bool after_cased = false;
    while (k > 0) {
        const char32_t c = text[--k];
        if (is_case_ignorable(c))
            continue;
        after_cased = is_cased(c);
        break;
    }
    if (!after_cased)
        return false;
    for (k = i + 1; k < text.size(); ++k) {
        if (is_case_ignorable(text[k]))
            continue;
        return !is_cased(text[k]);
    }
    return true;
}

} // namespace

bool is_cased(char32_t c)
{
    if (!valid(c))
        return false;
    switch (category(c)) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
        return true;
    default:
        return in(OTHER_CASED, c);
    }
}

bool is_case_ignorable(char32_t c)
{
    if (!valid(c))
        return false;
    switch (category(c)) {
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_ME:
    case UTF8PROC_CATEGORY_CF:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_SK:
        return true;
    default:
        return in(IGNORABLE_PUNCTUATION, c);
    }
}

std::u32string lower_full(std::u32string_view text)
{
    std::u32string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t c = text[i];
        if (c == 0x0130) {
            out += U"i\u0307";
        } else if (c == CAPITAL_SIGMA) {
            out.push_back(ends_word(text, i) ? FINAL_SIGMA : SMALL_SIGMA);
        } else if (valid(c)) {
            out.push_back(static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(c))));
        } else {
            out.push_back(c);
        }
    }
    return out;
}

} // namespace orro::utf8
