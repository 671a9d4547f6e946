#include "support/hostile_files.hpp"

#include <cstdio>
#include <random>

namespace orro::test {

using fixtures::ByteVec;

namespace {

ByteVec cut(const ByteVec& bytes, std::size_t n)
{
    return ByteVec(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(n, bytes.size())));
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
    tag_too_big[6] = tag_too_big[7] = tag_too_big[8] = tag_too_big[9] = 0x7F;

    // A title frame whose size field claims 2 GB.
    fixtures::Id3Frame absurd = fixtures::text_frame("TIT2", { "Absurd" });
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
    std::mt19937 rng(7);
    for (std::size_t i = 0; i < flipped.size() * 8 / 200; ++i) {
        const std::size_t bit = rng() % (flipped.size() * 8);
        flipped[bit / 8] = static_cast<std::uint8_t>(flipped[bit / 8] ^ (1u << (bit % 8)));
    }
    // Only the audio flipped: the tag stays readable.
    const ByteVec tag_part = tag_with({ fixtures::text_frame("TIT2", { "Flipped" }) });
    ByteVec audio_flipped = audio(60);
    for (std::size_t i = 0; i < audio_flipped.size(); i += 37)
        audio_flipped[i] = static_cast<std::uint8_t>(audio_flipped[i] ^ 0x5A);

    // A Xing header that counts 0xFFFFFFFF frames.
    fixtures::StreamParams xing;
    xing.frames = 10;
    xing.header = fixtures::StreamHeader::Xing;
    xing.xing_frames = 0xFFFFFFFFu;

    // Frame headers alone, claiming frames that never come: each sync word followed by the next one.
    ByteVec headers_only;
    for (int i = 0; i < 2000; ++i) {
        const ByteVec h { 0xFF, 0xFB, 0x90, 0x00 };
        headers_only.insert(headers_only.end(), h.begin(), h.end());
    }

    ByteVec noise(256 * 1024);
    std::mt19937 noise_rng(11);
    for (auto& b : noise)
        b = static_cast<std::uint8_t>(noise_rng());

    return {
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
}

} // namespace orro::test
