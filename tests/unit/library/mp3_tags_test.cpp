// The MP3 metadata reader against fixtures written at test time, against libmpg123's full gapless decode
// for playing times, and against TagLib for tag values.
#include "library/mp3_tags.hpp"
#include "support/mp3_fixtures.hpp"

#include <attachedpictureframe.h>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <id3v2frame.h>
#include <id3v2tag.h>
#include <mpegfile.h>
#include <mpg123.h>
#include <random>
#include <textidentificationframe.h>

using namespace orro;
using namespace orro::fixtures;

namespace {

using Values = std::vector<std::string>;

// The playing time of a file as libmpg123 decodes it whole, gapless: the judge of our lengths.
double decoded_seconds(const std::string& path)
{
    int err = MPG123_OK;
    mpg123_handle* mh = mpg123_new(nullptr, &err);
    if (!mh)
        throw std::runtime_error("mpg123_new failed");
    mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_GAPLESS | MPG123_QUIET, 0.0);
    if (mpg123_open(mh, path.c_str()) != MPG123_OK) {
        mpg123_delete(mh);
        throw std::runtime_error("mpg123_open failed: " + path);
    }
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    std::vector<unsigned char> buf(1 << 16);
    double seconds = 0.0;
    for (;;) {
        std::size_t done = 0;
        const int r = mpg123_read(mh, buf.data(), buf.size(), &done);
        if (r == MPG123_NEW_FORMAT || rate == 0)
            mpg123_getformat(mh, &rate, &channels, &encoding);
        if (done > 0 && rate > 0)
            seconds += static_cast<double>(done)
                / (static_cast<double>(channels) * mpg123_encsize(encoding) * static_cast<double>(rate));
        if (r != MPG123_OK && r != MPG123_NEW_FORMAT)
            break;
    }
    mpg123_close(mh);
    mpg123_delete(mh);
    return seconds;
}

double frame_seconds(const FrameFormat& f)
{
    return static_cast<double>(samples_per_frame(f)) / f.sample_rate;
}

StreamParams stream(FrameFormat f, std::vector<int> bitrates, int frames,
    StreamHeader header = StreamHeader::None, bool lame = false)
{
    StreamParams s;
    s.format = f;
    s.bitrates = std::move(bitrates);
    s.frames = frames;
    s.header = header;
    s.lame = lame;
    return s;
}

const FrameFormat MPEG1 {};
const FrameFormat MPEG2 { Mpeg::V2, 3, 22050, false };

ByteVec small_audio()
{
    return mpeg_stream(stream(MPEG1, { 128 }, 20, StreamHeader::Info));
}

class Mp3TagsTest : public ::testing::Test {
protected:
    std::string write(const std::string& name, const ByteVec& bytes)
    {
        const auto path = dir / name;
        write_file(path, bytes);
        return path.string();
    }
    Mp3Metadata read(const ByteVec& bytes) { return read_mp3_metadata(write("f.mp3", bytes)); }

    TempDir dir;
};

// ---------------------------------------------------------------------------------------------------------
// Text frames

struct TextCase {
    std::string name;
    TagParams tag;
    TextValues title;
    TextValues album;
    TextValues artist;
};

TagParams tag_of(int version, std::vector<Id3Frame> frames)
{
    TagParams t;
    t.version = version;
    t.frames = std::move(frames);
    return t;
}

std::vector<TextCase> text_cases()
{
    const Values tv { "Title" };
    std::vector<TextCase> c;
    for (const int v : { 3, 4 }) {
        const std::string ver = v == 3 ? "v2.3 " : "v2.4 ";
        c.push_back({ ver + "latin-1 to UTF-8",
            tag_of(v,
                { text_frame("TIT2", { "Café Noël" }, Enc::Latin1),
                    text_frame("TALB", { "Straße" }, Enc::Latin1),
                    text_frame("TPE1", { "Ýÿ ÿ" }, Enc::Latin1) }),
            Values { "Café Noël" }, Values { "Straße" }, Values { "Ýÿ ÿ" } });
        c.push_back({ ver + "UTF-16 little-endian mark",
            tag_of(v,
                { text_frame("TIT2", { "Κόσμε" }, Enc::Utf16),
                    text_frame("TPE1", { "日本語" }, Enc::Utf16) }),
            Values { "Κόσμε" }, std::nullopt, Values { "日本語" } });
        c.push_back({ ver + "UTF-16 big-endian mark",
            tag_of(v, { text_frame("TIT2", { "Κόσμε" }, Enc::Utf16, Bom::BigEndian) }), Values { "Κόσμε" },
            std::nullopt, std::nullopt });
        c.push_back({ ver + "UTF-16 without mark",
            tag_of(v, { text_frame("TIT2", { "No mark" }, Enc::Utf16, Bom::None) }), Values { "No mark" },
            std::nullopt, std::nullopt });
        c.push_back(
            { ver + "UTF-16 outside the BMP", tag_of(v, { text_frame("TIT2", { "G clef 𝄞!" }, Enc::Utf16) }),
                Values { "G clef 𝄞!" }, std::nullopt, std::nullopt });
        c.push_back({ ver + "two values, UTF-16 mark on the first only",
            tag_of(v, { text_frame("TPE1", { "Ann", "Bob" }, Enc::Utf16, Bom::FirstOnly) }), std::nullopt,
            std::nullopt, Values { "Ann", "Bob" } });
        c.push_back({ ver + "frame with no value",
            tag_of(
                v, { raw_frame("TIT2", { 3 }), text_frame("TALB", { "" }), text_frame("TPE1", { "", "B" }) }),
            Values {}, Values { "" }, Values { "", "B" } });
    }
    c.push_back({ "v2.4 UTF-8, several values", tag_of(4, { text_frame("TPE1", { "Ann", "Bob", "Cy" }) }),
        std::nullopt, std::nullopt, Values { "Ann", "Bob", "Cy" } });
    c.push_back({ "v2.4 UTF-16BE", tag_of(4, { text_frame("TALB", { "Ωmega", "Two" }, Enc::Utf16BE) }),
        std::nullopt, Values { "Ωmega", "Two" }, std::nullopt });
    c.push_back({ "v2.4 UTF-8 with a byte-order mark",
        tag_of(4, { raw_frame("TIT2", concat({ { 3, 0xEF, 0xBB, 0xBF }, bytes_of("Marked") })) }),
        Values { "Marked" }, std::nullopt, std::nullopt });
    c.push_back({ "terminator after the last value",
        tag_of(4,
            { raw_frame("TIT2", concat({ { 3 }, bytes_of("One"), { 0 } })),
                raw_frame("TALB", concat({ { 3 }, bytes_of("One"), { 0, 0 } })),
                raw_frame("TPE1", concat({ { 1, 0xFF, 0xFE, 'A', 0, 0, 0 } })) }),
        Values { "One" }, Values { "One", "" }, Values { "A" } });
    c.push_back({ "lone terminator is one empty value", tag_of(3, { raw_frame("TIT2", { 0, 0 }) }),
        Values { "" }, std::nullopt, std::nullopt });
    c.push_back({ "v2.2 frames under their 2.3 names",
        tag_of(2,
            { text_frame("TT2", tv, Enc::Latin1), text_frame("TAL", { "Album" }, Enc::Utf16),
                text_frame("TP1", { "Artist" }, Enc::Latin1) }),
        tv, Values { "Album" }, Values { "Artist" } });
    c.push_back({ "first frame of an id wins",
        tag_of(3,
            { text_frame("TIT2", { "First" }, Enc::Latin1), text_frame("TIT2", { "Second" }, Enc::Latin1) }),
        Values { "First" }, std::nullopt, std::nullopt });
    c.push_back(
        { "invalid UTF-8 kept as it is", tag_of(4, { raw_frame("TIT2", { 3, 'a', 0xC3, 0x28, 'b' }) }),
            Values { "a\xC3(b" }, std::nullopt, std::nullopt });
    return c;
}

TEST_F(Mp3TagsTest, TextFramesInEveryVersionAndEncoding)
{
    for (const TextCase& c : text_cases()) {
        SCOPED_TRACE(c.name);
        const Mp3Metadata m = read(concat({ id3v2_tag(c.tag), small_audio() }));
        EXPECT_TRUE(m.has_tag);
        EXPECT_TRUE(m.has_audio);
        EXPECT_EQ(m.title, c.title);
        EXPECT_EQ(m.album, c.album);
        EXPECT_EQ(m.artist, c.artist);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Tag structure: unsynchronisation, extended headers, footers, padding, frame flags

struct StructureCase {
    std::string name;
    TagParams tag;
};

std::vector<Id3Frame> three_frames(Enc enc = Enc::Latin1)
{
    // "ÿà" is FF E0 in Latin-1: a false sync that unsynchronisation must escape.
    return { text_frame("TIT2", { "Tÿàtle" }, enc), text_frame("TALB", { "Album ÿ" }, enc),
        text_frame("TPE1", { "Artist" }, enc) };
}

std::vector<StructureCase> structure_cases()
{
    std::vector<StructureCase> c;
    auto add = [&](const char* name, int version, auto&& adjust) {
        TagParams t = tag_of(version,
            version == 2 ? std::vector<Id3Frame> { text_frame("TT2", { "Tÿàtle" }, Enc::Latin1),
                text_frame("TAL", { "Album ÿ" }, Enc::Latin1), text_frame("TP1", { "Artist" }, Enc::Latin1) }
                         : three_frames());
        adjust(t);
        c.push_back({ name, std::move(t) });
    };
    add("v2.2 whole-tag unsynchronisation", 2, [](TagParams& t) { t.unsync = true; });
    add("v2.3 whole-tag unsynchronisation", 3, [](TagParams& t) { t.unsync = true; });
    add("v2.4 unsynchronisation flagged in the header", 4, [](TagParams& t) { t.unsync = true; });
    add("v2.4 unsynchronisation of one frame", 4, [](TagParams& t) { t.frames[0].unsync = true; });
    add("v2.3 extended header", 3, [](TagParams& t) {
        t.extended_header = true;
        t.padding = 100;
    });
    add("v2.3 extended header and unsynchronisation", 3, [](TagParams& t) {
        t.extended_header = true;
        t.unsync = true;
    });
    add("v2.4 extended header", 4, [](TagParams& t) { t.extended_header = true; });
    add("v2.3 extended-header flag without an extended header", 3,
        [](TagParams& t) { t.extended_flag_only = true; });
    add("v2.4 extended-header flag without an extended header", 4,
        [](TagParams& t) { t.extended_flag_only = true; });
    add("v2.4 footer", 4, [](TagParams& t) { t.footer = true; });
    add("padding", 3, [](TagParams& t) { t.padding = 5000; });
    add("v2.4 sizes written as plain integers", 4, [](TagParams& t) {
        t.frames.insert(t.frames.begin(), raw_frame("PRIV", ByteVec(300, 'x')));
        for (Id3Frame& f : t.frames)
            f.plain_size_v24 = true;
    });
    add("zero-size frame before the others", 3,
        [](TagParams& t) { t.frames.insert(t.frames.begin(), raw_frame("TXXX", {})); });
    add("v2.3 group identifier", 3, [](TagParams& t) {
        t.frames[0].format_flags = 0x20;
        t.frames[0].content.insert(t.frames[0].content.begin(), 0x07);
    });
    add("v2.4 group identifier", 4, [](TagParams& t) {
        t.frames[0].format_flags = 0x40;
        t.frames[0].content.insert(t.frames[0].content.begin(), 0x07);
    });
    add("v2.4 data length indicator", 4, [](TagParams& t) {
        for (Id3Frame& f : t.frames) {
            const auto n = static_cast<std::uint8_t>(f.content.size());
            f.format_flags = 0x01;
            f.content.insert(f.content.begin(), { 0, 0, 0, n });
        }
    });
    add("a picture larger than the first read before the texts", 3,
        [](TagParams& t) { t.frames.insert(t.frames.begin(), apic_frame(ByteVec(200000, 0xFF))); });
    add("v2.4 picture larger than the first read before the texts", 4, [](TagParams& t) {
        t.frames.insert(t.frames.begin(), apic_frame(ByteVec(200000, 0xAB)));
        t.unsync = true;
    });
    return c;
}

TEST_F(Mp3TagsTest, TagStructures)
{
    const StreamParams audio = stream(MPEG1, { 128 }, 40, StreamHeader::Info, true);
    for (const StructureCase& c : structure_cases()) {
        SCOPED_TRACE(c.name);
        const Mp3Metadata m = read(concat({ id3v2_tag(c.tag), mpeg_stream(audio) }));
        EXPECT_TRUE(m.has_tag);
        EXPECT_EQ(m.title, Values { "Tÿàtle" });
        EXPECT_EQ(m.album, Values { "Album ÿ" });
        EXPECT_EQ(m.artist, Values { "Artist" });
        ASSERT_TRUE(m.has_audio);
        EXPECT_NEAR(m.length, stream_seconds(audio), 1e-9);
    }
}

// Compressed frames inflate; encrypted ones and those that would inflate past the bound stay absent.
TEST_F(Mp3TagsTest, CompressedFrames)
{
    const ByteVec picture = png_solid(5, 4, { 250, 255, 0 }); // holds 0xFF bytes for unsynchronisation
    struct Case {
        std::string name;
        TagParams tag;
        TextValues title;
        TextValues artist;
        bool picture;
    };
    std::vector<Case> cases;
    for (const int v : { 3, 4 }) {
        const std::string ver = v == 3 ? "v2.3 " : "v2.4 ";
        cases.push_back({ ver + "title, artist and picture compressed",
            tag_of(v,
                { compressed(apic_frame(picture), v), compressed(text_frame("TIT2", { "Zipped" }), v),
                    compressed(text_frame("TPE1", { "Packed", "Two" }, Enc::Utf16), v) }),
            Values { "Zipped" }, Values { "Packed", "Two" }, true });
        TagParams unsync = tag_of(v,
            { compressed(apic_frame(picture), v),
                compressed(text_frame("TIT2", { std::string(3000, 'x') + "ÿ" }, Enc::Latin1), v) });
        unsync.unsync = true;
        cases.push_back({ ver + "compressed and unsynchronised", unsync, Values { std::string(1024, 'x') },
            std::nullopt, true });
        // The inflated size that the frame declares is not trusted: the data decides.
        cases.push_back(
            { ver + "declared size wrong", tag_of(v, { compressed(text_frame("TIT2", { "Liar" }), v, 2) }),
                Values { "Liar" }, std::nullopt, false });
        Id3Frame bomb = raw_frame("TIT2", zlib_of_zeros(MAX_INFLATED_FRAME_BYTES + 1));
        bomb.format_flags = v == 3 ? 0x80 : 0x09;
        bomb.content.insert(bomb.content.begin(), { 0, 0, 0, 1 }); // declares 1 byte
        cases.push_back({ ver + "inflates past the bound", tag_of(v, { bomb, text_frame("TPE1", { "A" }) }),
            std::nullopt, Values { "A" }, false });
        Id3Frame declared_big = compressed(text_frame("TIT2", { "Big" }), v,
            v == 3 ? static_cast<std::uint32_t>(MAX_INFLATED_FRAME_BYTES + 1) : 0x0FFFFFFFu);
        cases.push_back({ ver + "declares more than the bound", tag_of(v, { declared_big }), std::nullopt,
            std::nullopt, false });
        Id3Frame corrupt = compressed(text_frame("TIT2", { "Broken zlib stream" }), v);
        corrupt.content.resize(corrupt.content.size() - 6);
        cases.push_back({ ver + "cut zlib data", tag_of(v, { corrupt, text_frame("TIT2", { "Later" }) }),
            Values { "Later" }, std::nullopt, false });
        Id3Frame encrypted = text_frame("TIT2", { "Secret" });
        encrypted.format_flags = v == 3 ? 0x40 : 0x04;
        encrypted.content.insert(encrypted.content.begin(), 0x80); // the method byte
        cases.push_back({ ver + "encrypted", tag_of(v, { encrypted }), std::nullopt, std::nullopt, false });
    }
    Id3Frame grouped3 = compressed(text_frame("TIT2", { "Grouped" }), 3);
    grouped3.format_flags |= 0x20;
    grouped3.content.insert(grouped3.content.begin() + 4, 0x07); // after the inflated size
    cases.push_back({ "v2.3 compressed with a group identifier", tag_of(3, { grouped3 }),
        Values { "Grouped" }, std::nullopt, false });
    Id3Frame grouped4 = compressed(text_frame("TIT2", { "Grouped" }), 4);
    grouped4.format_flags |= 0x40;
    grouped4.content.insert(grouped4.content.begin(), 0x07); // before the data length
    cases.push_back({ "v2.4 compressed with a group identifier", tag_of(4, { grouped4 }),
        Values { "Grouped" }, std::nullopt, false });

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = write("z.mp3", concat({ id3v2_tag(c.tag), small_audio() }));
        const Mp3Metadata m = read_mp3_metadata(path);
        EXPECT_EQ(m.title, c.title);
        EXPECT_EQ(m.artist, c.artist);
        EXPECT_TRUE(m.has_audio);
        const CoverAndArtist cover = read_cover_and_artist(path);
        EXPECT_EQ(cover.picture, c.picture ? std::optional<ByteVec>(picture) : std::nullopt);
        EXPECT_EQ(cover.artist, c.artist ? std::optional<std::string>(c.artist->front()) : std::nullopt);
    }
}

// Every title, album and artist is cut to MAX_TEXT_CHARS characters, never inside one, in any encoding.
TEST_F(Mp3TagsTest, TextsAreCutAtTheLimitOnACharacterBoundary)
{
    const auto repeat = [](const std::string& unit, std::size_t n) {
        std::string out;
        for (std::size_t i = 0; i < n; ++i)
            out += unit;
        return out;
    };
    const std::size_t max = MAX_TEXT_CHARS;
    struct Case {
        std::string name;
        std::string text; // as written
        Enc enc;
        std::string expected;
    };
    const std::vector<Case> cases = {
        { "exactly the limit", repeat("a", max), Enc::Latin1, repeat("a", max) },
        { "one over, Latin-1", repeat("é", max + 1), Enc::Latin1, repeat("é", max) },
        { "two-byte UTF-8", repeat("é", 3000), Enc::Utf8, repeat("é", max) },
        { "three-byte UTF-8 after one ASCII", "a" + repeat("日", 2000), Enc::Utf8,
            "a" + repeat("日", max - 1) },
        { "four-byte characters in UTF-16", repeat("𝄞", 1500), Enc::Utf16, repeat("𝄞", max) },
        { "UTF-16 big-endian", repeat("Ω", 1100), Enc::Utf16BE, repeat("Ω", max) },
        { "a million characters", repeat("z", 1000000), Enc::Utf8, repeat("z", max) },
    };
    // A frame of a million empty values gives the first MAX_TEXT_VALUES.
    const TagParams many = tag_of(4, { raw_frame("TPE1", concat({ { 3 }, ByteVec(1000000, 0) })) });
    EXPECT_EQ(read(concat({ id3v2_tag(many), small_audio() })).artist, Values(MAX_TEXT_VALUES, ""));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TagParams tag = tag_of(3,
            { text_frame("TIT2", { c.text }, c.enc), text_frame("TALB", { c.text, "second" }, c.enc),
                text_frame("TPE1", { c.text }, c.enc) });
        const std::string path = write("long.mp3", concat({ id3v2_tag(tag), small_audio() }));
        const Mp3Metadata m = read_mp3_metadata(path);
        EXPECT_EQ(m.title, Values { c.expected });
        EXPECT_EQ(m.album, (Values { c.expected, "second" }));
        EXPECT_EQ(m.artist, Values { c.expected });
        EXPECT_EQ(read_cover_and_artist(path).artist, c.expected);
    }
}

TEST_F(Mp3TagsTest, TagOfUnknownVersionIsSkippedWhole)
{
    TagParams t = tag_of(4, three_frames());
    ByteVec tag = id3v2_tag(t);
    tag[3] = 5;
    const Mp3Metadata m = read(concat({ tag, small_audio() }));
    EXPECT_FALSE(m.has_tag);
    EXPECT_EQ(m.title, std::nullopt);
    EXPECT_TRUE(m.has_audio);
}

TEST_F(Mp3TagsTest, NoTagAtAll)
{
    const StreamParams audio = stream(MPEG1, { 128 }, 50);
    const Mp3Metadata m = read(mpeg_stream(audio));
    EXPECT_FALSE(m.has_tag);
    EXPECT_EQ(m.title, std::nullopt);
    EXPECT_EQ(m.album, std::nullopt);
    EXPECT_EQ(m.artist, std::nullopt);
    EXPECT_TRUE(m.has_audio);
    EXPECT_NEAR(m.length, stream_seconds(audio), frame_seconds(MPEG1));
}

// ---------------------------------------------------------------------------------------------------------
// Playing time, judged by libmpg123

struct LengthCase {
    const char* name;
    StreamParams params;
    ByteVec before = {}; // tag or junk before the audio
    ByteVec after = {}; // tags after it
};

std::vector<LengthCase> length_cases()
{
    const FrameFormat mono { Mpeg::V1, 3, 48000, true };
    const FrameFormat v25 { Mpeg::V25, 3, 8000, false };
    const FrameFormat layer2 { Mpeg::V1, 2, 48000, false };
    const FrameFormat layer1 { Mpeg::V1, 1, 32000, false };
    const FrameFormat v2_layer2 { Mpeg::V2, 2, 24000, false };
    const ByteVec tag = id3v2_tag(tag_of(3, three_frames()));
    std::vector<LengthCase> c;
    c.push_back({ "MPEG-1 layer III constant bitrate", stream(MPEG1, { 128 }, 300) });
    c.push_back(
        { "MPEG-1 layer III Info and LAME header", stream(MPEG1, { 192 }, 300, StreamHeader::Info, true) });
    c.push_back({ "Info header without LAME extension", stream(MPEG1, { 160 }, 200, StreamHeader::Info) });
    c.push_back({ "Xing and LAME, variable bitrate",
        stream(MPEG1, { 32, 320, 128, 64 }, 400, StreamHeader::Xing, true) });
    c.push_back({ "variable bitrate without header", stream(MPEG1, { 32, 320, 128, 64, 256 }, 400) });
    for (const int quiet : { 150, 330, 390 }) {
        // A quiet start at the lowest bitrate, then the music: the quiet part holds most of the bytes in the
        // last two.
        StreamParams s = stream(MPEG1, {}, 400);
        for (int i = 0; i < 400; ++i)
            s.bitrates.push_back(i < quiet ? 32 : 320);
        c.push_back({ quiet == 150 ? "variable bitrate, quiet start"
                                   : (quiet == 330 ? "variable bitrate, long quiet start"
                                                   : "variable bitrate, quiet until the end"),
            s });
    }
    c.push_back({ "VBRI header", stream(MPEG1, { 96, 224 }, 300, StreamHeader::Vbri) });
    c.push_back({ "MPEG-2 layer III", stream(MPEG2, { 64 }, 300, StreamHeader::Xing, true) });
    c.push_back({ "MPEG-2 layer III without header", stream(MPEG2, { 64 }, 300) });
    c.push_back({ "MPEG-2.5 layer III", stream(v25, { 16 }, 100) });
    c.push_back({ "mono at 48 kHz", stream(mono, { 96 }, 200, StreamHeader::Info, true) });
    c.push_back({ "MPEG-1 layer II", stream(layer2, { 192 }, 200) });
    c.push_back({ "MPEG-2 layer II", stream(v2_layer2, { 64 }, 200) });
    c.push_back({ "MPEG-1 layer I", stream(layer1, { 384 }, 300) });
    c.push_back({ "tag before, ID3v1 after", stream(MPEG1, { 32 }, 300), tag, id3v1_tag("T", "A", "B") });
    c.push_back({ "junk between the tag and the audio", stream(MPEG1, { 128 }, 100),
        concat({ tag, ByteVec(3000, 0), { 0xFF, 0xFB, 0x90 }, ByteVec(500, 0x55) }) });
    c.push_back({ "two tags in a row", stream(MPEG1, { 128 }, 100), concat({ tag, tag }) });
    {
        StreamParams s = stream(MPEG1, { 128 }, 100);
        c.push_back({ "APE tag and ID3v1 at the end", s, {},
            concat({ bytes_of("APETAGEX"), { 0xD0, 0x07, 0, 0, 32, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 },
                ByteVec(8, 0), id3v1_tag("T", "A", "B") }) });
    }
    return c;
}

TEST_F(Mp3TagsTest, PlayingTimeWithinOneFrameOfGaplessDecode)
{
    for (const LengthCase& c : length_cases()) {
        SCOPED_TRACE(c.name);
        const std::string path = write("len.mp3", concat({ c.before, mpeg_stream(c.params), c.after }));
        const Mp3Metadata m = read_mp3_metadata(path);
        ASSERT_TRUE(m.has_audio);
        const double decoded = decoded_seconds(path);
        const double frame = frame_seconds(c.params.format);
        // A VBRI frame holds no audio but libmpg123 plays it, as one frame of silence.
        EXPECT_NEAR(m.length, decoded, frame * 1.0001) << "decoded " << decoded;
        if (std::getenv("ORRO_SHOW"))
            std::printf("%-45s ours %.5f decoded %.5f fixture %.5f\n", c.name, m.length, decoded,
                stream_seconds(c.params));
        EXPECT_NEAR(m.length, stream_seconds(c.params), frame);
    }
}

TEST_F(Mp3TagsTest, WalkFindsTheStreamAgainAfterDamage)
{
    StreamParams first = stream(MPEG1, { 32, 320, 128, 64 }, 150);
    StreamParams second = stream(MPEG1, { 256, 40, 96 }, 150);
    ByteVec damage(777, 0);
    damage[100] = 0xFF; // a false sync among the zeros
    damage[101] = 0xFB;
    const std::string path
        = write("damaged.mp3", concat({ mpeg_stream(first), damage, mpeg_stream(second) }));
    const Mp3Metadata m = read_mp3_metadata(path);
    ASSERT_TRUE(m.has_audio);
    EXPECT_NEAR(m.length, decoded_seconds(path), frame_seconds(MPEG1));
    EXPECT_NEAR(m.length, 300 * frame_seconds(MPEG1), 1e-9);
}

// A real encoder's output: a 440 Hz tone through Debian's lame, when it is installed.
TEST_F(Mp3TagsTest, PlayingTimeOfLameEncodedFiles)
{
    if (std::system("command -v lame >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "lame is not installed";
    struct Encoding {
        const char* name;
        const char* options;
        int rate;
        double seconds;
    };
    const Encoding encodings[] = {
        { "CBR 128", "-b 128", 44100, 3.0 },
        { "VBR V2", "-V 2", 44100, 2.5 },
        { "ABR 96 at 22.05 kHz", "--abr 96", 22050, 2.0 },
        { "CBR 32 at 8 kHz", "-b 32", 8000, 1.7 },
        { "free format 400", "--freeformat -b 400", 44100, 2.0 },
    };
    for (const Encoding& e : encodings) {
        SCOPED_TRACE(e.name);
        const auto samples = static_cast<std::uint32_t>(e.seconds * e.rate);
        ByteVec wav = bytes_of("RIFF");
        auto put32 = [&](std::uint32_t v) {
            for (int i = 0; i < 4; ++i)
                wav.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        };
        auto put16 = [&](std::uint32_t v) {
            wav.push_back(static_cast<std::uint8_t>(v));
            wav.push_back(static_cast<std::uint8_t>(v >> 8));
        };
        put32(36 + samples * 2);
        wav.insert(wav.end(), { 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ' });
        put32(16);
        put16(1);
        put16(1);
        put32(static_cast<std::uint32_t>(e.rate));
        put32(static_cast<std::uint32_t>(e.rate) * 2);
        put16(2);
        put16(16);
        wav.insert(wav.end(), { 'd', 'a', 't', 'a' });
        put32(samples * 2);
        for (std::uint32_t i = 0; i < samples; ++i)
            put16(static_cast<std::uint16_t>(
                static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 440 * i / e.rate))));
        const auto wav_path = dir / "tone.wav";
        const auto mp3_path = dir / "tone.mp3";
        write_file(wav_path, wav);
        const std::string cmd = std::string("lame --quiet ") + e.options + " '" + wav_path.string() + "' '"
            + mp3_path.string() + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        const Mp3Metadata m = read_mp3_metadata(mp3_path.string());
        ASSERT_TRUE(m.has_audio);
        const double decoded = decoded_seconds(mp3_path.string());
        EXPECT_NEAR(m.length, decoded, 1152.0 / e.rate) << "decoded " << decoded;
        if (std::getenv("ORRO_SHOW"))
            std::printf("%-45s ours %.5f decoded %.5f\n", e.name, m.length, decoded);
        EXPECT_NEAR(m.length, e.seconds, 1152.0 / e.rate);
    }
}

// A free-format stream (bitrate index 0) takes its frame size from the distance between two sync words.
TEST_F(Mp3TagsTest, FreeFormatStreams)
{
    struct Case {
        std::string name;
        FrameFormat format;
        int frame_bytes;
        int frames;
    };
    const std::vector<Case> cases = {
        { "MPEG 1 layer III, about 400 kbit/s", MPEG1, 1306, 120 },
        { "MPEG 2 layer III", MPEG2, 500, 90 },
        { "MPEG 1 layer II", FrameFormat { Mpeg::V1, 2, 48000, false }, 1700, 60 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = write("free.mp3",
            concat({ id3v2_tag(tag_of(3, three_frames())),
                free_format_stream(c.format, c.frame_bytes, c.frames), id3v1_tag("v1", "v1", "v1") }));
        const Mp3Metadata m = read_mp3_metadata(path);
        EXPECT_EQ(m.title, Values { "Tÿàtle" });
        ASSERT_TRUE(m.has_audio);
        EXPECT_NEAR(m.length, c.frames * frame_seconds(c.format), 1e-6);
        EXPECT_NEAR(m.length, decoded_seconds(path), frame_seconds(c.format));
    }
}

// The frame-sync search reads each byte about once: data dense in 0xFF costs no more than other data.
TEST_F(Mp3TagsTest, SyncSearchStaysWithinItsReadBudget)
{
    ByteVec headers; // sync words whose successors never come, every four bytes
    for (int i = 0; i < 16384; ++i)
        headers.insert(headers.end(), { 0xFF, 0xFB, 0x90, 0x00 });
    ByteVec ff_then_audio = concat({ ByteVec(60000, 0xFF), small_audio() });
    const ByteVec tag = id3v2_tag(tag_of(3, three_frames()));
    struct Case {
        std::string name;
        ByteVec bytes;
        bool audio;
    };
    const std::vector<Case> cases = {
        { "64 KiB of 0xFF", ByteVec(64 * 1024, 0xFF), false },
        { "tag, then 200 KiB of 0xFF", concat({ tag, ByteVec(200 * 1024, 0xFF) }), false },
        { "sync words without frames", headers, false },
        { "0xFF before the audio", ff_then_audio, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Mp3Metadata m = read(c.bytes);
        EXPECT_EQ(m.has_audio, c.audio);
        // The head, the search window and its look-ahead, the first frames and the tail: never the
        // search window again for every 0xFF.
        EXPECT_LE(m.bytes_read, 16 * 1024 + 2 * SYNC_SEARCH_LIMIT + 64 * 1024) << m.bytes_read;
    }
}

// The audio range that the engine hands the mixer: after every leading tag, before every trailing one.
TEST_F(Mp3TagsTest, AudioRangeLeavesOutEveryTag)
{
    const ByteVec audio = small_audio();
    const ByteVec tag3 = id3v2_tag(tag_of(3, three_frames()));
    TagParams footer = tag_of(4, three_frames());
    footer.footer = true;
    const ByteVec tag4 = id3v2_tag(footer);
    const ByteVec v1 = id3v1_tag("T", "A", "B");
    const ByteVec ape = ape_tag("Ape title");
    struct Case {
        std::string name;
        ByteVec head;
        ByteVec tail;
    };
    const std::vector<Case> cases = {
        { "no tags", {}, {} },
        { "one ID3v2 tag", tag3, {} },
        { "three stacked ID3v2 tags", concat({ tag3, tag4, tag3 }), {} },
        { "ID3v1", tag3, v1 },
        { "APE with header, then ID3v1", tag3, concat({ ape, v1 }) },
        { "APE alone", {}, ape },
        { "Lyrics3 v2, then ID3v1", tag3, concat({ lyrics3_v2("la la"), v1 }) },
        { "Lyrics3 v1, then ID3v1", {}, concat({ lyrics3_v1("la la la"), v1 }) },
        { "appended ID3v2 with footer", {}, tag4 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AudioRange r = find_audio_range(write("r.mp3", concat({ c.head, audio, c.tail })));
        EXPECT_TRUE(r.has_audio);
        EXPECT_EQ(r.begin, c.head.size());
        EXPECT_EQ(r.end, c.head.size() + audio.size());
    }
    // Without audio the range begins after the tags.
    const AudioRange none = find_audio_range(write("t.mp3", concat({ tag3, tag3, bytes_of("text") })));
    EXPECT_FALSE(none.has_audio);
    EXPECT_EQ(none.begin, 2 * tag3.size());
    EXPECT_EQ(none.end, 2 * tag3.size() + 4);
}

// ---------------------------------------------------------------------------------------------------------
// Malformed files: one for each way the reader can fail

TEST_F(Mp3TagsTest, FilesThatCannotBeOpenedRaise)
{
    EXPECT_THROW(read_mp3_metadata((dir / "missing.mp3").string()), Mp3Error);
    std::filesystem::create_directory(dir / "folder.mp3");
    EXPECT_THROW(read_mp3_metadata((dir / "folder.mp3").string()), Mp3Error);
    EXPECT_THROW(read_cover_and_artist((dir / "folder.mp3").string()), Mp3Error);
}

TEST_F(Mp3TagsTest, MalformedFilesGiveWhatCanBeRead)
{
    const ByteVec audio = small_audio();
    const ByteVec good_tag = id3v2_tag(tag_of(3, three_frames()));
    struct Case {
        const char* name;
        ByteVec bytes;
        bool has_tag;
        TextValues title;
        bool has_audio;
    };
    ByteVec bad_size = good_tag;
    bad_size[6] = 0x80; // not synchsafe
    ByteVec huge_tag = good_tag;
    huge_tag[6] = 0x7F; // a tag larger than the file
    const Values title { "Tÿàtle" };
    ByteVec lying_frame_tag;
    {
        std::vector<Id3Frame> frames = three_frames();
        frames[1].size = 100000; // the album claims more than the tag holds
        lying_frame_tag = id3v2_tag(tag_of(3, frames));
    }
    ByteVec lone_frame = silent_frame(MPEG1, 128);
    lone_frame.resize(lone_frame.size() + 10, 0x20); // a frame header followed by no second frame
    std::vector<Case> cases = {
        { "empty file", {}, false, std::nullopt, false },
        { "text file", bytes_of("just some text, not audio\n"), false, std::nullopt, false },
        { "tag and no audio", good_tag, true, title, false },
        { "tag size not synchsafe", concat({ bad_size, audio }), false, std::nullopt, true },
        { "tag larger than the file", concat({ huge_tag, audio }), true, title, false },
        { "frame larger than the tag", concat({ lying_frame_tag, audio }), true, title, true },
        { "garbage frame id ends the frames",
            concat({ id3v2_tag(tag_of(3,
                         { text_frame("TIT2", title, Enc::Latin1), raw_frame("t!t2", { 0, 'x' }),
                             text_frame("TPE1", { "Never" }, Enc::Latin1) })),
                audio }),
            true, title, true },
        { "text frame of an unknown encoding",
            concat({ id3v2_tag(tag_of(4, { raw_frame("TIT2", { 9, 'x' }) })), audio }), true, std::nullopt,
            true },
        { "extended header larger than the tag",
            [&] {
                TagParams t = tag_of(3, three_frames());
                t.extended_header = true;
                ByteVec b = id3v2_tag(t);
                b[10] = 0x7F; // extended header size
                return concat({ b, audio });
            }(),
            true, std::nullopt, true },
        { "frame sync without a second frame", lone_frame, false, std::nullopt, false },
        { "audio beyond the search limit", concat({ good_tag, ByteVec(70000, 0), audio }), true, title,
            false },
        { "frame cut short at the end",
            [&] {
                ByteVec b = concat({ good_tag, audio });
                b.resize(b.size() - 100);
                return b;
            }(),
            true, title, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Mp3Metadata m = read(c.bytes);
        EXPECT_EQ(m.has_tag, c.has_tag);
        EXPECT_EQ(m.title, c.title);
        EXPECT_EQ(m.has_audio, c.has_audio);
        if (!m.has_audio) {
            EXPECT_EQ(m.length, 0.0);
        }
    }
}

TEST_F(Mp3TagsTest, HeaderFrameCountsThatTheFileCannotHoldAreIgnored)
{
    for (const std::uint32_t count : { 0xFFFFFFFFu, 0u, 1000000u }) {
        SCOPED_TRACE(count);
        StreamParams s = stream(MPEG1, { 128 }, 200, StreamHeader::Xing, true);
        s.xing_frames = count;
        const Mp3Metadata m = read(mpeg_stream(s));
        ASSERT_TRUE(m.has_audio);
        // The length then comes from the stream itself.
        EXPECT_NEAR(m.length, 200 * frame_seconds(MPEG1), frame_seconds(MPEG1));
    }
}

TEST_F(Mp3TagsTest, EveryTruncationAndRandomBytesAreSafe)
{
    TagParams t = tag_of(4, three_frames(Enc::Utf16));
    t.frames.push_back(apic_frame(png_solid(8, 8, { 255, 0, 0 })));
    t.unsync = true;
    const ByteVec whole
        = concat({ id3v2_tag(t), mpeg_stream(stream(MPEG1, { 64, 128 }, 30, StreamHeader::Xing, true)) });
    // Every cut in the tag and the first frames, then every 61st byte.
    for (std::size_t n = 0; n <= whole.size(); n += n < 1200 ? 3 : 61) {
        const ByteVec part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
        const std::string path = write("cut.mp3", part);
        const Mp3Metadata m = read_mp3_metadata(path);
        const CoverAndArtist ca = read_cover_and_artist(path);
        ASSERT_TRUE(std::isfinite(m.length) && m.length >= 0.0) << n;
        ASSERT_LE(m.length, 30 * frame_seconds(MPEG1)) << n;
        if (ca.picture) {
            ASSERT_LE(ca.picture->size(), n);
        }
    }
    std::mt19937 rng(1234);
    // A few bytes changed in the tag and the first frames: sizes, flags and headers that lie.
    const std::size_t tag_size = id3v2_tag(t).size();
    for (int round = 0; round < 300; ++round) {
        ByteVec mutant = whole;
        for (int k = 0; k < 1 + round % 4; ++k) {
            const std::size_t at = rng() % (tag_size + 1500);
            mutant[at] = round % 3 == 0 ? static_cast<std::uint8_t>(rng()) : (round % 3 == 1 ? 0xFF : 0x7F);
        }
        const std::string path = write("mutant.mp3", mutant);
        const Mp3Metadata m = read_mp3_metadata(path);
        const CoverAndArtist ca = read_cover_and_artist(path);
        ASSERT_TRUE(std::isfinite(m.length) && m.length >= 0.0 && m.length < 60.0) << round;
        if (ca.picture) {
            ASSERT_LE(ca.picture->size(), mutant.size()) << round;
        }
    }
    for (int round = 0; round < 10; ++round) {
        ByteVec noise(static_cast<std::size_t>(rng() % 200000));
        for (auto& b : noise)
            b = static_cast<std::uint8_t>(rng());
        if (round % 2 == 0 && noise.size() > 10) // a plausible tag header over the noise
            std::copy_n(id3v2_tag(t).begin(), 10, noise.begin());
        const std::string path = write("noise.mp3", noise);
        const Mp3Metadata m = read_mp3_metadata(path);
        EXPECT_TRUE(std::isfinite(m.length) && m.length >= 0.0);
        (void)read_cover_and_artist(path);
    }
}

// ---------------------------------------------------------------------------------------------------------
// What the player reads: the first picture and the first lead artist

TEST_F(Mp3TagsTest, CoverAndArtist)
{
    const ByteVec png = png_solid(4, 3, { 1, 2, 3 });
    const ByteVec jpeg_like { 0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0xFF, 0x00, 0xFF };
    struct Case {
        const char* name;
        ByteVec file;
        bool has_tag;
        std::optional<ByteVec> picture;
        std::optional<std::string> artist;
    };
    const ByteVec audio = small_audio();
    std::vector<Case> cases = {
        { "two pictures: the first, whatever its type",
            concat({ id3v2_tag(tag_of(3,
                         { apic_frame(png, "image/png", 0), apic_frame(jpeg_like, "image/jpeg", 3),
                             text_frame("TPE1", { "Ann", "Bob" }, Enc::Utf16) })),
                audio }),
            true, png, "Ann" },
        { "artist before a large picture, whole-tag unsynchronisation",
            concat({ [&] {
                        TagParams t = tag_of(3,
                            { text_frame("TPE1", { "Ünsync" }, Enc::Latin1),
                                apic_frame(concat({ jpeg_like, ByteVec(100000, 0xFF) }), "image/jpeg") });
                        t.unsync = true;
                        return id3v2_tag(t);
                    }(),
                audio }),
            true, concat({ jpeg_like, ByteVec(100000, 0xFF) }), "Ünsync" },
        { "v2.2 PIC with a UTF-16 description",
            concat({ id3v2_tag(tag_of(2,
                         { pic_frame(jpeg_like, "JPG", 3, "Front ÿ", Enc::Utf16),
                             text_frame("TP1", { "Old" }, Enc::Latin1) })),
                audio }),
            true, jpeg_like, "Old" },
        { "v2.4 picture unsynchronised per frame, artist after it",
            concat({ id3v2_tag(tag_of(4,
                         { [&] {
                              Id3Frame f = apic_frame(jpeg_like, "image/jpeg", 3, "d", Enc::Utf8);
                              f.unsync = true;
                              return f;
                          }(),
                             text_frame("TPE1", { "After" }) })),
                audio }),
            true, jpeg_like, "After" },
        { "malformed picture frame is passed over",
            concat({ id3v2_tag(tag_of(3, { raw_frame("APIC", { 0, 'i', 'm', 'g' }), apic_frame(png) })),
                audio }),
            true, png, std::nullopt },
        { "artist frame with no value", concat({ id3v2_tag(tag_of(4, { raw_frame("TPE1", { 3 }) })), audio }),
            true, std::nullopt, std::nullopt },
        { "empty first artist", concat({ id3v2_tag(tag_of(4, { text_frame("TPE1", { "", "B" }) })), audio }),
            true, std::nullopt, "" },
        { "no tag", audio, false, std::nullopt, std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CoverAndArtist r = read_cover_and_artist(write("c.mp3", c.file));
        EXPECT_EQ(r.has_tag, c.has_tag);
        EXPECT_EQ(r.picture, c.picture);
        EXPECT_EQ(r.artist, c.artist);
    }
}

// ---------------------------------------------------------------------------------------------------------
// A second opinion: TagLib 1.13 over the same files

std::optional<std::string> taglib_first(TagLib::ID3v2::Tag* tag, const char* id)
{
    if (!tag)
        return std::nullopt;
    const auto& frames = tag->frameList(id);
    if (frames.isEmpty())
        return std::nullopt;
    auto* text = dynamic_cast<TagLib::ID3v2::TextIdentificationFrame*>(frames.front());
    if (!text || text->fieldList().isEmpty())
        return std::nullopt;
    return text->fieldList().front().to8Bit(true);
}

std::optional<ByteVec> taglib_picture(TagLib::ID3v2::Tag* tag)
{
    if (!tag)
        return std::nullopt;
    const auto& frames = tag->frameList("APIC");
    if (frames.isEmpty())
        return std::nullopt;
    auto* pic = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(frames.front());
    if (!pic)
        return std::nullopt;
    const TagLib::ByteVector& b = pic->picture();
    return ByteVec(b.begin(), b.end());
}

std::optional<std::string> ours_first(const TextValues& v)
{
    if (!v || v->empty() || v->front().empty())
        return std::nullopt; // TagLib drops empty values: compare on its terms
    return v->front();
}

TEST_F(Mp3TagsTest, AgreesWithTagLibExceptWhereTagLibIsKnownWrong)
{
    // Where TagLib 1.13 is known to be wrong, by case name:
    const std::vector<std::string> taglib_wrong = {
        // UTF-16 text without a byte-order mark reads as "".
        "v2.3 UTF-16 without mark",
        "v2.4 UTF-16 without mark",
        // A v2.3 extended header makes TagLib lose every frame of the tag.
        "v2.3 extended header",
        "v2.3 extended header and unsynchronisation",
        // A zero-size frame ends TagLib's parsing: the later frames are lost.
        "zero-size frame before the others",
        // TagLib drops empty values, so a frame whose first value is empty gives the second as its first.
        "v2.3 frame with no value",
        "v2.4 frame with no value",
        // A byte-order mark in UTF-8 text stays in TagLib's text as U+FEFF.
        "v2.4 UTF-8 with a byte-order mark",
        // Text that is not valid UTF-8 in a UTF-8 frame becomes "" in TagLib; we keep the bytes.
        "invalid UTF-8 kept as it is",
        // With a footer, TagLib cuts the last ten bytes off the frames (the footer is not inside the size).
        "v2.4 footer",
        // The group identifier byte of a frame is read as part of its text.
        "v2.3 group identifier",
        "v2.4 group identifier",
    };
    std::vector<std::pair<std::string, ByteVec>> files;
    for (const TextCase& c : text_cases())
        files.emplace_back(c.name, concat({ id3v2_tag(c.tag), small_audio() }));
    for (const StructureCase& c : structure_cases())
        files.emplace_back(c.name, concat({ id3v2_tag(c.tag), small_audio() }));
    files.emplace_back("pictures",
        concat(
            { id3v2_tag(tag_of(3, { apic_frame(png_solid(3, 3, { 9, 9, 9 })), apic_frame(ByteVec(50, 7)) })),
                small_audio() }));
    files.emplace_back("v2.2 picture",
        concat({ id3v2_tag(tag_of(2, { pic_frame(png_solid(2, 5, { 1, 1, 1 })) })), small_audio() }));

    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        const std::string path = write("diff.mp3", bytes);
        const Mp3Metadata ours = read_mp3_metadata(path);
        const CoverAndArtist cover = read_cover_and_artist(path);
        TagLib::MPEG::File theirs(path.c_str(), false);
        ASSERT_TRUE(theirs.isValid());
        TagLib::ID3v2::Tag* tag = theirs.hasID3v2Tag() ? theirs.ID3v2Tag() : nullptr;
        const bool same = ours_first(ours.title) == taglib_first(tag, "TIT2")
            && ours_first(ours.album) == taglib_first(tag, "TALB")
            && ours_first(ours.artist) == taglib_first(tag, "TPE1") && cover.picture == taglib_picture(tag);
        const bool known_wrong
            = std::find(taglib_wrong.begin(), taglib_wrong.end(), name) != taglib_wrong.end();
        EXPECT_NE(same, known_wrong) << (known_wrong ? "TagLib now agrees: take the case off the list"
                                                     : "the readers disagree");
        if (!known_wrong && !same) {
            ADD_FAILURE() << "title " << ours_first(ours.title).value_or("-") << " / "
                          << taglib_first(tag, "TIT2").value_or("-") << ", artist "
                          << ours_first(ours.artist).value_or("-") << " / "
                          << taglib_first(tag, "TPE1").value_or("-");
        }
    }
}

} // namespace
