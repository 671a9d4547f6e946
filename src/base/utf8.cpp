#include "base/utf8.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utf8proc.h>
#include <vector>

namespace orro::utf8 {

void append(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
        return;
    }
    const auto value = static_cast<utf8proc_int32_t>(cp);
    utf8proc_uint8_t buf[4];
    // A surrogate or a value above U+10FFFF is written as U+FFFD, whereas encode drops such values
    // before they get here. Four bytes hold the longest encoding.
    const utf8proc_ssize_t n = utf8proc_encode_char(utf8proc_codepoint_valid(value) ? value : 0xFFFD, buf);
    out.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n));
}

std::optional<Char> decode_char(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    utf8proc_int32_t cp = -1;
    const utf8proc_ssize_t n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data()),
        static_cast<utf8proc_ssize_t>(text.size()), &cp);
    // utf8proc answers malformed or truncated input with a negative length.
    if (n <= 0 || cp < 0)
        return std::nullopt;
    return Char { static_cast<char32_t>(cp), static_cast<std::size_t>(n) };
}

namespace {

std::uint8_t byte_at(std::string_view text, std::size_t i)
{
    return static_cast<std::uint8_t>(text[i]);
}

// The bytes of the character that a lead byte starts (0 for a byte that starts none), and the range of its
// second byte in a well-formed character: the narrower ranges after 0xE0, 0xED, 0xF0 and 0xF4 rule out
// overlong forms, surrogates and values beyond U+10FFFF.
struct Lead {
    std::size_t length = 0;
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
};

Lead lead(std::uint8_t b)
{
    // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII.
    if (b >= 0xC2 && b <= 0xDF)
        return { 2 };
    if (b >= 0xE0 && b <= 0xEF)
        return { 3, std::uint8_t(b == 0xE0 ? 0xA0 : 0x80), std::uint8_t(b == 0xED ? 0x9F : 0xBF) };
    if (b >= 0xF0 && b <= 0xF4)
        return { 4, std::uint8_t(b == 0xF0 ? 0x90 : 0x80), std::uint8_t(b == 0xF4 ? 0x8F : 0xBF) };
    // Continuation bytes end up here, and ASCII too, so length 0 marks a bad byte only in text
    // that failed to decode.
    return {};
}

bool is_continuation(std::uint8_t b)
{
    return (b & 0xC0) == 0x80;
}

} // namespace

// Expects non-empty text whose first character decode_char has rejected. E2 82 at the end of the
// text gives EndsInside, E2 28 A1 gives CutShort, and ED A0 80 gives Malformed: its bytes have the
// right shape but encode a surrogate.
Fault fault(std::string_view text)
{
    const Lead l = lead(byte_at(text, 0));
    if (l.length == 0)
        return Fault::BadByte;
    if (l.length > text.size())
        return Fault::EndsInside;
    for (std::size_t k = 1; k < l.length; ++k)
        if (!is_continuation(byte_at(text, k)))
            return Fault::CutShort;
    return Fault::Malformed;
}

// Counts the lead byte and the following bytes that could still belong to a well-formed character.
// E2 82 41 gives 2; ED A0 80 gives 1, because 0xED allows a second byte only up to 0x9F. The text
// must not be empty, and the answer is at least 1.
std::size_t ill_formed_length(std::string_view text)
{
    const Lead l = lead(byte_at(text, 0));
    std::size_t good = 1;
    while (good < l.length && good < text.size()) {
        const std::uint8_t b = byte_at(text, good);
        if (b < (good == 1 ? l.low : 0x80) || b > (good == 1 ? l.high : 0xBF))
            break;
        ++good;
    }
    return good;
}

std::u32string decode(std::string_view text, bool* valid)
{
    std::u32string out;
    out.reserve(text.size());
    bool ok = true;
    std::size_t i = 0;
    while (i < text.size()) {
        if (const auto c = decode_char(text.substr(i))) {
            out.push_back(c->code_point);
            i += c->length;
        } else {
            // Only bytes from 0x80 up fail, so the result lies in U+DC80 to U+DCFF: 0xFF becomes
            // U+DCFF. Real text cannot produce these values, as encoded surrogates are rejected.
            out.push_back(static_cast<char32_t>(0xDC00u + byte_at(text, i)));
            ok = false;
            ++i;
        }
    }
    if (valid)
        *valid = ok;
    return out;
}

std::string encode(std::u32string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char32_t c : text) {
        // Has to come before the validity test, which refuses surrogates and would lose the bytes
        // that decode kept.
        if (c >= 0xDC80 && c <= 0xDCFF)
            out.push_back(static_cast<char>(static_cast<unsigned char>(c - 0xDC00)));
        else if (utf8proc_codepoint_valid(static_cast<utf8proc_int32_t>(c)))
            append(out, c);
    }
    return out;
}

std::size_t char_length(std::string_view text)
{
    if (text.empty())
        return 0;
    const auto c = decode_char(text);
    // A malformed byte counts as one character, so loops that step by this length always advance
    // until the text is empty.
    return c ? c->length : 1;
}

bool is_valid(std::string_view text)
{
    while (!text.empty()) {
        const auto c = decode_char(text);
        if (!c)
            return false;
        text.remove_prefix(c->length);
    }
    return true;
}

std::string from_latin1(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes)
        append(out, static_cast<unsigned char>(c));
    return out;
}

bool ends_with_ascii_folded(std::string_view text, std::string_view suffix)
{
    if (text.size() < suffix.size())
        return false;
    const std::string_view end = text.substr(text.size() - suffix.size());
    for (std::size_t i = 0; i < end.size(); ++i) {
        const char c = end[i] >= 'A' && end[i] <= 'Z' ? static_cast<char>(end[i] + 32) : end[i];
        if (c != suffix[i])
            return false;
    }
    return true;
}

// Turns a character count into a byte offset: for "aé€" and 2 characters it gives 1 + 2 = 3.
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
    if (text.size() <= max_chars)
        return;
    const std::size_t bytes = prefix_bytes(text, max_chars);
    if (bytes == text.size())
        return;
    // The cut is inside a grapheme when the kept characters and the next one do not break: go back to the
    // start of the grapheme that the last kept character belongs to. Marks, joiners and modifiers only ever
    // attach forwards, so the grapheme is found from the kept characters and the one after them.
    std::u32string head = decode(std::string_view(text).substr(0, bytes));
    const std::size_t next_length = char_length(std::string_view(text).substr(bytes));
    const std::u32string next = decode(std::string_view(text).substr(bytes, next_length));
    head += next;
    const std::size_t kept = head.size() - next.size();
    const std::size_t start = grapheme_start(head, head.size());
    if (start >= kept) {
        text.resize(bytes); // the next character starts a grapheme of its own
        return;
    }
    // A first grapheme longer than the limit is cut at the limit: the bound wins.
    text.resize(start == 0 ? bytes : encode(std::u32string_view(head).substr(0, start)).size());
}

std::size_t prefix_within(std::string_view text, std::size_t max_bytes)
{
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t n = char_length(text.substr(pos));
        // pos never exceeds max_bytes, so the subtraction cannot wrap. For "a€" and 3 bytes, the
        // euro sign needs 3 with 2 left, and the answer is 1.
        if (n > max_bytes - pos)
            break;
        pos += n;
    }
    return pos;
}

namespace {

// A code point as utf8proc takes it: a surrogate escape or a value beyond Unicode becomes U+FFFD, which
// breaks from everything around it the way a stray byte should.
utf8proc_int32_t as_code_point(char32_t c)
{
    return c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF) ? static_cast<utf8proc_int32_t>(c) : 0xFFFD;
}

} // namespace

std::size_t grapheme_end(std::u32string_view text, std::size_t pos)
{
    utf8proc_int32_t state = 0;
    std::size_t i = pos + 1;
    while (i < text.size()
        && !utf8proc_grapheme_break_stateful(as_code_point(text[i - 1]), as_code_point(text[i]), &state))
        ++i;
    return std::min(i, text.size());
}

std::size_t grapheme_start(std::u32string_view text, std::size_t pos)
{
    // The rules carry state from the start of a grapheme (regional indicator pairs, emoji ZWJ sequences):
    // walk the graphemes from the text's start.
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = grapheme_end(text, start);
        if (end >= pos)
            return start;
        start = end;
    }
    return start;
}

std::size_t first_grapheme_bytes(std::string_view text)
{
    if (text.empty())
        return 0;
    // Decode only what the first grapheme can take: a character at a time until the next one breaks.
    std::u32string head;
    std::size_t bytes = 0;
    while (bytes < text.size()) {
        const std::size_t n = char_length(text.substr(bytes));
        head += decode(text.substr(bytes, n));
        if (head.size() > 1 && grapheme_end(head, 0) < head.size())
            return bytes;
        bytes += n;
    }
    return bytes;
}

std::vector<std::size_t> grapheme_ends(std::string_view text)
{
    // Each code point's end in bytes, then the graphemes' ends among them.
    std::u32string cps;
    std::vector<std::size_t> byte_end;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t n = char_length(text.substr(pos));
        cps += decode(text.substr(pos, n));
        pos += n;
        byte_end.push_back(pos);
    }
    std::vector<std::size_t> ends;
    for (std::size_t i = 0; i < cps.size();) {
        i = grapheme_end(cps, i);
        ends.push_back(byte_end[i - 1]);
    }
    return ends;
}

bool is_default_ignorable(char32_t c)
{
    return c <= 0x10FFFF && utf8proc_get_property(static_cast<utf8proc_int32_t>(c))->ignorable;
}

bool is_emoji_grapheme(std::u32string_view grapheme)
{
    if (grapheme.empty())
        return false;
    const auto pictograph = [](char32_t c) {
        return c <= 0x10FFFF
            && utf8proc_get_property(static_cast<utf8proc_int32_t>(c))->boundclass
            == UTF8PROC_BOUNDCLASS_EXTENDED_PICTOGRAPHIC;
    };
    const char32_t base = grapheme.front();
    if (base >= 0x1F1E6 && base <= 0x1F1FF)
        return true; // a regional indicator: a flag
    bool joined = false;
    for (const char32_t c : grapheme) {
        if (c == 0xFE0F || (c >= 0x1F3FB && c <= 0x1F3FF))
            return true; // emoji presentation, a skin-tone modifier
        if (c == 0xFE0E)
            return false; // text presentation asked for
        joined = joined || c == 0x200D;
    }
    return pictograph(base) && (base >= 0x1F000 || joined);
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
        // Asked before is_cased because a modifier letter such as U+02B0 is both, and has to be
        // stepped over.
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
        // The first code point that is not ignorable settles it. In "ΟΔΟΣ" none follows, so the
        // sigma is final; in "ΣΟΦΟΣ" the first sigma has no cased letter before it and is not.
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
        // Catches cased code points of other categories, such as the Roman numeral U+2160, which
        // is a letter number.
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

// Works on whole text, not single code points, because a sigma depends on its neighbours. They are
// read from the input, so what has already been lowered does not matter.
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
            // Surrogates that stand for undecodable bytes pass unchanged, so encode can still
            // restore them.
            out.push_back(c);
        }
    }
    return out;
}

bool is_printable(char32_t c)
{
    if (c == U' ')
        return true;
    if (c > 0x10FFFF)
        return false;
    switch (utf8proc_category(static_cast<utf8proc_int32_t>(c))) {
    case UTF8PROC_CATEGORY_CC:
    case UTF8PROC_CATEGORY_CF:
    case UTF8PROC_CATEGORY_CS:
    case UTF8PROC_CATEGORY_CO:
    case UTF8PROC_CATEGORY_CN:
    case UTF8PROC_CATEGORY_ZS:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
        return false;
    default:
        return true;
    }
}

namespace {

// The combining marks that accents are made of once Latin, Greek and Cyrillic letters are decomposed: the
// Combining Diacritical Marks and their Extended and Supplement blocks, those for symbols and the half marks.
bool is_accent_mark(utf8proc_int32_t c)
{
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF)
        || (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F);
}

// Letters with a stroke or without their dot that no decomposition takes apart (after case folding).
utf8proc_int32_t base_letter(utf8proc_int32_t c)
{
    switch (c) {
    case 0x00F8: // ø
        return 'o';
    case 0x0142: // ł
        return 'l';
    case 0x0111: // đ
        return 'd';
    case 0x0127: // ħ
        return 'h';
    case 0x0167: // ŧ
        return 't';
    case 0x0131: // ı
        return 'i';
    default:
        return c;
    }
}

char ascii_lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

std::string fold(std::string_view text)
{
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        std::string out(text);
        std::transform(out.begin(), out.end(), out.begin(), ascii_lower);
        return out;
    }
    // Only valid UTF-8 reaches utf8proc: a stray byte is left out here.
    std::string valid_text;
    valid_text.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (const auto c = decode_char(text.substr(i))) {
            valid_text.append(text.substr(i, c->length));
            i += c->length;
        } else {
            ++i;
        }
    }
    // Decomposition (compatibility forms included) with case folding, in canonical order. A code point
    // decomposes to at most 18 (U+FDFA), so the first guess of the room rarely needs a second pass.
    constexpr auto OPTIONS
        = static_cast<utf8proc_option_t>(UTF8PROC_DECOMPOSE | UTF8PROC_COMPAT | UTF8PROC_CASEFOLD);
    std::vector<utf8proc_int32_t> points(valid_text.size() + 8);
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(valid_text.data());
    const auto length = static_cast<utf8proc_ssize_t>(valid_text.size());
    utf8proc_ssize_t n = utf8proc_decompose(
        bytes, length, points.data(), static_cast<utf8proc_ssize_t>(points.size()), OPTIONS);
    if (n > static_cast<utf8proc_ssize_t>(points.size())) {
        points.resize(static_cast<std::size_t>(n));
        n = utf8proc_decompose(bytes, length, points.data(), n, OPTIONS);
    }
    if (n < 0)
        return {};
    points.resize(static_cast<std::size_t>(n));
    std::erase_if(points, is_accent_mark);
    std::transform(points.begin(), points.end(), points.begin(), base_letter);
    // Composed again: what stays of a decomposed character (a Hangul syllable, a voiced kana) is whole again.
    // The composition only shortens the text, and writes UTF-8 into the same room.
    points.push_back(0);
    const utf8proc_ssize_t composed = utf8proc_normalize_utf32(
        points.data(), static_cast<utf8proc_ssize_t>(points.size() - 1), UTF8PROC_COMPOSE);
    std::string out;
    out.reserve(static_cast<std::size_t>(std::max<utf8proc_ssize_t>(composed, 0)));
    for (utf8proc_ssize_t i = 0; i < composed; ++i)
        append(out, static_cast<char32_t>(points[static_cast<std::size_t>(i)]));
    return out;
}

char32_t fold_first(std::string_view text)
{
    // The first code point of fold() of the first character, without its allocations: a list that walks
    // 100,000 rows for the next one that starts with a letter folds each row's first character.
    const auto first = decode_char(text);
    if (!first)
        return 0;
    const char32_t c = first->code_point;
    if (c < 0x80)
        return static_cast<char32_t>(ascii_lower(static_cast<char>(c)));
    // Kana, CJK ideographs and Hangul syllables have no case or accents, and fold() composes a decomposed
    // syllable or voiced kana again: the character stays as it is.
    if ((c >= 0x3040 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7A3)
        || (c >= 0x20000 && c <= 0x3FFFF))
        return c;
    utf8proc_int32_t points[32];
    int boundclass = 0;
    const utf8proc_ssize_t n = utf8proc_decompose_char(static_cast<utf8proc_int32_t>(c), points, 32,
        static_cast<utf8proc_option_t>(UTF8PROC_DECOMPOSE | UTF8PROC_COMPAT | UTF8PROC_CASEFOLD),
        &boundclass);
    for (utf8proc_ssize_t i = 0; i < std::min<utf8proc_ssize_t>(n, 32); ++i)
        if (!is_accent_mark(points[i]))
            return static_cast<char32_t>(base_letter(points[i]));
    return 0;
}

bool is_letter_or_digit(char32_t c)
{
    if (!valid(c))
        return false;
    switch (category(c)) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_NL:
    case UTF8PROC_CATEGORY_NO:
        return true;
    default:
        return false;
    }
}

std::string fold_case(std::string_view text)
{
    const int options = UTF8PROC_COMPOSE | UTF8PROC_CASEFOLD;
    utf8proc_uint8_t* out = nullptr;
    const utf8proc_ssize_t n = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(text.data()),
        static_cast<utf8proc_ssize_t>(text.size()), &out, static_cast<utf8proc_option_t>(options));
    if (n < 0) {
        std::string lowered(text);
        for (char& c : lowered)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return lowered;
    }
    std::string folded(reinterpret_cast<const char*>(out), static_cast<std::size_t>(n));
    std::free(out);
    return folded;
}

} // namespace orro::utf8
