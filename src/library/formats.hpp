// The audio formats the program knows, one row each: its name in `library.formats`, the suffixes of its
// files (in any letter case) and whether an Ogg file's content belongs to it. The scan, the tag reader and
// the decoders choose by this table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orro {

enum class AudioFormat : std::uint8_t { Mp3, Flac, Ogg, Opus, M4a };

// The formats a scan takes. A file of a format not in the set is not listed; an Ogg file is listed when
// either Ogg (Vorbis) or Opus is in it, and its content then decides.
class FormatSet {
public:
    constexpr FormatSet() = default;
    static constexpr FormatSet mp3_only() { return FormatSet().with(AudioFormat::Mp3); }
    static constexpr FormatSet all()
    {
        return mp3_only()
            .with(AudioFormat::Flac)
            .with(AudioFormat::Ogg)
            .with(AudioFormat::Opus)
            .with(AudioFormat::M4a);
    }
    [[nodiscard]] constexpr FormatSet with(AudioFormat f) const
    {
        FormatSet s = *this;
        s.bits_ |= bit(f);
        return s;
    }
    constexpr bool has(AudioFormat f) const { return (bits_ & bit(f)) != 0; }
    constexpr bool operator==(const FormatSet&) const = default;

private:
    static constexpr std::uint8_t bit(AudioFormat f)
    {
        return static_cast<std::uint8_t>(1u << static_cast<unsigned>(f));
    }
    std::uint8_t bits_ = 0;
};

// The format of a name in `library.formats` ("mp3", "flac", "ogg", "opus", "m4a"), or nullopt.
std::optional<AudioFormat> format_named(std::string_view name);
// The names, as the README and messages list them: "mp3, flac, ogg, opus, m4a".
std::string_view format_names();

// The format a file's name says by its suffix, in any letter case: ".mp3"; ".flac"; ".ogg" and ".oga"
// (Vorbis or Opus: the content decides); ".opus"; ".m4a" and ".mp4"; nullopt for any other name.
std::optional<AudioFormat> format_of_name(std::string_view name);
// The length of that suffix, its dot included (0 for a name of no format).
std::size_t suffix_length(std::string_view name);
// The set of the named formats (names of no format are left out: the configuration has judged them).
FormatSet formats_named(const std::vector<std::string>& names);

// Whether a scan with these formats lists the name.
bool takes_name(FormatSet formats, std::string_view name);

} // namespace orro
