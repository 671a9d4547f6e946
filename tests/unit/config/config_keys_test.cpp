// The key table: every reader's defaults and ranges come from it, out-of-range values and paths with a NUL
// are refused naming the key and the range, and the README's configuration reference and orro.yaml(5) agree
// with it.
#include "config/config_keys.hpp"
#include "support/files.hpp"
#include "support/widget_config.hpp"

#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sstream>

namespace orro {
namespace {

using test::error_of;
using test::parse_test_config;
using test::with_value;

// Walks the table by key and by reader, because two readers of one key may have different
// defaults. Each pair is checked against the shipped file first and then against an empty
// configuration.
TEST(KeyTable, EveryReadGivesItsDefaultOrReportsTheRequiredKey)
{
    const ConfigDict empty;
    const ConfigDict shipped = load_config("orro.yaml");
    for (const KeySpec& key_spec : config_keys()) {
        for (const KeyRead& read : key_spec.reads) {
            SCOPED_TRACE(std::string(key_spec.path) + " by " + std::string(reader_label(read.reader)));
            // The shipped file holds every key, each within its range for every reader.
            EXPECT_NO_THROW(Settings(shipped, read.reader).check(key_spec));
            // Nothing is set in this configuration, so whatever a read returns must come from the
            // table or from the caller.
            const Settings s(empty, read.reader);
            // A required key has no default to compare, so the error, matched in full, ends the
            // work for this reader.
            if (read.def.kind == KeyDefault::Kind::Required) {
                EXPECT_EQ(error_of([&] { s.check(key_spec); }),
                    "missing required configuration key '" + std::string(key_spec.path) + "'");
                continue;
            }
            if (key_spec.form == KeyForm::Integer) {
                // The default must be the table's own and must also lie within min and max;
                // otherwise a user could not write the default value into the file.
                EXPECT_EQ(s.integer(key_spec.path), read.def.integer);
                EXPECT_GE(read.def.integer, key_spec.min);
                EXPECT_LE(read.def.integer, key_spec.max);
            } else if (key_spec.form == KeyForm::Colour && read.def.kind == KeyDefault::Kind::Colour) {
                // This branch has to come before the next one, which takes the colour keys whose
                // table entry holds no colour.
                EXPECT_EQ(s.colour(key_spec.path), read.def.colour);
            } else if (key_spec.form == KeyForm::Colour) {
                // Here the caller supplies the default. The colour 1, 2, 3 is arbitrary and has to
                // come back unchanged.
                EXPECT_EQ(s.colour(key_spec.path, Color { 1, 2, 3 }), (Color { 1, 2, 3 }));
            } else if (key_spec.form == KeyForm::Boolean) {
                // A boolean default is kept in the integer field, where anything but 0 means true.
                EXPECT_EQ(s.boolean(key_spec.path), read.def.integer != 0);
            } else if (key_spec.form == KeyForm::Choices) {
                // The table keeps a default list as one text with ", " between the names, so the
                // list that was read is joined the same way: "mp3" and "flac" become "mp3, flac".
                std::string joined;
                for (const std::string& c : s.choices(key_spec.path))
                    joined += (joined.empty() ? "" : ", ") + c;
                EXPECT_EQ(joined, read.def.text);
            } else if (key_spec.form != KeyForm::Section) {
                // What remains is read as text: plain texts, paths, font families and single
                // choices. A section has no value of its own to read, so the check against the
                // shipped file is all it gets.
                EXPECT_EQ(s.text(key_spec.path), read.def.text);
            }
        }
    }
    // A read the table does not list is a programming mistake, not a configuration error.
    EXPECT_THROW((void)Settings(empty, Reader::Slider).integer("screen.width"), std::logic_error);
    // The case above asks for a key that is not listed for that reader. Here the key is listed for
    // the reader, but as an integer, so asking for a colour is the mistake.
    EXPECT_THROW((void)Settings(empty, Reader::MusicScreens).colour("screen.width"), std::logic_error);
}

// Each row puts one value under one key, checks it as one reader, and expects either acceptance or
// a message containing the given text.
TEST(KeyTable, ValuesOutOfRangeNameTheKeyAndTheRange)
{
    // The reader is part of a case because it can change the outcome. A screen.height of 0 is
    // refused for MusicScreens but accepted for TabPages, whose read treats an empty value as
    // absent.
    struct Case {
        const char* key;
        Reader reader;
        ConfigValue value;
        std::string message; // empty: accepted
    };
    // The accepted rows sit on the limits, such as 8192 and 512, to show that the bounds are
    // inclusive. 3'000'000'000 does not fit in 32 bits; it must be held whole and refused, not
    // wrapped into another number. An empty list of formats is accepted.
    const Case cases[] = {
        { "indicator.radius", Reader::TabPages, std::int64_t { 2147483647 },
            "configuration key 'indicator.radius' must be an integer from 0 to 8192, found the integer "
            "2147483647" },
        { "indicator.radius", Reader::TabPages, 8192, "" },
        { "indicator.radius", Reader::TabPages, 0, "" }, // empty falls back: the default
        { "indicator.spacing", Reader::TabPages, -1,
            "'indicator.spacing' must be an integer from 0 to 8192" },
        { "tab.height", Reader::Tab, std::int64_t { 2147483647 },
            "'tab.height' must be an integer from 0 to 8192" },
        { "tab.height", Reader::Tab, 0, "" },
        { "tab.margin", Reader::MessageBox, 9000, "'tab.margin' must be an integer from 0 to 8192" },
        { "screen.width", Reader::MusicScreens, 16384, "'screen.width' must be an integer from 1 to 8192" },
        { "screen.width", Reader::MusicScreens, 8192, "" },
        { "screen.height", Reader::MusicScreens, 0, "'screen.height' must be an integer from 1 to 8192" },
        { "screen.height", Reader::TabPages, 0, "" }, // empty falls back
        { "font.size", Reader::Button, 2000, "'font.size' must be an integer from 1 to 512" },
        { "font.size", Reader::AppIcon, 512, "" },
        { "font.size", Reader::SearchBox, -3, "'font.size' must be an integer from 1 to 512" },
        { "radius.button", Reader::Button, -1, "'radius.button' must be an integer from 0 to 8192" },
        { "radius.slider_knob", Reader::Slider, 100000000, "'radius.slider_knob' must be an integer from 0" },
        { "warning_duration", Reader::WarningBanner, -1, "'warning_duration' must be an integer from 0 to" },
        { "warning_duration", Reader::WarningBanner, std::int64_t { 3'000'000'000 }, "to 2147483647" },
        { "warning_duration", Reader::WarningBanner, 0, "" },
        // A wrong form is reported as before.
        { "radius.tab", Reader::Tab, "8", "'radius.tab' must be an integer, found the text \"8\"" },
        // The formats: a list of known names.
        { "library.formats", Reader::MusicScreens, ConfigSequence { "flac", "m4a" }, "" },
        { "library.formats", Reader::Scan, ConfigSequence {}, "" },
        { "library.formats", Reader::MusicScreens, ConfigSequence { "flac", "wav" },
            "'library.formats' must be a list of texts from mp3, flac, ogg, opus, m4a, found the text "
            "\"wav\" as "
            "item 2" },
        { "library.formats", Reader::MusicScreens, "flac", "must be a list of texts from" },
    };
    for (const Case& c : cases) {
        std::ostringstream name;
        // Several rows share a key, so the trace carries the value too, as in "indicator.radius =
        // 8192".
        name << c.key << " = " << c.value;
        SCOPED_TRACE(name.str());
        // The configuration holds nothing but the value under test, so no other key can cause the
        // error.
        const ConfigDict dict = with_value({}, c.key, c.value);
        const Settings s(dict, c.reader);
        if (c.message.empty()) {
            // The result of find_key is dereferenced directly, so a new row must use a key that
            // the table lists.
            EXPECT_NO_THROW(s.check(*find_key(c.key)));
        } else {
            const std::string message = error_of([&] { s.check(*find_key(c.key)); });
            EXPECT_NE(message.find(c.message), std::string::npos) << message;
        }
    }
}

// Covers the default, an accepted text, a text outside the choices and a value that is not a text.
// The comparison is exact: "Album_Artist" is refused although album_artist is a choice.
TEST(KeyTable, AChoiceTakesOneOfItsTexts)
{
    const ConfigDict empty;
    EXPECT_EQ(Settings(empty, Reader::MusicScreens).text("library.order"), "files");
    EXPECT_EQ(Settings(empty, Reader::Scan).text("library.grouping"), "album");
    const ConfigDict tags = with_value({}, "library.order", "tags");
    EXPECT_EQ(Settings(tags, Reader::MusicScreens).text("library.order"), "tags");
    const ConfigDict wrong = with_value({}, "library.grouping", "Album_Artist");
    EXPECT_EQ(error_of([&] { (void)Settings(wrong, Reader::Scan).text("library.grouping"); }),
        "configuration key 'library.grouping' must be one of 'album' or 'album_artist', found "
        "'Album_Artist'");
    // The form is checked before the choices, so a number is reported as not being a text and not
    // as an unknown choice.
    const ConfigDict number = with_value({}, "library.order", std::int64_t { 3 });
    EXPECT_NE(error_of([&] {
        (void)Settings(number, Reader::MusicScreens).text("library.order");
    }).find("'library.order' must be a text"),
        std::string::npos);
}

// What the lookups would pass over without a word is reported at start-up naming the key: one of the
// table's sections given as another form, a dotted name at the top level that names a key. The screens' own
// sections of another form still give their keys' defaults, and other dotted names are loaded and ignored.
TEST(KeyTable, SectionsOfAnotherFormAndDottedTopLevelKeysAreReported)
{
    // The first four rows must be reported and the last three must pass. A null section counts as
    // absent, so "display: ~" is accepted where "display: 5" is not.
    const struct {
        const char* yaml;
        const char* reported; // empty: no error
    } cases[] = {
        { "display: 5\n", "'display' must be a mapping" },
        { "input: [touch, true]\n", "'input' must be a mapping" },
        { "display.blank_after: 30\n", "'display.blank_after' is a name with a dot" },
        { "screen.width: 640\n", "'screen.width' is a name with a dot" },
        { "display: ~\n", "" },
        { "screen: 5\ncolors: text\n", "" },
        { "my.own.note: 1\n", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.yaml);
        const ConfigDict cfg(parse_config_text(c.yaml, "t"));
        const Settings settings(cfg, Reader::MusicScreens);
        // The field is a char pointer, and comparing it with "" directly would compare addresses;
        // the string_view compares the characters.
        if (std::string_view(c.reported).empty()) {
            EXPECT_NO_THROW(settings.check_all());
            continue;
        }
        const std::string message = error_of([&] { settings.check_all(); });
        EXPECT_NE(message.find(c.reported), std::string::npos) << message;
    }
    const ConfigDict lenient(parse_config_text("screen: 5\n", "t"));
    // The number under screen has no width inside it, so the lookup finds nothing and the default,
    // 480, is used.
    EXPECT_EQ(Settings(lenient, Reader::MusicScreens).integer("screen.width"), 480);
}

// Covers font families as well as file paths, and the same key under different readers. The
// refusal must come from the read itself, not just from the check at start-up.
TEST(KeyTable, TextsThatNamePathsMayHoldNoNul)
{
    // The length is given because a plain C string would end at the NUL and leave "./Mu". The
    // eight bytes have the NUL at index 4, which the message, counting from 1, calls byte 5.
    const std::string with_nul("./Mu\0sic", 8);
    struct Case {
        const char* key;
        Reader reader;
    };
    const Case cases[] = { { "music_dir", Reader::MusicScreens }, { "music_dir", Reader::Scan },
        { "font.paths.semibold", Reader::MusicScreens }, { "font.paths.regular", Reader::MusicScreens },
        { "font.paths.small", Reader::MusicScreens }, { "font.name", Reader::Button },
        { "font.name", Reader::AppIconHover } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const ConfigDict dict = with_value({}, c.key, with_nul);
        const std::string message = error_of([&] { (void)Settings(dict, c.reader).text(c.key); });
        EXPECT_NE(message.find("configuration key '" + std::string(c.key) + "' must be a"), std::string::npos)
            << message;
        EXPECT_NE(message.find("without a NUL character, found a text with a NUL character at byte 5"),
            std::string::npos)
            << message;
    }
    // The YAML escape is how a NUL gets into a text; the whole start-up check refuses it.
    const ConfigDict parsed(parse_config_text("music_dir: \"/tmp/a\\0b\"\n", "t"));
    // The doubled backslash leaves \0 in the YAML text, so the YAML parser produces the NUL and
    // not the C++ literal. This shows that such a text passes parsing and is stopped by the check.
    EXPECT_NE(error_of([&] { Settings(parsed, Reader::MusicScreens).check_all(); }).find("'music_dir'"),
        std::string::npos);
}

// ---- The README's configuration reference ----------------------------------------------------------------

std::string colour_text(Color c)
{
    // The alpha is written only when the colour is not opaque: 100, 150, 255 with alpha 255 gives
    // "(100, 150, 255)", and with alpha 128 it gives "(100, 150, 255, 128)".
    std::string s = "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b);
    if (c.a != 255)
        s += ", " + std::to_string(c.a);
    return s + ")";
}

// Gives the default of one reader in the README's markdown. defaults_cell compares these texts to
// group the readers, so whatever should keep two readers apart has to show in the text.
std::string default_text(const KeySpec& key_spec, const KeyRead& read, const ConfigDict& shipped)
{
    std::string s;
    switch (read.def.kind) {
    case KeyDefault::Kind::Required:
        s = "required";
        // A required integer or colour also shows the shipped value in brackets, for example
        // "required [20]" for a shipped 20. Other forms show just the word.
        if (key_spec.form == KeyForm::Integer)
            s += " [" + std::to_string(shipped.require_int(key_spec.path)) + "]";
        else if (key_spec.form == KeyForm::Colour)
            s += " [" + colour_text(shipped.require_color(key_spec.path)) + "]";
        break;
    case KeyDefault::Kind::Integer:
        s = std::to_string(read.def.integer);
        break;
    case KeyDefault::Kind::Colour:
        s = colour_text(read.def.colour);
        break;
    case KeyDefault::Kind::Text:
        s = "`" + std::string(read.def.text) + "`";
        break;
    case KeyDefault::Kind::Boolean:
        s = read.def.integer != 0 ? "true" : "false";
        break;
    case KeyDefault::Kind::EmptyMapping:
        s = "empty";
        break;
    case KeyDefault::Kind::Choices:
        s = "[" + std::string(read.def.text) + "]";
        break;
    // The table has no value for this kind, only wording, which is copied without the backticks
    // that mark a literal text.
    case KeyDefault::Kind::Given:
        s = std::string(read.def.text);
        break;
    }
    // The mark records that an empty value counts as absent. Two readers with the same default but
    // different treatment of empty values therefore land in separate groups.
    if (read.empty == Empty::FallsBack)
        s += " *(empty)*";
    return s;
}

// "480" when every reader has the same default; else "music screens, Yes/No box: 480; banner: required".
std::string defaults_cell(const KeySpec& key_spec, const ConfigDict& shipped)
{
    // A vector of pairs keeps the groups in the order in which the table lists the reads. A map
    // would sort them and change the cell.
    std::vector<std::pair<std::string, std::vector<std::string>>> groups;
    for (const KeyRead& read : key_spec.reads) {
        const std::string text = default_text(key_spec, read, shipped);
        const std::string label(reader_label(read.reader));
        auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == text; });
        if (it == groups.end()) {
            groups.push_back({ text, { label } });
        } else if (std::find(it->second.begin(), it->second.end(), label) == it->second.end()) {
            // Readers may share a label, so a label already in the group is not added again.
            it->second.push_back(label);
        }
    }
    // When the readers agree, their labels are left out and the default stands alone.
    if (groups.size() == 1)
        return groups.front().first;
    std::string cell;
    for (const auto& [text, labels] : groups) {
        if (!cell.empty())
            cell += "; ";
        for (std::size_t i = 0; i < labels.size(); ++i)
            cell += (i != 0 ? ", " : "") + labels[i];
        cell += ": " + text;
    }
    return cell;
}

// Gives the range in the wording that both the README and the manual page must use, so changing a
// text here means changing both documents.
std::string range_cell(const KeySpec& key_spec)
{
    switch (key_spec.form) {
    case KeyForm::Integer:
        return std::to_string(key_spec.min) + " to " + std::to_string(key_spec.max);
    case KeyForm::Colour:
        return "each 0 to 255";
    case KeyForm::Path:
    case KeyForm::FontFamily:
        return "no NUL character";
    case KeyForm::Boolean:
        return "true or false";
    case KeyForm::Choice: {
        std::string cell;
        // The first choice gets no separator, the last gets " or " and those between get a comma:
        // three choices read "`a`, `b` or `c`". Testing for the first before the last keeps a
        // single choice free of " or ".
        for (std::size_t i = 0; i < key_spec.choices.size(); ++i)
            cell += (i == 0                                    ? ""
                            : i + 1 == key_spec.choices.size() ? " or "
                                                               : ", ")
                + ("`" + std::string(key_spec.choices[i]) + "`");
        return cell;
    }
    case KeyForm::Text:
    case KeyForm::Section:
        return "-";
    // A list's names are joined with commas and have no backticks, unlike the single choice above.
    case KeyForm::Choices: {
        std::string names;
        for (const std::string_view c : key_spec.choices)
            names += (names.empty() ? "" : ", ") + std::string(c);
        return names;
    }
    }
    // The cases above all return, so this is reached by a form that has no case. The "?" then
    // shows up as a mismatch in the comparisons with the documents.
    return "?";
}

// Splits a markdown table row at each " |", starting after the leading bar. In "| `a` | x |" the
// first separator is at index 5, so the cell is " `a`" before trimming, and the search goes on
// from index 7. Leading spaces are dropped but extra trailing ones stay, so padding a column on
// the right changes its cells.
std::vector<std::string> cells(const std::string& row)
{
    std::vector<std::string> out;
    std::size_t start = 1;
    for (;;) {
        const std::size_t bar = row.find(" |", start);
        if (bar == std::string::npos)
            break;
        std::string cell = row.substr(start, bar - start);
        while (!cell.empty() && cell.front() == ' ')
            cell.erase(cell.begin());
        out.push_back(cell);
        start = bar + 2;
    }
    return out;
}

// Collects the key rows of one README section, then builds the start of each row from the table
// and compares them. Text after the fourth cell is not compared.
TEST(KeyTable, ReadmeReferenceAgreesWithTheTable)
{
    std::ifstream readme("README.md");
    ASSERT_TRUE(readme) << "the tests run from the project root";
    const ConfigDict shipped = load_config("orro.yaml");
    std::map<std::string, std::vector<std::string>> rows;
    std::vector<std::string> order;
    bool in_section = false;
    // Each "## " heading switches the section on or off. Deeper headings start with "###" and do
    // not match, so tables below them still belong to the section.
    for (std::string line; std::getline(readme, line);) {
        if (line.starts_with("## "))
            in_section = line == "## Configuration reference";
        // Key rows begin with a backtick in their first cell, which leaves out the table's header
        // and divider.
        if (!in_section || !line.starts_with("| `"))
            continue;
        const std::vector<std::string> c = cells(line);
        // Four cells are compared and a fifth has to exist. The ASSERT also protects the indexing
        // below.
        ASSERT_GE(c.size(), 5u) << line;
        // Removes the backticks: "`tab.width`" has 11 characters, and the 9 from index 1 are the
        // key.
        const std::string key = c[0].substr(1, c[0].size() - 2);
        // A repeated row overwrites the earlier one in the map, but order keeps both, so the
        // comparison at the end reveals the duplicate.
        rows[key] = c;
        order.push_back(key);
    }
    std::vector<std::string> expected_order;
    for (const KeySpec& key_spec : config_keys()) {
        const std::string key(key_spec.path);
        expected_order.push_back(key);
        SCOPED_TRACE(key);
        const auto it = rows.find(key);
        const std::string expected = "| `" + key + "` | " + std::string(key_spec.form_text) + " | "
            + range_cell(key_spec) + " | " + defaults_cell(key_spec, shipped) + " | ";
        // A missing row does not stop the test, so one run prints the beginning of each row that
        // has to be added.
        if (it == rows.end()) {
            ADD_FAILURE() << "the README has no row for the key; it should begin:\n" << expected;
            continue;
        }
        const std::string found = "| " + it->second[0] + " | " + it->second[1] + " | " + it->second[2] + " | "
            + it->second[3] + " | ";
        EXPECT_EQ(found, expected);
    }
    // The loop above looks up the table's keys and cannot see extra, repeated or misplaced rows;
    // comparing the two sequences does.
    EXPECT_EQ(order, expected_order) << "the README lists the keys of the table, in its order, and no others";
}

// The README's markdown as orro.yaml(5) writes it: backslashes escaped, code bold, emphasis italic.
std::string as_roff(const std::string& markdown)
{
    std::string out;
    bool code = false;
    for (std::size_t i = 0; i < markdown.size(); ++i) {
        const char c = markdown[i];
        // A backslash starts an escape in roff, so a literal one is written as \e.
        if (c == '\\') {
            out += "\\e";
        } else if (c == '`') {
            // The same backtick opens and closes code, so the flag decides between switching to
            // bold and going back to roman.
            out += code ? "\\fR" : "\\fB";
            code = !code;
        } else if (c == '*' && !code) {
            // Inside code an asterisk is an ordinary character. Elsewhere, in "*(empty)*" the
            // closing one is at index 8, and the 7 characters between become "\fI(empty)\fR".
            const std::size_t end = markdown.find('*', i + 1);
            // An asterisk without a partner is not emphasis and is copied as it stands.
            if (end == std::string::npos) {
                out += c;
                continue;
            }
            out += "\\fI" + markdown.substr(i + 1, end - i - 1) + "\\fR";
            // The loop's own increment then steps past the closing asterisk, which would otherwise
            // open a new emphasis.
            i = end;
        } else {
            out += c;
        }
    }
    return out;
}

// Reads the entries back from the built page and compares them with texts made by the same helpers
// as for the README, passed through as_roff.
TEST(KeyTable, ManualPageListsEveryKeyWithItsFormRangeAndDefaults)
{
    std::ifstream page(ORRO_CONFIG_MAN_PAGE);
    ASSERT_TRUE(page) << "the build writes " << ORRO_CONFIG_MAN_PAGE;
    const ConfigDict shipped = load_config("orro.yaml");
    std::vector<std::string> lines;
    for (std::string line; std::getline(page, line);)
        lines.push_back(line);
    std::vector<std::string> order;
    std::map<std::string, std::string> described;
    // An entry takes three lines: .TP, the key in bold and the description. Writing the bound as i
    // + 2 keeps it right for a page of fewer than two lines, where size() - 2 would wrap round.
    for (std::size_t i = 0; i + 2 < lines.size(); ++i) {
        if (lines[i] != ".TP" || !lines[i + 1].starts_with("\\fB") || !lines[i + 1].ends_with("\\fR"))
            continue;
        // The bold and roman escapes take three characters each, so six come off the length:
        // "\fBtab.width\fR" has 15 characters and leaves the 9 of the key.
        const std::string key = lines[i + 1].substr(3, lines[i + 1].size() - 6);
        order.push_back(key);
        // Just one line is kept, so form, range and defaults must stand together on the line after
        // the key.
        described[key] = lines[i + 2];
    }
    std::vector<std::string> expected_order;
    for (const KeySpec& key_spec : config_keys()) {
        const std::string key(key_spec.path);
        SCOPED_TRACE(key);
        expected_order.push_back(key);
        // For a key the page lacks, operator[] gives an empty text, which fails the comparison and
        // prints what the line should be.
        EXPECT_EQ(described[key],
            as_roff(std::string(key_spec.form_text) + "; range: " + range_cell(key_spec)
                + "; default: " + defaults_cell(key_spec, shipped) + "."));
    }
    EXPECT_EQ(order, expected_order) << "the page lists the keys of the table, in its order, and no others";
}

} // namespace
} // namespace orro
