// Reading YAML (config/yaml_reader.cpp): core-schema scalars, single-quoted texts against libfyaml's, the
// structure with aliases and keys, the failures and their origins, and what no reader reads.
#include "config/config.hpp"
#include "support/config_support.hpp"
#include "support/files.hpp"
#include "support/widget_config.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <libfyaml.h>
#include <limits>
#include <optional>
#include <random>
#include <string>

namespace orro {
namespace {

using test::error_of;
using test::parse;

TEST(ConfigSchema, PlainScalarsResolveByTheCoreSchema)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::string_view yaml;
        ConfigValue expected;
    };
    const Case cases[] = {
        { "123", 123 },
        { "\"123\"", "123" },
        { "'123'", "123" },
        { "-17", -17 },
        { "+17", 17 },
        { "017", 17 },
        { "0o17", 15 },
        { "0x1F", 31 },
        { "0xff", 255 },
        { "9223372036854775807", std::int64_t { 9223372036854775807 } },
        { "-9223372036854775808", std::numeric_limits<std::int64_t>::min() },
        { "9223372036854775808", 9223372036854775808.0 },
        { "0x10000000000000000", 18446744073709551616.0 },
        { "1.5", 1.5 },
        { "-.5", -0.5 },
        { "1.", 1.0 },
        { "1e3", 1000.0 },
        { "+2.5E-1", 0.25 },
        { "1e999", inf },
        { ".inf", inf },
        { "-.Inf", -inf },
        { "+.INF", inf },
        { "true", true },
        { "True", true },
        { "FALSE", false },
        { "null", nullptr },
        { "Null", nullptr },
        { "~", nullptr },
        { "", nullptr },
        { "\"~\"", "~" },
        { "''", "" },
        // YAML 1.1 forms that the core schema leaves as texts.
        { "yes", "yes" },
        { "no", "no" },
        { "on", "on" },
        { "nULL", "nULL" },
        { "tRUE", "tRUE" },
        { "0b101", "0b101" },
        { "1_000", "1_000" },
        { "12:30", "12:30" },
        { "0x", "0x" },
        { "0o8", "0o8" },
        { "1e", "1e" },
        { ".", "." },
        { "-a", "-a" },
        { "inf", "inf" },
        { "|\n  123\n", "123\n" },
        { ">-\n  true\n", "true" },
        { "!!str 12", "12" },
        { "!!float 1", 1.0 },
        { "!!int 0x10", 16 },
        { "!!bool True", true },
        { "!!null ~", nullptr },
        { "! 12", "12" },
        { "plain text with spaces", "plain text with spaces" },
        { "\"tab\\there\"", "tab\there" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.yaml);
        const ConfigDict dict = parse("v: " + std::string(c.yaml) + "\n");
        EXPECT_EQ(dict.lookup("v"), c.expected);
    }
    const ConfigValue nan = parse("v: .NaN").lookup("v");
    ASSERT_TRUE(nan.is_real());
    EXPECT_TRUE(std::isnan(nan.as_real()));
}

TEST(ConfigSchema, SingleQuotedTexts)
{
    struct Case {
        std::string_view yaml;
        ConfigValue expected;
    };
    const Case cases[] = {
        { "'it''s'", "it's" },
        { "''''''''''''", "'''''" },
        { "'a\n  b'", "a b" },
        { "'a  \n\n  b'", "a\nb" },
        { "'a\n \n \t\n  b'", "a\n\nb" },
        { "'a\r\n  b'", "a b" },
        { "'  a  '", "  a  " },
        { "'a\n  '", "a " },
        { "'a\n\n  '", "a\n" },
        { "[' x ', 'y''']", ConfigSequence { " x ", "y'" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.yaml);
        EXPECT_EQ(parse("v: " + std::string(c.yaml) + "\n").lookup("v"), c.expected);
    }
}

// libfyaml's own text of the scalar under "v", or nothing when it rejects the document.
std::optional<std::string> libfyaml_text(const std::string& yaml)
{
    fy_diag_cfg diag_cfg;
    fy_diag_cfg_default(&diag_cfg);
    fy_diag* diag = fy_diag_create(&diag_cfg);
    fy_diag_set_collect_errors(diag, true);
    fy_parse_cfg cfg {};
    cfg.flags = static_cast<fy_parse_cfg_flags>(FYPCF_QUIET | FYPCF_COLLECT_DIAG | FYPCF_DEFAULT_VERSION_1_2);
    cfg.diag = diag;
    fy_parser* parser = fy_parser_create(&cfg);
    fy_parser_set_string(parser, yaml.data(), yaml.size());
    std::optional<std::string> text;
    int scalars = 0;
    while (fy_event* ev = fy_parser_parse(parser)) {
        if (ev->type == FYET_SCALAR && ++scalars == 2) {
            std::size_t len = 0;
            const char* s = fy_token_get_text(ev->scalar.value, &len);
            text = std::string(s != nullptr ? s : "", len);
        }
        fy_parser_event_free(parser, ev);
    }
    if (fy_parser_get_stream_error(parser))
        text.reset();
    fy_parser_destroy(parser);
    fy_diag_destroy(diag);
    return text;
}

// Single-quoted texts are unfolded by our own code, which must agree with libfyaml's where libfyaml is
// right. The pieces keep to at most two '' escapes, below the count at which libfyaml 0.7.12 leaks.
TEST(ConfigSchema, SingleQuotedAgreesWithLibfyaml)
{
    const std::string_view pieces[]
        = { "a", "bc d", " ", "\t", "''", "\n ", "\n  \n ", " \n\t", "é", "#", ":" };
    std::mt19937 rng(12345);
    int compared = 0;
    for (int n = 0; n < 4000; ++n) {
        std::string content;
        int quotes = 0;
        const int count = std::uniform_int_distribution<int>(0, 8)(rng);
        for (int k = 0; k < count; ++k) {
            const std::string_view piece
                = pieces[std::uniform_int_distribution<std::size_t>(0, std::size(pieces) - 1)(rng)];
            // Adjacent escapes are left out too: libfyaml 0.7.12 reads '''' as three quotes and drops a
            // character (the table above has them).
            if (piece == "''" && (++quotes > 2 || content.ends_with('\'')))
                continue;
            content += piece;
        }
        // When only white space follows the last line break, libfyaml 0.7.12 keeps a line feed where YAML 1.2
        // folds the break to a space ('a\n ' is "a "), as its own double-quoted scalars and PyYAML do.
        const std::size_t last_break = content.find_last_of("\r\n");
        if (last_break != std::string::npos
            && content.find_first_not_of(" \t", last_break + 1) == std::string::npos)
            continue;
        const std::string yaml = "v: '" + content + "'\n";
        const auto expected = libfyaml_text(yaml);
        if (!expected)
            continue;
        ++compared;
        SCOPED_TRACE(yaml);
        EXPECT_EQ(parse(yaml).lookup("v"), ConfigValue(*expected));
    }
    EXPECT_GT(compared, 2000);
}

TEST(ConfigParse, StructureAliasesAndKeys)
{
    const ConfigMapping m = parse_config_text(R"(
zeta: 1
alpha: {b: 2, a: [x, {k: ~}]}
base: &b {x: 1}
copy: *b
merge: {<<: *b, y: 2}
1: one
"$HOME": ~
? ~
: empty key
)",
        "t");
    const ConfigMapping base { { "x", 1 } };
    const ConfigMapping expected {
        { "zeta", 1 },
        { "alpha",
            ConfigMapping {
                { "b", 2 }, { "a", ConfigSequence { "x", ConfigMapping { { "k", nullptr } } } } } },
        { "base", base },
        { "copy", base },
        // A merge key's entries join the mapping.
        { "merge", ConfigMapping { { "x", 1 }, { "y", 2 } } },
        // The integer key 1 and the null key are not texts: read, and ignored.
        { "$HOME", nullptr },
    };
    EXPECT_EQ(m, expected);
    // A UTF-8 byte order mark and CRLF line ends are fine.
    EXPECT_EQ(parse_config_text("\xEF\xBB\xBF"
                                "a: 1\r\nb: é\r\n",
                  "t"),
        (ConfigMapping { { "a", 1 }, { "b", "é" } }));
}

// A plain "<<" merges a mapping, or a list of mappings, into the one it stands in: its own keys win, then the
// first merged mapping that has a key. A quoted "<<" is an ordinary key; a merge of anything else is
// refused.
TEST(ConfigParse, MergeKeysJoinTheirMappings)
{
    const ConfigMapping m = parse_config_text(R"(
base: &base {blank_after: 30, dim: true}
other: &other {blank_after: 5, size: 2}
display: {<<: *base}
own: {blank_after: 10, <<: *base}
list: {<<: [*other, *base], extra: 1}
quoted: {'<<': *base}
)",
        "t");
    const ConfigDict dict(m);
    EXPECT_EQ(dict.get_int("display.blank_after", 0), 30);
    EXPECT_EQ(dict.lookup("own"), ConfigValue(ConfigMapping { { "blank_after", 10 }, { "dim", true } }));
    EXPECT_EQ(dict.lookup("list"),
        ConfigValue(ConfigMapping { { "blank_after", 5 }, { "size", 2 }, { "dim", true }, { "extra", 1 } }));
    EXPECT_EQ(dict.lookup("quoted"),
        ConfigValue(ConfigMapping { { "<<", ConfigMapping { { "blank_after", 30 }, { "dim", true } } } }));
    for (const char* bad : { "a: {<<: 5}\n", "a: {<<: [{x: 1}, 2]}\n", "a: {<<: {x: 1}, <<: {y: 2}}\n" }) {
        SCOPED_TRACE(bad);
        EXPECT_NE(
            error_of([&] { (void)parse_config_text(bad, "t"); }).find("merge key <<"), std::string::npos);
    }
}

// "aN: &aN [", the start of anchor N's line. Appended piece by piece: GCC 12 at -O3 reports a false
// -Wrestrict on "a" + std::to_string(n).
std::string anchored(int n)
{
    const std::string number = std::to_string(n);
    std::string s = "a";
    s += number;
    s += ": &a";
    s += number;
    s += " [";
    return s;
}

std::string laughs()
{
    std::string s = "a0: &a0 [lol, lol, lol, lol, lol, lol, lol, lol, lol, lol]\n";
    for (int i = 1; i < 10; ++i) {
        s += anchored(i);
        for (int k = 0; k < 10; ++k) {
            s += k != 0 ? ", *a" : "*a";
            s += std::to_string(i - 1);
        }
        s += "]\n";
    }
    return s;
}

std::string alias_chain(int links)
{
    std::string s = "a0: &a0 [x]\n";
    for (int i = 1; i <= links; ++i) {
        s += anchored(i);
        s += "*a";
        s += std::to_string(i - 1);
        s += "]\n";
    }
    return s;
}

TEST(ConfigParse, FailuresNameTheOriginAndTheCause)
{
    struct Case {
        std::string name;
        std::string yaml;
        std::vector<std::string_view> parts;
    };
    const std::vector<Case> cases = {
        { "unclosed quote", "a: \"abc\nb: 1\n", { "invalid YAML", "line 1, column 4" } },
        { "sequence then mapping", "- a\nb: 1\n", { "invalid YAML", "line 2, column 1" } },
        { "bad indentation", "a:\n  b: 1\n c: 2\n", { "invalid YAML", "line 3" } },
        { "two documents", "a: 1\n---\nb: 2\n", { "more than one YAML document" } },
        { "second document broken", "a: 1\n---\n[\n", { "line 2, column 1", "more than one YAML document" } },
        { "empty", "", { "no YAML document" } },
        { "comments only", "# nothing\n\n   # here\n", { "no YAML document" } },
        { "top-level sequence", "- a\n- b\n", { "must be a mapping", "found a sequence of 2 items" } },
        { "top-level text", "just text\n", { "must be a mapping", "found the text \"just text\"" } },
        { "explicit empty document", "---\n", { "must be a mapping", "found null" } },
        { "duplicate key", "a: 1\nb: 2\na: 3\n", { "line 3, column 1", "the key \"a\" appears twice" } },
        { "duplicate key after quoting", "a: 1\n\"a\": b\n", { "line 2, column 2", "appears twice" } },
        { "unknown alias", "a: *nope\n", { "line 1, column 5", "*nope names no anchor" } },
        { "invalid UTF-8", "a: 1\nb: x\xFFy\n", { "line 2, column 5", "invalid UTF-8 (byte 0xff)" } },
        { "cut UTF-8", "a: \xC3", { "line 1, column 4", "invalid UTF-8" } },
        { "overlong UTF-8", "a: \xE0\x80\xAF\n", { "line 1, column 4", "invalid UTF-8" } },
        { "NUL byte", std::string("a: b\0c\n", 7), { "line 1, column 5", "U+0000" } },
        { "control character", "a: \x1B[0m\n", { "U+001B" } },
        { "deep flow nesting", "a: " + std::string(1000, '[') + "\n",
            { "line 1, column 259", "nest more than 256 levels" } },
        { "deep block nesting",
            [] {
                std::string s;
                for (int i = 0; i < 300; ++i)
                    s += std::string(static_cast<std::size_t>(i), ' ') + "k:\n";
                return s;
            }(),
            { "line 257, column 257", "nest more than 256 levels" } },
        { "billion laughs", laughs(), { "too much data once its aliases are expanded" } },
        { "alias chain", alias_chain(300), { "nest more than 256 levels" } },
        { "huge input", "a: 1\n#" + std::string(std::size_t { 256 } << 10, 'x') + "\n",
            { "larger than 256 KiB" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string message = error_of([&] { (void)parse_config_text(c.yaml, "/some/orro.yaml"); });
        EXPECT_TRUE(message.starts_with("/some/orro.yaml: ")) << message;
        for (const auto part : c.parts)
            EXPECT_NE(message.find(part), std::string::npos) << "expected \"" << part << "\" in: " << message;
    }
    // A chain just within the limit is fine.
    EXPECT_EQ(parse_config_text(alias_chain(250), "t").size(), 251u);
}

TEST(ConfigParse, WhatNoReaderReadsIsLoadedAndIgnored)
{
    // Valid YAML beyond plain data: tags, binary values, keys that are not texts, and the integer key 1
    // beside the text key '1' (different keys in YAML 1.2). Only a reader that reads such a value judges it.
    const ConfigDict dict = ConfigDict(parse_config_text(R"(screen: {width: 640}
x: !foo bar
blob: !!binary aGVsbG8=
wrong: !!int twelve
shape: !!map [1, 2]
tagged: !thing {a: 1}
? [a, b]
: seq key
? {k: v}
: map key
1: int key
'1': text key
!foo tagged_key: 3
anchored: &s [p, q]
? *s
: alias key
nested: {!bar 2: x, ok: y}
)",
        "t"));
    EXPECT_EQ(dict.get_int("screen.width", 0), 640);
    EXPECT_EQ(dict.lookup("1"), ConfigValue("text key"));
    EXPECT_EQ(dict.lookup("nested"), ConfigValue(ConfigMapping { { "ok", "y" } }));
    EXPECT_TRUE(
        std::ranges::none_of(dict.mapping(), [](const auto& entry) { return entry.first == "tagged_key"; }));
    struct Case {
        const char* key;
        const char* found;
    };
    const Case cases[] = {
        { "x", "found a value tagged !foo" },
        { "blob", "found a value tagged !!binary" },
        { "wrong", "found a text tagged !!int that is not of the form its tag asks for" },
        { "shape", "found a sequence tagged !!map" },
        { "tagged", "found a mapping tagged !thing" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_TRUE(dict.lookup(c.key).is_foreign());
        const std::string message = error_of([&] { (void)dict.get_int(c.key, 1); });
        EXPECT_NE(message.find("configuration key '" + std::string(c.key) + "' must be an integer"),
            std::string::npos)
            << message;
        EXPECT_NE(message.find(c.found), std::string::npos) << message;
    }
    // A tagged value is not empty: it does not fall back to the default silently.
    EXPECT_THROW((void)dict.get_int("x", 1, Empty::FallsBack), ConfigError);
    // The bombs stay refused whatever the keys.
    std::string key_bomb = "? [&a0 [lol, lol, lol, lol, lol, lol, lol, lol, lol, lol]";
    for (int i = 1; i < 10; ++i) {
        key_bomb += ", &a" + std::to_string(i) + " [";
        for (int k = 0; k < 10; ++k)
            key_bomb += (k != 0 ? ", *a" : "*a") + std::to_string(i - 1);
        key_bomb += "]";
    }
    key_bomb += "]\n: 1\n";
    EXPECT_NE(
        error_of([&] { (void)parse_config_text(key_bomb, "t"); }).find("too much data"), std::string::npos);
}

} // namespace
} // namespace orro
