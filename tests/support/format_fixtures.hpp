// FLAC, Ogg Vorbis, Opus and MP4 files for tests: tones encoded at test time by the real encoders (flac,
// oggenc, opusenc, ffmpeg) with their tags and cover, and files built byte by byte (FLAC blocks, Ogg pages
// with their checksums, MP4 atoms) for the shapes no encoder writes.
#pragma once

#include "support/mp3_fixtures.hpp"

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

namespace orro::test {

using fixtures::ByteVec;

enum class Codec { Flac, Vorbis, Opus, Aac, Alac };

// The suffix a codec's file takes (".flac", ".ogg", ".opus", ".m4a").
std::string suffix_of(Codec codec);
const char* name_of(Codec codec);

// A sine tone: `samples` frames at `rate` of `channels`, `bits` bits per sample (16 or 24).
struct Tone {
    int rate = 44100;
    int channels = 2;
    std::int64_t samples = 44100;
    double freq = 440.0;
    int bits = 16;
};
ByteVec wav_of(const Tone& tone);

// The tags an encoded file gets (empty texts and zero numbers are left out).
struct TagSet {
    std::string title;
    std::string album;
    std::string artist;
    std::string album_artist;
    bool compilation = false;
    int track = 0;
    int disc = 0;
    ByteVec cover; // a PNG (for Vorbis under 96 KiB: oggenc takes it in base64 as one argument)
};

// Whether the encoder of the codec is installed.
bool has_encoder(Codec codec);
// Encodes the tone with the codec's encoder into `path` with the tags; false when the encoder fails.
bool encode(const std::filesystem::path& path, Codec codec, const Tone& tone, const TagSet& tags);
// The frames the file decodes to, as FFmpeg's command line gives them (at the stream's own rate; encoder
// delay and padding dropped as the file says); -1 when it cannot decode.
std::int64_t decoded_frames(const std::filesystem::path& path);

// ---- Byte by byte

// A FLAC metadata block.
ByteVec flac_block(int type, const ByteVec& body, bool last);
// STREAMINFO for `samples` at `rate`, `channels`, 16 bits.
ByteVec flac_streaminfo(int rate, int channels, std::uint64_t samples);
// A Vorbis comment block: the vendor, then the entries ("KEY=value"); `count` as declared when given.
ByteVec vorbis_comments(std::initializer_list<std::string> entries, std::int64_t count = -1);
// A FLAC picture block's body around the picture's bytes.
ByteVec flac_picture(const ByteVec& data, std::uint32_t declared_size = 0);
// "fLaC", the blocks and one frame's sync code (with a few bytes after it).
ByteVec flac_file(std::initializer_list<ByteVec> blocks);

// An Ogg page with its checksum. `packets` are laced in order; the last one is left open (continued on the
// next page) when `open_end` is set.
ByteVec ogg_page(std::uint32_t serial, std::uint32_t sequence, std::uint64_t granule, std::uint8_t flags,
    const std::vector<ByteVec>& packets, bool open_end = false);
// A Vorbis identification header at `rate`, and an Opus one with its pre-skip.
ByteVec vorbis_id(int rate, int channels);
ByteVec opus_head(int channels, int pre_skip);

// An MP4 atom around its body (a 64-bit size when `large`).
ByteVec atom(const char* type, const ByteVec& body, bool large = false);
ByteVec atom(const char* type, std::initializer_list<ByteVec> children);
// A full atom: version, flags, then the body.
ByteVec full_atom(const char* type, int version, const ByteVec& body);
// An item of the list: its data atom of the given type around the value.
ByteVec ilst_item(const char* type, std::uint32_t data_type, const ByteVec& value);
ByteVec be32(std::uint32_t v);

} // namespace orro::test
