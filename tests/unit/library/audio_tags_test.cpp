// The FLAC, Ogg and MP4 readers: files from the real encoders against TagLib's reading and FFmpeg's decoded
// sample counts, and files built byte by byte for each bound and each way a file can lie.
#include "library/audio_tags.hpp"
#include "support/format_fixtures.hpp"
#include "support/mp3_fixtures.hpp"

#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/mp4file.h>
#include <taglib/opusfile.h>
#include <taglib/tpropertymap.h>
#include <taglib/vorbisfile.h>
#include <unistd.h>

namespace orro {
namespace {

using fixtures::bytes_of;
using fixtures::ByteVec;
using fixtures::concat;
using test::Codec;

// Picks the reader by codec, so one loop can cover all formats. Text and picture are both asked
// for unless the caller says otherwise. Results come back as AudioTags; tests that need OggTags or
// Mp4Tags call those readers directly.
AudioTags read_any(Codec codec, const std::string& path, const ReadRequest& want = { true, true })
{
    switch (codec) {
    case Codec::Flac:
        return read_flac_tags(path, want);
    case Codec::Vorbis:
    case Codec::Opus:
        return read_ogg_tags(path, want);
    case Codec::Aac:
    case Codec::Alac:
        return read_mp4_tags(path, want);
    }
    // The switch has no default label, so a compiler that warns about unhandled enumerators points
    // here when Codec gains one.
    return {};
}

std::string first(const TextValues& v)
{
    return v && !v->empty() ? v->front() : std::string("<none>");
}

// TagLib's reading of a file in plain values, so it can be compared field by field. What TagLib
// does not find keeps the zero or empty value given here.
struct TaglibView {
    std::string title, album, artist, album_artist;
    int track = 0, disc = 0;
    bool compilation = false;
    int length_ms = 0;
    ByteVec picture;
};

// Reads through TagLib's common interface where it can, and through the concrete file types for
// pictures. A file TagLib cannot open gives an empty view, which then fails the comparisons rather
// than crashing them.
TaglibView taglib_view(Codec codec, const std::string& path)
{
    TaglibView v;
    const TagLib::FileRef f(path.c_str());
    if (f.isNull() || !f.tag())
        return v;
    v.title = f.tag()->title().to8Bit(true);
    v.album = f.tag()->album().to8Bit(true);
    v.artist = f.tag()->artist().to8Bit(true);
    // The property map gives Vorbis comments and MP4 atoms the same key names, so the fields below
    // need no case for each format.
    const TagLib::PropertyMap p = f.file()->properties();
    // A missing key gives an empty string, which atoi turns into 0. atoi also stops at the first
    // character that is no digit, so a track written as "3/10" would count as 3.
    const auto prop = [&](const char* key) {
        return p.contains(key) && !p[key].isEmpty() ? p[key].front().to8Bit(true) : std::string();
    };
    v.album_artist = prop("ALBUMARTIST");
    v.track = std::atoi(prop("TRACKNUMBER").c_str());
    v.disc = std::atoi(prop("DISCNUMBER").c_str());
    v.compilation = prop("COMPILATION") == "1";
    v.length_ms = f.audioProperties() ? f.audioProperties()->lengthInMilliseconds() : 0;
    const auto bytes = [](const TagLib::ByteVector& b) { return ByteVec(b.begin(), b.end()); };
    // Pictures are fetched from each format's own class. The casts test the file's actual type, so
    // at most one of these four blocks applies to a file, and the first picture is the one
    // compared.
    if (auto* flac = dynamic_cast<TagLib::FLAC::File*>(f.file()); flac && !flac->pictureList().isEmpty())
        v.picture = bytes(flac->pictureList().front()->data());
    if (auto* ogg = dynamic_cast<TagLib::Ogg::Vorbis::File*>(f.file());
        ogg && !ogg->tag()->pictureList().isEmpty())
        v.picture = bytes(ogg->tag()->pictureList().front()->data());
    if (auto* opus = dynamic_cast<TagLib::Ogg::Opus::File*>(f.file());
        opus && !opus->tag()->pictureList().isEmpty())
        v.picture = bytes(opus->tag()->pictureList().front()->data());
    // MP4 keeps covers in an item of its own, "covr", whose list may be empty even when the item
    // exists.
    if (auto* mp4 = dynamic_cast<TagLib::MP4::File*>(f.file()); mp4 && mp4->tag()->contains("covr")) {
        const auto covers = mp4->tag()->item("covr").toCoverArtList();
        if (!covers.isEmpty())
            v.picture = bytes(covers.front().data());
    }
    (void)codec;
    return v;
}

// Gives each test a folder of its own, as GoogleTest builds a new fixture object for every test.
// write returns the path as a string because the readers take one; the tables below reuse one file
// name for all their cases.
class AudioTagsTest : public ::testing::Test {
protected:
    std::string write(const std::string& name, const ByteVec& bytes)
    {
        const auto path = dir / name;
        fixtures::write_file(path, bytes);
        return path.string();
    }
    test::TempDir dir;
};

// ---- Encoded files

TEST_F(AudioTagsTest, EncodedFilesAgreeWithTaglibAndTheDecoder)
{
    // A small real PNG. It is compared byte for byte later, so the encoder has to store it
    // unchanged.
    const ByteVec cover = fixtures::png_solid(4, 3, { 10, 200, 30 });
    // Title and album hold characters outside ASCII, so a reader that mishandles UTF-8 fails here.
    // Track and disc differ, so that swapping them shows.
    test::TagSet tags;
    tags.title = "Tïtle ✓";
    tags.album = "Album Ω";
    tags.artist = "Artist";
    tags.album_artist = "Various";
    tags.compilation = true;
    tags.track = 3;
    tags.disc = 2;
    tags.cover = cover;
    struct Case {
        Codec codec;
        test::Tone tone;
    };
    // Most sample counts lie a little off a round figure, such as 44100 + 17, so a length rounded
    // to whole seconds or codec blocks misses the tolerance. Rates and channel counts vary because
    // each format stores them differently, and Opus at 44100 checks that its length is still
    // counted at 48000.
    const Case cases[] = {
        { Codec::Flac, { 44100, 2, 44100 + 17, 440, 16 } },
        { Codec::Flac, { 96000, 2, 96000 / 2 + 5, 1000, 24 } },
        { Codec::Flac, { 22050, 1, 22050, 440, 16 } },
        { Codec::Vorbis, { 44100, 2, 44100 + 333, 440, 16 } },
        { Codec::Vorbis, { 8000, 1, 8000, 440, 16 } },
        { Codec::Opus, { 48000, 2, 48000 + 100, 440, 16 } },
        { Codec::Opus, { 44100, 1, 44100, 440, 16 } },
        { Codec::Aac, { 44100, 2, 44100 + 1000, 440, 16 } },
        { Codec::Aac, { 48000, 1, 48000, 440, 16 } },
        { Codec::Alac, { 44100, 2, 44100 + 7, 440, 16 } },
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(test::name_of(c.codec)) + " at " + std::to_string(c.tone.rate));
        // A missing encoder fails the test but does not end it, so the other codecs are still
        // checked and all missing tools are named in one go.
        if (!test::has_encoder(c.codec)) {
            ADD_FAILURE() << "encoder missing (scripts/install-deps.sh installs it)";
            continue;
        }
        // The counter keeps the names apart, since several cases share a codec and so a suffix.
        const auto path = dir / ("t" + std::to_string(n++) + test::suffix_of(c.codec));
        ASSERT_TRUE(test::encode(path, c.codec, c.tone, tags));
        const AudioTags ours = read_any(c.codec, path.string());
        ASSERT_TRUE(ours.has_audio);
        EXPECT_TRUE(ours.has_tag);
        EXPECT_EQ(first(ours.title), tags.title);
        EXPECT_EQ(first(ours.album), tags.album);
        EXPECT_EQ(first(ours.artist), tags.artist);
        EXPECT_EQ(first(ours.album_artist), tags.album_artist);
        EXPECT_TRUE(ours.compilation);
        EXPECT_EQ(ours.track_number, 3);
        EXPECT_EQ(ours.disc_number, 2);
        // Fatal, because the picture is dereferenced here and again in the comparison with TagLib.
        ASSERT_TRUE(ours.picture);
        EXPECT_EQ(*ours.picture, cover);
        if (c.codec != Codec::Aac) {
            EXPECT_EQ(ours.channels, c.tone.channels); // an AAC sample entry may say 2 for any layout
        }

        // The second opinion. The checks above compare with what the encoder was told to write,
        // these with what another reader finds in the same file, so a fault in the encoding step
        // can be told from one in the reader.
        const TaglibView t = taglib_view(c.codec, path.string());
        EXPECT_EQ(first(ours.title), t.title);
        EXPECT_EQ(first(ours.album), t.album);
        EXPECT_EQ(first(ours.artist), t.artist);
        EXPECT_EQ(first(ours.album_artist), t.album_artist);
        EXPECT_EQ(ours.track_number, t.track);
        EXPECT_EQ(ours.disc_number, t.disc);
        EXPECT_EQ(ours.compilation, t.compilation);
        EXPECT_EQ(*ours.picture, t.picture);
        // TagLib's MP4 length is the track's declared duration, the encoder's delay and padding included.
        EXPECT_NEAR(ours.length * 1000, t.length_ms, c.codec == Codec::Aac ? 80 : 2);

        // Our length is the tone's, the encoder's delay and padding left out: to the sample, but for AAC,
        // whose edit list counts milliseconds. FFmpeg's decoding agrees where it trims the stream as the
        // file says (it plays Vorbis's last packet and AAC's padding whole).
        const double rate = c.codec == Codec::Opus ? 48000.0 : c.tone.rate;
        // One and a half samples absorb rounding: at 44100 Hz that is about 34 microseconds, so an
        // error of two samples fails. AAC gets 2 ms, twice the step of its edit list.
        const double tolerance = c.codec == Codec::Aac ? 0.002 : 1.5 / rate;
        // Opus counts time at 48000 whatever the input's rate. For 44100 samples at 44100 Hz the
        // factor is 48000 / 44100, which makes 48000 samples, and divided by the rate of 48000
        // that is 1.0 second.
        const double opus_rate_factor = c.codec == Codec::Opus ? 48000.0 / c.tone.rate : 1.0;
        EXPECT_NEAR(ours.length, static_cast<double>(c.tone.samples) * opus_rate_factor / rate, tolerance);
        if (c.codec != Codec::Vorbis && c.codec != Codec::Aac) {
            const std::int64_t frames = test::decoded_frames(path);
            // A failed decoding must not pass for a short file, so the count has to be positive
            // before it is used.
            ASSERT_GT(frames, 0);
            EXPECT_NEAR(ours.length, static_cast<double>(frames) / rate, 1.5 / rate);
        }
    }
}

// Reads one file twice and changes only the second flag. The text has to be there without the
// picture, so a scan of titles need not load covers.
TEST_F(AudioTagsTest, PictureIsReadOnlyWhenAskedFor)
{
    if (!test::has_encoder(Codec::Flac))
        GTEST_FAIL() << "flac missing";
    test::TagSet tags;
    tags.title = "T";
    tags.cover = fixtures::png_solid(300, 300, { 1, 2, 3 });
    const auto path = dir / "p.flac";
    ASSERT_TRUE(test::encode(path, Codec::Flac, {}, tags));
    const AudioTags text_only = read_flac_tags(path.string(), { true, false });
    const AudioTags with_picture = read_flac_tags(path.string(), { true, true });
    EXPECT_FALSE(text_only.picture);
    EXPECT_TRUE(with_picture.picture);
    EXPECT_EQ(first(text_only.title), "T");
}

// ---- FLAC built by hand

TEST_F(AudioTagsTest, FlacBoundsAndLies)
{
    using test::flac_block;
    // 441000 samples at 44100 Hz make the 10.0 seconds that the cases expect. The false at the end
    // says that more blocks follow; in each file the final block passes true.
    const ByteVec info = flac_block(0, test::flac_streaminfo(44100, 2, 441000), false);
    const ByteVec png = fixtures::png_solid(2, 2, { 9, 9, 9 });
    struct Case {
        const char* name;
        ByteVec bytes;
        bool audio;
        std::string title;
        double length;
        bool picture;
    };
    std::string many;
    // The ID3v2 header gives a size of 4, so 10 + 4 bytes must be skipped before the FLAC marker.
    // The picture claims nearly 4 GiB and has to be passed over without losing the title behind
    // it. A million declared comments yield the two that are there. In the block running past the
    // file, the length bytes 10 00 00 hex claim 1,048,576 bytes where two follow. Blocks with no
    // frame after them do not count as audio.
    const Case cases[] = {
        { "plain", test::flac_file({ info, flac_block(4, test::vorbis_comments({ "title=Low" }), true) }),
            true, "Low", 10.0, false },
        { "after an ID3v2 tag",
            concat({ ByteVec { 'I', 'D', '3', 3, 0, 0, 0, 0, 0, 4 }, ByteVec(4, 0),
                test::flac_file({ info, flac_block(4, test::vorbis_comments({ "TITLE=T" }), true) }) }),
            true, "T", 10.0, false },
        { "a picture declaring 4 GiB",
            test::flac_file({ info, flac_block(6, test::flac_picture(png, 0xFFFFFFF0u), false),
                flac_block(4, test::vorbis_comments({ "TITLE=Kept" }), true) }),
            true, "Kept", 10.0, false },
        { "a comment block declaring 10^6 entries",
            test::flac_file(
                { info, flac_block(4, test::vorbis_comments({ "TITLE=A", "TITLE=B" }, 1'000'000), true) }),
            true, "A", 10.0, false },
        { "a comment longer than its block",
            test::flac_file({ info,
                flac_block(4,
                    concat({ test::vorbis_comments({ "TITLE=A" }), ByteVec { 0xFF, 0xFF, 0xFF, 0x7F } }),
                    true) }),
            true, "A", 10.0, false },
        { "a picture in the comments",
            test::flac_file({ info,
                flac_block(4,
                    test::vorbis_comments({ "TITLE=P",
                        "METADATA_BLOCK_PICTURE=AAAAAwAAAAlpbWFnZS9wbmcAAAAAAAAAAQAAAAEAAAAYAAAAAAAAAAJoaQ="
                        "=" }),
                    true) }),
            true, "P", 10.0, true },
        { "a block running past the file",
            concat({ bytes_of("fLaC"), info, ByteVec { 0x84, 0x10, 0, 0, 1, 2 } }), false, "<none>", 0.0,
            false },
        { "no STREAMINFO first",
            test::flac_file({ flac_block(4, test::vorbis_comments({ "TITLE=T" }), true) }), false, "<none>",
            0.0, false },
        { "an MP3", fixtures::concat({ fixtures::bytes_of("ID3"), ByteVec(7, 0), ByteVec(200, 0xFF) }), false,
            "<none>", 0.0, false },
        { "no frame after the blocks",
            concat({ bytes_of("fLaC"), flac_block(0, test::flac_streaminfo(44100, 2, 10), true) }), false,
            "<none>", 0.0, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case is written under the same name, so the reader must not rely on anything kept
        // from an earlier read of that path.
        const AudioTags t = read_flac_tags(write("f.flac", c.bytes), { true, true });
        EXPECT_EQ(t.has_audio, c.audio);
        EXPECT_EQ(first(t.title), c.title);
        EXPECT_DOUBLE_EQ(t.length, c.length);
        EXPECT_EQ(t.picture.has_value(), c.picture);
        // The reader may overlap or round up its reads by 16 KiB in total. A length taken from the
        // file's own claim, such as the 4 GiB picture, would go far beyond that.
        EXPECT_LE(t.bytes_read, c.bytes.size() + 16u * 1024);
    }
}

// Two limits, tested apart: how many entries are looked at and how many values one tag keeps, then
// how long a single value may be.
TEST_F(AudioTagsTest, CommentsAreBoundedInCountAndLength)
{
    std::vector<std::string> entries;
    // Twice as many artists as the reader looks at, so the title appended after them lies beyond
    // the limit.
    for (int i = 0; i < 2 * static_cast<int>(MAX_COMMENTS); ++i)
        entries.push_back("ARTIST=" + std::to_string(i));
    ByteVec block = test::vorbis_comments({});
    // With no entries the block ends in its four-byte count. That is cut off, and a count matching
    // the entries added by hand takes its place.
    block.resize(block.size() - 4);
    // Lengths and counts in Vorbis comments are little-endian: 0x01020304 is written as 04 03 02
    // 01. FLAC's own block headers run the other way, so this helper serves the comment data
    // alone.
    const auto put = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            block.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    // One more than the artists, for the title that follows them. The count is truthful, so what
    // the test sees is the reader's limit and not its handling of a false count.
    put(static_cast<std::uint32_t>(entries.size() + 1));
    const std::string long_title = "TITLE=" + std::string(5000, 'x') + "é";
    for (const std::string& e : entries) {
        put(static_cast<std::uint32_t>(e.size()));
        block.insert(block.end(), e.begin(), e.end());
    }
    put(static_cast<std::uint32_t>(long_title.size()));
    block.insert(block.end(), long_title.begin(), long_title.end());
    const AudioTags t = read_flac_tags(write("c.flac",
        test::flac_file({ test::flac_block(0, test::flac_streaminfo(8000, 1, 8000), false),
            test::flac_block(4, block, true) })));
    ASSERT_TRUE(t.artist);
    EXPECT_EQ(t.artist->size(), MAX_TEXT_VALUES);
    EXPECT_FALSE(t.title); // past the entries that are looked at

    // The same title as the only entry: now it is looked at, and its length is what gets limited.
    // The expected value is all x, as the cut falls before the two-byte letter at the end.
    const AudioTags cut = read_flac_tags(write("d.flac",
        test::flac_file({ test::flac_block(0, test::flac_streaminfo(8000, 1, 8000), false),
            test::flac_block(4, test::vorbis_comments({ long_title }), true) })));
    ASSERT_TRUE(cut.title);
    EXPECT_EQ(cut.title->front(), std::string(MAX_TEXT_CHARS, 'x'));
}

// ---- Ogg built by hand

TEST_F(AudioTagsTest, OggPagesAndGranules)
{
    // An Opus comment packet is the "OpusTags" mark followed by the comments; the Vorbis one below
    // starts with the type byte 3 and "vorbis" and closes with a framing byte of 1.
    const ByteVec tags
        = concat({ bytes_of("OpusTags"), test::vorbis_comments({ "TITLE=Opus", "ARTIST=A" }) });
    const ByteVec vtags = concat(
        { ByteVec { 3, 'v', 'o', 'r', 'b', 'i', 's' }, test::vorbis_comments({ "TITLE=V" }), ByteVec { 1 } });
    // Filler, not real audio. The readers take lengths from the page headers, so nothing here is
    // decoded.
    const ByteVec audio(300, 0x55);
    // Builds a stream with serial number 7: head, comments, then two audio pages with the given
    // granules. The flag 2 marks the first page and 4 the last. The length is the last granule
    // less the pre-skip, at 48000 a second: 432312 - 312 = 432000 gives 9 seconds.
    const auto opus_pages = [&](std::uint64_t last_granule, std::uint64_t before_last, int pre_skip = 312) {
        return concat({ test::ogg_page(7, 0, 0, 2, { test::opus_head(2, pre_skip) }),
            test::ogg_page(7, 1, 0, 0, { tags }), test::ogg_page(7, 2, before_last, 0, { audio }),
            test::ogg_page(7, 3, last_granule, 4, { audio }) });
    };
    ByteVec bad_crc = opus_pages(48000 * 9 + 312, 48000 * 5 + 312);
    // Flips one bit of the last page's payload after its checksum was made, so the checksum no
    // longer fits. The page before it then decides: 48000 * 5 + 312 gives 5 seconds.
    bad_crc[bad_crc.size() - 1] ^= 1;
    // The comment packet spread over two pages, a page of another stream between them.
    const ByteVec long_tags
        = concat({ bytes_of("OpusTags"), test::vorbis_comments({ "TITLE=" + std::string(400, 'L') }) });
    // Exactly 255 bytes, one full Ogg segment. A segment of 255 means that the packet goes on, so
    // this page ends without ending the packet, and the flag 1 on the page with the rest marks it
    // as continued.
    const ByteVec part1(long_tags.begin(), long_tags.begin() + 255);
    const ByteVec part2(long_tags.begin() + 255, long_tags.end());
    // Streams 7 and 9 alternate. The reader has to join the comment packet over the foreign page
    // and ignore the granule 99999999 on the file's very last page, which belongs to stream 9.
    // Stream 7 ends at 48000 with no pre-skip, so the length is 1 second.
    const ByteVec interleaved = concat({ test::ogg_page(7, 0, 0, 2, { test::opus_head(1, 0) }),
        test::ogg_page(9, 0, 0, 2, { bytes_of("other stream") }), test::ogg_page(7, 1, 0, 0, { part1 }, true),
        test::ogg_page(9, 1, 5, 0, { audio }), test::ogg_page(7, 2, 0, 1, { part2 }),
        test::ogg_page(7, 3, 48000, 4, { audio }), test::ogg_page(9, 2, 99999999, 4, { audio }) });
    struct Case {
        const char* name;
        ByteVec bytes;
        bool audio;
        bool opus;
        std::string title;
        double length;
    };
    // With granules going backwards the last page wins even though the one before it claims almost
    // 7 seconds. A last granule of 100 under a pre-skip of 312 would give a negative length and
    // has to come out as 0. Vorbis counts at its own rate: 22050 * 3 at 22050 Hz is 3 seconds.
    const Case cases[] = {
        { "Opus: the last granule less the pre-skip", opus_pages(48000 * 9 + 312, 48000 * 5 + 312), true,
            true, "Opus", 9.0 },
        { "granules going backwards: the last page counts", opus_pages(48000 * 2 + 312, 48000 * 7), true,
            true, "Opus", 2.0 },
        { "a last granule below the pre-skip", opus_pages(100, 50), true, true, "Opus", 0.0 },
        { "a broken last page: the page before it", bad_crc, true, true, "Opus", 5.0 },
        { "Vorbis",
            concat({ test::ogg_page(3, 0, 0, 2, { test::vorbis_id(22050, 1) }),
                test::ogg_page(3, 1, 0, 0, { vtags, audio }),
                test::ogg_page(3, 2, 22050 * 3, 4, { audio }) }),
            true, false, "V", 3.0 },
        { "a comment packet across pages, another stream between", interleaved, true, true,
            std::string(400, 'L'), 1.0 },
        { "no comment header",
            concat({ test::ogg_page(7, 0, 0, 2, { test::opus_head(2, 0) }),
                test::ogg_page(7, 1, 9, 4, { audio }) }),
            false, true, "<none>", 0.0 },
        { "a stream that is neither",
            concat({ test::ogg_page(
                7, 0, 0, 2, { bytes_of("\x80theora and more bytes here to fill thirty") }) }),
            false, false, "<none>", 0.0 },
        { "not Ogg at all", ByteVec(100, 'O'), false, false, "<none>", 0.0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const OggTags t = read_ogg_tags(write("o.ogg", c.bytes));
        EXPECT_EQ(t.has_audio, c.audio);
        // The codec is compared where audio is expected; for the other rows the value in the opus
        // column has no effect.
        if (c.audio) {
            EXPECT_EQ(t.opus, c.opus);
        }
        EXPECT_EQ(first(t.title), c.title);
        EXPECT_NEAR(t.length, c.length, 1e-9);
    }
}

// ---- MP4 built by hand

ByteVec mp4_file(const ByteVec& moov_children, const ByteVec& before_moov = {})
{
    // The brand atom comes first, as the reader refuses a file without it. before_moov goes
    // between it and the movie, so that a case can place media ahead of the movie.
    const ByteVec ftyp
        = test::atom("ftyp", concat({ bytes_of("M4A "), test::be32(0), bytes_of("M4A isom") }));
    return concat({ ftyp, before_moov, test::atom("moov", moov_children) });
}

// Builds the least a sound track needs: its clock and declared duration, the "soun" handler, one
// mp4a sample entry and the table of sample durations. stts_body comes from the caller, who can
// make it lie about its length. An empty edts adds no bytes, so the track then has no edit list.
ByteVec sound_track(
    std::uint32_t timescale, std::uint32_t duration, const ByteVec& stts_body, const ByteVec& edts = {})
{
    using test::atom;
    using test::be32;
    using test::full_atom;
    // Version 0 of the atom, with 32-bit fields: created, modified, ticks per second, duration,
    // language. The duration is only a claim and may disagree with the sample table.
    const ByteVec mdhd
        = full_atom("mdhd", 0, concat({ be32(0), be32(0), be32(timescale), be32(duration), be32(0) }));
    const ByteVec hdlr = full_atom("hdlr", 0, concat({ be32(0), bytes_of("soun"), ByteVec(13, 0) }));
    // The sample entry says 2 channels of 16 bits. The rate is 16.16 fixed point, hence the shift:
    // 44100 becomes 2,890,137,600, which still fits 32 bits. A timescale above 65535 would
    // overflow here.
    const ByteVec entry = concat({ ByteVec(6, 0), ByteVec { 0, 1 }, ByteVec(8, 0), ByteVec { 0, 2, 0, 16 },
        be32(0), be32(timescale << 16) });
    const ByteVec stsd = full_atom("stsd", 0, concat({ be32(1), atom("mp4a", entry) }));
    const ByteVec stts = full_atom("stts", 0, stts_body);
    return atom(
        "trak", { edts, atom("mdia", { mdhd, hdlr, atom("minf", { atom("stbl", { stsd, stts }) }) }) });
}

TEST_F(AudioTagsTest, Mp4AtomsTablesAndEdits)
{
    using test::atom;
    using test::be32;
    using test::full_atom;
    // The movie's clock runs at 1000 ticks a second, unlike the track's. The edit list counts its
    // durations in these ticks.
    const ByteVec mvhd
        = full_atom("mvhd", 0, concat({ be32(0), be32(0), be32(1000), be32(0), ByteVec(80, 0) }));
    const ByteVec stts = concat({ be32(2), be32(100), be32(1024), be32(1), be32(500) }); // 102,900 samples
    // The number after each name is the data type: 1 for UTF-8 text, 0 for raw bytes, 21 for an
    // integer and 14 for PNG. The track item holds 5 of 9 and the disc item 2 of 2, so reading the
    // total instead of the number shows for the track. One name is split into two literals because
    // the A after \xa9 would be taken as another hex digit.
    const ByteVec ilst = atom("ilst",
        { test::ilst_item("\xa9nam", 1, bytes_of("Name")),
            test::ilst_item("\xa9"
                            "ART",
                1, bytes_of("Art")),
            test::ilst_item("aART", 1, bytes_of("AlbumArt")),
            test::ilst_item("trkn", 0, ByteVec { 0, 0, 0, 5, 0, 9, 0, 0 }),
            test::ilst_item("disk", 0, ByteVec { 0, 0, 0, 2, 0, 2 }),
            test::ilst_item("cpil", 21, ByteVec { 1 }), test::ilst_item("covr", 14, bytes_of("PNGDATA")) });
    const ByteVec meta = full_atom("meta", 0,
        concat({ full_atom("hdlr", 0, concat({ be32(0), bytes_of("mdirappl"), ByteVec(9, 0) })), ilst }));
    const ByteVec udta = atom("udta", meta);
    // One edit: 2000 ticks of the movie's clock, thus 2.0 seconds, starting 1024 samples into the
    // media at a rate of 1.0 in 16.16 fixed point.
    const ByteVec elst
        = atom("edts", full_atom("elst", 0, concat({ be32(1), be32(2000), be32(1024), be32(0x10000) })));
    // Gapless data in iTunes' free-form item, written as hexadecimal text. The field AC44 is 44100
    // samples, which at 44100 Hz gives the 1.0 second expected below.
    const ByteVec smpb = atom("ilst",
        atom("----",
            { full_atom("mean", 0, bytes_of("com.apple.iTunes")), full_atom("name", 0, bytes_of("iTunSMPB")),
                atom("data",
                    concat({ be32(1), be32(0),
                        bytes_of(" 00000000 00000840 000001CA 000000000000AC44 00000000") })) }));
    // Claims a thousand million entries and holds one. The reader can neither trust the one entry
    // as the whole nor make room for the claimed number, so it has to turn to the declared
    // duration.
    const ByteVec huge_stts = concat({ be32(1'000'000'000), be32(1), be32(1024) });
    struct Case {
        const char* name;
        ByteVec bytes;
        bool audio;
        std::string title;
        double length;
    };
    // The sources of the length disagree on purpose, so each case shows which one was used. The
    // declared 999999 ticks would be about 22.7 seconds, the table gives 102900 / 44100, about
    // 2.33, the edit list 2.0 and iTunSMPB 1.0. The edit list and iTunSMPB each win over the
    // table, and the declared duration serves when the table is unusable. Without a sound track
    // the title is still read, though there is no audio.
    const Case cases[] = {
        { "the sample table", mp4_file(concat({ mvhd, sound_track(44100, 999999, stts), udta })), true,
            "Name", 102900.0 / 44100 },
        { "the edit list first", mp4_file(concat({ mvhd, sound_track(44100, 999999, stts, elst), udta })),
            true, "Name", 2.0 },
        { "iTunSMPB without an edit list",
            mp4_file(
                concat({ mvhd, sound_track(44100, 999999, stts), atom("udta", full_atom("meta", 0, smpb)) })),
            true, "<none>", 1.0 },
        { "a table declaring 10^9 entries: the declared duration",
            mp4_file(concat({ mvhd, sound_track(44100, 88200, huge_stts), udta })), true, "Name", 2.0 },
        { "a movie after 64-bit sized media",
            mp4_file(concat({ mvhd, sound_track(1000, 3000, stts) }), atom("mdat", ByteVec(40, 0), true)),
            true, "<none>", 102900.0 / 1000 },
        { "no ftyp first", concat({ atom("moov", { mvhd, sound_track(44100, 1, stts) }) }), false, "<none>",
            0.0 },
        { "no sound track", mp4_file(concat({ mvhd, udta })), false, "Name", 0.0 },
        { "a movie atom larger than the file",
            concat({ mp4_file(concat({ mvhd })), be32(0x7FFFFFFF), bytes_of("moov"),
                sound_track(44100, 1, stts) }),
            false, "<none>", 0.0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Mp4Tags t = read_mp4_tags(write("m.m4a", c.bytes), { true, true });
        EXPECT_EQ(t.has_audio, c.audio);
        EXPECT_EQ(first(t.title), c.title);
        EXPECT_NEAR(t.length, c.length, 1e-9);
    }
    // One complete file for the fields that the table above leaves out.
    const Mp4Tags t = read_mp4_tags(
        write("m.m4a", mp4_file(concat({ mvhd, sound_track(44100, 1, stts), udta }))), { true, true });
    EXPECT_EQ(first(t.artist), "Art");
    EXPECT_EQ(first(t.album_artist), "AlbumArt");
    EXPECT_EQ(t.track_number, 5);
    EXPECT_EQ(t.disc_number, 2);
    EXPECT_TRUE(t.compilation);
    // An absent picture compares unequal to any bytes, so no check for presence is needed first.
    EXPECT_EQ(t.picture, bytes_of("PNGDATA"));
    EXPECT_EQ(t.sample_rate, 44100u);
    EXPECT_EQ(t.channels, 2);
}

// A movie atom after 2 GB of media: the walk reads headers, not the media.
TEST_F(AudioTagsTest, Mp4MovieAtTheEndOfTwoGigabytes)
{
    using test::atom;
    using test::be32;
    // Written empty at first to get a path in the test's folder; the content follows below through
    // stdio, as the file is too large to build in memory.
    const std::string path = write("big.m4a", {});
    const ByteVec ftyp = atom("ftyp", concat({ bytes_of("M4A "), be32(0) }));
    const std::uint64_t media = 2'100'000'000;
    // A size of 1 says that the real one follows as a 64-bit number. It counts the 16 header bytes
    // too, so it is media + 16, or 2,100,000,016, split into a high and a low half. Leaving out
    // the 16 would send the walk into the media's last bytes instead of to the movie.
    ByteVec mdat_head = concat({ be32(1), bytes_of("mdat"),
        be32(static_cast<std::uint32_t>((media + 16) >> 32)), be32(static_cast<std::uint32_t>(media + 16)) });
    // 44100 samples of one tick each, at 44100 ticks a second: 1.0 second.
    const ByteVec stts = concat({ be32(1), be32(44100), be32(1) });
    const ByteVec mvhd
        = test::full_atom("mvhd", 0, concat({ be32(0), be32(0), be32(1000), be32(0), ByteVec(80, 0) }));
    const ByteVec moov = atom("moov", { mvhd, sound_track(44100, 44100, stts) });
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_TRUE(f);
        std::fwrite(ftyp.data(), 1, ftyp.size(), f);
        std::fwrite(mdat_head.data(), 1, mdat_head.size(), f);
        // Seeks over the media instead of writing it. File systems with sparse files store the gap
        // as a hole, so the test needs little disk and time. The target must be exactly the end
        // that the header above declares.
        ASSERT_EQ(::fseeko(f, static_cast<off_t>(ftyp.size() + 16 + media), SEEK_SET), 0);
        std::fwrite(moov.data(), 1, moov.size(), f);
        // Closed before reading, as the movie atom may still sit in stdio's buffer until then.
        std::fclose(f);
    }
    const Mp4Tags t = read_mp4_tags(path);
    EXPECT_TRUE(t.has_audio);
    EXPECT_NEAR(t.length, 1.0, 1e-9);
    // The proof that the media was skipped: less than 64 KiB read from a file of more than 2 GB.
    EXPECT_LT(t.bytes_read, 64u * 1024);
}

} // namespace
} // namespace orro
