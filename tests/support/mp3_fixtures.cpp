/*
 * Builds MP3 files and their parts as byte vectors: silent MPEG frames with an optional length
 * header, ID3v2 and ID3v1 tags, other tags found at a file's end, and PNG covers. Text goes
 * through encode_text into frames, id3v2_tag lays the frames out under a header, and mpeg_stream
 * makes the audio that follows; tagged_mp3 joins the two. Sizes come from the real content unless
 * the caller sets another one, which is how lying files are made. No state is kept between calls,
 * and requests that the MPEG tables cannot express throw std::invalid_argument.
 */
#include "support/mp3_fixtures.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <stdlib.h>
#include <zlib.h>

namespace orro::fixtures {

ByteVec concat(std::initializer_list<ByteVec> parts)
{
    ByteVec out;
    for (const ByteVec& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

ByteVec bytes_of(const std::string& text)
{
    return ByteVec(text.begin(), text.end());
}

// Replaces an existing file but does not create missing folders. A failed open leaves the stream
// in error and turns the write into a no-op, so the one check after it covers both.
void write_file(const std::filesystem::path& path, const ByteVec& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

ByteVec read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    return ByteVec(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

namespace {

// Writes the low `bytes` bytes, highest first, and drops what lies above them: 0x123456 in two
// bytes gives 34 56. `bytes` may be at most 4, since a larger shift of a 32-bit value is
// undefined.
void put_be(ByteVec& out, std::uint32_t v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Seven bits go in each byte so that the top bit stays clear and no size can look like an MPEG
// sync: 300 becomes 00 00 02 2C. Values of 2^28 and up lose their high bits.
void put_syncsafe(ByteVec& out, std::uint32_t v)
{
    for (int i = 3; i >= 0; --i)
        out.push_back(static_cast<std::uint8_t>((v >> (7 * i)) & 0x7F));
}

// Lowest byte first, as the APE tag and deflate's stored blocks need it: 1000 in four bytes is E8
// 03 00 00.
void put_le(ByteVec& out, std::uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

constexpr std::array<std::array<int, 15>, 5> BITRATES { {
    { 0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448 },
    { 0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384 },
    { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320 },
    { 0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256 },
    { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160 },
} };

std::size_t bitrate_table(const FrameFormat& f)
{
    if (f.version == Mpeg::V1)
        return static_cast<std::size_t>(f.layer - 1);
    return f.layer == 1 ? 3 : 4;
}

// The search starts at 1, so asking for 0 kbit/s throws instead of yielding the free-format index;
// free_format_stream clears the index itself.
int bitrate_index(const FrameFormat& f, int kbps)
{
    const auto& row = BITRATES[bitrate_table(f)];
    for (std::size_t i = 1; i < row.size(); ++i) {
        if (row[i] == kbps)
            return static_cast<int>(i);
    }
    throw std::invalid_argument("no such bitrate for this MPEG version and layer: " + std::to_string(kbps));
}

// The lower versions halve and quarter the three MPEG-1 rates in the same order, so 22050 is index
// 0 for V2 and 11025 is index 0 for V2.5. A rate paired with the wrong version throws.
int rate_index(const FrameFormat& f)
{
    const int div = f.version == Mpeg::V1 ? 1 : (f.version == Mpeg::V2 ? 2 : 4);
    const std::array<int, 3> rates { 44100 / div, 48000 / div, 32000 / div };
    for (std::size_t i = 0; i < rates.size(); ++i) {
        if (rates[i] == f.sample_rate)
            return static_cast<int>(i);
    }
    throw std::invalid_argument(
        "no such sample rate for this MPEG version: " + std::to_string(f.sample_rate));
}

// The numerator over the sample rate of a frame's length in bytes (in padding slots for layer I).
int frame_numerator(const FrameFormat& f, int kbps)
{
    if (f.layer == 1)
        return 12 * kbps * 1000;
    return ((f.layer == 3 && f.version != Mpeg::V1) ? 72 : 144) * kbps * 1000;
}

// The length of the layer III side information, which decides where a Xing or Info tag starts in
// header_frame.
int side_info_size(const FrameFormat& f)
{
    if (f.version == Mpeg::V1)
        return f.mono ? 17 : 32;
    return f.mono ? 9 : 17;
}

// CRC-16 as LAME computes it over its tag (polynomial 0x8005, reflected).
std::uint16_t crc16(const std::uint8_t* p, std::size_t n)
{
    std::uint16_t crc = 0;
    for (std::size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int b = 0; b < 8; ++b)
            crc = static_cast<std::uint16_t>((crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1);
    }
    return crc;
}

} // namespace

int frame_size(const FrameFormat& f, int bitrate_kbps, bool padding)
{
    const int n = frame_numerator(f, bitrate_kbps) / f.sample_rate;
    if (f.layer == 1)
        return (n + (padding ? 1 : 0)) * 4;
    return n + (padding ? 1 : 0);
}

// Layer III has half the samples in the lower versions, matching the 72 in place of 144 in
// frame_numerator, so bitrate and duration stay consistent.
int samples_per_frame(const FrameFormat& f)
{
    if (f.layer == 1)
        return 384;
    return (f.layer == 3 && f.version != Mpeg::V1) ? 576 : 1152;
}

ByteVec silent_frame(const FrameFormat& f, int bitrate_kbps, bool padding)
{
    // The value 1 is reserved in the MPEG header, which is why the remaining version is 0.
    const int version_bits = f.version == Mpeg::V1 ? 3 : (f.version == Mpeg::V2 ? 2 : 0);
    // Sync, version, layer, no CRC; bitrate, sample rate, padding; channel mode. (The frame is made at its
    // full size first: growing a 4-byte vector draws a false -Warray-bounds from GCC 12 at -O3.)
    const auto size = static_cast<std::size_t>(frame_size(f, bitrate_kbps, padding));
    ByteVec out(std::max<std::size_t>(size, 4), 0);
    out[0] = 0xFF;
    // The layer is stored as 4 minus its number, and the lowest bit set means no CRC follows.
    // MPEG-1 layer III gives 0xE0 | 0x18 | 0x02 | 1 = 0xFB.
    out[1] = static_cast<std::uint8_t>(0xE0 | (version_bits << 3) | ((4 - f.layer) << 1) | 1);
    // At 128 kbit/s and 44100 Hz in MPEG-1 layer III this is 9 << 4 = 0x90; at 48000 Hz it is
    // 0x94.
    out[2] = static_cast<std::uint8_t>(
        (bitrate_index(f, bitrate_kbps) << 4) | (rate_index(f) << 2) | (padding ? 2 : 0));
    out[3] = static_cast<std::uint8_t>(f.mono ? 0xC0 : 0x00);
    out.resize(size);
    return out;
}

namespace {

// Makes the frame that describes the stream: a silent frame with a VBRI or a Xing/Info tag copied
// over its zeros. Its length does not depend on `stream_bytes`, because the fields have fixed
// widths; mpeg_stream relies on that when it calls this twice.
ByteVec header_frame(const StreamParams& params, std::size_t stream_bytes)
{
    const FrameFormat& f = params.format;
    // Large enough for the Xing fields and the LAME extension.
    const int kbps = f.version == Mpeg::V1 ? 128 : 64;
    ByteVec frame = silent_frame(f, kbps);
    // The real count leaves out this header frame itself. A caller's `xing_frames` replaces it in
    // the VBRI form too.
    const std::uint32_t frames = params.xing_frames.value_or(static_cast<std::uint32_t>(params.frames));
    ByteVec tag;
    std::size_t at = 0;
    if (params.header == StreamHeader::Vbri) {
        // VBRI sits at a fixed place, 32 bytes after the four-byte header, whatever the version or
        // channel mode; the Xing tag below moves with the side information.
        at = 36;
        tag = bytes_of("VBRI");
        put_be(tag, 1, 2); // version
        put_be(tag, 0, 2); // delay (a float in some versions; unused)
        put_be(tag, 75, 2); // quality
        put_be(tag, static_cast<std::uint32_t>(stream_bytes), 4);
        put_be(tag, frames, 4);
        put_be(tag, 0, 2); // seek table entries
        put_be(tag, 1, 2); // scale
        put_be(tag, 2, 2); // bytes per entry
        put_be(tag, 1, 2); // frames per entry
    } else {
        at = static_cast<std::size_t>(4 + side_info_size(f));
        tag = bytes_of(params.header == StreamHeader::Info ? "Info" : "Xing");
        put_be(tag, 0x0F, 4); // frames, bytes, seek table, quality
        put_be(tag, frames, 4);
        put_be(tag, static_cast<std::uint32_t>(stream_bytes), 4);
        // A straight-line seek table: entry i is the position in 256ths of the stream at i
        // percent, so entry 50 is 128 and the last one 253.
        for (int i = 0; i < 100; ++i)
            tag.push_back(static_cast<std::uint8_t>(i * 256 / 100));
        put_be(tag, 78, 4);
        if (params.lame) {
            // Exactly nine characters, the width of the version field; a longer or shorter name
            // would shift the fields after it.
            const ByteVec name = bytes_of("LAME3.100");
            tag.insert(tag.end(), name.begin(), name.end());
            tag.push_back(params.header == StreamHeader::Info ? 0x01 : 0x04); // revision 0, CBR or VBR
            tag.push_back(0); // lowpass
            put_be(tag, 0, 4); // peak
            put_be(tag, 0, 2); // radio gain
            put_be(tag, 0, 2); // audiophile gain
            tag.push_back(0); // flags and ATH
            tag.push_back(128); // bitrate
            const auto delay = static_cast<std::uint32_t>(params.encoder_delay);
            const auto pad = static_cast<std::uint32_t>(params.encoder_padding);
            // Two 12-bit numbers in three bytes: a delay of 576 and a padding of 1000 make
            // 0x2403E8. Keep both within 0 to 4095, because the mask cuts larger ones here while
            // stream_seconds subtracts them whole.
            put_be(tag, ((delay & 0xFFF) << 12) | (pad & 0xFFF), 3);
            tag.push_back(0); // misc
            tag.push_back(0); // MP3 gain
            put_be(tag, 0, 2); // preset
            put_be(tag, static_cast<std::uint32_t>(stream_bytes), 4);
            put_be(tag, 0, 2); // music CRC
        }
    }
    // The two extra bytes are room for the CRC, asked for even when none is written.
    if (at + tag.size() + 2 > frame.size())
        throw std::invalid_argument("header frame too small");
    std::copy(tag.begin(), tag.end(), frame.begin() + static_cast<std::ptrdiff_t>(at));
    if (params.lame && params.header != StreamHeader::Vbri) {
        const std::size_t end = at + tag.size();
        // The CRC covers the frame from its first byte up to the CRC field, so the tag must
        // already be copied in. For MPEG-1 stereo that is 4 + 32 + 120 + 34 = 190 bytes.
        const std::uint16_t crc = crc16(frame.data(), end);
        frame[end] = static_cast<std::uint8_t>(crc >> 8);
        frame[end + 1] = static_cast<std::uint8_t>(crc & 0xFF);
    }
    return frame;
}

} // namespace

// Joins the silent frames, taking the bitrates in turn and starting over when they run out, so one
// bitrate gives a constant rate and several give a variable one. The header frame, if asked for,
// comes first and is not counted in `frames`.
ByteVec mpeg_stream(const StreamParams& params)
{
    if (params.bitrates.empty())
        throw std::invalid_argument("no bitrate");
    ByteVec audio;
    int remainder = 0;
    for (int i = 0; i < params.frames; ++i) {
        const int kbps = params.bitrates[static_cast<std::size_t>(i) % params.bitrates.size()];
        // A padding slot whenever the fractions of the frame length add up to one.
        remainder += frame_numerator(params.format, kbps) % params.format.sample_rate;
        bool padding = false;
        if (remainder >= params.format.sample_rate) {
            remainder -= params.format.sample_rate;
            padding = true;
        }
        const ByteVec frame = silent_frame(params.format, kbps, padding);
        audio.insert(audio.end(), frame.begin(), frame.end());
    }
    if (params.header == StreamHeader::None)
        return audio;
    // The byte count includes the header frame, whose size is known once it is built; the first
    // call finds the size and the second writes the true total.
    ByteVec head = header_frame(params, 0);
    head = header_frame(params, head.size() + audio.size());
    return concat({ head, audio });
}

// Index 0 leaves the frame length out of the header, so a reader has to work it out from the
// distance between syncs; hence the frames are identical copies. `frame_bytes` must be at least 4,
// or the resize cuts into the header.
ByteVec free_format_stream(const FrameFormat& format, int frame_bytes, int frames)
{
    ByteVec frame = silent_frame(format, format.version == Mpeg::V1 ? 128 : 64);
    frame[2] = static_cast<std::uint8_t>(frame[2] & 0x0F); // bitrate index 0
    frame.resize(static_cast<std::size_t>(frame_bytes), 0);
    ByteVec out;
    for (int i = 0; i < frames; ++i)
        out.insert(out.end(), frame.begin(), frame.end());
    return out;
}

// The length a reader should report. Delay and padding are subtracted under the same conditions in
// which header_frame writes them; otherwise nothing in the file would tell of them.
double stream_seconds(const StreamParams& params)
{
    long samples = static_cast<long>(params.frames) * samples_per_frame(params.format);
    if (params.lame && params.header != StreamHeader::None && params.header != StreamHeader::Vbri)
        samples -= params.encoder_delay + params.encoder_padding;
    return static_cast<double>(samples) / params.format.sample_rate;
}

// ---- ID3v2

namespace {

// The code points of a UTF-8 text (the fixtures' own input, so it is trusted).
std::vector<char32_t> code_points(const std::string& s)
{
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        int len = 1;
        char32_t cp = c;
        if (c >= 0xF0) {
            len = 4;
            cp = c & 0x07;
        } else if (c >= 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xC0) {
            len = 2;
            cp = c & 0x1F;
        }
        // Each following byte adds six bits: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9. The bound
        // keeps a sequence cut off by the end of the text from reading past it.
        for (int k = 1; k < len && i + static_cast<std::size_t>(k) < s.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]) & 0x3F);
        out.push_back(cp);
        i += static_cast<std::size_t>(len);
    }
    return out;
}

void put_utf16(ByteVec& out, const std::string& s, bool big_endian)
{
    const auto unit = [&](char32_t u) {
        if (big_endian) {
            out.push_back(static_cast<std::uint8_t>(u >> 8));
            out.push_back(static_cast<std::uint8_t>(u & 0xFF));
        } else {
            out.push_back(static_cast<std::uint8_t>(u & 0xFF));
            out.push_back(static_cast<std::uint8_t>(u >> 8));
        }
    };
    for (const char32_t cp : code_points(s)) {
        // Code points past 16 bits become a surrogate pair: U+1F3B5 less 0x10000 is 0xF3B5, whose
        // upper ten bits give D83C and lower ten DFB5.
        if (cp >= 0x10000) {
            unit(0xD800 + ((cp - 0x10000) >> 10));
            unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            unit(cp);
        }
    }
}

std::size_t terminator_size(Enc enc)
{
    return enc == Enc::Utf16 || enc == Enc::Utf16BE ? 2 : 1;
}

} // namespace

// Gives the text without a terminator; the callers add one where the frame needs it. `bom` and
// `first` matter for Enc::Utf16 alone, and a character above 0xFF throws for Latin-1 rather than
// being replaced.
ByteVec encode_text(const std::string& utf8, Enc enc, Bom bom, bool first)
{
    ByteVec out;
    switch (enc) {
    case Enc::Latin1:
        for (const char32_t cp : code_points(utf8)) {
            if (cp > 0xFF)
                throw std::invalid_argument("not Latin-1: " + utf8);
            out.push_back(static_cast<std::uint8_t>(cp));
        }
        break;
    case Enc::Utf8:
        out = bytes_of(utf8);
        break;
    case Enc::Utf16BE:
        put_utf16(out, utf8, true);
        break;
    case Enc::Utf16:
        // Big-endian text gets its mark on every value regardless of `first`. Otherwise the text
        // is little-endian, and the mark may be missing from later values or from the first one as
        // well, depending on `bom`.
        if (bom == Bom::BigEndian) {
            out = { 0xFE, 0xFF };
            put_utf16(out, utf8, true);
        } else {
            if (bom == Bom::LittleEndian || (bom == Bom::FirstOnly && first))
                out = { 0xFF, 0xFE };
            put_utf16(out, utf8, false);
        }
        break;
    }
    return out;
}

// The content is the encoding byte, then the values with terminators between them and none after
// the last: "A" and "B" in Latin-1 give 41 00 42 after that byte. With no values at all the
// encoding byte stands alone.
Id3Frame text_frame(const std::string& id, const std::vector<std::string>& values, Enc enc, Bom bom)
{
    Id3Frame f;
    f.id = id;
    f.content.push_back(static_cast<std::uint8_t>(enc));
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            f.content.insert(f.content.end(), terminator_size(enc), 0);
        const ByteVec v = encode_text(values[i], enc, bom, i == 0);
        f.content.insert(f.content.end(), v.begin(), v.end());
        // An empty last value that encodes to nothing is stored as a terminator: without one the frame would
        // hold no value at all.
        if (i + 1 == values.size() && v.empty())
            f.content.insert(f.content.end(), terminator_size(enc), 0);
    }
    return f;
}

Id3Frame raw_frame(const std::string& id, ByteVec content)
{
    Id3Frame f;
    f.id = id;
    f.content = std::move(content);
    return f;
}

namespace {

// The part that APIC and PIC share; they differ in the head. The terminator after the description
// is two bytes wide in UTF-16, and with the wrong width the picture would start one byte off.
ByteVec picture_content(
    const ByteVec& head, std::uint8_t type, const std::string& description, Enc enc, const ByteVec& picture)
{
    ByteVec c = head;
    c.push_back(type);
    const ByteVec d = encode_text(description, enc);
    c.insert(c.end(), d.begin(), d.end());
    c.insert(c.end(), terminator_size(enc), 0);
    c.insert(c.end(), picture.begin(), picture.end());
    return c;
}

} // namespace

Id3Frame apic_frame(const ByteVec& picture, const std::string& mime, std::uint8_t type,
    const std::string& description, Enc enc)
{
    ByteVec head { static_cast<std::uint8_t>(enc) };
    const ByteVec m = bytes_of(mime);
    head.insert(head.end(), m.begin(), m.end());
    // One NUL even when `enc` is UTF-16, since the MIME type is Latin-1 whatever the encoding of
    // the description.
    head.push_back(0);
    return raw_frame("APIC", picture_content(head, type, description, enc, picture));
}

Id3Frame pic_frame(const ByteVec& picture, const std::string& format, std::uint8_t type,
    const std::string& description, Enc enc)
{
    ByteVec head { static_cast<std::uint8_t>(enc) };
    // The 2.2 frame has a format of exactly three characters and no terminator. Longer names are
    // cut and shorter ones padded with spaces, which makes four bytes with the encoding.
    const ByteVec fmt = bytes_of(format.substr(0, 3));
    head.insert(head.end(), fmt.begin(), fmt.end());
    head.resize(4, ' ');
    return raw_frame("PIC", picture_content(head, type, description, enc, picture));
}

// Puts a zero after an FF that could be taken for a sync or for an already escaped pair: FF FB
// becomes FF 00 FB, and FF 00 becomes FF 00 00. A final FF gets one too, because the byte that
// will follow it is not known here.
ByteVec unsynchronise(const ByteVec& data)
{
    ByteVec out;
    out.reserve(data.size() + data.size() / 64);
    for (std::size_t i = 0; i < data.size(); ++i) {
        out.push_back(data[i]);
        if (data[i] == 0xFF && (i + 1 == data.size() || data[i + 1] == 0x00 || data[i + 1] >= 0xE0))
            out.push_back(0x00);
    }
    return out;
}

// Lays out the extended header, the frames and the padding, then puts the ten-byte header in
// front, since its size field needs the finished body. Frame ids are written as given, so the
// caller must use three letters for version 2 and four for the others.
ByteVec id3v2_tag(const TagParams& params)
{
    ByteVec body;
    if (params.extended_header) {
        if (params.version == 3) {
            // The 6 counts the flags and the padding size but not these four bytes, so the
            // extended header takes ten bytes in 2.3; in 2.4 the same 6 is the full length.
            put_be(body, 6, 4); // size, excluding itself
            put_be(body, 0, 2); // flags
            put_be(body, static_cast<std::uint32_t>(params.padding), 4);
        } else if (params.version == 4) {
            put_syncsafe(body, 6); // size, including itself
            body.push_back(1); // one byte of flags
            body.push_back(0);
        }
    }
    for (const Id3Frame& f : params.frames) {
        ByteVec content = f.content;
        std::uint8_t format_flags = f.format_flags;
        // In 2.4 unsynchronisation is done frame by frame, and the size taken below counts the
        // inserted zeros. Older versions do it once over the whole body.
        if (params.version == 4 && (f.unsync || params.unsync)) {
            content = unsynchronise(content);
            format_flags |= 0x02;
        }
        // A declared size replaces only the number; the content is still written in full, so the
        // next frame starts where the real content ends.
        const auto size = f.size.value_or(static_cast<std::uint32_t>(content.size()));
        const ByteVec id = bytes_of(f.id);
        body.insert(body.end(), id.begin(), id.end());
        if (params.version == 2) {
            put_be(body, size, 3);
        } else {
            // The two forms agree below 128 and part from there: 200 is 00 00 00 C8 as a plain
            // number and 00 00 01 48 as a syncsafe one.
            if (params.version == 3 || f.plain_size_v24)
                put_be(body, size, 4);
            else
                put_syncsafe(body, size);
            body.push_back(f.status_flags);
            body.push_back(format_flags);
        }
        body.insert(body.end(), content.begin(), content.end());
    }
    // The frame sizes inside were written before this and do not count the added zeros, so a
    // reader has to undo it before it walks the frames.
    if (params.unsync && params.version < 4)
        body = unsynchronise(body);
    body.insert(body.end(), params.padding, 0);

    std::uint8_t flags = 0;
    if (params.unsync)
        flags |= 0x80;
    // `extended_flag_only` announces an extended header that is not there, so a reader finds the
    // first frame in its place.
    if (params.extended_header || params.extended_flag_only)
        flags |= 0x40;
    if (params.footer && params.version == 4)
        flags |= 0x10;
    ByteVec tag = bytes_of("ID3");
    tag.push_back(static_cast<std::uint8_t>(params.version));
    tag.push_back(0);
    tag.push_back(flags);
    // The size counts the body with its padding, but neither this header nor the footer.
    put_syncsafe(tag, static_cast<std::uint32_t>(body.size()));
    const ByteVec header = tag;
    tag.insert(tag.end(), body.begin(), body.end());
    if (params.footer && params.version == 4) {
        // The footer is the header with "3DI" for "ID3".
        const ByteVec footer_id = bytes_of("3DI");
        tag.insert(tag.end(), footer_id.begin(), footer_id.end());
        tag.insert(tag.end(), header.begin() + 3, header.end());
    }
    return tag;
}

// Replaces the content with its zlib form behind the inflated size, and sets the version's flags.
// `declared` makes that size lie. Call it before id3v2_tag, which applies unsynchronisation on top
// of the compressed bytes.
Id3Frame compressed(Id3Frame frame, int version, std::optional<std::uint32_t> declared)
{
    // zlib reads `n` as the room in the buffer and sets it to the length written, hence the
    // worst-case size first and the resize after.
    uLongf n = compressBound(static_cast<uLong>(frame.content.size()));
    ByteVec z(n);
    if (compress2(z.data(), &n, frame.content.data(), static_cast<uLong>(frame.content.size()), 9) != Z_OK)
        throw std::runtime_error("compress2 failed");
    z.resize(n);
    const auto size = declared.value_or(static_cast<std::uint32_t>(frame.content.size()));
    ByteVec content;
    if (version == 3) {
        put_be(content, size, 4);
        frame.format_flags |= 0x80;
    } else {
        // 2.4 stores the size as a syncsafe number and needs two flags, one for the compression
        // and one for the length field; 2.3 has a plain number and one flag.
        put_syncsafe(content, size);
        frame.format_flags |= 0x08 | 0x01;
    }
    // A group identifier byte that the caller put first stays first (2.4) or goes after the size (2.3).
    frame.content = concat({ content, z });
    return frame;
}

// Zeros shrink by about a thousand to one, so a small result inflates to a very large one, for
// tests of a reader's limit. The `n` zeros are held in memory while they are compressed.
ByteVec zlib_of_zeros(std::size_t n)
{
    const ByteVec zeros(n, 0);
    uLongf len = compressBound(static_cast<uLong>(n));
    ByteVec z(len);
    if (compress2(z.data(), &len, zeros.data(), static_cast<uLong>(n), 9) != Z_OK)
        throw std::runtime_error("compress2 failed");
    z.resize(len);
    return z;
}

ByteVec ape_tag(const std::string& title, ApeForm form)
{
    ByteVec item;
    const ByteVec value = bytes_of(title);
    put_le(item, static_cast<std::uint32_t>(value.size()), 4);
    put_le(item, 0, 4); // flags
    const ByteVec key = bytes_of("Title");
    item.insert(item.end(), key.begin(), key.end());
    item.push_back(0);
    item.insert(item.end(), value.begin(), value.end());
    const bool with_header = form == ApeForm::WithHeader;
    // Makes both ends of the tag, which differ in one flag bit; the top bit says that the tag has
    // a header. It reads `item` by reference, so the item must be complete before the call.
    const auto header = [&](bool is_header) {
        ByteVec h = bytes_of("APETAGEX");
        put_le(h, form == ApeForm::Version1 ? 1000 : 2000, 4);
        // The header is not counted even when there is one. A title of three letters makes an item
        // of 17 bytes and a size of 49.
        put_le(h, static_cast<std::uint32_t>(item.size() + 32), 4); // items and footer
        put_le(h, 1, 4); // one item
        put_le(h, (with_header ? 0x80000000u : 0) | (is_header ? 0x20000000u : 0), 4);
        h.resize(32, 0);
        return h;
    };
    if (!with_header)
        return concat({ item, header(false) });
    return concat({ header(true), item, header(false) });
}

// This form has no size field, so a reader finds its start by searching back for the opening word.
ByteVec lyrics3_v1(const std::string& lyrics)
{
    return concat({ bytes_of("LYRICSBEGIN"), bytes_of(lyrics), bytes_of("LYRICSEND") });
}

// The size counts the opening word and the fields, but not its own six digits or the closing word:
// for the lyrics "la" it is 11 + 11 + 10 = 32, written 000032. `size_error` is added to it to make
// it wrong. Lyrics may be at most 99,999 bytes, or the zero padding gets a negative length and
// throws.
ByteVec lyrics3_v2(const std::string& lyrics, int size_error)
{
    const std::string field = "LYR" + std::string(5 - std::to_string(lyrics.size()).size(), '0')
        + std::to_string(lyrics.size()) + lyrics;
    const std::string body = "IND00003110" + field;
    const std::string size = std::to_string(static_cast<int>(body.size() + 11) + size_error);
    return bytes_of("LYRICSBEGIN" + body + std::string(6 - size.size(), '0') + size + "LYRICS200");
}

// Builds the tag front to back, with its offsets and the fixed footer at the end, where a reader
// starts. The header block in front is optional, while the version block of the same form is
// written in both cases.
ByteVec musicmatch_tag(const ByteVec& image, bool header, std::size_t meta_size, std::uint32_t base)
{
    const auto block = [] {
        ByteVec b = bytes_of("18273645");
        b.resize(10, 0);
        const ByteVec version = bytes_of("00000000003.00");
        b.insert(b.end(), version.begin(), version.end());
        b.resize(30, 0);
        b.resize(256, ' ');
        return b;
    };
    ByteVec tag = header ? block() : ByteVec {};
    // An offset has to be taken just before its part is appended. With no header, a base of 0 and
    // an image of 100 bytes, the five are 0, 4, 108, 112 and 368.
    const auto at = [&] { return base + static_cast<std::uint32_t>(tag.size()); };
    const std::uint32_t image_ext = at();
    const ByteVec ext = bytes_of("jpg ");
    tag.insert(tag.end(), ext.begin(), ext.end());
    const std::uint32_t image_bin = at();
    put_le(tag, static_cast<std::uint32_t>(image.size()), 4);
    tag.insert(tag.end(), image.begin(), image.end());
    const std::uint32_t unused = at();
    put_le(tag, 0, 4);
    const std::uint32_t version = at();
    const ByteVec b = block();
    tag.insert(tag.end(), b.begin(), b.end());
    const std::uint32_t meta = at();
    tag.resize(tag.size() + meta_size, ' ');
    for (const std::uint32_t o : { image_ext, image_bin, unused, version, meta })
        put_le(tag, o, 4);
    const ByteVec footer = bytes_of("Brava Software Inc.             3.00            ");
    tag.insert(tag.end(), footer.begin(), footer.end());
    return tag;
}

// Overwrites the last bytes instead of appending, so the stream keeps its length and its last
// frame holds the tail. The tail must not be longer than the stream.
ByteVec ending_with(ByteVec stream, const ByteVec& tail)
{
    std::copy(tail.begin(), tail.end(), stream.end() - static_cast<std::ptrdiff_t>(tail.size()));
    return stream;
}

// Texts are cut at 30 bytes, not characters, and shorter ones filled with NULs. Year and comment
// stay zero up to the fixed 128 bytes; a track of 0 reads as no track number.
ByteVec id3v1_tag(const std::string& title, const std::string& artist, const std::string& album, int track)
{
    ByteVec tag = bytes_of("TAG");
    for (const std::string* s : { &title, &artist, &album }) {
        ByteVec field = bytes_of(s->substr(0, 30));
        field.resize(30, 0);
        tag.insert(tag.end(), field.begin(), field.end());
    }
    tag.resize(128, 0);
    tag[126] = static_cast<std::uint8_t>(track); // after the comment's NUL: ID3v1.1
    tag[127] = 255; // no genre
    return tag;
}

// ---- Pictures

namespace {

// Inside this namespace the name hides zlib's function of the same name. The start from all ones
// and the final inversion are part of the checksum that PNG uses.
std::uint32_t crc32(const std::uint8_t* p, std::size_t n)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int b = 0; b < 8; ++b)
            crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return crc ^ 0xFFFFFFFFu;
}

// The length counts the data alone, while the checksum covers the type and the data but not the
// length.
void put_chunk(ByteVec& png, const char* type, const ByteVec& data)
{
    put_be(png, static_cast<std::uint32_t>(data.size()), 4);
    ByteVec typed = bytes_of(type);
    typed.insert(typed.end(), data.begin(), data.end());
    png.insert(png.end(), typed.begin(), typed.end());
    put_be(png, crc32(typed.data(), typed.size()), 4);
}

} // namespace

// Asks for the pixels row by row and stores them uncompressed, so the file's size follows directly
// from the dimensions.
ByteVec png_image(int width, int height, const std::function<Rgb(int, int)>& pixel)
{
    ByteVec raw;
    for (int y = 0; y < height; ++y) {
        raw.push_back(0); // no filter
        for (int x = 0; x < width; ++x) {
            const Rgb c = pixel(x, y);
            raw.insert(raw.end(), { c.r, c.g, c.b });
        }
    }
    // A zlib stream of stored blocks.
    ByteVec z { 0x78, 0x01 };
    // A stored block holds at most 65,535 bytes: 200 by 200 pixels are 120,200 bytes and take
    // blocks of 65,535 and 54,665. The test for position 0 lets an image without rows still get
    // its one final block.
    for (std::size_t pos = 0; pos < raw.size() || pos == 0;) {
        const std::size_t n = std::min<std::size_t>(raw.size() - pos, 65535);
        const bool last = pos + n >= raw.size();
        z.push_back(last ? 1 : 0);
        put_le(z, static_cast<std::uint32_t>(n), 2);
        // A stored block repeats its length with the bits inverted, and a decoder rejects the
        // block if the two do not match.
        put_le(z, static_cast<std::uint32_t>(~n & 0xFFFF), 2);
        z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(pos),
            raw.begin() + static_cast<std::ptrdiff_t>(pos + n));
        pos += n;
        if (last)
            break;
    }
    // Adler-32, which ends a zlib stream, runs over the raw bytes and not over the block headers;
    // it is stored big-endian, unlike the block lengths.
    std::uint32_t a = 1, b = 0;
    for (const std::uint8_t c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    put_be(z, (b << 16) | a, 4);

    ByteVec png { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };
    ByteVec ihdr;
    put_be(ihdr, static_cast<std::uint32_t>(width), 4);
    put_be(ihdr, static_cast<std::uint32_t>(height), 4);
    ihdr.insert(ihdr.end(), { 8, 2, 0, 0, 0 }); // 8 bits, RGB, deflate, no filter, no interlace
    put_chunk(png, "IHDR", ihdr);
    put_chunk(png, "IDAT", z);
    put_chunk(png, "IEND", {});
    return png;
}

ByteVec png_solid(int width, int height, Rgb colour)
{
    return png_image(width, height, [colour](int, int) { return colour; });
}

// Inserts the chunks right after IHDR, ahead of the image data. A chunk whose declared length
// differs from its data is written without a checksum, so a reader that follows the length runs on
// into the bytes after it.
ByteVec png_with_chunks(const ByteVec& png, const std::vector<PngChunk>& chunks)
{
    constexpr std::size_t AFTER_IHDR = 8 + 12 + 13; // signature, then IHDR's length, type, data, checksum
    ByteVec added;
    for (const PngChunk& c : chunks) {
        if (!c.declared || *c.declared == c.data.size()) {
            put_chunk(added, c.type.c_str(), c.data);
            continue;
        }
        put_be(added, *c.declared, 4);
        const ByteVec type = bytes_of(c.type);
        added.insert(added.end(), type.begin(), type.end());
        added.insert(added.end(), c.data.begin(), c.data.end());
    }
    // An input no longer than signature and IHDR is copied as it is, and the chunks end the file.
    ByteVec out(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(std::min(AFTER_IHDR, png.size())));
    out.insert(out.end(), added.begin(), added.end());
    if (png.size() > AFTER_IHDR)
        out.insert(out.end(), png.begin() + static_cast<std::ptrdiff_t>(AFTER_IHDR), png.end());
    return out;
}

// ---- Whole files

ByteVec tagged_mp3(const std::string& title, const std::string& artist, const std::string& album,
    const std::optional<ByteVec>& picture, double seconds)
{
    // An empty text leaves its frame out altogether, which is not the same as a frame with an
    // empty value.
    TagParams tag;
    if (!title.empty())
        tag.frames.push_back(text_frame("TIT2", { title }));
    if (!artist.empty())
        tag.frames.push_back(text_frame("TPE1", { artist }));
    if (!album.empty())
        tag.frames.push_back(text_frame("TALB", { album }));
    if (picture)
        tag.frames.push_back(apic_frame(*picture));
    StreamParams audio;
    // Rounds to whole frames of 1152 samples, at least one: half a second is 19.14 frames and
    // becomes 19. The true length can therefore be off by up to half a frame, or more for very
    // short requests.
    audio.frames = std::max(1, static_cast<int>(seconds * 44100.0 / 1152.0 + 0.5));
    audio.header = StreamHeader::Info;
    return concat({ id3v2_tag(tag), mpeg_stream(audio) });
}

} // namespace orro::fixtures
