// Writers of small MP3 files for tests, made at test time: MPEG audio frames of silence that decoders play,
// Xing/Info (with a LAME extension) and VBRI header frames, ID3v2 tags of versions 2.2 to 2.4 in every text
// encoding, ID3v1 tags, and tiny PNG pictures.
#pragma once

#include "support/files.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace orro::fixtures {

using ByteVec = std::vector<std::uint8_t>;

ByteVec concat(std::initializer_list<ByteVec> parts);
ByteVec bytes_of(const std::string& text);
void write_file(const std::filesystem::path& path, const ByteVec& bytes);
ByteVec read_file(const std::filesystem::path& path);

// ---- MPEG audio

enum class Mpeg { V1, V2, V25 };

struct FrameFormat {
    Mpeg version = Mpeg::V1;
    int layer = 3;
    int sample_rate = 44100; // one of the version's three rates
    bool mono = false;
};

// Bytes of one frame, and samples per frame, of this format at a bitrate in kbit/s.
int frame_size(const FrameFormat& f, int bitrate_kbps, bool padding);
int samples_per_frame(const FrameFormat& f);

// One frame of digital silence: the header and zero bits (no bit allocation, no spectral data).
ByteVec silent_frame(const FrameFormat& f, int bitrate_kbps, bool padding = false);

enum class StreamHeader {
    None, // audio frames only
    Xing, // a Xing frame (frame count, byte count, seek table, quality) before the audio
    Info, // the same, named "Info" as LAME names it for constant-bitrate streams
    Vbri, // a Fraunhofer VBRI frame before the audio
};

struct StreamParams {
    FrameFormat format;
    int frames = 100; // audio frames, not counting a header frame
    std::vector<int> bitrates { 128 }; // kbit/s, taken in turn frame by frame: one value is constant bitrate
    StreamHeader header = StreamHeader::None;
    bool lame = false; // a LAME extension in the Xing/Info frame with the delay and padding
    int encoder_delay = 576; // samples
    int encoder_padding = 1000; // samples
    std::optional<std::uint32_t> xing_frames; // the frame count written in the header, when not `frames`
};

// The stream: a header frame when asked, then the audio frames. Constant-bitrate frames take padding slots
// the way encoders do, so the average frame length is exact.
ByteVec mpeg_stream(const StreamParams& params);
// A free-format stream (bitrate index 0): `frames` frames of silence of `frame_bytes` bytes each.
ByteVec free_format_stream(const FrameFormat& format, int frame_bytes, int frames);
// What a gapless decoder plays: the audio frames' samples less the LAME delay and padding, in seconds.
double stream_seconds(const StreamParams& params);

// ---- ID3v2

enum class Enc : std::uint8_t { Latin1 = 0, Utf16 = 1, Utf16BE = 2, Utf8 = 3 };

// How UTF-16 (encoding 1) values are written.
enum class Bom {
    LittleEndian, // FF FE, then little-endian units: what most writers do
    BigEndian, // FE FF, then big-endian units
    None, // little-endian units without a mark (against the standard, but seen)
    FirstOnly, // a little-endian mark on the first value only
};

// One value in an encoding, without terminator. UTF-8 input; Latin-1 takes code points up to U+00FF.
ByteVec encode_text(const std::string& utf8, Enc enc, Bom bom = Bom::LittleEndian, bool first = true);

struct Id3Frame {
    std::string id; // "TIT2", or a three-letter id ("TT2") in a 2.2 tag
    ByteVec content; // as stored after the frame header (before unsynchronisation)
    std::uint8_t status_flags = 0;
    std::uint8_t format_flags = 0;
    bool unsync = false; // 2.4: this frame unsynchronised (its flag is set)
    std::optional<std::uint32_t> size; // a size field that lies, when set
    bool plain_size_v24 = false; // 2.4: the size written as a plain integer, as some writers did
};

// A text frame: the encoding byte, then the values separated by terminators (none after the last).
Id3Frame text_frame(const std::string& id, const std::vector<std::string>& values, Enc enc = Enc::Utf8,
    Bom bom = Bom::LittleEndian);
// A frame holding exactly these bytes.
Id3Frame raw_frame(const std::string& id, ByteVec content);
// APIC (2.3, 2.4): encoding, MIME type, picture type, description, data.
Id3Frame apic_frame(const ByteVec& picture, const std::string& mime = "image/png", std::uint8_t type = 3,
    const std::string& description = "", Enc enc = Enc::Latin1);
// PIC (2.2): encoding, three-letter image format, picture type, description, data.
Id3Frame pic_frame(const ByteVec& picture, const std::string& format = "PNG", std::uint8_t type = 3,
    const std::string& description = "", Enc enc = Enc::Latin1);

struct TagParams {
    int version = 4; // 2, 3 or 4
    std::vector<Id3Frame> frames;
    bool unsync = false; // the whole tag (2.2, 2.3) or every frame (2.4) unsynchronised
    bool extended_header = false;
    bool extended_flag_only = false; // the extended-header flag set without an extended header
    bool footer = false; // 2.4
    std::size_t padding = 0;
};

ByteVec id3v2_tag(const TagParams& params);
// The frame with its content compressed with zlib, flagged as the version writes it: 2.3 with the
// compression flag and the inflated size (4 bytes) before the data; 2.4 with the compression and
// data-length-indicator flags and the inflated size as a synchsafe integer. `declared` overrides the size.
Id3Frame compressed(Id3Frame frame, int version, std::optional<std::uint32_t> declared = std::nullopt);
// Bytes of zlib data of `n` bytes of zeros: a small frame that inflates to a large one.
ByteVec zlib_of_zeros(std::size_t n);
// Trailing tags: APE version 2 (header and footer around one item), Lyrics3 version 1 and version 2.
enum class ApeForm {
    WithHeader, // version 2 with a header and a footer
    FooterOnly, // version 2, footer only
    Version1, // version 1 (footer only, as version 1 has no header)
};
ByteVec ape_tag(const std::string& title, ApeForm form = ApeForm::WithHeader);
ByteVec lyrics3_v1(const std::string& lyrics);
// `size_error` is added to the size field, as writers that count it wrongly do.
ByteVec lyrics3_v2(const std::string& lyrics, int size_error = 0);
// A MusicMatch tag: an optional 256-byte header, the image (extension, size, bytes), four zero bytes, the
// version block, `meta_size` bytes of meta-data, the offsets (counted from `base`, where the tag was written)
// and the 48-byte footer "Brava Software Inc.".
ByteVec musicmatch_tag(
    const ByteVec& image, bool header, std::size_t meta_size = 7868, std::uint32_t base = 0);
// The stream with its last bytes (the last frame's ancillary data, which decoders ignore) replaced by `tail`.
ByteVec ending_with(ByteVec stream, const ByteVec& tail);
// An ID3v1 tag; with a track number (1 to 255) an ID3v1.1 one, the number in the comment's last byte.
ByteVec id3v1_tag(
    const std::string& title, const std::string& artist, const std::string& album, int track = 0);
// Inserts 0x00 after every 0xFF that is followed by 0x00 or a byte of 0xE0 and above, and after a final 0xFF.
ByteVec unsynchronise(const ByteVec& data);

// ---- Pictures

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
};
// A PNG image (RGB, 8 bits, stored without compression) whose pixel (x, y) has the colour pixel(x, y).
ByteVec png_image(int width, int height, const std::function<Rgb(int, int)>& pixel);
ByteVec png_solid(int width, int height, Rgb colour);
// A chunk to add to a PNG; with `declared` set, its length field claims that many bytes (the data written is
// `data` alone, and the checksum is left out when the two differ).
struct PngChunk {
    std::string type;
    ByteVec data;
    std::optional<std::uint32_t> declared;
};
// The PNG with these chunks put right after its IHDR chunk, in order.
ByteVec png_with_chunks(const ByteVec& png, const std::vector<PngChunk>& chunks);

// ---- Whole files

// A short MP3 with a 2.4 tag holding the given title, artist and album (each left out when empty) and a
// picture when given: the kind of file the player loads.
ByteVec tagged_mp3(const std::string& title, const std::string& artist, const std::string& album,
    const std::optional<ByteVec>& picture = std::nullopt, double seconds = 1.0);

using TempDir = test::TempDir;

} // namespace orro::fixtures
