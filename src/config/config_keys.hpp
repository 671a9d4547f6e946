// The one table of every configuration key the programs read: its form, the range of values it takes, and
// for each part of the programs that reads it, that reader's own default. Readers look their keys up through
// `Settings`, which takes default and range from the table; the README's configuration reference agrees with
// it (a unit test compares the two).
#pragma once

#include "base/geometry.hpp"
#include "config/config.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orro {

// The largest window side, and the bound of every length in pixels a key gives (radii, margins, spacings,
// heights, widths): nothing larger fits on a window.
constexpr std::int64_t MAX_WINDOW_SIDE = 8192;
constexpr std::int64_t MAX_FONT_SIZE = 512;

enum class KeyForm {
    Integer, // a whole number within [min, max]
    Colour, // [red, green, blue] or [red, green, blue, alpha], each 0 to 255
    Text,
    Path, // a text that names a file or folder: no NUL character
    FontFamily, // a text handed to the font lookup: no NUL character
    Boolean,
    Section, // a mapping of further keys
    Choices, // a list of texts, each one of the key's choices (each at most once)
    Choice, // one of the texts in `choices`
};

// The parts of the programs that read keys; each carries its own defaults.
enum class Reader {
    MusicScreens, // orro's start-up, its menu, lists and player
    Scan, // orro-scan
    Gallery, // orro-widgets' own page
    Button,
    MessageBox,
    WarningBanner,
    Tab,
    TabPages, // TabManager and its page indicator
    SearchBox,
    AppIcon, // the launcher tile
    AppIconHover, // the launcher tile's hover outline and caption
    Slider,
};

// A reader's name in the README's reference.
std::string_view reader_label(Reader reader);

struct KeyDefault {
    enum class Kind {
        Required, // no default: absent is an error
        Integer,
        Colour,
        Text,
        Boolean,
        EmptyMapping,
        Choices, // `text` holds the default choices, separated by ", "
        Given, // the reader passes the default itself (another key's value); `text` describes it
    };
    Kind kind = Kind::Required;
    std::int64_t integer = 0;
    Color colour;
    std::string_view text;

    static constexpr KeyDefault required() { return {}; }
    static constexpr KeyDefault of(std::int64_t v) { return { Kind::Integer, v, {}, {} }; }
    static constexpr KeyDefault of(Color c) { return { Kind::Colour, 0, c, {} }; }
    static constexpr KeyDefault of_text(std::string_view t) { return { Kind::Text, 0, {}, t }; }
    static constexpr KeyDefault of_bool(bool b) { return { Kind::Boolean, b ? 1 : 0, {}, {} }; }
    static constexpr KeyDefault empty_mapping() { return { Kind::EmptyMapping, 0, {}, {} }; }
    static constexpr KeyDefault of_choices(std::string_view t) { return { Kind::Choices, 0, {}, t }; }
    static constexpr KeyDefault given(std::string_view described)
    {
        return { Kind::Given, 0, {}, described };
    }
};

struct KeyRead {
    Reader reader;
    KeyDefault def;
    Empty empty = Empty::Kept;
};

struct KeySpec {
    std::string_view path;
    KeyForm form;
    std::string_view form_text; // as the README's reference shows it: "integer", "text, font file", ...
    std::int64_t min = 0; // integers only
    std::int64_t max = 0;
    std::vector<KeyRead> reads;
    std::vector<std::string_view> choices = {}; // Choices and Choice only, in the README's order
    // An opt-in key, beyond the program's base behaviour (what users expect of such a player): absent, the
    // programs behave and draw as without it. The live tests run once more with every such key left out.
    bool opt_in = false;
};

// Every key, in the README's order.
const std::vector<KeySpec>& config_keys();
// The paths of the opt-in keys (KeySpec::opt_in), in the table's order.
std::vector<std::string_view> opt_in_keys();
// The row of a key, or null.
const KeySpec* find_key(std::string_view path);
// The values a key takes, as messages and the README say it: "an integer from 0 to 8192", ...
std::string range_text(const KeySpec& key_spec);

// Raises ConfigError naming the key for what the lookups would pass over without a word: a section of the
// table given in another form than a mapping (`display: 5`; the screens' own sections excepted, whose keys
// then take their defaults), and a name with a dot at the top level that names a key of the table
// (`display.blank_after: 30`, read as one key of that name). Settings::check_all calls it.
void check_sections(const ConfigDict& cfg);

// The lookups of one reader, with the defaults, empty rule and ranges of the table. A value of a wrong form
// or out of its range raises ConfigError naming the key and what it must be; so does an absent required key.
// Asking for a key the table does not list for this reader is a programming mistake (std::logic_error).
class Settings {
public:
    Settings(const ConfigDict& cfg, Reader reader)
        : cfg_(cfg)
        , reader_(reader)
    {
    }
    // The settings keep a reference to the configuration: never one to a temporary.
    Settings(ConfigDict&&, Reader) = delete;

    int integer(std::string_view path) const;
    Color colour(std::string_view path) const;
    // For a key whose default the reader gives (another key's value).
    Color colour(std::string_view path, Color given) const;
    std::string text(std::string_view path) const;
    bool boolean(std::string_view path) const;
    // The choices given, in their order (a list of texts, each a choice of the key, none twice).
    std::vector<std::string> choices(std::string_view path) const;

    // Reads one key of the table as this reader does, whatever its form (a key whose default the reader
    // gives against a stand-in), for the error a wrong value raises.
    void check(const KeySpec& key_spec) const;
    // Checks every key the table lists for this reader, so that a wrong value is reported now rather than
    // when it is first used.
    void check_all() const;

private:
    const KeyRead& read_of(std::string_view path, KeyForm form, const KeySpec*& key_spec) const;

    const ConfigDict& cfg_;
    Reader reader_;
};

} // namespace orro
