// The table of formats: names and suffixes.
#include "library/formats.hpp"

#include "base/utf8.hpp"

#include <array>

namespace orro {
namespace {

struct Row {
    AudioFormat format;
    std::string_view name;
    std::array<std::string_view, 2> suffixes; // with the dot, in lower case; an empty one is none
};

// A new format needs its row here and also its name in format_names() and its bit in
// FormatSet::all(), as neither reads this table.
constexpr std::array<Row, 5> ROWS { {
    { AudioFormat::Mp3, "mp3", { ".mp3", "" } },
    { AudioFormat::Flac, "flac", { ".flac", "" } },
    { AudioFormat::Ogg, "ogg", { ".ogg", ".oga" } },
    { AudioFormat::Opus, "opus", { ".opus", "" } },
    { AudioFormat::M4a, "m4a", { ".m4a", ".mp4" } },
} };

bool ends_with_folded(std::string_view name, std::string_view suffix)
{
    // Every name ends with the empty string, so without the first test the unused second suffix of
    // the mp3 row would claim any file.
    return !suffix.empty() && utf8::ends_with_ascii_folded(name, suffix);
}

// Writes the length only on a match, so callers set it to 0 beforehand.
const Row* row_of_name(std::string_view name, std::size_t* length)
{
    for (const Row& row : ROWS) {
        for (const std::string_view suffix : row.suffixes) {
            if (ends_with_folded(name, suffix)) {
                *length = suffix.size();
                return &row;
            }
        }
    }
    return nullptr;
}

} // namespace

std::optional<AudioFormat> format_named(std::string_view name)
{
    for (const Row& row : ROWS) {
        // Exact comparison, unlike the suffixes: "MP3" names no format.
        if (row.name == name)
            return row.format;
    }
    return std::nullopt;
}

std::string_view format_names()
{
    return "mp3, flac, ogg, opus, m4a";
}

std::optional<AudioFormat> format_of_name(std::string_view name)
{
    std::size_t length = 0;
    const Row* row = row_of_name(name, &length);
    return row ? std::optional(row->format) : std::nullopt;
}

std::size_t suffix_length(std::string_view name)
{
    std::size_t length = 0;
    return row_of_name(name, &length) ? length : 0;
}

FormatSet formats_named(const std::vector<std::string>& names)
{
    FormatSet set;
    for (const std::string& name : names) {
        // A repeated name sets the same bit again; an empty list gives a set that takes no file.
        if (const auto f = format_named(name))
            set = set.with(*f);
    }
    return set;
}

bool takes_name(FormatSet formats, std::string_view name)
{
    const auto format = format_of_name(name);
    if (!format)
        return false;
    // This works one way only: with just Opus in the set "a.oga" is taken, but with just Ogg
    // "a.opus" is refused below.
    if (*format == AudioFormat::Ogg)
        return formats.has(AudioFormat::Ogg) || formats.has(AudioFormat::Opus);
    return formats.has(*format);
}

} // namespace orro
