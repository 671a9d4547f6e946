// The UTF-8 routines (base/utf8.hpp) on valid, invalid and boundary input (stray bytes, overlong forms,
// surrogates, values beyond U+10FFFF, cut characters), and which characters are printable.
#include "base/utf8.hpp"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orro {
namespace {

struct ByteCase {
    const char* name;
    std::string_view text;
    std::optional<char32_t> code_point; // of the first character, when it is valid
    std::size_t length; // its bytes, or the bytes one replacement character stands for
    utf8::Fault fault; // when it is not valid
};

const ByteCase BYTE_CASES[] = {
    { "ASCII", "A", U'A', 1, {} },
    { "NUL", std::string_view("\0x", 2), U'\0', 1, {} },
    { "two bytes", "\xC3\xA9!", U'\u00E9', 2, {} },
    { "three bytes", "\xE2\x82\xAC", U'\u20AC', 3, {} },
    { "last before the surrogates", "\xED\x9F\xBF", U'\uD7FF', 3, {} },
    { "a noncharacter is valid", "\xEF\xBF\xBF", U'\uFFFF', 3, {} },
    { "four bytes", "\xF0\x9F\x8E\xB5", U'\U0001F3B5', 4, {} },
    { "the last code point", "\xF4\x8F\xBF\xBF", U'\U0010FFFF', 4, {} },
    { "a continuation byte alone", "\x80", std::nullopt, 1, utf8::Fault::BadByte },
    { "overlong lead 0xC0", "\xC0\xAF", std::nullopt, 1, utf8::Fault::BadByte },
    { "overlong lead 0xC1", "\xC1\xBF", std::nullopt, 1, utf8::Fault::BadByte },
    { "lead beyond U+10FFFF", "\xF5\x80\x80\x80", std::nullopt, 1, utf8::Fault::BadByte },
    { "byte 0xFF", "\xFF", std::nullopt, 1, utf8::Fault::BadByte },
    { "two-byte lead at the end", "\xC3", std::nullopt, 1, utf8::Fault::EndsInside },
    { "three bytes of four at the end", "\xF0\x9F\x8E", std::nullopt, 3, utf8::Fault::EndsInside },
    // The end of the text is looked at before the bytes: 'A' is no continuation, yet the text ends first.
    { "ends before a non-continuation",
        "\xE2"
        "A",
        std::nullopt, 1, utf8::Fault::EndsInside },
    { "cut short by ASCII", "\xC3(b", std::nullopt, 1, utf8::Fault::CutShort },
    { "cut short after two of three", "\xE2\x82(", std::nullopt, 2, utf8::Fault::CutShort },
    { "overlong three bytes", "\xE0\x80\xAF", std::nullopt, 1, utf8::Fault::Malformed },
    { "surrogate", "\xED\xA0\x80", std::nullopt, 1, utf8::Fault::Malformed },
    { "overlong four bytes", "\xF0\x8F\xBF\xBF", std::nullopt, 1, utf8::Fault::Malformed },
    { "beyond U+10FFFF", "\xF4\x90\x80\x80", std::nullopt, 1, utf8::Fault::Malformed },
};

TEST(Utf8, DecodingAndFaultsOfTheFirstCharacter)
{
    for (const ByteCase& c : BYTE_CASES) {
        SCOPED_TRACE(c.name);
        const auto decoded = utf8::decode_char(c.text);
        ASSERT_EQ(decoded.has_value(), c.code_point.has_value());
        if (decoded) {
            EXPECT_EQ(decoded->code_point, *c.code_point);
            EXPECT_EQ(decoded->length, c.length);
            EXPECT_EQ(utf8::char_length(c.text), c.length);
        } else {
            EXPECT_EQ(utf8::fault(c.text), c.fault);
            EXPECT_EQ(utf8::ill_formed_length(c.text), c.length);
            EXPECT_EQ(utf8::char_length(c.text), 1u);
        }
        EXPECT_EQ(utf8::is_valid(c.text), c.code_point.has_value()); // every valid case is valid throughout
    }
    EXPECT_FALSE(utf8::decode_char(""));
    EXPECT_EQ(utf8::char_length(""), 0u);
    EXPECT_TRUE(utf8::is_valid(""));
}

TEST(Utf8, DecodeEscapesStrayBytesAndEncodeGivesThemBack)
{
    struct Case {
        std::string_view text;
        std::u32string code_points;
        bool valid;
    };
    const Case cases[] = {
        { "", U"", true },
        { "a\xC3\xA9\xF0\x9F\x8E\xB5", U"a\u00E9\U0001F3B5", true },
        // Each byte of an ill-formed part escapes on its own, the continuation bytes too.
        { "a\xFF"
          "b",
            U"a\xDCFF"
            "b",
            false },
        { "\xE2\x82", U"\xDCE2\xDC82", false },
        { "\xED\xA0\x80", U"\xDCED\xDCA0\xDC80", false },
        { "\xC0\xAF", U"\xDCC0\xDCAF", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
        bool valid = !c.valid;
        EXPECT_EQ(utf8::decode(c.text, &valid), c.code_points);
        EXPECT_EQ(valid, c.valid);
        EXPECT_EQ(utf8::encode(c.code_points), c.text);
    }
    // A surrogate that stands for no byte and a value beyond Unicode are left out; append gives U+FFFD.
    EXPECT_EQ(utf8::encode(U"a\xD800\xDC7F"
                           "b"),
        "ab");
    EXPECT_EQ(utf8::encode(std::u32string { U'a', char32_t { 0x110000 } }), "a");
    std::string out;
    utf8::append(out, 0xD800);
    utf8::append(out, 0x110000);
    utf8::append(out, U'\u00E9');
    EXPECT_EQ(out, "\xEF\xBF\xBD\xEF\xBF\xBD\xC3\xA9");
}

TEST(Utf8, CutsNeverSplitACharacter)
{
    const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB5"; // a, é (2), € (3), U+1F3B5 (4)
    struct Case {
        std::size_t limit;
        std::size_t by_chars; // prefix_bytes
        std::size_t by_bytes; // prefix_within
    };
    const Case cases[] = {
        { 0, 0, 0 },
        { 1, 1, 1 },
        { 2, 3, 1 },
        { 3, 6, 3 },
        { 5, 10, 3 },
        { 6, 10, 6 },
        { 9, 10, 6 },
        { 10, 10, 10 },
        { 100, 10, 10 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        EXPECT_EQ(utf8::prefix_bytes(text, c.limit), c.by_chars);
        EXPECT_EQ(utf8::prefix_within(text, c.limit), c.by_bytes);
        std::string cut = text;
        utf8::cut(cut, c.limit);
        EXPECT_EQ(cut, text.substr(0, c.by_chars));
    }
    // A byte that is not UTF-8 counts as a character of its own.
    EXPECT_EQ(utf8::prefix_bytes("\xFF\xFF"
                                 "ab",
                  3),
        3u);
    EXPECT_EQ(utf8::prefix_within("\xFF\xE2\x82"
                                  "ab",
                  2),
        2u);
}

TEST(Utf8, GraphemesHoldMarksJoinersModifiersAndFlags)
{
    struct Case {
        const char* name;
        std::u32string text;
        std::vector<std::size_t> ends; // where each grapheme ends
    };
    const Case cases[] = {
        { "letters", U"ab", { 1, 2 } },
        { "a letter with two marks", U"e\u0301\u0323x", { 3, 4 } },
        { "a lone mark, then a letter", U"\u0301a", { 1, 2 } },
        { "CR LF", U"\r\nx", { 2, 3 } },
        { "a Hangul syllable of jamo", U"\u1100\u1161\u11A8\u1100", { 3, 4 } },
        { "a family joined by ZWJ", U"\U0001F468\u200D\U0001F469\u200D\U0001F467!", { 5, 6 } },
        { "a skin-tone modifier", U"\U0001F44D\U0001F3FD\U0001F44D", { 2, 3 } },
        { "an emoji presentation selector", U"\u2764\uFE0F\u2764", { 2, 3 } },
        { "two flags, then a lone indicator", U"\U0001F1EF\U0001F1F5\U0001F1EB\U0001F1F7\U0001F1EF",
            { 2, 4, 5 } },
        { "joiners alone", std::u32string(5, 0x200D), { 5 } },
        { "a stray byte's escape", U"a\xDCFF\u0301", { 1, 3 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::size_t> ends;
        for (std::size_t pos = 0; pos < c.text.size(); pos = ends.back())
            ends.push_back(utf8::grapheme_end(c.text, pos));
        EXPECT_EQ(ends, c.ends);
        // Going back from each end finds the start of the same grapheme, also from inside one.
        std::size_t start = 0;
        for (const std::size_t end : c.ends) {
            EXPECT_EQ(utf8::grapheme_start(c.text, end), start);
            EXPECT_EQ(utf8::grapheme_start(c.text, end - 1 > start ? end - 1 : end), start);
            start = end;
        }
    }
    EXPECT_EQ(utf8::first_grapheme_bytes("e\xCC\x81t"), 3u);
    EXPECT_EQ(utf8::first_grapheme_bytes("\xF0\x9F\x87\xAF\xF0\x9F\x87\xB5x"), 8u);
    EXPECT_EQ(utf8::first_grapheme_bytes("\xFF\xCC\x81"), 3u); // a stray byte, shown as U+FFFD, takes a mark
    EXPECT_EQ(utf8::first_grapheme_bytes(""), 0u);
}

TEST(Utf8, TheTextLimitNeverCutsAGrapheme)
{
    struct Case {
        const char* name;
        std::string text;
        std::size_t limit;
        std::string kept;
    };
    const std::string family
        = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7"; // 5 code points
    const Case cases[] = {
        { "at a boundary",
            "ab\xCC\x81"
            "c",
            3, "ab\xCC\x81" },
        { "between a letter and its mark", "abe\xCC\x81", 3, "ab" },
        { "inside a ZWJ sequence", "x" + family, 4, "x" },
        { "after a ZWJ sequence", "x" + family + "y", 6, "x" + family },
        { "inside a flag", "a\xF0\x9F\x87\xAF\xF0\x9F\x87\xB5", 2, "a" },
        // A first grapheme longer than the limit: the bound wins.
        { "a letter with more marks than the limit", "e\xCC\x81\xCC\x81\xCC\x81\xCC\x81\xCC\x81", 3,
            "e\xCC\x81\xCC\x81" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string cut = c.text;
        utf8::cut(cut, c.limit);
        EXPECT_EQ(cut, c.kept);
    }
}

TEST(Utf8, EmojiPresentationAndIgnorables)
{
    struct Case {
        std::u32string grapheme;
        bool emoji;
    };
    const Case cases[] = {
        { U"\U0001F600", true },
        { U"\U0001F1EF\U0001F1F5", true }, // a flag
        { U"\u2764\uFE0F", true }, // asked for as emoji
        { U"1\uFE0F\u20E3", true }, // a keycap
        { U"\U0001F44D\U0001F3FD", true },
        { U"\u2764", false }, // text presentation by default
        { U"\u263A", false },
        { U"\U0001F600\uFE0E", false }, // asked for as text
        { U"\u00A9", false },
        { U"a", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "U+" << std::hex << static_cast<unsigned>(c.grapheme.front()));
        EXPECT_EQ(utf8::is_emoji_grapheme(c.grapheme), c.emoji);
    }
    for (const char32_t c : { U'\u200D', U'\uFE0F', U'\u202E', U'\u2067', U'\u00AD', U'\u200B' })
        EXPECT_TRUE(utf8::is_default_ignorable(c)) << std::hex << static_cast<unsigned>(c);
    for (const char32_t c : { U'a', U' ', char32_t { 0x0301 }, char32_t { 0x1F3FB }, char32_t { 0x110000 } })
        EXPECT_FALSE(utf8::is_default_ignorable(c)) << std::hex << static_cast<unsigned>(c);
}

TEST(PrintableTest, GeneralCategories)
{
    struct Case {
        char32_t c;
        bool printable;
    } cases[] = {
        { U'a', true },
        { U' ', true },
        { U'~', true },
        { 0xE9, true },
        { 0x1F600, true }, // emoji (So)
        { 0x0301, true }, // combining acute (Mn)
        { U'\t', false },
        { U'\r', false },
        { 0x1B, false },
        { 0x7F, false }, // Cc
        { 0xA0, false },
        { 0x3000, false }, // Zs other than the space
        { 0x2028, false },
        { 0x2029, false }, // Zl, Zp
        { 0x200B, false },
        { 0xFEFF, false }, // Cf
        { 0xE000, false }, // Co
        { 0x0378, false }, // Cn
        { 0xD800, false }, // Cs
        { 0x110000, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "U+" << std::hex << static_cast<unsigned>(c.c));
        EXPECT_EQ(utf8::is_printable(c.c), c.printable);
    }
}

// ---- Folding for search ----

TEST(FoldTest, CaseAndAccentsGoCompatibilityFormsArePlainAndCjkPassesThrough)
{
    struct Case {
        const char* text;
        const char* folded;
    } cases[] = {
        { "Hello World", "hello world" },
        { "\u00C9mile Zola", "emile zola" }, // precomposed accent
        { "E\u0301mile", "emile" }, // decomposed accent
        { "\u00C5NGSTR\u00D6M", "angstrom" },
        { "Stra\u00DFe", "strasse" }, // case folding, not lower-casing
        { "\u0130stanbul", "istanbul" }, // the dot above goes with the accents
        { "\u00D8ystein \u0141\u00F3d\u017A", "oystein lodz" }, // letters with a stroke
        { "\uFB01ve", "five" }, // a ligature
        { "\uFF21\uFF22\uFF23 \uFF11", "abc 1" }, // full-width forms
        { "\u0395\u03BB\u03BB\u03B7\u03BD\u03B9\u03BA\u03AC",
            "\u03B5\u03BB\u03BB\u03B7\u03BD\u03B9\u03BA\u03B1" },
        { "\u041C\u043E\u0441\u043A\u0432\u0430\u0301", "\u043C\u043E\u0441\u043A\u0432\u0430" },
        // CJK, Hangul and kana stay as they are: a voiced kana keeps its mark.
        { "\u6771\u4EAC\u4E8B\u5909", "\u6771\u4EAC\u4E8B\u5909" },
        { "\uD55C\uAD6D\uC5B4", "\uD55C\uAD6D\uC5B4" },
        { "\u304C\u3063\u3053\u3046", "\u304C\u3063\u3053\u3046" },
        { "a\xFF\xC3"
          "b",
            "ab" }, // bytes that are not UTF-8 are left out
        { "", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string folded = utf8::fold(c.text);
        EXPECT_EQ(folded, c.folded);
        // The first character alone folds as it does in the whole text.
        const auto first = utf8::decode_char(folded);
        EXPECT_EQ(utf8::fold_first(c.text), first ? first->code_point : 0);
    }
}

TEST(FoldTest, LettersAndDigits)
{
    for (const char32_t c : { U'a', U'Z', U'7', char32_t { 0xE9 }, char32_t { 0x6771 }, char32_t { 0x0661 } })
        EXPECT_TRUE(utf8::is_letter_or_digit(c)) << static_cast<unsigned>(c);
    for (const char32_t c :
        { U' ', U'/', U'-', char32_t { 0x0301 }, char32_t { 0x1F600 }, char32_t { 0xD800 } })
        EXPECT_FALSE(utf8::is_letter_or_digit(c)) << static_cast<unsigned>(c);
}

} // namespace
} // namespace orro
