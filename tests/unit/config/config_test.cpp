// The configuration: YAML reading, core-schema scalars, expansion, the lookup rule, typed readers and the
// file candidates.
#include "config/config.hpp"
#include "support/test_support.hpp"
#include "support/widget_config.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <libfyaml.h>
#include <pwd.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace orro {
namespace {

using test::error_of;
using test::ScopedEnv;
using test::TempDir;
using test::write_file;

// Turns a piece of YAML into a dictionary without any file. The second argument is the origin, the
// name that a parse error starts with.
ConfigDict parse(std::string_view text)
{
    return ConfigDict(parse_config_text(text, "test.yaml"));
}

// Reads the home folder from the user database, not from HOME, so that tests can tell the two
// sources apart. A null name means the user running the test. Without an entry the result is
// empty, which the callers that need a real folder assert against first. The static storage of
// getpwnam is copied into the returned string.
std::string passwd_home(const char* name)
{
    const passwd* pw = name != nullptr ? getpwnam(name) : getpwuid(getuid());
    return pw != nullptr ? pw->pw_dir : "";
}

// ---- The lookup rule -------------------------------------------------------------------------------------

constexpr std::string_view LOOKUP_YAML = R"(music_dir: ./Music
null_section:
number_section: 5
text_section: wide
list_section: [1, 2]
screen: {width: 800, height: ~, depth: 0}
font: {name: "", size: 0, paths: {semibold: a.ttf}}
empty_map: {}
empty_list: []
flag: false
)";

// A path is followed one name at a time, and whatever stops it gives null, not an error: an absent
// key, a null, or a number, text or list where a mapping would be needed to go on.
TEST(ConfigLookup, PathsFollowTheRule)
{
    const ConfigDict dict = parse(LOOKUP_YAML);
    struct Case {
        std::string_view path;
        ConfigValue expected;
    };
    // "font.name.paths" has to stop at the empty text under font.name, though paths exists one
    // level up. "flag" keeps its false, which is a value and not the null of an absent key. The
    // last row reaches a whole mapping, and its "~" shows up as a null entry.
    const Case cases[] = {
        { "music_dir", "./Music" },
        { "absent", nullptr },
        { "screen.width", 800 },
        { "screen.height", nullptr },
        { "screen.absent", nullptr },
        { "absent.width", nullptr },
        { "null_section.width", nullptr },
        { "number_section.width", nullptr },
        { "text_section.width", nullptr },
        { "list_section.width", nullptr },
        { "music_dir.width", nullptr },
        { "font.paths.semibold", "a.ttf" },
        { "font.paths.regular", nullptr },
        { "font.name.paths", nullptr },
        { "flag", false },
        { "screen", ConfigMapping { { "width", 800 }, { "height", nullptr }, { "depth", 0 } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(dict.lookup(c.path), c.expected);
    }
}

// A null or absent value gives the default under both settings. Empty decides only what happens to
// values that are there but empty: a zero, an empty text, an empty list or false.
TEST(ConfigLookup, DefaultsAndEmptyFallsBack)
{
    const ConfigDict dict = parse(LOOKUP_YAML);
    struct IntCase {
        std::string_view path;
        Empty empty;
        std::int64_t expected;
    };
    // With a depth of 0, Kept returns 0 and FallsBack returns the default -1. The last row reads a
    // boolean as an integer without an error: under FallsBack a false counts as empty before its
    // form is judged.
    const IntCase ints[] = {
        { "screen.width", Empty::Kept, 800 },
        { "screen.width", Empty::FallsBack, 800 },
        { "screen.height", Empty::Kept, -1 },
        { "null_section.width", Empty::Kept, -1 },
        { "number_section.width", Empty::Kept, -1 },
        { "screen.depth", Empty::Kept, 0 },
        { "screen.depth", Empty::FallsBack, -1 },
        { "flag", Empty::FallsBack, -1 },
    };
    for (const auto& c : ints) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(dict.get_int(c.path, -1, c.empty), c.expected);
    }
    // An empty text that is present is a value of its own, so without FallsBack it is returned in
    // place of "Arial".
    EXPECT_EQ(dict.get_text("font.name", "Arial"), "");
    EXPECT_EQ(dict.get_text("font.name", "Arial", Empty::FallsBack), "Arial");
    EXPECT_EQ(dict.get_text("music_dir", "x", Empty::FallsBack), "./Music");
    const Color def { 1, 2, 3 };
    // An empty list is no valid colour, yet it gives the default here, because FallsBack replaces
    // it before the number of items is looked at.
    EXPECT_EQ(dict.get_color("empty_list", def, Empty::FallsBack), def);
    EXPECT_EQ(dict.get_color("colors.button", def), def);
    // A false in the file wins over a default of true; only the absent key and the null two lines
    // down take the default.
    EXPECT_FALSE(dict.get_bool("flag", true));
    EXPECT_TRUE(dict.get_bool("absent", true));
    EXPECT_TRUE(dict.get_bool("screen.height", true));
    EXPECT_FALSE(dict.get_bool("null_section.flag", false));
}

// Each row pairs a small document with the read that must refuse it. The read is stored as a
// function because the rows differ in the reader they call and in whether a default is passed.
TEST(ConfigLookup, WrongFormsNameTheKeyAndWhatWasFound)
{
    struct Case {
        std::string_view yaml;
        std::function<void(const ConfigDict&)> read;
        std::string_view message;
    };
    // A default does not hide a wrong form: get_int with 480 at hand still refuses "wide". Items
    // of a colour are counted from 1, so the 300 in [1, 2, 300] is item 3. An unquoted yes is a
    // text in this schema, and so no boolean.
    const Case cases[] = {
        { "screen: {width: wide}", [](const ConfigDict& d) { (void)d.get_int("screen.width", 480); },
            "configuration key 'screen.width' must be an integer, found the text \"wide\"" },
        { "screen: {width: 1.5}", [](const ConfigDict& d) { (void)d.get_int("screen.width", 480); },
            "configuration key 'screen.width' must be an integer, found the real 1.5" },
        { "screen: {width: true}", [](const ConfigDict& d) { (void)d.get_int("screen.width", 480); },
            "configuration key 'screen.width' must be an integer, found the boolean true" },
        { "screen: {width: [1]}", [](const ConfigDict& d) { (void)d.require_int("screen.width"); },
            "configuration key 'screen.width' must be an integer, found a sequence of 1 item" },
        { "s: {r: 1e300}", [](const ConfigDict& d) { (void)d.get_int("s.r", 0); },
            "must be an integer, found the real 1e+300" },
        { "music_dir: 2024", [](const ConfigDict& d) { (void)d.get_text("music_dir", "./Music"); },
            "configuration key 'music_dir' must be a text (put it in quotes to make it one), found the "
            "integer "
            "2024" },
        { "font: {name: {a: 1}}", [](const ConfigDict& d) { (void)d.require_text("font.name"); },
            "configuration key 'font.name' must be a text, found a mapping" },
        { "colors: {button: [1, 2]}", [](const ConfigDict& d) { (void)d.get_color("colors.button", {}); },
            "configuration key 'colors.button' must be a colour [red, green, blue] or [red, green, blue, "
            "alpha] of integers from 0 to 255, found a sequence of 2 items" },
        { "colors: {button: [1, 2, 300]}",
            [](const ConfigDict& d) { (void)d.require_color("colors.button"); },
            "found the integer 300 as item 3" },
        { "colors: {button: [1, -2, 3]}", [](const ConfigDict& d) { (void)d.require_color("colors.button"); },
            "found the integer -2 as item 2" },
        { "colors: {button: [1, x, 3]}", [](const ConfigDict& d) { (void)d.require_color("colors.button"); },
            "found the text \"x\" as item 2" },
        { "colors: {button: red}", [](const ConfigDict& d) { (void)d.get_color("colors.button", {}); },
            "found the text \"red\"" },
        { "colors: {button: [1, 2, 3, 4, 5]}",
            [](const ConfigDict& d) { (void)d.get_color("colors.button", {}); },
            "found a sequence of 5 items" },
        { "input: {key_repeat: yes}",
            [](const ConfigDict& d) { (void)d.get_bool("input.key_repeat", false); },
            "configuration key 'input.key_repeat' must be true or false, found the text \"yes\"" },
        { "input: {key_repeat: 1}", [](const ConfigDict& d) { (void)d.get_bool("input.key_repeat", false); },
            "must be true or false, found the integer 1" },
        // A long text is cut in the message, at a character boundary.
        { "a: ééééééééééééééééééééééééééééééééééééééééééééé",
            [](const ConfigDict& d) { (void)d.get_int("a", 0); },
            "found the text \"éééééééééééééééééééé...\"" },
        // Required keys: absent, null, or under a section that is absent, null or not a mapping.
        { "x: 1", [](const ConfigDict& d) { (void)d.require_color("colors.button"); },
            "missing required configuration key 'colors.button'" },
        { "colors: {button: ~}", [](const ConfigDict& d) { (void)d.require_color("colors.button"); },
            "missing required configuration key 'colors.button'" },
        { "colors:", [](const ConfigDict& d) { (void)d.require_int("colors.button"); },
            "missing required configuration key 'colors.button'" },
        { "radius: 8", [](const ConfigDict& d) { (void)d.require_int("radius.button"); },
            "missing required configuration key 'radius.button'" },
        { "x: 1", [](const ConfigDict& d) { (void)d.require_text("font.name"); },
            "missing required configuration key 'font.name'" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.yaml);
        const ConfigDict dict = parse(c.yaml);
        // The document is parsed outside error_of, so only the message of the read can satisfy the
        // row; an error from the parser would fail the test.
        const std::string message = error_of([&] { c.read(dict); });
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }
}

TEST(ConfigLookup, AcceptedForms)
{
    const ConfigDict dict = parse("a: [1, 2, 3]\nb: [0, 255, 128.0, 7]\nn: 800.0\nbig: 2147483647\nt: x\n");
    // Three numbers make an opaque colour: the alpha is filled in as 255.
    EXPECT_EQ(dict.require_color("a"), (Color { 1, 2, 3, 255 }));
    // A real without a fraction counts as an integer inside a colour too, so 128.0 becomes 128.
    // The fourth number is the alpha.
    EXPECT_EQ(dict.get_color("b", {}), (Color { 0, 255, 128, 7 }));
    // The real 800.0 is whole and is accepted as the integer 800, whereas the 1.5 of the test
    // above is refused.
    EXPECT_EQ(dict.require_int("n"), 800);
    EXPECT_EQ(dict.get_int("big", 0), 2147483647);
    EXPECT_EQ(dict.require_text("t"), "x");
}

// Changes what lookup returned and then reads the dictionary again. If lookup handed out shared
// data, one caller could alter the configuration for the others.
TEST(ConfigDict, LookupsGiveCopies)
{
    const ConfigDict dict = parse("screen: {width: 480}\nlist: [{a: 1}, 2]\n");
    ConfigValue screen = dict.lookup("screen");
    screen.as_mapping()[0].second = 1;
    ConfigValue list = dict.lookup("list");
    // This edit goes into a mapping inside a sequence, so a copy of the outer list alone would let
    // the 9 through to the dictionary.
    list.as_sequence()[0].as_mapping()[0].second = 9;
    EXPECT_EQ(dict.lookup("screen.width"), ConfigValue(480));
    EXPECT_EQ(dict.lookup("list"), (ConfigValue(ConfigSequence { ConfigMapping { { "a", 1 } }, 2 })));
}

// The configuration is shared by the whole test program, so the test takes a copy first and puts
// it back at the end.
TEST(ConfigDict, GlobalObject)
{
    const ConfigDict saved = config();
    set_config(parse("screen: {width: 320}"));
    EXPECT_EQ(config().get_int("screen.width", 480), 320);
    // EXPECT_EQ does not leave the test when it fails, so this line runs even if the check above
    // does not hold.
    set_config(saved);
    EXPECT_EQ(config(), saved);
}

// ---- YAML reading ----------------------------------------------------------------------------------------

TEST(ConfigSchema, PlainScalarsResolveByTheCoreSchema)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::string_view yaml;
        ConfigValue expected;
    };
    // A leading zero does not mean octal, so 017 is 17, while 0o17 is 8 + 7 = 15. Integers beyond
    // 64 bits become reals: 9223372036854775808 is one more than the largest std::int64_t, and
    // 0x10000000000000000 is 2 to the power 64. Quoting makes a text of whatever is inside. A
    // plain word must match a listed spelling, so True is a boolean and tRUE is not.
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
        // The value follows a key, so the block scalars among the cases need their content
        // indented by at least one space. The empty case leaves only "v: ", which is null.
        const ConfigDict dict = parse("v: " + std::string(c.yaml) + "\n");
        EXPECT_EQ(dict.lookup("v"), c.expected);
    }
    // NaN is not equal to itself, so it cannot be a row of the table, which compares with
    // EXPECT_EQ.
    const ConfigValue nan = parse("v: .NaN").lookup("v");
    ASSERT_TRUE(nan.is_real());
    EXPECT_TRUE(std::isnan(nan.as_real()));
}

// Inside single quotes the only escape is a doubled quote, and line breaks are folded: a single
// break becomes a space, and of several in a row each after the first becomes a line feed.
TEST(ConfigSchema, SingleQuotedTexts)
{
    struct Case {
        std::string_view yaml;
        ConfigValue expected;
    };
    // The row of twelve quotes has two as delimiters and ten inside, which make five. In 'a\n \n
    // \t\n  b' there are three breaks, so the result has two line feeds, and the blanks around
    // them disappear. A CRLF counts as one break. Spaces next to the quotes themselves stay, as in
    // '  a  '.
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
    // The diagnostics object is set up to collect errors, because rejected documents are expected
    // here and should not fill the test output.
    fy_diag_cfg diag_cfg;
    fy_diag_cfg_default(&diag_cfg);
    fy_diag* diag = fy_diag_create(&diag_cfg);
    fy_diag_set_collect_errors(diag, true);
    fy_parse_cfg cfg {};
    // The version is set to 1.2, so that libfyaml judges the text by the same YAML version as the
    // expectations of these tests.
    cfg.flags = static_cast<fy_parse_cfg_flags>(FYPCF_QUIET | FYPCF_COLLECT_DIAG | FYPCF_DEFAULT_VERSION_1_2);
    cfg.diag = diag;
    fy_parser* parser = fy_parser_create(&cfg);
    fy_parser_set_string(parser, yaml.data(), yaml.size());
    std::optional<std::string> text;
    int scalars = 0;
    // The loop ends when the parser has no further event, which happens at the end of the input
    // and also after an error. The two are told apart afterwards.
    while (fy_event* ev = fy_parser_parse(parser)) {
        // The first scalar of "v: '...'" is the key v, so the second is the value. Later scalars
        // are not looked at, but their events still have to be freed.
        if (ev->type == FYET_SCALAR && ++scalars == 2) {
            std::size_t len = 0;
            const char* s = fy_token_get_text(ev->scalar.value, &len);
            // The text belongs to the event's token, so it is copied before the event is freed.
            // The length is passed along because the text need not end with a NUL.
            text = std::string(s != nullptr ? s : "", len);
        }
        fy_parser_event_free(parser, ev);
    }
    // An error may come after the scalar has been read, so a text taken from a broken document is
    // thrown away here.
    if (fy_parser_get_stream_error(parser))
        text.reset();
    // The parser holds a pointer to the diagnostics object through its configuration, so it is
    // destroyed first.
    fy_parser_destroy(parser);
    fy_diag_destroy(diag);
    return text;
}

// Single-quoted texts are unfolded by our own code, which must agree with libfyaml's where libfyaml is
// right. The pieces keep to at most two '' escapes, below the count at which libfyaml 0.7.12 leaks.
TEST(ConfigSchema, SingleQuotedAgreesWithLibfyaml)
{
    // The pieces concentrate on what folding treats specially: blanks before and after a break,
    // blank lines and tabs. The letter é takes two bytes, and "#" and ":" must lose their YAML
    // meaning inside quotes. Every break but the one before a tab is followed by a space, which
    // keeps the next line indented under v.
    const std::string_view pieces[]
        = { "a", "bc d", " ", "\t", "''", "\n ", "\n  \n ", " \n\t", "é", "#", ":" };
    // A fixed seed repeats the same texts on each run with the same standard library, so a failure
    // can be reproduced.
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
            // An escape skipped for being adjacent has already been counted, so a text holds two
            // escapes at most and sometimes fewer.
            content += piece;
        }
        // When only white space follows the last line break, libfyaml 0.7.12 keeps a line feed where YAML 1.2
        // folds the break to a space ('a\n ' is "a "), as its own double-quoted scalars and PyYAML do.
        const std::size_t last_break = content.find_last_of("\r\n");
        // For "a\n " the last break is at index 1 and only a space follows, so the text is
        // skipped; "a\n b" is compared. A text without a break passes straight on.
        if (last_break != std::string::npos
            && content.find_first_not_of(" \t", last_break + 1) == std::string::npos)
            continue;
        const std::string yaml = "v: '" + content + "'\n";
        const auto expected = libfyaml_text(yaml);
        // A text that libfyaml rejects gives nothing to compare with, so it is left out and not
        // counted.
        if (!expected)
            continue;
        ++compared;
        SCOPED_TRACE(yaml);
        EXPECT_EQ(parse(yaml).lookup("v"), ConfigValue(*expected));
    }
    // Three conditions above skip texts. Without this floor the test could pass after comparing
    // hardly anything.
    EXPECT_GT(compared, 2000);
}

// Checks the whole tree that one document gives, including nested values, aliases under two
// different keys, and which keys are left out.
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
    // The value behind the anchor b. It is expected three times: at the anchor itself, at the
    // alias under copy, and under the "<<" key.
    const ConfigMapping base { { "x", 1 } };
    const ConfigMapping expected {
        { "zeta", 1 },
        { "alpha",
            ConfigMapping {
                { "b", 2 }, { "a", ConfigSequence { "x", ConfigMapping { { "k", nullptr } } } } } },
        { "base", base },
        { "copy", base },
        // YAML 1.2 has no merge keys: "<<" is an ordinary key.
        { "merge", ConfigMapping { { "<<", base }, { "y", 2 } } },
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

// Builds nine lists that each name the one before ten times. The first holds 10 texts, the second
// 100, and the last, a9, would hold 10 to the power 10, from only 590 bytes of YAML. So the limit
// on the size of the input cannot stop it, and the expansion itself must be bounded.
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

// Builds links + 1 lines, each wrapping the previous anchor in one more list. As written, no line
// nests deeper than a list in the top mapping; the depth appears only when aliases are expanded.
// With 300 links the last value has 301 lists inside the mapping, beyond 256 levels, while 250
// links give 251 lists and 251 keys and stay within.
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

// Every message must start with the origin that was passed in and contain each of the listed
// parts, which are mostly the place and the cause.
TEST(ConfigParse, FailuresNameTheOriginAndTheCause)
{
    struct Case {
        std::string name;
        std::string yaml;
        std::vector<std::string_view> parts;
    };
    // Lines and columns count from 1. In the flow case the first bracket is in column 4 and the
    // top mapping is already one level, so the 256th bracket is level 257 and stands in column
    // 259. The text with a NUL gives its length of 7, since the literal alone would end at "a: b".
    // The last row exceeds the limit by 7 bytes: those around the 256 KiB of x.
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
        // The path is only a label for the messages: the text is passed in and no such file needs
        // to exist.
        const std::string message = error_of([&] { (void)parse_config_text(c.yaml, "/some/orro.yaml"); });
        EXPECT_TRUE(message.starts_with("/some/orro.yaml: ")) << message;
        for (const auto part : c.parts)
            EXPECT_NE(message.find(part), std::string::npos) << "expected \"" << part << "\" in: " << message;
    }
    // A chain just within the limit is fine.
    EXPECT_EQ(parse_config_text(alias_chain(250), "t").size(), 251u);
}

// One document holds all the unusual values beside an ordinary screen.width. It has to load as a
// whole, and the odd values are then refused one at a time, when something reads them.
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
    // The integer key 1 and the text key '1' do not count as duplicates. Only the text key is
    // kept, so the lookup finds its value.
    EXPECT_EQ(dict.lookup("1"), ConfigValue("text key"));
    // A key with a tag of its own is dropped from a nested mapping as well, while its neighbour ok
    // stays.
    EXPECT_EQ(dict.lookup("nested"), ConfigValue(ConfigMapping { { "ok", "y" } }));
    // The entries are searched directly because lookup gives null both for a key that is absent
    // and for one whose value is null.
    EXPECT_TRUE(
        std::ranges::none_of(dict.mapping(), [](const auto& entry) { return entry.first == "tagged_key"; }));
    struct Case {
        const char* key;
        const char* found;
    };
    // A tag can be refused for different reasons: !foo and !!binary are not supported, "twelve" is
    // no integer for !!int, and [1, 2] is no mapping for !!map. The message has to say which it
    // was.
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
        // A default of 1 is passed, and an error is still required: a tagged value is present, so
        // it is neither absent nor null.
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
    // The same growth by tens as in laughs(), but placed inside one sequence that serves as a
    // mapping key. Such a key is ignored in the result, so this shows that the bound also applies
    // to data that is thrown away.
    for (int i = 1; i < 10; ++i) {
        key_bomb += ", &a" + std::to_string(i) + " [";
        for (int k = 0; k < 10; ++k)
            key_bomb += (k != 0 ? ", *a" : "*a") + std::to_string(i - 1);
        key_bomb += "]";
    }
    // Closes the outer sequence and gives the key a value, so that the document is complete and
    // can be refused only for its size.
    key_bomb += "]\n: 1\n";
    EXPECT_NE(
        error_of([&] { (void)parse_config_text(key_bomb, "t"); }).find("too much data"), std::string::npos);
}

// ---- Expansion -------------------------------------------------------------------------------------------

TEST(ConfigExpand, TextsTable)
{
    const ScopedEnv home("HOME", "/home/u");
    const ScopedEnv unset("ORRO_NOT_SET", std::nullopt);
    // This value and the next contain something that would itself expand. They are there to show
    // that the result of an expansion is not expanded again.
    const ScopedEnv tilde("ORRO_TILDE", "~/t");
    const ScopedEnv dollar("ORRO_DOLLAR", "$HOME");
    // A variable that is set but empty is replaced by nothing, whereas an unset one leaves its
    // reference in the text as written.
    const ScopedEnv empty("ORRO_EMPTY", "");
    // The home folder of root differs between systems, so it is looked up and not written into the
    // table.
    const std::string root_home = passwd_home("root");
    ASSERT_FALSE(root_home.empty());
    struct Case {
        std::string in;
        std::string out;
    };
    // A name runs as far as letters, digits and underscores go: "$HOME-x" uses HOME, but "$HOME_x"
    // asks for HOME_x, which is not set, and so stays. Braces end the name early, as in
    // "${HOME}_x". The tilde counts only as the first character, so " ~/x" is unchanged. In
    // "~/$HOME" both parts expand, and the two slashes that meet are not merged.
    const Case cases[] = {
        { "~", "/home/u" },
        { "~/Music", "/home/u/Music" },
        { "~/", "/home/u/" },
        { "~root", root_home },
        { "~root/x", root_home + "/x" },
        { "~orro_no_such_user/x", "~orro_no_such_user/x" },
        { "a/~/x", "a/~/x" },
        { " ~/x", " ~/x" },
        { "$HOME/Music", "/home/u/Music" },
        { "${HOME}/Music", "/home/u/Music" },
        { "x$HOME", "x/home/u" },
        { "$HOME-x", "/home/u-x" },
        { "$HOME_x", "$HOME_x" },
        { "${HOME}_x", "/home/u_x" },
        { "$ORRO_NOT_SET/x", "$ORRO_NOT_SET/x" },
        { "${ORRO_NOT_SET}/x", "${ORRO_NOT_SET}/x" },
        { "$ORRO_EMPTY/x", "/x" },
        { "$", "$" },
        { "a $ b", "a $ b" },
        { "$$HOME", "$/home/u" },
        { "${HOME", "${HOME" },
        { "${}", "${}" },
        { "${A=B}", "${A=B}" },
        { "$-x", "$-x" },
        { "$ORRO_TILDE/x", "~/t/x" },
        { "$ORRO_DOLLAR/x", "$HOME/x" },
        { "~/$HOME", "/home/u//home/u" },
        { "", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(expand_paths(ConfigValue(c.in)), ConfigValue(c.out));
    }
}

TEST(ConfigExpand, ExpandedTextsAreBoundedLikeAliases)
{
    // A short file that names a large variable many times would hold far more than any file may.
    const ScopedEnv big("ORRO_TEST_BIG", std::string(100 * 1024, 'h'));
    // 400 references to 100 KiB make 40,000 KiB, about 39 MiB, while the text itself has only
    // 5,600 bytes. No separator is needed, as each dollar sign ends the name before it.
    std::string refs;
    for (int i = 0; i < 400; ++i)
        refs += "$ORRO_TEST_BIG";
    const ConfigValue one_text = ConfigMapping { { "a", refs } };
    EXPECT_NE(
        error_of([&] { (void)expand_paths(one_text); }).find("more than 32 MiB once ~ and its variables"),
        std::string::npos);
    // Spread over many texts, the sum counts.
    ConfigSequence many;
    // Each item alone expands to just 100 KiB. Only a total kept across the whole tree can refuse
    // this list.
    for (int i = 0; i < 400; ++i)
        many.push_back("${ORRO_TEST_BIG}");
    EXPECT_THROW((void)expand_paths(ConfigValue(many)), ConfigError);
    // Within the bound nothing changes.
    many.resize(300);
    // 300 items of 100 KiB are 30,000 KiB, about 29.3 MiB, and so stay under the bound of 32 MiB.
    const ConfigValue expanded = expand_paths(ConfigValue(many));
    EXPECT_EQ(expanded.as_sequence().size(), 300u);
    // The last item has its full 102,400 bytes, so nothing was cut short on the way to the bound.
    EXPECT_EQ(expanded.as_sequence().back().as_text().size(), 100u * 1024);
}

TEST(ConfigExpand, HomeFolderSources)
{
    {
        // The slash at the end of HOME must not lead to a doubled slash before Music.
        const ScopedEnv home("HOME", "/home/u/");
        EXPECT_EQ(expand_paths(ConfigValue("~/Music")), ConfigValue("/home/u/Music"));
    }
    {
        // With HOME unset, the tilde still has a source, the user database. The variable reference
        // has none, so "$HOME/x" stays as it is.
        const ScopedEnv home("HOME", std::nullopt);
        const std::string own = passwd_home(nullptr);
        ASSERT_FALSE(own.empty());
        EXPECT_EQ(expand_paths(ConfigValue("~/x")), ConfigValue(own + "/x"));
        EXPECT_EQ(expand_paths(ConfigValue("$HOME/x")), ConfigValue("$HOME/x"));
    }
}

// Expansion goes through sequences and mappings at any depth shown here but touches only text
// values. Keys that look like a variable or a tilde stay, since lookups go by the key as it is
// written in the file.
TEST(ConfigExpand, TreesKeepKeysAndOtherValues)
{
    const ScopedEnv home("HOME", "/home/u");
    const ConfigValue in(ConfigMapping {
        { "$HOME", "$HOME" },
        { "~", "~" },
        { "list",
            ConfigSequence { "~/a", ConfigMapping { { "${HOME}", "${HOME}/b" } }, ConfigSequence { "~" } } },
        { "n", 12 },
        { "r", 1.5 },
        { "b", true },
        { "z", nullptr },
    });
    const ConfigValue expected(ConfigMapping {
        { "$HOME", "/home/u" },
        { "~", "/home/u" },
        { "list",
            ConfigSequence {
                "/home/u/a", ConfigMapping { { "${HOME}", "/home/u/b" } }, ConfigSequence { "/home/u" } } },
        { "n", 12 },
        { "r", 1.5 },
        { "b", true },
        { "z", nullptr },
    });
    EXPECT_EQ(expand_paths(in), expected);
}

// ---- Folders and files -----------------------------------------------------------------------------------

TEST(ConfigFiles, UserConfigDir)
{
    const ScopedEnv home("HOME", "/home/u");
    struct Case {
        const char* xdg;
        std::filesystem::path expected;
    };
    // An empty or relative XDG_CONFIG_HOME is treated as if it were unset, so these rows give the
    // same folder as the null one.
    const Case cases[] = {
        { "/tmp/cfg", "/tmp/cfg" },
        { nullptr, "/home/u/.config" },
        { "", "/home/u/.config" },
        // The XDG Base Directory Specification asks that relative paths be ignored.
        { "relative/cfg", "/home/u/.config" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xdg != nullptr ? c.xdg : "(unset)");
        // The null has to become an empty optional, which unsets the variable; building a
        // std::string from a null pointer is undefined.
        const ScopedEnv xdg(
            "XDG_CONFIG_HOME", c.xdg != nullptr ? std::optional<std::string>(c.xdg) : std::nullopt);
        EXPECT_EQ(user_config_dir(), c.expected);
    }
    const ScopedEnv xdg("XDG_CONFIG_HOME", std::nullopt);
    // This replaces the HOME set at the top of the test, so that the folder has to come from the
    // user database.
    const ScopedEnv no_home("HOME", std::nullopt);
    EXPECT_EQ(user_config_dir(), std::filesystem::path(passwd_home(nullptr)) / ".config");
}

TEST(ConfigFiles, LoadReadsParsesAndExpands)
{
    const TempDir dir;
    const ScopedEnv home("HOME", "/home/u");
    // One reference is at the top level and one two mappings down, so that both the tilde and the
    // braces form are seen to expand in a loaded file.
    write_file(dir.path() / "c.yaml", "music_dir: ~/Music\nfont:\n  paths:\n    small: ${HOME}/s.ttf\n");
    const ConfigDict dict = load_config(dir.path() / "c.yaml");
    EXPECT_EQ(dict.get_text("music_dir", ""), "/home/u/Music");
    EXPECT_EQ(dict.get_text("font.paths.small", ""), "/home/u/s.ttf");

    struct Case {
        std::string name;
        std::filesystem::path path;
        std::vector<std::string> parts;
    };
    // The sequence is left open, so this file can be read but not parsed. Its error has the form
    // of the parser's messages, with the path as the origin.
    write_file(dir.path() / "bad.yaml", "a: [1, 2\n");
    // A FIFO with no writer would block an ordinary open for ever.
    ASSERT_EQ(mkfifo((dir.path() / "fifo.yaml").c_str(), 0600), 0);
    // Opening a folder for reading can succeed on Linux and fail only at the read, so this row
    // covers an error that comes after the open.
    std::filesystem::create_directory(dir.path() / "folder.yaml");
    // One byte more than 256 KiB, the smallest size that must be refused. The content is a single
    // comment, so the size is the only thing wrong that the loader can report first.
    write_file(dir.path() / "big.yaml", std::string((std::size_t { 256 } << 10) + 1, '#'));
    const std::string d = dir.path().string();
    // The messages name the full path and add the system's reason where there is one. The device
    // row matters because /dev/zero has no end: it has to be refused for what it is, before any
    // attempt to read all of it.
    const Case cases[] = {
        { "missing", dir.path() / "none.yaml",
            { "cannot read the configuration file '" + d + "/none.yaml': No such file or directory" } },
        // Tests may run as root, who reads any file: a folder gives the read failure.
        { "folder", dir.path() / "folder.yaml",
            { "cannot read the configuration file '" + d + "/folder.yaml': Is a directory" } },
        { "invalid", dir.path() / "bad.yaml", { d + "/bad.yaml: invalid YAML: line " } },
        { "FIFO", dir.path() / "fifo.yaml",
            { "cannot read the configuration file '" + d + "/fifo.yaml': not a regular file" } },
        { "device", "/dev/zero", { "cannot read the configuration file '/dev/zero': not a regular file" } },
        { "too big", dir.path() / "big.yaml", { d + "/big.yaml' is larger than 256 KiB" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string message = error_of([&] { (void)load_config(c.path); });
        for (const auto& part : c.parts)
            EXPECT_NE(message.find(part), std::string::npos) << "expected \"" << part << "\" in: " << message;
    }
}

// Goes through the states of the per-user folder in turn: no file, a good file, a link to nothing,
// and a file that cannot be parsed. Each step changes what the step before left there, so their
// order matters.
TEST(ConfigFiles, CandidatesUserFolderFirstThenProgramFolder)
{
    const TempDir dir;
    // Points the per-user folder at an empty temporary one, so that the settings of whoever runs
    // the tests have no influence.
    const ScopedEnv xdg("XDG_CONFIG_HOME", dir.path().string());
    // On Linux this link leads to the running test program, so the file is found beside it
    // whatever the working directory is.
    const std::filesystem::path beside
        = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "orro.yaml";
    // Without that file the loads below would fail with a less helpful message, so the test stops
    // here.
    ASSERT_TRUE(std::filesystem::is_regular_file(beside)) << "the build copies orro.yaml beside the tests";

    // Nothing in the per-user folder: the program's own file.
    EXPECT_EQ(load_config(), load_config(beside));
    // A relative music folder is returned as written; loading does not join it to the folder of
    // the file.
    EXPECT_EQ(load_config().get_text("music_dir", ""), "./Music");

    // A per-user file wins.
    write_file(dir.path() / "orro.yaml", "music_dir: /from/user\n");
    // The whole mapping is compared: a per-user file replaces the program's file and is not merged
    // with it, so this one key is all there is.
    EXPECT_EQ(load_config().mapping(), (ConfigMapping { { "music_dir", "/from/user" } }));

    // Anything of that name counts, even a link to nothing: its failure names it.
    std::filesystem::remove(dir.path() / "orro.yaml");
    // The target does not exist, so a check that follows links would report no file and go on to
    // the program's own. The link itself has to count.
    std::filesystem::create_symlink(dir.path() / "gone.yaml", dir.path() / "orro.yaml");
    const std::string message = error_of([] { (void)load_config(); });
    EXPECT_NE(message.find((dir.path() / "orro.yaml").string()), std::string::npos) << message;

    // A per-user file that fails stops the load; the program's file is not tried.
    std::filesystem::remove(dir.path() / "orro.yaml");
    write_file(dir.path() / "orro.yaml", "a: 1\n---\nb: 2\n");
    // The program's file would have loaded without an error, so getting this message shows that it
    // was not used as a substitute.
    EXPECT_NE(error_of([] { (void)load_config(); }).find("more than one YAML document"), std::string::npos);
}

// ---- The shipped default configuration -------------------------------------------------------------------

TEST(ConfigShipped, DefaultFileHoldsEveryKeyInItsForm)
{
    // The keys are spelled out below and not taken from config_keys(), so this test checks the
    // shipped file without relying on that table.
    const ConfigDict dict = load_config("orro.yaml");
    enum class Form { Text, Int, Colour, Mapping, Bool };
    struct Key {
        std::string_view path;
        Form form;
    };
    const Key keys[] = {
        { "music_dir", Form::Text },
        { "accent_color", Form::Colour },
        { "warning_duration", Form::Int },
        { "screen.width", Form::Int },
        { "screen.height", Form::Int },
        { "font.paths", Form::Mapping },
        { "font.paths.semibold", Form::Text },
        { "font.paths.regular", Form::Text },
        { "font.paths.small", Form::Text },
        { "font.name", Form::Text },
        { "font.size", Form::Int },
        { "colors.background_light", Form::Colour },
        { "colors.text_light", Form::Colour },
        { "colors.text_dark", Form::Colour },
        { "input.key_repeat", Form::Bool },
        { "player.continue", Form::Bool },
        { "colors.button", Form::Colour },
        { "colors.button_hover", Form::Colour },
        { "colors.warning_text", Form::Colour },
        { "colors.warning_bg", Form::Colour },
        { "colors.tab_active", Form::Colour },
        { "colors.tab_bg", Form::Colour },
        { "colors.text", Form::Colour },
        { "colors.indicator", Form::Colour },
        { "colors.indicator_active", Form::Colour },
        { "colors.input_bg", Form::Colour },
        { "colors.input_border", Form::Colour },
        { "colors.input_text", Form::Colour },
        { "colors.input_placeholder", Form::Colour },
        { "colors.cell_active", Form::Colour },
        { "colors.cell_bg", Form::Colour },
        { "colors.accent", Form::Colour },
        { "colors.slider_bg", Form::Colour },
        { "colors.slider_fill", Form::Colour },
        { "colors.slider_knob", Form::Colour },
        { "colors.slider_active_knob", Form::Colour },
        { "radius.button", Form::Int },
        { "radius.warning", Form::Int },
        { "radius.tab", Form::Int },
        { "radius.modal", Form::Int },
        { "radius.input", Form::Int },
        { "radius.app_icon", Form::Int },
        { "radius.slider", Form::Int },
        { "radius.slider_knob", Form::Int },
        { "tab.margin", Form::Int },
        { "tab.height", Form::Int },
        { "tab.width", Form::Int },
        { "indicator.radius", Form::Int },
        { "indicator.spacing", Form::Int },
    };
    for (const auto& k : keys) {
        SCOPED_TRACE(k.path);
        switch (k.form) {
        case Form::Text:
            // An empty text would be of the right form but would give way to the default in
            // readers that use FallsBack, so it is not allowed in the shipped file.
            EXPECT_FALSE(dict.require_text(k.path).empty());
            break;
        case Form::Int:
            // Zero counts as empty for some readers, and the shipped numbers are meant to take
            // effect, so each must be above it.
            EXPECT_GT(dict.require_int(k.path), 0);
            break;
        case Form::Colour:
            EXPECT_NO_THROW((void)dict.require_color(k.path));
            break;
        case Form::Mapping:
            // The dictionary is asked directly because lookup gives null for an absent key, which
            // is no mapping and so fails here as well.
            EXPECT_TRUE(dict.lookup(k.path).is_mapping());
            break;
        case Form::Bool:
            // The form is tested on the raw value, because get_bool would return its default for a
            // missing key and so hide that it is missing.
            EXPECT_TRUE(dict.lookup(k.path).is_bool());
            break;
        }
    }

    // Keys with a documented default hold that default.
    EXPECT_EQ(dict.require_text("music_dir"), "./Music");
    // The require readers take no default, so the numbers, texts and colours compared here can
    // come only from the file.
    EXPECT_EQ(dict.require_int("screen.width"), 480);
    EXPECT_EQ(dict.require_int("screen.height"), 320);
    EXPECT_EQ(dict.require_text("font.paths.semibold"), "assets/fonts/Inter/Inter_28pt-SemiBold.ttf");
    EXPECT_EQ(dict.require_text("font.paths.regular"), "assets/fonts/Inter/Inter_24pt-Regular.ttf");
    EXPECT_EQ(dict.require_text("font.paths.small"), "assets/fonts/Inter/Inter_18pt-Regular.ttf");
    EXPECT_EQ(dict.require_text("font.name"), "Arial");
    EXPECT_EQ(dict.require_int("font.size"), 20);
    // Three numbers in the file and three in the expectation both leave the alpha to its opaque
    // value.
    EXPECT_EQ(dict.require_color("colors.background_light"), (Color { 28, 32, 40 }));
    EXPECT_EQ(dict.require_color("colors.text_light"), (Color { 210, 210, 210 }));
    EXPECT_EQ(dict.require_color("accent_color"), (Color { 100, 150, 255 }));
    EXPECT_EQ(dict.require_color("colors.indicator"), (Color { 180, 180, 180 }));
    EXPECT_EQ(dict.require_color("colors.slider_fill"), (Color { 50, 150, 250 }));
    EXPECT_EQ(dict.require_int("radius.app_icon"), 15);
    EXPECT_EQ(dict.require_int("indicator.spacing"), 10);
    // Held keys do not repeat unless the user asks for it.
    EXPECT_FALSE(dict.get_bool("input.key_repeat", true));
    // A track that ends is left so unless the user asks for the list to play through.
    EXPECT_FALSE(dict.get_bool("player.continue", true));
}

} // namespace
} // namespace orro
