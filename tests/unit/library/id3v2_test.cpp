// The ID3v2 tag through the reader: text frames in every version and encoding, the tag's structure,
// compressed frames, cut texts, what the player reads, and a second opinion from TagLib.
#include "library/mp3_tags.hpp"
#include "library/tag_reader.hpp"
#include "support/mp3_fixtures.hpp"
#include "support/mp3_reader_test.hpp"

#include <attachedpictureframe.h>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <id3v2frame.h>
#include <id3v2tag.h>
#include <mpegfile.h>
#include <random>
#include <textidentificationframe.h>

using namespace orro;
using namespace orro::fixtures;

namespace {

// Builds small MP3 files byte by byte from fixture helpers, writes them to disk and checks what
// the metadata and cover readers make of them. The case tables `text_cases` and `structure_cases`
// serve twice: first against the expected values, then against TagLib over the same bytes. The
// TagLib test finds its exceptions by case name, so renaming a case in either table means renaming
// it in the `taglib_wrong` list too. Most cases append real audio after the tag, which shows that
// the reader also finds where the tag ends.
class Id3v2Test : public Mp3ReaderTest { };

// ---------------------------------------------------------------------------------------------------------
// Text frames

struct TextCase {
    // Shown in the failure trace and looked up in the TagLib exception list, so it should be
    // unique across both case tables.
    std::string name;
    TagParams tag;
    // Three states must be kept apart here and in the next two fields: `std::nullopt` for no such
    // frame, empty `Values` for a frame that holds no value, and `Values { "" }` for one value
    // that is an empty string.
    TextValues title;
    TextValues album;
    TextValues artist;
};

// Collects the text cases: those in the loop run for both v2.3 and v2.4, and the ones after it
// belong to one version or test a rule that needs no repeat.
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
        // There is no album frame here, so the album must come back as `std::nullopt` and not as
        // an empty list.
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
        // The clef U+1D11E takes two UTF-16 units, D834 and DD1E. They must join into one
        // four-byte UTF-8 character, since converting each unit by itself would give invalid
        // UTF-8.
        c.push_back(
            { ver + "UTF-16 outside the BMP", tag_of(v, { text_frame("TIT2", { "G clef 𝄞!" }, Enc::Utf16) }),
                Values { "G clef 𝄞!" }, std::nullopt, std::nullopt });
        // The second value has no byte-order mark of its own, yet it must decode as well as the
        // first.
        c.push_back({ ver + "two values, UTF-16 mark on the first only",
            tag_of(v, { text_frame("TPE1", { "Ann", "Bob" }, Enc::Utf16, Bom::FirstOnly) }), std::nullopt,
            std::nullopt, Values { "Ann", "Bob" } });
        // The title frame holds the encoding byte 3 and nothing after it, which gives no values at
        // all. The artist keeps its empty first value, so "B" stays in second place.
        c.push_back({ ver + "frame with no value",
            tag_of(
                v, { raw_frame("TIT2", { 3 }), text_frame("TALB", { "" }), text_frame("TPE1", { "", "B" }) }),
            Values {}, Values { "" }, Values { "", "B" } });
    }
    c.push_back({ "v2.4 UTF-8, several values", tag_of(4, { text_frame("TPE1", { "Ann", "Bob", "Cy" }) }),
        std::nullopt, std::nullopt, Values { "Ann", "Bob", "Cy" } });
    c.push_back({ "v2.4 UTF-16BE", tag_of(4, { text_frame("TALB", { "Ωmega", "Two" }, Enc::Utf16BE) }),
        std::nullopt, Values { "Ωmega", "Two" }, std::nullopt });
    // EF BB BF is U+FEFF in UTF-8. The reader has to drop it, or the title would begin with an
    // invisible character and no longer equal "Marked".
    c.push_back({ "v2.4 UTF-8 with a byte-order mark",
        tag_of(4, { raw_frame("TIT2", concat({ { 3, 0xEF, 0xBB, 0xBF }, bytes_of("Marked") })) }),
        Values { "Marked" }, std::nullopt, std::nullopt });
    // One terminator closes the value before it and opens no new one: "One" and a zero byte is a
    // single value. A second zero closes another, empty value, hence "One" and "". In UTF-16 the
    // terminator is two zero bytes, so the artist is "A" alone.
    c.push_back({ "terminator after the last value",
        tag_of(4,
            { raw_frame("TIT2", concat({ { 3 }, bytes_of("One"), { 0 } })),
                raw_frame("TALB", concat({ { 3 }, bytes_of("One"), { 0, 0 } })),
                raw_frame("TPE1", concat({ { 1, 0xFF, 0xFE, 'A', 0, 0, 0 } })) }),
        Values { "One" }, Values { "One", "" }, Values { "A" } });
    // The first zero is the encoding byte for Latin-1 and the second is the terminator. Compare
    // the frame with an encoding byte alone, which has no value.
    c.push_back({ "lone terminator is one empty value", tag_of(3, { raw_frame("TIT2", { 0, 0 }) }),
        Values { "" }, std::nullopt, std::nullopt });
    // Version 2.2 uses ids of three characters. Callers see the same title, album and artist
    // fields whatever the version.
    c.push_back({ "v2.2 frames under their 2.3 names",
        tag_of(2,
            { text_frame("TT2", tv, Enc::Latin1), text_frame("TAL", { "Album" }, Enc::Utf16),
                text_frame("TP1", { "Artist" }, Enc::Latin1) }),
        tv, Values { "Album" }, Values { "Artist" } });
    c.push_back({ "first frame of an id wins",
        tag_of(3,
            { text_frame("TIT2", { "First" }, Enc::Latin1), text_frame("TIT2", { "Second" }, Enc::Latin1) }),
        Values { "First" }, std::nullopt, std::nullopt });
    // 0xC3 announces a two-byte character, but 0x28, an opening parenthesis, cannot continue it.
    // The four bytes come back unchanged, with no replacement character. In the expected literal
    // the hex escape stops at the parenthesis, which is no hex digit.
    c.push_back(
        { "invalid UTF-8 kept as it is", tag_of(4, { raw_frame("TIT2", { 3, 'a', 0xC3, 0x28, 'b' }) }),
            Values { "a\xC3(b" }, std::nullopt, std::nullopt });
    return c;
}

TEST_F(Id3v2Test, TextFramesInEveryVersionAndEncoding)
{
    for (const TextCase& c : text_cases()) {
        SCOPED_TRACE(c.name);
        const Mp3Metadata m = read(concat({ id3v2_tag(c.tag), small_audio() }));
        // This holds even for the frames without a value: a tag counts as present whatever its
        // frames contain.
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
    // No expected values stand beside the tag because each case must read back as the same three
    // texts. A new case may change how the tag is stored but not what it says.
    TagParams tag;
};

// Builds one tag per structural variation, all from the same three text frames, so that a wrong
// result points at the structure and not at the text.
std::vector<StructureCase> structure_cases()
{
    std::vector<StructureCase> c;
    // Makes the plain tag for the version, lets `adjust` change one aspect of it, and stores it.
    // Version 2.2 needs its own frames because of its shorter ids. In Latin-1 "Tÿàtle" contains
    // the bytes FF E0, which look like an MPEG sync word, so unsynchronisation has to store them
    // as FF 00 E0 and the reader has to take the zero out again.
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
    // The flag sits on the first frame alone, so the reader must undo it there and leave the other
    // two frames as they are.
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
    // The header promises an extended header, but the first frame follows directly. Taking the
    // four letters of its id for a size would skip far past the texts, so the reader has to notice
    // that the flag is wrong.
    add("v2.3 extended-header flag without an extended header", 3,
        [](TagParams& t) { t.extended_flag_only = true; });
    add("v2.4 extended-header flag without an extended header", 4,
        [](TagParams& t) { t.extended_flag_only = true; });
    add("v2.4 footer", 4, [](TagParams& t) { t.footer = true; });
    add("padding", 3, [](TagParams& t) { t.padding = 5000; });
    // The 300-byte frame makes the two ways of writing a size differ, since below 128 they are the
    // same. As a plain integer 300 is 01 2C; read as syncsafe that is 128 + 44 = 172, which would
    // land the reader among the x bytes instead of at the next frame.
    add("v2.4 sizes written as plain integers", 4, [](TagParams& t) {
        t.frames.insert(t.frames.begin(), raw_frame("PRIV", ByteVec(300, 'x')));
        for (Id3Frame& f : t.frames)
            f.plain_size_v24 = true;
    });
    // A frame with no content must be stepped over by its header, not taken for the end of the
    // frames.
    add("zero-size frame before the others", 3,
        [](TagParams& t) { t.frames.insert(t.frames.begin(), raw_frame("TXXX", {})); });
    // The flag 0x20 says that one group byte precedes the content. If it were left in place, 0x07
    // would be read as the text encoding. Version 2.4 marks the same thing with 0x40.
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
            // Taken before the insertion, so that it counts the content without the four length
            // bytes. The length is syncsafe, and putting it in the last byte alone works because
            // these contents are shorter than 128 bytes.
            const auto n = static_cast<std::uint8_t>(f.content.size());
            f.format_flags = 0x01;
            f.content.insert(f.content.begin(), { 0, 0, 0, n });
        }
    });
    // The texts lie some 200,000 bytes into the tag, so they are found only if the reader gets
    // past the picture and goes on reading frames.
    add("a picture larger than the first read before the texts", 3,
        [](TagParams& t) { t.frames.insert(t.frames.begin(), apic_frame(ByteVec(200000, 0xFF))); });
    add("v2.4 picture larger than the first read before the texts", 4, [](TagParams& t) {
        t.frames.insert(t.frames.begin(), apic_frame(ByteVec(200000, 0xAB)));
        t.unsync = true;
    });
    return c;
}

TEST_F(Id3v2Test, TagStructures)
{
    // The Info header lets the length be worked out exactly, which is why the test can ask for
    // 1e-9 seconds. Taking leftover tag bytes for audio could upset that figure.
    const StreamParams audio = stream(MPEG1, { 128 }, 40, StreamHeader::Info, true);
    for (const StructureCase& c : structure_cases()) {
        SCOPED_TRACE(c.name);
        const Mp3Metadata m = read(concat({ id3v2_tag(c.tag), mpeg_stream(audio) }));
        EXPECT_TRUE(m.has_tag);
        EXPECT_EQ(m.title, Values { "Tÿàtle" });
        EXPECT_EQ(m.album, Values { "Album ÿ" });
        EXPECT_EQ(m.artist, Values { "Artist" });
        // An assertion rather than an expectation, as a length means nothing without audio. A
        // failure here ends the test before the remaining cases.
        ASSERT_TRUE(m.has_audio);
        EXPECT_NEAR(m.length, stream_seconds(audio), 1e-9);
    }
}

// Compressed frames inflate; encrypted ones and those that would inflate past the bound stay absent.
TEST_F(Id3v2Test, CompressedFrames)
{
    const ByteVec picture = png_solid(5, 4, { 250, 255, 0 }); // holds 0xFF bytes for unsynchronisation
    struct Case {
        std::string name;
        TagParams tag;
        TextValues title;
        TextValues artist;
        // Whether the cover must equal the picture built above; false means that no picture may be
        // returned.
        bool picture;
    };
    std::vector<Case> cases;
    for (const int v : { 3, 4 }) {
        const std::string ver = v == 3 ? "v2.3 " : "v2.4 ";
        // The version goes to `compressed` as well as to the tag, because v2.3 and v2.4 use
        // different flags and write the inflated size differently.
        cases.push_back({ ver + "title, artist and picture compressed",
            tag_of(v,
                { compressed(apic_frame(picture), v), compressed(text_frame("TIT2", { "Zipped" }), v),
                    compressed(text_frame("TPE1", { "Packed", "Two" }, Enc::Utf16), v) }),
            Values { "Zipped" }, Values { "Packed", "Two" }, true });
        TagParams unsync = tag_of(v,
            { compressed(apic_frame(picture), v),
                compressed(text_frame("TIT2", { std::string(3000, 'x') + "ÿ" }, Enc::Latin1), v) });
        unsync.unsync = true;
        // Only 1024 of the 3000 letters come back, since texts are cut at `MAX_TEXT_CHARS`. The
        // number is written out here, so a change of that limit has to be made here too.
        cases.push_back({ ver + "compressed and unsynchronised", unsync, Values { std::string(1024, 'x') },
            std::nullopt, true });
        // The inflated size that the frame declares is not trusted: the data decides.
        cases.push_back(
            { ver + "declared size wrong", tag_of(v, { compressed(text_frame("TIT2", { "Liar" }), v, 2) }),
                Values { "Liar" }, std::nullopt, false });
        // One byte over the bound, while the declared size is a harmless 1, so the limit has to be
        // applied to what really comes out of zlib. The artist frame behind it must still be read.
        Id3Frame bomb = raw_frame("TIT2", zlib_of_zeros(MAX_INFLATED_FRAME_BYTES + 1));
        // In v2.3 the compression flag is 0x80. In v2.4 it is 0x08, joined here by 0x01 for the
        // length that precedes the data.
        bomb.format_flags = v == 3 ? 0x80 : 0x09;
        bomb.content.insert(bomb.content.begin(), { 0, 0, 0, 1 }); // declares 1 byte
        cases.push_back({ ver + "inflates past the bound", tag_of(v, { bomb, text_frame("TPE1", { "A" }) }),
            std::nullopt, Values { "A" }, false });
        // The reverse of the case above: the data is tiny but the declaration is over the bound,
        // and that alone rejects the frame. A wrong but small declaration, such as the 2 given for
        // "Liar", is ignored. For v2.4 the value is the largest that 28 syncsafe bits can hold.
        Id3Frame declared_big = compressed(text_frame("TIT2", { "Big" }), v,
            v == 3 ? static_cast<std::uint32_t>(MAX_INFLATED_FRAME_BYTES + 1) : 0x0FFFFFFFu);
        cases.push_back({ ver + "declares more than the bound", tag_of(v, { declared_big }), std::nullopt,
            std::nullopt, false });
        Id3Frame corrupt = compressed(text_frame("TIT2", { "Broken zlib stream" }), v);
        // A zlib stream ends in a four-byte checksum, so dropping six bytes also cuts into the
        // compressed data itself. The frame then counts as absent, and the later title frame takes
        // its place although the first one normally wins.
        corrupt.content.resize(corrupt.content.size() - 6);
        cases.push_back({ ver + "cut zlib data", tag_of(v, { corrupt, text_frame("TIT2", { "Later" }) }),
            Values { "Later" }, std::nullopt, false });
        Id3Frame encrypted = text_frame("TIT2", { "Secret" });
        // The encryption flag is 0x40 in v2.3 and 0x04 in v2.4. Note that 0x40 means a group
        // identifier in v2.4, so the flags cannot be read without the version.
        encrypted.format_flags = v == 3 ? 0x40 : 0x04;
        encrypted.content.insert(encrypted.content.begin(), 0x80); // the method byte
        cases.push_back({ ver + "encrypted", tag_of(v, { encrypted }), std::nullopt, std::nullopt, false });
    }
    // The two versions place the group byte on opposite sides of the four size bytes. Looking for
    // it on the wrong side would garble the size, or hand zlib a stream that starts one byte off.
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
        // The cover reader returns the first artist only. `front()` needs at least one value, so a
        // case here must not give its artist as an empty list.
        EXPECT_EQ(cover.artist, c.artist ? std::optional<std::string>(c.artist->front()) : std::nullopt);
    }
}

// Every title, album and artist is cut to MAX_TEXT_CHARS characters, never inside one, in any encoding.
TEST_F(Id3v2Test, TextsAreCutAtTheLimitOnACharacterBoundary)
{
    // `unit` n times after `prefix` (one string built in place: GCC 12 at -O3 warns falsely on "a" + string).
    const auto repeat = [](const std::string& unit, std::size_t n, const std::string& prefix = "") {
        std::string out = prefix;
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
    // The limit counts characters, not bytes or UTF-16 units. One ASCII letter and 2000 three-byte
    // characters are cut to the letter and `max - 1` of the others. Each clef takes two UTF-16
    // units, yet `max` whole clefs must remain, with no pair split.
    const std::vector<Case> cases = {
        { "exactly the limit", repeat("a", max), Enc::Latin1, repeat("a", max) },
        { "one over, Latin-1", repeat("é", max + 1), Enc::Latin1, repeat("é", max) },
        { "two-byte UTF-8", repeat("é", 3000), Enc::Utf8, repeat("é", max) },
        { "three-byte UTF-8 after one ASCII", repeat("日", 2000, "a"), Enc::Utf8,
            repeat("日", max - 1, "a") },
        { "four-byte characters in UTF-16", repeat("𝄞", 1500), Enc::Utf16, repeat("𝄞", max) },
        { "UTF-16 big-endian", repeat("Ω", 1100), Enc::Utf16BE, repeat("Ω", max) },
        { "a million characters", repeat("z", 1000000), Enc::Utf8, repeat("z", max) },
    };
    // A frame of a million empty values gives the first MAX_TEXT_VALUES.
    const TagParams many = tag_of(4, { raw_frame("TPE1", concat({ { 3 }, ByteVec(1000000, 0) })) });
    EXPECT_EQ(read(concat({ id3v2_tag(many), small_audio() })).artist, Values(MAX_TEXT_VALUES, ""));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The tag is v2.3 throughout, even for UTF-8 and big-endian UTF-16, which belong to v2.4:
        // the reader goes by the encoding byte and not by the version.
        const TagParams tag = tag_of(3,
            { text_frame("TIT2", { c.text }, c.enc), text_frame("TALB", { c.text, "second" }, c.enc),
                text_frame("TPE1", { c.text }, c.enc) });
        const std::string path = write("long.mp3", concat({ id3v2_tag(tag), small_audio() }));
        const Mp3Metadata m = read_mp3_metadata(path);
        EXPECT_EQ(m.title, Values { c.expected });
        // The cut applies to each value by itself, so "second" survives behind an overlong first
        // value. The extra parentheses keep the macro from splitting the braces at the comma.
        EXPECT_EQ(m.album, (Values { c.expected, "second" }));
        EXPECT_EQ(m.artist, Values { c.expected });
        // The cover reader must cut at the same place as the metadata reader, or the two would
        // give different names for one artist.
        EXPECT_EQ(read_cover_and_artist(path).artist, c.expected);
    }
}

TEST_F(Id3v2Test, TagOfUnknownVersionIsSkippedWhole)
{
    TagParams t = tag_of(4, three_frames());
    ByteVec tag = id3v2_tag(t);
    // Byte 3 of the header is the major version. It is patched after the tag is built, so the size
    // field stays right and the reader can still skip the whole tag to reach the audio.
    tag[3] = 5;
    const Mp3Metadata m = read(concat({ tag, small_audio() }));
    EXPECT_FALSE(m.has_tag);
    EXPECT_EQ(m.title, std::nullopt);
    EXPECT_TRUE(m.has_audio);
}

TEST_F(Id3v2Test, NoTagAtAll)
{
    const StreamParams audio = stream(MPEG1, { 128 }, 50);
    const Mp3Metadata m = read(mpeg_stream(audio));
    EXPECT_FALSE(m.has_tag);
    EXPECT_EQ(m.title, std::nullopt);
    EXPECT_EQ(m.album, std::nullopt);
    EXPECT_EQ(m.artist, std::nullopt);
    EXPECT_TRUE(m.has_audio);
    // No Info header is asked for here, so the length is held to within one frame instead of the
    // tight tolerance of the structure test.
    EXPECT_NEAR(m.length, stream_seconds(audio), frame_seconds(MPEG1));
}

// ---------------------------------------------------------------------------------------------------------

// ---------------------------------------------------------------------------------------------------------
// What the player reads: the first picture and the first lead artist

TEST_F(Id3v2Test, CoverAndArtist)
{
    const ByteVec png = png_solid(4, 3, { 1, 2, 3 });
    // Not a real picture: the reader hands the bytes over without decoding them. The pairs FF E0
    // and FF 00 are the two kinds that unsynchronisation has to break up, becoming FF 00 E0 and FF
    // 00 00, so a mistake in undoing it changes the result.
    const ByteVec jpeg_like { 0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0xFF, 0x00, 0xFF };
    struct Case {
        const char* name;
        ByteVec file;
        bool has_tag;
        std::optional<ByteVec> picture;
        // An empty string and `std::nullopt` differ: a first artist that is empty comes back as
        // "", without falling through to the second value, while a frame with no value gives
        // nothing.
        std::optional<std::string> artist;
    };
    const ByteVec audio = small_audio();
    // The first case puts a picture of type 0 before one of type 3, the front cover, and still
    // expects the earlier one. In the malformed case the picture type text has no terminator, so
    // the frame is passed over and the next picture is used.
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
                              // The flag is on this frame and not on the tag, so the artist frame
                              // after it must be read as stored.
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
    // Callers pass a null tag for a file without one; that, a missing frame and an empty field
    // list all give `std::nullopt`.
    if (!tag)
        return std::nullopt;
    const auto& frames = tag->frameList(id);
    if (frames.isEmpty())
        return std::nullopt;
    auto* text = dynamic_cast<TagLib::ID3v2::TextIdentificationFrame*>(frames.front());
    if (!text || text->fieldList().isEmpty())
        return std::nullopt;
    // The argument `true` asks TagLib for UTF-8, the encoding of our own strings; without it the
    // result would be Latin-1.
    return text->fieldList().front().to8Bit(true);
}

// Takes the first picture frame, to match our reader's choice. TagLib files v2.2 pictures under
// the id "APIC" as well, so one lookup covers both.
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

// Folds a missing frame, a frame with no value and an empty first value into `std::nullopt`. For
// the values "" and "B" this gives nothing while TagLib gives "B", which is why those cases are on
// the exception list.
std::optional<std::string> ours_first(const TextValues& v)
{
    if (!v || v->empty() || v->front().empty())
        return std::nullopt; // TagLib drops empty values: compare on its terms
    return v->front();
}

TEST_F(Id3v2Test, AgreesWithTagLibExceptWhereTagLibIsKnownWrong)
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
    // Short audio is enough here, as the comparison covers texts and picture but not the length.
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
        // The `false` keeps TagLib from reading the audio properties, which are not compared.
        TagLib::MPEG::File theirs(path.c_str(), false);
        ASSERT_TRUE(theirs.isValid());
        // TagLib may return a tag object for a file that has none on disk, so presence is asked
        // for first. The pointer belongs to `theirs` and is valid only while that object lives.
        TagLib::ID3v2::Tag* tag = theirs.hasID3v2Tag() ? theirs.ID3v2Tag() : nullptr;
        const bool same = ours_first(ours.title) == taglib_first(tag, "TIT2")
            && ours_first(ours.album) == taglib_first(tag, "TALB")
            && ours_first(ours.artist) == taglib_first(tag, "TPE1") && cover.picture == taglib_picture(tag);
        const bool known_wrong
            = std::find(taglib_wrong.begin(), taglib_wrong.end(), name) != taglib_wrong.end();
        // Exactly one of the two must hold: the readers agree, or the case is on the list. An
        // exception that is no longer needed therefore fails the test just as a new disagreement
        // does.
        EXPECT_NE(same, known_wrong) << (known_wrong ? "TagLib now agrees: take the case off the list"
                                                     : "the readers disagree");
        // Adds the values of both readers to the failure above. If title and artist look the same
        // on both sides, the difference is in the album or the picture.
        if (!known_wrong && !same) {
            ADD_FAILURE() << "title " << ours_first(ours.title).value_or("-") << " / "
                          << taglib_first(tag, "TIT2").value_or("-") << ", artist "
                          << ours_first(ours.artist).value_or("-") << " / "
                          << taglib_first(tag, "TPE1").value_or("-");
        }
    }
}

} // namespace
