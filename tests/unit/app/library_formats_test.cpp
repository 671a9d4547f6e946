// The formats the scan takes (library/formats.hpp) as the program reads them from library.formats: the names
// and stems of every format's files, and the key's choices against the formats.
#include "config/config_keys.hpp"
#include "library/formats.hpp"
#include "library/music_scan.hpp"

#include <gtest/gtest.h>
#include <optional>
#include <string_view>

namespace orro {
namespace {

TEST(MusicScanNames, FormatSuffixesAndStems)
{
    struct Case {
        const char* name;
        std::optional<AudioFormat> format;
        const char* stem;
    };
    const Case cases[] = {
        { "a.flac", AudioFormat::Flac, "a" },
        { "B.FLAC", AudioFormat::Flac, "B" },
        { "c.ogg", AudioFormat::Ogg, "c" },
        { "c.OGA", AudioFormat::Ogg, "c" },
        { "d.Opus", AudioFormat::Opus, "d" },
        { "e.m4a", AudioFormat::M4a, "e" },
        { "e.MP4", AudioFormat::M4a, "e" },
        { ".flac", AudioFormat::Flac, ".flac" },
        { "..opus", AudioFormat::Opus, "..opus" },
        { "x.mp3", AudioFormat::Mp3, "x" },
        { "song.flac.txt", std::nullopt, "" },
        { "flac", std::nullopt, "" },
        { "a.wav", std::nullopt, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(format_of_name(c.name), c.format);
        if (c.format) {
            EXPECT_EQ(file_stem(c.name), c.stem);
        }
    }
    // An Ogg file is listed when either of its formats is taken; the others only by their own.
    EXPECT_FALSE(takes_name(FormatSet::mp3_only(), "a.flac"));
    EXPECT_TRUE(takes_name(FormatSet::mp3_only().with(AudioFormat::Opus), "a.ogg"));
    EXPECT_FALSE(takes_name(FormatSet::mp3_only().with(AudioFormat::Ogg), "a.opus"));
    // Every name of the configuration's choices is a format, and the other way round.
    const KeySpec* key = find_key("library.formats");
    ASSERT_TRUE(key);
    for (const std::string_view name : key->choices)
        EXPECT_TRUE(format_named(name)) << name;
    EXPECT_EQ(key->choices.size(), 5u);
}

} // namespace
} // namespace orro
