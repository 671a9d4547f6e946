#include "gfx/text_layout.hpp"

#include "base/utf8.hpp"

#include <algorithm>
#include <fribidi.h>
#include <hb.h>

namespace orro::layout {

namespace {

bool is_bidi_control(FriBidiCharType type, char32_t c)
{
    return FRIBIDI_IS_EXPLICIT(type) || FRIBIDI_IS_ISOLATE(type) || c == 0x200E || c == 0x200F || c == 0x061C;
}

bool is_neutral(hb_script_t script)
{
    return script == HB_SCRIPT_COMMON || script == HB_SCRIPT_INHERITED || script == HB_SCRIPT_UNKNOWN;
}

// Each code point's script, the neutral ones (spaces, digits, punctuation, combining marks) taking that of
// the text before them, or at the start that of the first text after them.
std::vector<Script> resolve_scripts(std::u32string_view text, std::vector<hb_script_t>& raw)
{
    hb_unicode_funcs_t* funcs = hb_unicode_funcs_get_default();
    raw.resize(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        raw[i] = hb_unicode_script(funcs, text[i]);
    std::vector<Script> out(text.size(), UNKNOWN_SCRIPT);
    Script last = UNKNOWN_SCRIPT;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!is_neutral(raw[i]))
            last = static_cast<Script>(hb_script_to_iso15924_tag(raw[i]));
        out[i] = last;
    }
    const auto first = std::find_if(raw.begin(), raw.end(), [](hb_script_t s) { return !is_neutral(s); });
    if (first != raw.end()) {
        const auto lead = static_cast<std::size_t>(first - raw.begin());
        std::fill(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(lead), out[lead]);
    }
    return out;
}

// The embedding level of each code point (rules X1 to I2, with the brackets' pairs), the paragraph's
// direction found from its first strong character; then rule L1 of the line: separators and the white space
// before them and at the line's end go back to the paragraph's level.
std::vector<FriBidiLevel> embedding_levels(const std::u32string& text, std::vector<FriBidiCharType>& types)
{
    const auto n = static_cast<FriBidiStrIndex>(text.size());
    const auto* chars = reinterpret_cast<const FriBidiChar*>(text.data());
    types = std::vector<FriBidiCharType>(text.size());
    std::vector<FriBidiBracketType> brackets(text.size());
    std::vector<FriBidiLevel> levels(text.size(), 0);
    fribidi_get_bidi_types(chars, n, types.data());
    fribidi_get_bracket_types(chars, n, types.data(), brackets.data());
    FriBidiParType direction = FRIBIDI_PAR_ON;
    if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &direction, levels.data())
        == 0) {
        std::fill(levels.begin(), levels.end(), FriBidiLevel(0));
        return levels;
    }
    const FriBidiLevel base = FRIBIDI_DIR_TO_LEVEL(direction);
    const auto trailing = [&](std::size_t end) {
        for (std::size_t k = end; k > 0; --k) {
            const FriBidiCharType t = types[k - 1];
            if (!(FRIBIDI_IS_SPACE(t) || FRIBIDI_IS_EXPLICIT_OR_BN(t) || FRIBIDI_IS_ISOLATE(t)))
                break;
            levels[k - 1] = base;
        }
    };
    for (std::size_t i = 0; i < text.size(); ++i)
        if (types[i] == FRIBIDI_TYPE_SS || types[i] == FRIBIDI_TYPE_BS) {
            levels[i] = base;
            trailing(i);
        }
    trailing(text.size());
    return levels;
}

// Rule L2 over whole runs: from the highest level down to the lowest odd one, every stretch of runs at that
// level or above is reversed.
void reorder(std::vector<Run>& runs)
{
    if (runs.empty())
        return;
    int highest = 0, lowest = 127;
    for (const Run& r : runs) {
        highest = std::max(highest, r.level);
        lowest = std::min(lowest, r.level);
    }
    const int lowest_odd = lowest % 2 == 1 ? lowest : lowest + 1;
    for (int level = highest; level >= lowest_odd; --level) {
        std::size_t i = 0;
        while (i < runs.size()) {
            if (runs[i].level < level) {
                ++i;
                continue;
            }
            std::size_t j = i;
            while (j < runs.size() && runs[j].level >= level)
                ++j;
            std::reverse(
                runs.begin() + static_cast<std::ptrdiff_t>(i), runs.begin() + static_cast<std::ptrdiff_t>(j));
            i = j;
        }
    }
}

} // namespace

bool is_plain_left_to_right(std::u32string_view text)
{
    for (const char32_t c : text) {
        if (c < 0x0590)
            continue; // Latin, Greek, Cyrillic and the rest below Hebrew go left to right
        const FriBidiCharType t = fribidi_get_bidi_type(c);
        if (FRIBIDI_IS_RTL(t) || t == FRIBIDI_TYPE_AN || is_bidi_control(t, c))
            return false;
    }
    return true;
}

std::vector<Run> lay_out(std::u32string_view input, FontChoice& fonts)
{
    std::u32string text(input);
    for (char32_t& c : text)
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = 0xFFFD;
    std::vector<FriBidiCharType> types;
    const std::vector<FriBidiLevel> levels = embedding_levels(text, types);
    std::vector<hb_script_t> raw_scripts;
    const std::vector<Script> scripts = resolve_scripts(text, raw_scripts);

    std::vector<Run> runs;
    int previous = -1; // the font of the last grapheme of text (not an emoji picture)
    int previous_level = -1;
    bool neutral_run = false; // the last run holds only spaces, digits and punctuation
    std::u32string grapheme;
    std::vector<std::size_t> origin;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t end = utf8::grapheme_end(text, pos);
        grapheme.clear();
        origin.clear();
        std::size_t first = end; // the grapheme's first code point that is drawn
        std::size_t base = end; // its first one that needs a glyph
        for (std::size_t k = pos; k < end; ++k) {
            if (is_bidi_control(types[k], text[k]))
                continue;
            grapheme.push_back(text[k]);
            origin.push_back(k);
            first = std::min(first, k);
            if (base == end && !utf8::is_default_ignorable(text[k]))
                base = k;
        }
        pos = end;
        if (grapheme.empty())
            continue;
        const bool emoji = utf8::is_emoji_grapheme(grapheme);
        const int level = levels[first];
        int font = 0;
        if (base == end) {
            font = std::max(previous, 0); // joiners and selectors alone draw nothing: keep the font
        } else if (!emoji && previous >= 0 && level == previous_level && is_neutral(raw_scripts[base])
            && fonts.has(previous, text[base])) {
            font = previous; // a space or a digit stays in the run it stands in
        } else {
            font = fonts.find(grapheme, emoji);
        }
        const Script script = scripts[base == end ? first : base];
        // A space or punctuation takes the script of the run it joins; a run of them alone takes that of the
        // letters that follow in the same font and direction.
        const bool neutral = base == end || is_neutral(raw_scripts[base]);
        if (!emoji && !runs.empty() && !runs.back().emoji && runs.back().font == font
            && runs.back().level == level && (runs.back().script == script || neutral || neutral_run)) {
            runs.back().text += grapheme;
            runs.back().origin.insert(runs.back().origin.end(), origin.begin(), origin.end());
            if (!neutral && neutral_run)
                runs.back().script = script;
            neutral_run = neutral_run && neutral;
        } else {
            runs.push_back({ grapheme, origin, font, level, script, emoji });
            neutral_run = neutral && !emoji;
        }
        if (!emoji) {
            previous = font;
            previous_level = level;
        }
    }
    reorder(runs);
    return runs;
}

std::string script_name(Script script)
{
    std::string name(4, ' ');
    for (int i = 0; i < 4; ++i)
        name[static_cast<std::size_t>(i)] = static_cast<char>((script >> (24 - 8 * i)) & 0xFF);
    return name;
}

} // namespace orro::layout
