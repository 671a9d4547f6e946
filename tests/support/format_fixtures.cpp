// FLAC, Ogg and MP4 files for tests: encoded by the real encoders, or built byte by byte.
#include "support/format_fixtures.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace orro::test {
namespace {

using fixtures::bytes_of;
using fixtures::concat;

// Appends the lowest bytes of the value, least significant first: 0x1234 in 2 bytes gives 34 12.
// From the ninth byte on it writes zeros, since shifting a 64-bit value by 64 or more is
// undefined; vorbis_id relies on this for a run of 12.
void put_le(ByteVec& out, std::uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(i < 8 ? static_cast<std::uint8_t>(v >> (8 * i)) : std::uint8_t { 0 });
}

ByteVec le32(std::uint32_t v)
{
    ByteVec out;
    put_le(out, v, 4);
    return out;
}

// Makes one shell word of any text. Nothing is special inside single quotes except the quote
// itself, so each one closes the word, adds an escaped quote and opens it again: it's becomes
// 'it'\''s'.
std::string quoted(const std::string& s)
{
    std::string out = "'";
    for (const char c : s) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

const char* encoder_of(Codec codec)
{
    switch (codec) {
    case Codec::Flac:
        return "flac";
    case Codec::Vorbis:
        return "oggenc";
    case Codec::Opus:
        return "opusenc";
    case Codec::Aac:
    case Codec::Alac:
        return "ffmpeg";
    }
    return "";
}

// The base64 of the bytes, as METADATA_BLOCK_PICTURE holds a picture block.
std::string base64(const ByteVec& b)
{
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < b.size(); i += 3) {
        // Three bytes make 24 bits, read as four groups of 6. Bytes past the end count as zero
        // here and their digits become '=' below: the single byte 0x4D gives TQ==.
        const std::uint32_t n = (std::uint32_t { b[i] } << 16) | (i + 1 < b.size() ? b[i + 1] << 8 : 0)
            | (i + 2 < b.size() ? b[i + 2] : 0);
        out += digits[(n >> 18) & 63];
        out += digits[(n >> 12) & 63];
        out += i + 1 < b.size() ? digits[(n >> 6) & 63] : '=';
        out += i + 2 < b.size() ? digits[n & 63] : '=';
    }
    return out;
}

} // namespace

std::string suffix_of(Codec codec)
{
    switch (codec) {
    case Codec::Flac:
        return ".flac";
    case Codec::Vorbis:
        return ".ogg";
    case Codec::Opus:
        return ".opus";
    case Codec::Aac:
    case Codec::Alac:
        return ".m4a";
    }
    return "";
}

const char* name_of(Codec codec)
{
    switch (codec) {
    case Codec::Flac:
        return "FLAC";
    case Codec::Vorbis:
        return "Vorbis";
    case Codec::Opus:
        return "Opus";
    case Codec::Aac:
        return "AAC";
    case Codec::Alac:
        return "ALAC";
    }
    return "";
}

// Builds a whole PCM WAV file in memory, the input that encode hands to every encoder: a sine with
// the same value in each channel.
ByteVec wav_of(const Tone& t)
{
    const int sample_bytes = t.bits / 8;
    // For 44100 samples of 2 channels at 16 bits this is 44100 * 2 * 2 = 176400 bytes.
    const auto data = static_cast<std::uint32_t>(t.samples * t.channels * sample_bytes);
    ByteVec w = bytes_of("RIFF");
    // The RIFF size leaves out its own 8 byte header: 4 for "WAVE", 24 for the fmt chunk and 8 for
    // the data header make the 36.
    put_le(w, 36 + data, 4);
    const ByteVec fmt = bytes_of("WAVEfmt ");
    w.insert(w.end(), fmt.begin(), fmt.end());
    put_le(w, 16, 4);
    // Format 1 is plain integer PCM.
    put_le(w, 1, 2);
    put_le(w, static_cast<std::uint64_t>(t.channels), 2);
    put_le(w, static_cast<std::uint64_t>(t.rate), 4);
    put_le(w, static_cast<std::uint64_t>(t.rate * t.channels * sample_bytes), 4);
    put_le(w, static_cast<std::uint64_t>(t.channels * sample_bytes), 2);
    put_le(w, static_cast<std::uint64_t>(t.bits), 2);
    const ByteVec d = bytes_of("data");
    w.insert(w.end(), d.begin(), d.end());
    put_le(w, data, 4);
    // A little under half of full scale at either depth: 4000000 of 8388607 and 16000 of 32767.
    const double peak = t.bits == 24 ? 4'000'000.0 : 16'000.0;
    for (std::int64_t i = 0; i < t.samples; ++i) {
        const auto v = static_cast<std::int64_t>(
            std::lround(peak * std::sin(2 * M_PI * t.freq * static_cast<double>(i) / t.rate)));
        // Converting a negative sample to unsigned keeps its two's complement bits, so the low
        // bytes are right: -2 at 16 bits is written FE FF.
        for (int c = 0; c < t.channels; ++c)
            put_le(w, static_cast<std::uint64_t>(v), sample_bytes);
    }
    return w;
}

bool has_encoder(Codec codec)
{
    // `command -v` exits with 0 only when the shell finds the program, so a test can skip a codec
    // whose encoder is not installed.
    const std::string cmd = std::string("command -v ") + encoder_of(codec) + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

// Writes the tone, and the cover if there is one, beside the target, runs the codec's command line
// tool on them and removes both again. The answer is whether the tool exited with 0.
bool encode(const std::filesystem::path& path, Codec codec, const Tone& tone, const TagSet& tags)
{
    const std::filesystem::path wav = path.string() + ".wav";
    const std::filesystem::path png = path.string() + ".png";
    fixtures::write_file(wav, wav_of(tone));
    if (!tags.cover.empty())
        fixtures::write_file(png, tags.cover);
    std::string cmd;
    // Values from the caller join the command through here, quoted, so that spaces and quotes in
    // titles or paths reach the encoder unchanged. Fixed options are appended to `cmd` directly.
    const auto add = [&](const std::string& s) { cmd.append(" ").append(quoted(s)); };
    // A number of 0 stands for no tag: it becomes an empty string, which the `tag` helpers skip.
    const std::string track = tags.track ? std::to_string(tags.track) : "";
    const std::string disc = tags.disc ? std::to_string(tags.disc) : "";
    switch (codec) {
    case Codec::Flac: {
        cmd = "flac -s -f --no-padding";
        const auto tag = [&](const char* key, const std::string& v) {
            if (!v.empty())
                add(std::string("--tag=") + key + "=" + v);
        };
        tag("TITLE", tags.title);
        tag("ALBUM", tags.album);
        tag("ARTIST", tags.artist);
        tag("ALBUMARTIST", tags.album_artist);
        tag("COMPILATION", tags.compilation ? "1" : "");
        tag("TRACKNUMBER", track);
        tag("DISCNUMBER", disc);
        if (!tags.cover.empty())
            add("--picture=" + png.string());
        add("-o");
        add(path.string());
        add(wav.string());
        break;
    }
    case Codec::Vorbis: {
        cmd = "oggenc -Q";
        const auto tag = [&](const char* key, const std::string& v) {
            if (!v.empty()) {
                add("-c");
                add(std::string(key) + "=" + v);
            }
        };
        tag("TITLE", tags.title);
        tag("ALBUM", tags.album);
        tag("ARTIST", tags.artist);
        tag("ALBUMARTIST", tags.album_artist);
        tag("COMPILATION", tags.compilation ? "1" : "");
        tag("TRACKNUMBER", track);
        tag("DISCNUMBER", disc);
        // For Vorbis the cover travels as a comment: the PNG is wrapped in a FLAC picture block
        // and written in base64.
        if (!tags.cover.empty())
            tag("METADATA_BLOCK_PICTURE", base64(flac_picture(tags.cover)));
        add("-o");
        add(path.string());
        add(wav.string());
        break;
    }
    case Codec::Opus: {
        cmd = "opusenc --quiet";
        const auto tag = [&](const char* key, const std::string& v) {
            if (!v.empty()) {
                add("--comment");
                add(std::string(key) + "=" + v);
            }
        };
        tag("TITLE", tags.title);
        tag("ALBUM", tags.album);
        tag("ARTIST", tags.artist);
        tag("ALBUMARTIST", tags.album_artist);
        tag("COMPILATION", tags.compilation ? "1" : "");
        tag("TRACKNUMBER", track);
        tag("DISCNUMBER", disc);
        if (!tags.cover.empty()) {
            add("--picture");
            add(png.string());
        }
        // opusenc takes its input and then its output by position, unlike the two encoders above,
        // which name the output with -o.
        add(wav.string());
        add(path.string());
        break;
    }
    case Codec::Aac:
    case Codec::Alac: {
        // ffmpeg applies options to the next file named, so the inputs come first, then the
        // mapping, codec and tags, and the output path last.
        cmd = "ffmpeg -nostdin -v error -y";
        add("-i");
        add(wav.string());
        if (!tags.cover.empty()) {
            add("-i");
            add(png.string());
            // Audio from the first input and the picture from the second. The picture is copied as
            // it is and marked as attached, so that it is stored as cover art rather than as a
            // video track.
            cmd += " -map 0:a -map 1:v -c:v copy -disposition:v attached_pic";
        }
        cmd += codec == Codec::Aac ? " -c:a aac -b:a 128k" : " -c:a alac";
        const auto tag = [&](const char* key, const std::string& v) {
            if (!v.empty()) {
                add("-metadata");
                add(std::string(key) + "=" + v);
            }
        };
        tag("title", tags.title);
        tag("album", tags.album);
        tag("artist", tags.artist);
        tag("album_artist", tags.album_artist);
        tag("compilation", tags.compilation ? "1" : "");
        tag("track", track);
        tag("disc", disc);
        add(path.string());
        break;
    }
    }
    cmd += " >/dev/null 2>&1";
    const bool ok = std::system(cmd.c_str()) == 0;
    // Runs after a failed encoding too. Removing a file that does not exist merely returns false,
    // so the case without a cover needs no test.
    std::filesystem::remove(wav);
    std::filesystem::remove(png);
    return ok;
}

std::int64_t decoded_frames(const std::filesystem::path& path)
{
    // Mixed down to one channel of 16 bits, each frame is exactly 2 bytes whatever the file's
    // channel count, which is why the total is halved below.
    const std::string cmd
        = "ffmpeg -nostdin -v error -i " + quoted(path.string()) + " -map 0:a -ac 1 -f s16le -";
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p)
        return -1;
    std::int64_t bytes = 0;
    char buf[65536];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;)
        bytes += static_cast<std::int64_t>(n);
    // The exit status counts as well: a decoder that fails midway gives -1 even if it had already
    // written samples.
    return ::pclose(p) == 0 ? bytes / 2 : -1;
}

ByteVec be32(std::uint32_t v)
{
    return { static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
        static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v) };
}

ByteVec flac_block(int type, const ByteVec& body, bool last)
{
    ByteVec out;
    out.reserve(4 + body.size());
    // The top bit marks the last metadata block and the other seven hold the type, so type 4 as
    // the last block gives 0x84. The length follows in 24 bits, high byte first, without the 4
    // header bytes: 300 is 00 01 2C.
    out.push_back(static_cast<std::uint8_t>((last ? 0x80 : 0) | type));
    out.push_back(static_cast<std::uint8_t>(body.size() >> 16));
    out.push_back(static_cast<std::uint8_t>(body.size() >> 8));
    out.push_back(static_cast<std::uint8_t>(body.size()));
    for (const std::uint8_t b : body)
        out.push_back(b);
    return out;
}

ByteVec flac_streaminfo(int rate, int channels, std::uint64_t samples)
{
    // Smallest and largest block of 4096 samples, then two 24-bit frame sizes left at 0, which
    // means unknown.
    ByteVec b { 0x10, 0x00, 0x10, 0x00, 0, 0, 0, 0, 0, 0 };
    const auto r = static_cast<std::uint32_t>(rate);
    // Packed across byte borders: 20 bits of rate, 3 of channels less one, 5 of sample bits less
    // one (15 for 16 bits) and 36 of sample count. For 44100 (0xAC44) in stereo the bytes are 0A
    // C4 42, then F0 with the top four bits of the count.
    b.push_back(static_cast<std::uint8_t>(r >> 12));
    b.push_back(static_cast<std::uint8_t>(r >> 4));
    b.push_back(static_cast<std::uint8_t>(
        ((r & 0xF) << 4) | (static_cast<std::uint32_t>(channels - 1) << 1) | (15 >> 4)));
    b.push_back(static_cast<std::uint8_t>(((15 & 0xF) << 4) | ((samples >> 32) & 0xF)));
    const ByteVec low = be32(static_cast<std::uint32_t>(samples));
    b.insert(b.end(), low.begin(), low.end());
    b.resize(34, 0); // the MD5 signature
    return b;
}

ByteVec vorbis_comments(std::initializer_list<std::string> entries, std::int64_t count)
{
    // The 6 is the length of the vendor string that follows. All lengths here are little-endian,
    // even inside a FLAC block, whose other numbers are big-endian.
    ByteVec out = le32(6);
    const ByteVec vendor = bytes_of("fixtur");
    out.insert(out.end(), vendor.begin(), vendor.end());
    // A count of 0 or more is written as given, so a test can announce more or fewer entries than
    // really follow; a negative one takes the true number.
    const ByteVec n
        = le32(static_cast<std::uint32_t>(count >= 0 ? count : static_cast<std::int64_t>(entries.size())));
    out.insert(out.end(), n.begin(), n.end());
    for (const std::string& e : entries) {
        const ByteVec len = le32(static_cast<std::uint32_t>(e.size()));
        out.insert(out.end(), len.begin(), len.end());
        out.insert(out.end(), e.begin(), e.end());
    }
    return out;
}

ByteVec flac_picture(const ByteVec& data, std::uint32_t declared_size)
{
    // Type 3 is the front cover and 9 the length of "image/png"; then an empty description, 1 by 1
    // pixel, 24 bits and no palette. A `declared_size` other than 0 replaces the true length, so a
    // picture can claim a size it does not have.
    return concat({ be32(3), be32(9), bytes_of("image/png"), be32(0), be32(1), be32(1), be32(24), be32(0),
        be32(declared_size ? declared_size : static_cast<std::uint32_t>(data.size())), data });
}

ByteVec flac_file(std::initializer_list<ByteVec> blocks)
{
    // The blocks are joined just as given: the caller marks the final one through flac_block's
    // `last`.
    ByteVec out = bytes_of("fLaC");
    for (const ByteVec& b : blocks)
        out.insert(out.end(), b.begin(), b.end());
    const ByteVec frame { 0xFF, 0xF8, 0x69, 0x08, 0x00, 0x00, 0x00, 0x00 };
    out.insert(out.end(), frame.begin(), frame.end());
    return out;
}

namespace {

// Ogg's checksum works from the high bit down, starts at 0 and has no final inversion, so the
// common reflected CRC-32, as in zlib, gives other values for the same polynomial.
std::uint32_t ogg_crc(const ByteVec& page)
{
    std::uint32_t crc = 0;
    for (const std::uint8_t b : page) {
        crc ^= std::uint32_t { b } << 24;
        for (int i = 0; i < 8; ++i)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

} // namespace

ByteVec ogg_page(std::uint32_t serial, std::uint32_t sequence, std::uint64_t granule, std::uint8_t flags,
    const std::vector<ByteVec>& packets, bool open_end)
{
    ByteVec lacing;
    ByteVec body;
    for (std::size_t i = 0; i < packets.size(); ++i) {
        std::size_t n = packets[i].size();
        // A packet's length is the sum of its lacing values, and the first value below 255 ends
        // it: 600 becomes 255, 255, 90. A length of exactly 255 needs a closing 0, and an empty
        // packet is a lone 0.
        while (n >= 255) {
            lacing.push_back(255);
            n -= 255;
        }
        // With `open_end` the last packet gets no closing value, which marks it as continued on
        // the next page. Its length should then be a multiple of 255, as a remainder would enter
        // the body without being counted in the lacing.
        if (!(open_end && i + 1 == packets.size()))
            lacing.push_back(static_cast<std::uint8_t>(n));
        body.insert(body.end(), packets[i].begin(), packets[i].end());
    }
    ByteVec page = bytes_of("OggS");
    page.push_back(0);
    page.push_back(flags);
    put_le(page, granule, 8);
    put_le(page, serial, 4);
    put_le(page, sequence, 4);
    // The checksum is computed with its own field at zero and only then stored, at offset 4 + 1 +
    // 1 + 8 + 4 + 4 = 22.
    put_le(page, 0, 4);
    // The number of lacing values is a single byte, so the packets of one page may need at most
    // 255 of them.
    page.push_back(static_cast<std::uint8_t>(lacing.size()));
    page.insert(page.end(), lacing.begin(), lacing.end());
    page.insert(page.end(), body.begin(), body.end());
    const std::uint32_t crc = ogg_crc(page);
    for (int i = 0; i < 4; ++i)
        page[22 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(crc >> (8 * i));
    return page;
}

// The 30 byte identification packet: type 1 and "vorbis", version 0, channels, rate and three
// bitrates left at 0.
ByteVec vorbis_id(int rate, int channels)
{
    ByteVec p { 1, 'v', 'o', 'r', 'b', 'i', 's' };
    put_le(p, 0, 4);
    p.push_back(static_cast<std::uint8_t>(channels));
    put_le(p, static_cast<std::uint64_t>(rate), 4);
    put_le(p, 0, 12);
    // Two exponents in one byte: blocks of 2^8 = 256 and 2^11 = 2048 samples. The 1 after it is
    // the framing bit that the format requires.
    p.push_back(0xB8);
    p.push_back(1);
    return p;
}

ByteVec opus_head(int channels, int pre_skip)
{
    ByteVec p = bytes_of("OpusHead");
    p.push_back(1);
    p.push_back(static_cast<std::uint8_t>(channels));
    put_le(p, static_cast<std::uint64_t>(pre_skip), 2);
    // Opus counts time at 48000 Hz whatever the source rate was. The zeros after it are the output
    // gain and the channel mapping family, which covers mono and stereo.
    put_le(p, 48000, 4);
    put_le(p, 0, 2);
    p.push_back(0);
    return p;
}

ByteVec atom(const char* type, const ByteVec& body, bool large)
{
    ByteVec out;
    if (large) {
        // A 32-bit size of 1 says that the real size follows the type in 64 bits, making the
        // header 16 bytes instead of 8. The size includes the header: a body of 10 bytes gives 18,
        // or 26 in the large form.
        out = be32(1);
        out.insert(out.end(), type, type + 4);
        const std::uint64_t size = body.size() + 16;
        const ByteVec hi = be32(static_cast<std::uint32_t>(size >> 32));
        const ByteVec lo = be32(static_cast<std::uint32_t>(size));
        out.insert(out.end(), hi.begin(), hi.end());
        out.insert(out.end(), lo.begin(), lo.end());
    } else {
        out = be32(static_cast<std::uint32_t>(body.size() + 8));
        out.insert(out.end(), type, type + 4);
    }
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

ByteVec atom(const char* type, std::initializer_list<ByteVec> children)
{
    return atom(type, concat(children));
}

ByteVec full_atom(const char* type, int version, const ByteVec& body)
{
    // A full atom begins its body with one version byte and three bytes of flags, here zero.
    return atom(type, concat({ ByteVec { static_cast<std::uint8_t>(version), 0, 0, 0 }, body }));
}

ByteVec ilst_item(const char* type, std::uint32_t data_type, const ByteVec& value)
{
    // An item wraps its value in an inner "data" atom, after the value's type and a locale of 0: a
    // value of 5 bytes makes a data atom of 21 and an item of 29.
    return atom(type, atom("data", concat({ be32(data_type), be32(0), value })));
}

} // namespace orro::test
