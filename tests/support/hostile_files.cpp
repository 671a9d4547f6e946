/*
 * Builds a set of damaged, lying or blocking audio files in memory and pairs them with the kind of
 * record a scan is expected to give. The MP3 cases are made in hostile_files, which then appends
 * the FLAC, Ogg, Opus and MP4 cases from other_formats; write_hostile_folder puts the whole list
 * on disk. Most cases start from a well-formed file or tag and break one field of it, so a failing
 * test points at one bound of a reader. Random damage comes from fixed seeds, which keeps the
 * bytes the same from run to run.
 */
#include "support/hostile_files.hpp"

#include "support/format_fixtures.hpp"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <random>
#include <sys/stat.h>

namespace orro::test {

using fixtures::ByteVec;

namespace {

// A length past the end is clamped, so a cut longer than the input gives back the whole of it.
ByteVec cut(const ByteVec& bytes, std::size_t n)
{
    return ByteVec(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(n, bytes.size())));
}

// The formats beside MP3, one file for each bound of their readers.
std::vector<HostileFile> other_formats()
{
    using fixtures::bytes_of;
    using fixtures::concat;
    const ByteVec info = flac_block(0, flac_streaminfo(44100, 2, 88200), false);
    ByteVec comments = vorbis_comments({ "TITLE=Liar", "ARTIST=A" });
    // The declared count: a million entries in a block of two.
    comments[10] = 0x40;
    // The three bytes 0x40, 0x42, 0x0F read little-endian as 0x0F4240, which is 1,000,000. Offset
    // 10 is the count only while the vendor text is six bytes long, after its own four-byte
    // length; another vendor would move the field.
    comments[11] = 0x42;
    comments[12] = 0x0F;
    const ByteVec picture = fixtures::png_solid(4, 4, { 1, 2, 3 });
    // The false size sits inside the picture's body, and the title comes in the block after it. A
    // reader that trusts the size does not get as far as "Vast".
    const ByteVec flac_whole = flac_file({ info, flac_block(6, flac_picture(picture, 0xFFFFFFF0u), false),
        flac_block(4, vorbis_comments({ "TITLE=Vast" }), true) });

    const ByteVec opus_tags
        = concat({ bytes_of("OpusTags"), vorbis_comments({ "TITLE=" + std::string(600, 'O') }) });
    // An Ogg packet goes on to the next page only when its last lacing value is 255, so the open
    // part must be a multiple of 255 bytes long. The second part's page carries flag 1,
    // "continued"; flags 2 and 4 mark the first and last page of the stream.
    const ByteVec part1(opus_tags.begin(), opus_tags.begin() + 255);
    const ByteVec part2(opus_tags.begin() + 255, opus_tags.end());
    const ByteVec packet(200, 0x55);
    const ByteVec opus_pages = concat({ ogg_page(5, 0, 0, 2, { opus_head(2, 312) }),
        ogg_page(5, 1, 0, 0, { part1 }, true), ogg_page(5, 2, 0, 1, { part2 }),
        ogg_page(5, 3, 48000 * 4, 0, { packet }), ogg_page(5, 4, 48000 * 2, 4, { packet }) });
    const ByteVec vorbis_tags = concat({ ByteVec { 3, 'v', 'o', 'r', 'b', 'i', 's' },
        vorbis_comments({ "TITLE=Backwards" }), ByteVec { 1 } });
    // The granules go from 9 seconds to 3 seconds at 44100 Hz, so a length taken as last minus
    // first, or from the last page alone, disagrees with the page before it.
    const ByteVec backwards
        = concat({ ogg_page(6, 0, 0, 2, { vorbis_id(44100, 2) }), ogg_page(6, 1, 0, 0, { vorbis_tags }),
            ogg_page(6, 2, 44100 * 9, 0, { packet }), ogg_page(6, 3, 44100 * 3, 4, { packet }) });

    const ByteVec ftyp = atom("ftyp", concat({ bytes_of("M4A "), be32(0) }));
    const ByteVec mvhd
        = full_atom("mvhd", 0, concat({ be32(0), be32(0), be32(1000), be32(2000), ByteVec(80, 0) }));
    // A complete audio track apart from the time table, which the caller supplies. Its mdhd says
    // 88200 units at 44100 per second, or 2 seconds, the same as the movie header's 2000 at 1000.
    // The sample rate is 16.16 fixed point, and 44100 << 16 needs the unsigned literal because it
    // exceeds a signed 32-bit int.
    const auto track = [&](const ByteVec& stts) {
        const ByteVec entry = concat({ ByteVec(6, 0), ByteVec { 0, 1 }, ByteVec(8, 0),
            ByteVec { 0, 2, 0, 16 }, be32(0), be32(44100u << 16) });
        return atom("trak",
            atom("mdia",
                { full_atom("mdhd", 0, concat({ be32(0), be32(0), be32(44100), be32(88200), be32(0) })),
                    full_atom("hdlr", 0, concat({ be32(0), bytes_of("soun"), ByteVec(13, 0) })),
                    atom("minf",
                        atom("stbl",
                            { full_atom("stsd", 0, concat({ be32(1), atom("mp4a", entry) })),
                                full_atom("stts", 0, stts) })) }));
    };
    const ByteVec ilst
        = atom("udta", full_atom("meta", 0, atom("ilst", ilst_item("\xa9nam", 1, bytes_of("Billion")))));
    // The table declares a billion entries of eight bytes but holds one, so reserving memory by
    // the count would ask for 8 GB.
    const ByteVec billion = concat(
        { ftyp, atom("moov", { mvhd, track(concat({ be32(1'000'000'000), be32(1), be32(1024) })), ilst }),
            atom("mdat", ByteVec(64, 0)) });
    // Each empty atom is just its eight-byte header, 160,000 bytes in total, and no moov follows,
    // so there is no title to find.
    ByteVec many_atoms = ftyp;
    for (int i = 0; i < 20000; ++i) {
        const ByteVec free = atom("free", {});
        many_atoms.insert(many_atoms.end(), free.begin(), free.end());
    }
    // The FLAC cut at 30 bytes ends inside STREAMINFO, which runs from byte 8 to 42.
    return {
        { "flac picture claims 4 GiB.flac", flac_whole, Expect::Tagged },
        { "flac comments claim a million.flac", flac_file({ info, flac_block(4, comments, true) }),
            Expect::Tagged },
        { "flac that is an mp3.flac", audio(20), Expect::Fallback },
        { "flac cut in its blocks.flac", cut(flac_whole, 30), Expect::Fallback },
        { "ogg granules going backwards.ogg", backwards, Expect::Tagged },
        { "ogg noise.ogg", concat({ bytes_of("OggS"), ByteVec(3000, 0xA5) }), Expect::Fallback },
        { "opus comment across pages.opus", opus_pages, Expect::Tagged },
        { "mp4 time table of a billion.m4a", billion, Expect::Tagged },
        { "mp4 movie past the end.m4a", concat({ ftyp, be32(0x7FFFFFF0), bytes_of("moov"), mvhd }),
            Expect::Fallback },
        { "mp4 twenty thousand atoms.m4a", many_atoms, Expect::Fallback },
    };
}

} // namespace

ByteVec audio(int frames)
{
    fixtures::StreamParams p;
    p.frames = frames;
    return fixtures::mpeg_stream(p);
}

ByteVec tag_with(std::vector<fixtures::Id3Frame> frames)
{
    fixtures::TagParams t;
    t.version = 3;
    t.frames = std::move(frames);
    return fixtures::id3v2_tag(t);
}

std::vector<HostileFile> hostile_files()
{
    const ByteVec picture = fixtures::png_solid(64, 64, { 10, 200, 10 });
    const ByteVec whole = fixtures::tagged_mp3("Whole", "Artist", "Album", picture, 0.5);

    // A tag whose header announces the largest size a tag can have (256 MB) over a few hundred bytes.
    ByteVec tag_too_big = tag_with({ fixtures::text_frame("TIT2", { "Liar" }) });
    // Bytes 6 to 9 hold the tag size at seven bits a byte, so four times 0x7F is 2^28 - 1, or
    // 268,435,455.
    tag_too_big[6] = tag_too_big[7] = tag_too_big[8] = tag_too_big[9] = 0x7F;

    // A title frame whose size field claims 2 GB.
    fixtures::Id3Frame absurd = fixtures::text_frame("TIT2", { "Absurd" });
    // Overrides the size that id3v2_tag would take from the content; the content itself stays
    // short.
    absurd.size = 0x7FFFFFF0u;

    // A 2.4 frame size that is no syncsafe number at all (high bits set).
    fixtures::Id3Frame unsafe = fixtures::text_frame("TALB", { "Album" });
    unsafe.size = 0xFFFFFFFFu;

    // A picture of 8 MB behind the title: the scan need not read it.
    ByteVec big_picture = fixtures::concat({ picture, ByteVec(8u << 20, 0xA5) });
    const ByteVec huge_picture = fixtures::concat(
        { tag_with({ fixtures::text_frame("TIT2", { "Huge" }), fixtures::apic_frame(big_picture) }),
            audio(20) });

    // A picture whose header claims 60000 by 60000 pixels.
    const ByteVec giant_header
        = fixtures::concat({ tag_with({ fixtures::text_frame("TIT2", { "Giant" }),
                                 fixtures::apic_frame(test::png_header(60000, 60000)) }),
            audio(20) });

    // One bit in 200 flipped all through a whole file, tag included, from a fixed seed.
    ByteVec flipped = whole;
    // The generator's output is fixed by the C++ standard, while the library's distributions may
    // differ between implementations, hence the plain remainder. A bit drawn twice flips back, so
    // one in 200 is the upper limit.
    std::mt19937 rng(7);
    for (std::size_t i = 0; i < flipped.size() * 8 / 200; ++i) {
        const std::size_t bit = rng() % (flipped.size() * 8);
        flipped[bit / 8] = static_cast<std::uint8_t>(flipped[bit / 8] ^ (1u << (bit % 8)));
    }
    // Only the audio flipped: the tag stays readable.
    const ByteVec tag_part = tag_with({ fixtures::text_frame("TIT2", { "Flipped" }) });
    ByteVec audio_flipped = audio(60);
    // Starts at byte 0, so the first sync byte 0xFF becomes 0xA5 and the stream does not open on a
    // frame.
    for (std::size_t i = 0; i < audio_flipped.size(); i += 37)
        audio_flipped[i] = static_cast<std::uint8_t>(audio_flipped[i] ^ 0x5A);

    // A Xing header that counts 0xFFFFFFFF frames.
    fixtures::StreamParams xing;
    xing.frames = 10;
    xing.header = fixtures::StreamHeader::Xing;
    xing.xing_frames = 0xFFFFFFFFu;

    // Frame headers alone, claiming frames that never come: each sync word followed by the next one.
    ByteVec headers_only;
    // The header means MPEG-1 layer III at 128 kbit/s and 44100 Hz, a frame of 417 bytes. Since
    // 417 is one more than a multiple of four, a jump by that length lands on 0xFB, not on the
    // next header.
    for (int i = 0; i < 2000; ++i) {
        const ByteVec h { 0xFF, 0xFB, 0x90, 0x00 };
        headers_only.insert(headers_only.end(), h.begin(), h.end());
    }

    ByteVec noise(256 * 1024);
    std::mt19937 noise_rng(11);
    for (auto& b : noise)
        b = static_cast<std::uint8_t>(noise_rng());

    // The cut at 40 bytes leaves a tag shorter than its declared size, hence the fallback, while a
    // cut 700 bytes from the end leaves the tag whole. The last two entries are FIFOs: opening one
    // to read blocks until a writer comes, so a scan that waits on it would hang.
    std::vector<HostileFile> files = {
        { "cut in the tag header.mp3", cut(whole, 5), Expect::Fallback },
        { "cut in the tag.mp3", cut(whole, 40), Expect::Fallback },
        { "cut in the audio.mp3", cut(whole, whole.size() - 700), Expect::Tagged },
        { "tag claims 256 MB.mp3", tag_too_big, Expect::Fallback },
        { "tag claims 256 MB then audio.mp3", fixtures::concat({ tag_too_big, audio(30) }), Expect::Any },
        { "frame claims 2 GB.mp3",
            fixtures::concat({ tag_with({ absurd, fixtures::text_frame("TPE1", { "A" }) }), audio(20) }),
            Expect::Any },
        { "frame size not syncsafe.mp3",
            fixtures::concat({ [&] {
                                  fixtures::TagParams t;
                                  t.frames = { fixtures::text_frame("TIT2", { "Unsafe" }), unsafe };
                                  return fixtures::id3v2_tag(t);
                              }(),
                audio(20) }),
            Expect::Any },
        { "huge picture.mp3", huge_picture, Expect::Tagged },
        { "picture claims 60000 square.mp3", giant_header, Expect::Tagged },
        { "bits flipped everywhere.mp3", flipped, Expect::Any },
        { "bits flipped in the audio.mp3", fixtures::concat({ tag_part, audio_flipped }), Expect::Tagged },
        { "xing counts 4 billion frames.mp3", fixtures::mpeg_stream(xing), Expect::Any },
        { "frame headers only.mp3", headers_only, Expect::Any },
        { "noise.mp3", noise, Expect::Any },
        { ".mp3", {}, Expect::Fallback, true },
        { "x.mp3", {}, Expect::Fallback, true },
    };
    for (HostileFile& f : other_formats())
        files.push_back(std::move(f));
    return files;
}

// The folder must exist and be fresh: mkfifo fails on a path that is already there, and write_file
// does not create folders. A failed mkfifo marks the test as failed but the loop goes on; a failed
// write throws.
std::vector<HostileFile> write_hostile_folder(const std::filesystem::path& dir)
{
    std::vector<HostileFile> files = hostile_files();
    for (const HostileFile& f : files) {
        const std::filesystem::path path = dir / f.name;
        if (f.fifo)
            EXPECT_EQ(::mkfifo(path.c_str(), 0644), 0) << path;
        else
            fixtures::write_file(path, f.bytes);
    }
    // Plain byte order, in which ".mp3" comes before the names that start with a letter.
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return files;
}

} // namespace orro::test
