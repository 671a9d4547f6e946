// The key table and the lookups that follow it.
#include "config/config_keys.hpp"

#include "config/config_internal.hpp"

#include <algorithm>
#include <initializer_list>
#include <stdexcept>

namespace orro {

namespace {

using D = KeyDefault;
using R = Reader;
// Marks the reads that pass Empty::FallsBack to the configuration getters. A read that leaves it
// out gets Empty::Kept, the default of KeyRead.
constexpr Empty FALLS_BACK = Empty::FallsBack;
// The largest value a signed 32-bit int holds. Settings::integer narrows the checked value to an
// int, so no row's maximum may lie beyond what an int takes.
constexpr std::int64_t MAX_MILLISECONDS = 2147483647;
constexpr std::int64_t MAX_BLANK_SECONDS = 86400; // a day
constexpr std::int64_t MAX_RESCAN_SECONDS = 604800; // a week

// Both bounds are inclusive. The path and the form text are kept as views, not copies, so they
// must outlive the table, as string literals do.
KeySpec integer_key(std::string_view path, std::int64_t min, std::int64_t max, std::vector<KeyRead> reads,
    std::string_view form_text = "integer")
{
    return { path, KeyForm::Integer, form_text, min, max, std::move(reads) };
}

// A length in pixels: from 0 up to the largest window side.
KeySpec pixels_key(std::string_view path, std::vector<KeyRead> reads)
{
    // Zero is allowed here, so a radius or margin can be switched off, whereas the window sides
    // are built with integer_key directly and start at 1.
    return integer_key(path, 0, MAX_WINDOW_SIDE, std::move(reads));
}

// The two zeros fill the integer bounds, which neither Settings::colour nor range_text looks at
// for a colour. The limits of 0 to 255 are part of the form itself.
KeySpec colour_key(std::string_view path, std::vector<KeyRead> reads)
{
    return { path, KeyForm::Colour, "colour", 0, 0, std::move(reads) };
}

// A row of an opt-in key: one that adds to the program's base behaviour, off by default.
KeySpec opt_in(KeySpec key)
{
    // The row is taken by value, so this wraps the result of any other builder and changes nothing
    // but the flag. The lookups do not consult the flag; opt_in_keys collects the rows that carry
    // it.
    key.opt_in = true;
    return key;
}

// An opt-in switch: a `true` or `false` key, off for each of its readers (the music screens, and the scan
// where it changes the records).
KeySpec opt_in_switch(std::string_view path, std::initializer_list<Reader> readers = { Reader::MusicScreens })
{
    // Each reader gets its own entry, since read_of matches on the reader: a reader left out of
    // the list cannot look the switch up at all. The empty rule stays at Empty::Kept.
    std::vector<KeyRead> reads;
    for (const Reader reader : readers)
        reads.push_back({ reader, KeyDefault::of_bool(false) });
    return opt_in({ path, KeyForm::Boolean, "`true` or `false`", 0, 0, std::move(reads) });
}

// Builds the rows in the order that config_keys and opt_in_keys then hand out. Each row gives
// path, form, form text, bounds, reads and, for the choice forms, the choices. A path belongs in
// one row only, because find_key stops at the first match. A part of the program that starts
// reading a key needs an entry here first, or read_of throws. Readers of one key may differ in
// default: `colors.tab_bg` is required for the tab but (50, 50, 50) for the message box.
std::vector<KeySpec> make_table()
{
    // These two defaults are shared by the readers of `font.name` and `font.size`, so that a
    // change here reaches all of them in those rows together.
    const D arial = D::of_text("Arial");
    const D size_20 = D::of(20);
    return {
        { "music_dir", KeyForm::Path, "text, folder path", 0, 0,
            { { R::MusicScreens, D::of_text("./Music") }, { R::Scan, D::of_text("./Music") } } },
        opt_in({ "library.formats", KeyForm::Choices, "list of texts, formats", 0, 0,
            { { R::MusicScreens, D::of_choices("mp3") }, { R::Scan, D::of_choices("mp3") } },
            { "mp3", "flac", "ogg", "opus", "m4a" } }),
        opt_in_switch("library.playlists", { R::MusicScreens, R::Scan }),
        integer_key("screen.width", 1, MAX_WINDOW_SIDE,
            { { R::MusicScreens, D::of(480) }, { R::Gallery, D::of(480) }, { R::MessageBox, D::of(480) },
                { R::TabPages, D::of(480), FALLS_BACK }, { R::WarningBanner, D::required() } }),
        integer_key("screen.height", 1, MAX_WINDOW_SIDE,
            { { R::MusicScreens, D::of(320) }, { R::Gallery, D::of(320) }, { R::MessageBox, D::of(320) },
                { R::TabPages, D::of(320), FALLS_BACK } }),
        colour_key("accent_color",
            { { R::MusicScreens, D::of(Color { 100, 150, 255 }) },
                { R::AppIcon, D::of(Color { 255, 255, 255 }) },
                { R::AppIconHover, D::given("the tile's border colour") } }),
        colour_key("colors.background_light",
            { { R::MusicScreens, D::of(Color { 28, 32, 40 }) },
                { R::Gallery, D::of(Color { 28, 32, 40 }) } }),
        colour_key("colors.text_light",
            { { R::MusicScreens, D::of(Color { 210, 210, 210 }) }, { R::Button, D::required() } }),
        opt_in(colour_key("colors.text_dark", { { R::MusicScreens, D::given("`colors.text_light`") } })),
        opt_in_switch("input.key_repeat"),
        opt_in_switch("player.continue"),
        opt_in_switch("player.queue"),
        opt_in_switch("player.background_covers"),
        opt_in_switch("input.touch"),
        opt_in(integer_key("display.blank_after", 0, MAX_BLANK_SECONDS, { { R::MusicScreens, D::of(0) } },
            "integer, seconds")),
        opt_in_switch("browse.history"),
        opt_in_switch("browse.jump"),
        opt_in_switch("browse.search"),
        opt_in_switch("library.recursive", { R::MusicScreens, R::Scan }),
        opt_in_switch("library.id3v1", { R::MusicScreens, R::Scan }),
        opt_in({ "library.order", KeyForm::Choice, "text", 0, 0,
            { { R::MusicScreens, D::of_text("files") }, { R::Scan, D::of_text("files") } },
            { "files", "tags" } }),
        opt_in({ "library.grouping", KeyForm::Choice, "text", 0, 0,
            { { R::MusicScreens, D::of_text("album") }, { R::Scan, D::of_text("album") } },
            { "album", "album_artist" } }),
        opt_in_switch("library.folder_cover", { R::MusicScreens, R::Scan }),
        opt_in_switch("library.cache"),
        opt_in_switch("library.watch"),
        opt_in(integer_key("library.rescan_after", 0, MAX_RESCAN_SECONDS, { { R::MusicScreens, D::of(0) } },
            "integer, seconds")),
        opt_in_switch("player.controls"),
        opt_in_switch("player.shuffle"),
        opt_in({ "player.repeat", KeyForm::Choice, "text", 0, 0, { { R::MusicScreens, D::of_text("off") } },
            { "off", "one", "all" } }),
        opt_in_switch("player.resume"),
        opt_in_switch("remote.mpris"),
        { "font.paths", KeyForm::Section, "mapping", 0, 0,
            { { R::MusicScreens, D::empty_mapping(), FALLS_BACK } } },
        { "font.paths.semibold", KeyForm::Path, "text, font file", 0, 0,
            { { R::MusicScreens, D::of_text("assets/fonts/Inter/Inter_28pt-SemiBold.ttf") } } },
        { "font.paths.regular", KeyForm::Path, "text, font file", 0, 0,
            { { R::MusicScreens, D::of_text("assets/fonts/Inter/Inter_24pt-Regular.ttf") } } },
        { "font.paths.small", KeyForm::Path, "text, font file", 0, 0,
            { { R::MusicScreens, D::of_text("assets/fonts/Inter/Inter_18pt-Regular.ttf") } } },
        { "font.name", KeyForm::FontFamily, "text, font family", 0, 0,
            { { R::Button, arial, FALLS_BACK }, { R::MessageBox, arial, FALLS_BACK },
                { R::WarningBanner, arial, FALLS_BACK }, { R::Tab, arial, FALLS_BACK },
                { R::SearchBox, arial, FALLS_BACK }, { R::Gallery, arial, FALLS_BACK },
                { R::AppIconHover, arial } } },
        integer_key("font.size", 1, MAX_FONT_SIZE,
            { { R::Button, size_20, FALLS_BACK }, { R::MessageBox, size_20, FALLS_BACK },
                { R::WarningBanner, size_20, FALLS_BACK }, { R::Tab, size_20, FALLS_BACK },
                { R::SearchBox, size_20, FALLS_BACK }, { R::AppIcon, size_20, FALLS_BACK } }),
        integer_key("warning_duration", 0, MAX_MILLISECONDS, { { R::WarningBanner, D::required() } },
            "integer, milliseconds"),
        colour_key("colors.button", { { R::Button, D::required() } }),
        colour_key("colors.button_hover", { { R::Button, D::required() } }),
        colour_key("colors.warning_text", { { R::WarningBanner, D::required() } }),
        colour_key("colors.warning_bg", { { R::WarningBanner, D::required() } }),
        colour_key("colors.tab_active", { { R::Tab, D::required() } }),
        colour_key("colors.tab_bg",
            { { R::Tab, D::required() }, { R::MessageBox, D::of(Color { 50, 50, 50 }) },
                { R::SearchBox, D::of(Color { 50, 50, 50 }) } }),
        colour_key("colors.text",
            { { R::Tab, D::required() }, { R::MessageBox, D::of(Color { 220, 220, 220 }) },
                { R::AppIcon, D::of(Color { 220, 220, 220 }) },
                { R::Gallery, D::of(Color { 220, 220, 220 }) } }),
        colour_key("colors.indicator", { { R::TabPages, D::of(Color { 180, 180, 180 }) } }),
        colour_key("colors.indicator_active", { { R::TabPages, D::of(Color { 255, 255, 255 }) } }),
        colour_key("colors.input_bg", { { R::SearchBox, D::of(Color { 255, 255, 255 }) } }),
        colour_key("colors.input_border", { { R::SearchBox, D::of(Color { 100, 100, 100 }) } }),
        colour_key("colors.input_text", { { R::SearchBox, D::of(Color { 0, 0, 0 }) } }),
        colour_key("colors.input_placeholder", { { R::SearchBox, D::of(Color { 150, 150, 150 }) } }),
        colour_key("colors.cell_bg", { { R::AppIcon, D::of(Color { 220, 220, 220 }) } }),
        colour_key("colors.cell_active", { { R::AppIcon, D::of(Color { 240, 240, 240 }) } }),
        colour_key("colors.accent", { { R::AppIcon, D::given("`accent_color`, else (255, 255, 255)") } }),
        colour_key("colors.slider_bg", { { R::Slider, D::of(Color { 80, 80, 80 }) } }),
        colour_key("colors.slider_fill", { { R::Slider, D::of(Color { 50, 150, 250 }) } }),
        colour_key("colors.slider_knob", { { R::Slider, D::of(Color { 200, 200, 200 }) } }),
        colour_key("colors.slider_active_knob", { { R::Slider, D::of(Color { 255, 255, 255 }) } }),
        pixels_key("radius.button", { { R::Button, D::required() } }),
        pixels_key("radius.warning", { { R::WarningBanner, D::required() } }),
        pixels_key("radius.tab", { { R::Tab, D::required() } }),
        pixels_key("radius.modal", { { R::MessageBox, D::of(6) } }),
        pixels_key("radius.input", { { R::SearchBox, D::of(6) } }),
        pixels_key("radius.app_icon", { { R::AppIcon, D::of(15) } }),
        pixels_key("radius.slider", { { R::Slider, D::of(4) } }),
        pixels_key("radius.slider_knob", { { R::Slider, D::of(6) } }),
        pixels_key("tab.margin",
            { { R::Tab, D::required() }, { R::TabPages, D::of(5), FALLS_BACK },
                { R::MessageBox, D::of(5) } }),
        pixels_key("tab.height", { { R::Tab, D::required() }, { R::TabPages, D::of(40), FALLS_BACK } }),
        pixels_key("tab.width", { { R::Tab, D::required() } }),
        pixels_key("indicator.radius", { { R::TabPages, D::of(4), FALLS_BACK } }),
        pixels_key("indicator.spacing", { { R::TabPages, D::of(10), FALLS_BACK } }),
    };
}

// The caller describes the value found, and range_text supplies the rest. For `font.size: 600` the
// message reads "configuration key 'font.size' must be an integer from 1 to 512, found the integer
// 600". Since this never returns, the code after a call may rely on the check having passed.
[[noreturn]] void out_of_range(const KeySpec& key_spec, const std::string& found)
{
    throw ConfigError("configuration key '" + std::string(key_spec.path) + "' must be " + range_text(key_spec)
        + ", found " + found);
}

} // namespace

std::string_view reader_label(Reader reader)
{
    // There is no default label, so a compiler can warn when a new Reader has no case here. The
    // labels also appear in the message that read_of throws.
    switch (reader) {
    case Reader::MusicScreens:
        return "music screens";
    case Reader::Scan:
        return "orro-scan";
    case Reader::Gallery:
        return "orro-widgets";
    case Reader::Button:
        return "push button";
    case Reader::MessageBox:
        return "Yes/No box";
    case Reader::WarningBanner:
        return "banner";
    case Reader::Tab:
        return "tab";
    case Reader::TabPages:
        return "tab pages";
    case Reader::SearchBox:
        return "entry box";
    case Reader::AppIcon:
        return "launcher tile";
    case Reader::AppIconHover:
        return "tile hover";
    case Reader::Slider:
        return "slider";
    }
    // Reached only by a value that is none of the enumerators, such as one made by a cast.
    return "?";
}

const std::vector<KeySpec>& config_keys()
{
    // Built on the first call, which C++ makes safe when several threads arrive at once, and never
    // changed afterwards. Pointers from find_key and references from read_of point into this
    // vector and rely on it staying as it is.
    static const std::vector<KeySpec> table = make_table();
    return table;
}

std::vector<std::string_view> opt_in_keys()
{
    // The views refer to the same characters as the table's paths, so the result can outlive this
    // call without copying any text.
    std::vector<std::string_view> paths;
    for (const KeySpec& key_spec : config_keys())
        if (key_spec.opt_in)
            paths.push_back(key_spec.path);
    return paths;
}

const KeySpec* find_key(std::string_view path)
{
    // The whole path must match. `font.paths` is found because it has a row of its own, while
    // `screen` gives null although `screen.width` is listed.
    for (const KeySpec& key_spec : config_keys())
        if (key_spec.path == path)
            return &key_spec;
    return nullptr;
}

std::string range_text(const KeySpec& key_spec)
{
    switch (key_spec.form) {
    // The only form whose text depends on the row's bounds. The others have fixed wording or list
    // the row's choices.
    case KeyForm::Integer:
        return "an integer from " + std::to_string(key_spec.min) + " to " + std::to_string(key_spec.max);
    case KeyForm::Colour:
        return "a colour [red, green, blue] or [red, green, blue, alpha] of integers from 0 to 255";
    case KeyForm::Text:
        return "a text";
    case KeyForm::Path:
        return "a path without a NUL character";
    case KeyForm::FontFamily:
        return "a font family name without a NUL character";
    case KeyForm::Boolean:
        return "true or false";
    case KeyForm::Section:
        return "a mapping";
    // Joins the choices with commas, as in "a list of texts from mp3, flac, ogg, opus, m4a". The
    // separator is left out while the string is still empty, that is, before the first name.
    case KeyForm::Choices: {
        std::string names;
        for (const std::string_view c : key_spec.choices)
            names += (names.empty() ? "" : ", ") + std::string(c);
        return "a list of texts from " + names;
    }
    // The separator depends on the position: none before the first choice, "or" before the last, a
    // comma between. Three choices give "one of 'off', 'one' or 'all'", and two give "one of
    // 'files' or 'tags'".
    case KeyForm::Choice: {
        std::string text = "one of";
        for (std::size_t i = 0; i < key_spec.choices.size(); ++i)
            text += (i == 0                                    ? " '"
                            : i + 1 == key_spec.choices.size() ? " or '"
                                                               : ", '")
                + std::string(key_spec.choices[i]) + "'";
        return text;
    }
    }
    return "?";
}

// Finds the row and this reader's entry in it, and hands back both: the entry as the result and
// the row through `key_spec`, which the callers need for bounds and choices. The public lookups go
// through here, so none of them can read a key that the table does not list for the reader.
const KeyRead& Settings::read_of(std::string_view path, KeyForm form, const KeySpec*& key_spec) const
{
    key_spec = find_key(path);
    const auto is_text = [](KeyForm f) {
        return f == KeyForm::Text || f == KeyForm::Path || f == KeyForm::FontFamily || f == KeyForm::Choice;
    };
    // The null test comes first, as the rest looks into the row. The four text forms count as one,
    // which lets Settings::text ask for Text and still get a Path, FontFamily or Choice row. Any
    // other form must match exactly.
    const bool form_fits
        = key_spec != nullptr && (key_spec->form == form || (is_text(form) && is_text(key_spec->form)));
    if (form_fits)
        for (const KeyRead& read : key_spec->reads)
            if (read.reader == reader_)
                return read;
    // An unknown path, a form that does not fit and a reader missing from the row all end here. It
    // is a logic_error rather than a ConfigError because editing the configuration file could not
    // cure it.
    throw std::logic_error("the key table lists no read of '" + std::string(path) + "' in this form by the "
        + std::string(reader_label(reader_)));
}

int Settings::integer(std::string_view path) const
{
    const KeySpec* key_spec = nullptr;
    const KeyRead& read = read_of(path, KeyForm::Integer, key_spec);
    // A required key has no default to pass, so it takes the getter that insists on a value.
    // Otherwise the entry's default and empty rule go along, and the result is checked the same
    // way whether it came from the file or the table.
    const std::int64_t v = read.def.kind == KeyDefault::Kind::Required
        ? cfg_.require_int(path)
        : cfg_.get_int(path, read.def.integer, read.empty);
    // The check is done on 64 bits, before the cast: a huge number narrowed first could land
    // inside the range and pass. Both ends are allowed, so `font.size` takes 1 and 512 but refuses
    // 0 and 513.
    if (v < key_spec->min || v > key_spec->max)
        out_of_range(*key_spec, "the integer " + std::to_string(v));
    return static_cast<int>(v);
}

Color Settings::colour(std::string_view path) const
{
    const KeySpec* key_spec = nullptr;
    const KeyRead& read = read_of(path, KeyForm::Colour, key_spec);
    // KeyDefault::given stores only a description and leaves the colour at its initial value.
    // Without this stop, that meaningless colour would be used whenever the file gives none.
    if (read.def.kind == KeyDefault::Kind::Given)
        throw std::logic_error("the default of '" + std::string(path) + "' is given by its reader");
    return read.def.kind == KeyDefault::Kind::Required ? cfg_.require_color(path)
                                                       : cfg_.get_color(path, read.def.colour, read.empty);
}

Color Settings::colour(std::string_view path, Color given) const
{
    const KeySpec* key_spec = nullptr;
    const KeyRead& read = read_of(path, KeyForm::Colour, key_spec);
    // The mirror of the check in the other overload: a reader may not put its own default over one
    // that the table states, or the table would no longer tell what the program does.
    if (read.def.kind != KeyDefault::Kind::Given)
        throw std::logic_error("the default of '" + std::string(path) + "' comes from the key table");
    return cfg_.get_color(path, given, read.empty);
}

// Serves all four text forms. The checks that follow depend on the form in the row, not on the
// Text form asked for, and a NUL is reported by its byte position counted from 1.
std::string Settings::text(std::string_view path) const
{
    const KeySpec* key_spec = nullptr;
    const KeyRead& read = read_of(path, KeyForm::Text, key_spec);
    std::string v = read.def.kind == KeyDefault::Kind::Required
        ? cfg_.require_text(path)
        : cfg_.get_text(path, std::string(read.def.text), read.empty);
    // A path or family name goes to the system as a C string, which would end at a NUL: another file or
    // folder than the one written would be used.
    if ((key_spec->form == KeyForm::Path || key_spec->form == KeyForm::FontFamily)
        && v.find('\0') != std::string::npos)
        out_of_range(*key_spec, "a text with a NUL character at byte " + std::to_string(v.find('\0') + 1));
    // The comparison is exact, so `Tags` is refused where `tags` is a choice. A default passes
    // through here too and must therefore be among the row's choices. The message quotes at most
    // the first 64 bytes, which keeps a long value from flooding it.
    if (key_spec->form == KeyForm::Choice
        && std::find(key_spec->choices.begin(), key_spec->choices.end(), v) == key_spec->choices.end())
        out_of_range(*key_spec, "'" + v.substr(0, 64) + "'");
    return v;
}

bool Settings::boolean(std::string_view path) const
{
    const KeySpec* key_spec = nullptr;
    const KeyRead& read = read_of(path, KeyForm::Boolean, key_spec);
    // of_bool keeps its default in the integer field as 0 or 1, hence the comparison with 0.
    return read.def.kind == KeyDefault::Kind::Required
        ? cfg_.require_bool(path)
        : cfg_.get_bool(path, read.def.integer != 0, read.empty);
}

// Returns the default choices when the lookup gives null; otherwise it checks the list item by
// item. An empty list is not null: it comes back as an empty result, not as the default.
std::vector<std::string> Settings::choices(std::string_view path) const
{
    const KeySpec* key_spec = nullptr;
    const KeyRead& read = read_of(path, KeyForm::Choices, key_spec);
    std::vector<std::string> out;
    const ConfigValue v = cfg_.lookup(path);
    if (v.is_null()) {
        // Cuts the default at each ", ". With "mp3, flac" the comma is at 3, so "mp3" is stored
        // and the rest starts at 5. No comma is found in "flac", so all of it is stored and the
        // emptied rest ends the loop.
        for (std::string_view rest = read.def.text; !rest.empty();) {
            const std::size_t comma = rest.find(", ");
            out.emplace_back(rest.substr(0, comma));
            rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 2);
        }
        return out;
    }
    if (!v.is_sequence())
        out_of_range(*key_spec, config_detail::describe(v));
    const ConfigSequence& items = v.as_sequence();
    for (std::size_t k = 0; k < items.size(); ++k) {
        const ConfigValue& item = items[k];
        const auto known = [&](std::string_view t) {
            return std::find(key_spec->choices.begin(), key_spec->choices.end(), t)
                != key_spec->choices.end();
        };
        // The form is tested before the text is asked for, so as_text is called on texts only. The
        // message counts items from 1, as a person reading the file would.
        if (!item.is_text() || !known(item.as_text()))
            out_of_range(*key_spec, config_detail::describe(item) + " as item " + std::to_string(k + 1));
        // A repeated choice is dropped without an error and keeps its first place: [ogg, mp3, ogg]
        // becomes ogg, mp3.
        if (std::find(out.begin(), out.end(), item.as_text()) == out.end())
            out.push_back(item.as_text());
    }
    return out;
}

void Settings::check(const KeySpec& key_spec) const
{
    const KeySpec* found = nullptr;
    // The default's kind is needed below to pick the right colour overload. This call also throws
    // the logic_error if the row has no entry for this reader, so check_all filters the rows
    // before calling.
    const KeyRead& read = read_of(key_spec.path, key_spec.form, found);
    switch (key_spec.form) {
    case KeyForm::Integer:
        (void)integer(key_spec.path);
        break;
    case KeyForm::Colour:
        // Each colour overload throws a logic_error for the other's keys, so the choice here must
        // follow the default's kind. The empty Color only fills the argument, and the result is
        // discarded.
        if (read.def.kind == KeyDefault::Kind::Given)
            (void)colour(key_spec.path, Color {});
        else
            (void)colour(key_spec.path);
        break;
    case KeyForm::Text:
    case KeyForm::Path:
    case KeyForm::FontFamily:
    // One call covers the four text forms, since Settings::text picks the NUL check or the choice
    // check from the row.
    case KeyForm::Choice:
        (void)text(key_spec.path);
        break;
    case KeyForm::Boolean:
        (void)boolean(key_spec.path);
        break;
    case KeyForm::Section:
        // A section that is not a mapping gives each key under it its default: nothing to judge.
        break;
    case KeyForm::Choices:
        (void)choices(key_spec.path);
        break;
    }
}

namespace {

// The sections that the screens read leniently, as they always have: one of another form (a number, a
// text, a list) gives each of its keys that key's default.
constexpr std::string_view LENIENT_SECTIONS[]
    = { "screen", "font", "font.paths", "colors", "radius", "tab", "indicator" };

// Compares the full section path, so `font.paths` needs its own entry beside `font`. A section not
// in the list, such as `library` or `player`, is held to being a mapping by check_sections.
bool lenient(std::string_view section)
{
    return std::find(std::begin(LENIENT_SECTIONS), std::end(LENIENT_SECTIONS), section)
        != std::end(LENIENT_SECTIONS);
}

// Whether the table has a key at or under `path`.
bool names_a_key(std::string_view path)
{
    for (const KeySpec& key_spec : config_keys()) {
        const std::string_view p = key_spec.path;
        // The size test keeps the index p[path.size()] within the key. The dot test makes the
        // match end at a whole name: `font` covers `font.size`, but `fo` does not, because the
        // next character is an n.
        if (p == path
            || (p.size() > path.size() && p.substr(0, path.size()) == path && p[path.size()] == '.'))
            return true;
    }
    return false;
}

} // namespace

// Makes two passes: first over the names at the top level of the file, then over the sections that
// the table's paths imply. The first problem found is thrown, so one call reports one mistake.
void check_sections(const ConfigDict& cfg)
{
    for (const auto& [key, value] : cfg.mapping()) {
        // A dotted name at the top level is one key of that name, not the key of a section: the value would
        // be ignored without a word.
        if (key.find('.') != std::string::npos && names_a_key(key)) {
            // Splits the name at its first dot to show the proper spelling: `display.blank_after`
            // is answered with "display: { blank_after: ... }".
            const std::size_t dot = key.find('.');
            throw ConfigError("configuration key '" + key
                + "' is a name with a dot at the top level, which no "
                  "reader looks at: write it in its section, as "
                + key.substr(0, dot) + ": { " + key.substr(dot + 1) + ": ... }");
        }
    }
    // Every section of the table that the file gives, in any other form than a mapping.
    for (const KeySpec& key_spec : config_keys()) {
        // Visits every section above the key, outermost first. `font.paths.small` has dots at 4
        // and 10, which gives `font` and then `font.paths`. A path without a dot, such as
        // `music_dir`, has no section and skips the loop.
        for (std::size_t dot = key_spec.path.find('.'); dot != std::string_view::npos;
             dot = key_spec.path.find('.', dot + 1)) {
            const std::string_view section = key_spec.path.substr(0, dot);
            if (lenient(section))
                continue;
            // A null passes, since a section may be left out altogether. Keys of one section
            // repeat the same lookup, so the first of them in the table serves as the example:
            // `library: 5` is answered with "such as formats".
            const ConfigValue v = cfg.lookup(section);
            if (!v.is_null() && !v.is_mapping())
                throw ConfigError("configuration key '" + std::string(section)
                    + "' must be a mapping of its keys (such as " + std::string(key_spec.path.substr(dot + 1))
                    + "), found " + config_detail::describe(v));
        }
    }
}

// The sections come first, because the lookups of single keys would pass over a misplaced name or
// a section of the wrong form without an error. Then the rows are read in table order, and the
// first wrong value ends the check with its exception.
void Settings::check_all() const
{
    check_sections(cfg_);
    for (const KeySpec& key_spec : config_keys()) {
        for (const KeyRead& read : key_spec.reads) {
            if (read.reader == reader_)
                check(key_spec);
        }
    }
}

} // namespace orro
