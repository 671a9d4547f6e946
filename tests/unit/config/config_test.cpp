// The configuration's values and lookups (config/config.hpp): the lookup rule by key path, defaults, the
// typed readers and their messages, copies from lookups and the global object.
#include "config/config.hpp"
#include "support/config_support.hpp"
#include "support/files.hpp"
#include "support/widget_config.hpp"

#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace orro {
namespace {

using test::error_of;
using test::parse;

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

// A lookup never fails on a path that leads nowhere: going through a null, a number, a text or a
// list gives null, the same as an absent key.
TEST(ConfigLookup, PathsFollowTheRule)
{
    const ConfigDict dict = parse(LOOKUP_YAML);
    struct Case {
        std::string_view path;
        ConfigValue expected;
    };
    // "absent" and "screen.height" give the same null, though one is missing and the other is
    // written as ~. A path may also stop at a section, as "screen" does, and then gives the whole
    // mapping with its null entry kept.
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

// Separates two reasons for using a default: a value that is absent or null, which always gives
// way, and one that is present but empty, which gives way just under Empty::FallsBack.
TEST(ConfigLookup, DefaultsAndEmptyFallsBack)
{
    const ConfigDict dict = parse(LOOKUP_YAML);
    struct IntCase {
        std::string_view path;
        Empty empty;
        std::int64_t expected;
    };
    // The default, -1, occurs nowhere in the YAML, so seeing it proves that the fallback was
    // taken. screen.depth is 0: kept in one row, replaced by -1 in the other. The flag row shows
    // that false counts as empty and is replaced before its form could be refused.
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
    // Without a third argument an empty text is kept, so the default is not used here.
    EXPECT_EQ(dict.get_text("font.name", "Arial"), "");
    EXPECT_EQ(dict.get_text("font.name", "Arial", Empty::FallsBack), "Arial");
    EXPECT_EQ(dict.get_text("music_dir", "x", Empty::FallsBack), "./Music");
    const Color def { 1, 2, 3 };
    // An empty list has too few items for a colour, but with FallsBack it counts as empty, so the
    // default is returned and no error is raised.
    EXPECT_EQ(dict.get_color("empty_list", def, Empty::FallsBack), def);
    EXPECT_EQ(dict.get_color("colors.button", def), def);
    // A stored false is a real answer for a boolean and must win over a default of true. The lines
    // below take the default because their values are absent, null or under a null section.
    EXPECT_FALSE(dict.get_bool("flag", true));
    EXPECT_TRUE(dict.get_bool("absent", true));
    EXPECT_TRUE(dict.get_bool("screen.height", true));
    EXPECT_FALSE(dict.get_bool("null_section.flag", false));
}

// Each row has its own small document and one read that must throw. The wrong form is an error for
// the get readers too: a default covers a missing value, not a mistaken one.
TEST(ConfigLookup, WrongFormsNameTheKeyAndWhatWasFound)
{
    // The read is stored as a function so that rows using different readers and default types fit
    // in one table.
    struct Case {
        std::string_view yaml;
        std::function<void(const ConfigDict&)> read;
        std::string_view message;
    };
    // Items are counted from 1, so 300 in [1, 2, 300] is item 3. The hint about quotes appears for
    // a number but not for a mapping, which quotes would not turn into the intended text. The word
    // yes is read as a text, not a boolean. In UTF-8 é takes two bytes, so cutting at an arbitrary
    // byte could split one.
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
        const std::string message = error_of([&] { c.read(dict); });
        // The rows give parts of messages, so the search allows for the text around them; the
        // whole message is printed on a mismatch.
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }
}

// The counterpart of the wrong forms above: unusual spellings that the readers must still accept.
TEST(ConfigLookup, AcceptedForms)
{
    // A real with a whole value counts as an integer, so 800.0 reads as 800 and the 128.0 in b as
    // 128, whereas 1.5 is refused.
    const ConfigDict dict = parse("a: [1, 2, 3]\nb: [0, 255, 128.0, 7]\nn: 800.0\nbig: 2147483647\nt: x\n");
    // With three components the alpha becomes 255; with four, as in b, the last one is the alpha.
    EXPECT_EQ(dict.require_color("a"), (Color { 1, 2, 3, 255 }));
    EXPECT_EQ(dict.get_color("b", {}), (Color { 0, 255, 128, 7 }));
    EXPECT_EQ(dict.require_int("n"), 800);
    // This is the largest 32-bit signed integer, and it must come through unchanged.
    EXPECT_EQ(dict.get_int("big", 0), 2147483647);
    EXPECT_EQ(dict.require_text("t"), "x");
}

// Changes the values that lookups returned and then reads the dictionary again, which must be
// untouched.
TEST(ConfigDict, LookupsGiveCopies)
{
    const ConfigDict dict = parse("screen: {width: 480}\nlist: [{a: 1}, 2]\n");
    ConfigValue screen = dict.lookup("screen");
    screen.as_mapping()[0].second = 1;
    ConfigValue list = dict.lookup("list");
    // The write goes two levels down, into a mapping inside the list, so a copy that shared its
    // inner values would be noticed.
    list.as_sequence()[0].as_mapping()[0].second = 9;
    EXPECT_EQ(dict.lookup("screen.width"), ConfigValue(480));
    EXPECT_EQ(dict.lookup("list"), (ConfigValue(ConfigSequence { ConfigMapping { { "a", 1 } }, 2 })));
}

// The configuration is shared by the whole process, so the test puts the earlier one back before
// it ends.
TEST(ConfigDict, GlobalObject)
{
    // This has to be a copy and not a reference, since a reference to the global object could show
    // the new value after set_config.
    const ConfigDict saved = config();
    set_config(parse("screen: {width: 320}"));
    // The default, 480, differs from the 320 just set, so a result of 320 must come from the new
    // object. A mismatch does not end the test, so the restore below still runs.
    EXPECT_EQ(config().get_int("screen.width", 480), 320);
    set_config(saved);
    EXPECT_EQ(config(), saved);
}

} // namespace
} // namespace orro
