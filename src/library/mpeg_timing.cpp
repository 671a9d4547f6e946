// The MPEG audio stream: frame headers (free format included), the frame-sync search, the header frames
// (Xing/Info with LAME, VBRI), the tags at the end of a file, and the playing time.
#include "library/mpeg_timing.hpp"

#include "library/id3v2.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <vector>

namespace orro::mp3 {
namespace {

// Trailing tags looked for at the end of a file, and the bytes read at once for them (backwards from the
// end).
constexpr int MAX_TRAILING_TAGS = 16;
constexpr std::size_t TAIL_READ_SIZE = 4 * 1024;
// How far before bytes that look like a tag's end, but are not confirmed as one, the frames are looked for.
constexpr std::uint64_t TAIL_SPAN = 256 * 1024;
// How far from where its size points "LYRICSBEGIN" of a Lyrics3 v2 tag is looked for.
constexpr std::uint64_t LYRICS3_SIZE_SLACK = 16;
constexpr std::size_t MUSICMATCH_FOOTER = 48;
constexpr std::uint32_t APE_HAS_HEADER = 0x80000000u;
constexpr std::uint32_t APE_IS_HEADER = 0x20000000u;
// An APE item's size, flags, a key of two characters and its zero.
constexpr std::uint64_t APE_MIN_ITEM_BYTES = 11;
// Reads while walking every frame header of a variable-bitrate stream without a header frame.
constexpr std::size_t WALK_WINDOW_SIZE = 256 * 1024;
// Reads of the frame-sync search once the first read did not find a frame: each byte is examined once,
// and a candidate near the end of a read is examined in a new read that starts at it.
constexpr std::size_t SEARCH_WINDOW_SIZE = 32 * 1024;
// The largest free-format frame (libmpg123's own limit), and the smallest any frame can be.
constexpr std::uint32_t MAX_FREE_FRAME_BYTES = 3456;
constexpr std::uint32_t MIN_FREE_FRAME_BYTES = 24;
// Free-format headers measured per file (each costs a look up to MAX_FREE_FRAME_BYTES ahead): a real stream
// is measured at its first frame, and data full of false free-format headers costs no more than this.
constexpr int MAX_FREE_FORMAT_TRIES = 32;
// How far a walk looks for the next frame after a damaged one.
constexpr std::uint64_t RESYNC_LIMIT = 64 * 1024;
// Frames compared at the start of a stream without a header frame to tell constant from variable bitrate.
constexpr int BITRATE_SAMPLE_FRAMES = 32;

struct MpegHeader {
    int version = 0; // 10 for MPEG 1, 20 for MPEG 2, 25 for MPEG 2.5
    int layer = 0; // 1 to 3
    int bitrate = 0; // bits per second
    int sample_rate = 0; // Hz
    int samples = 0; // samples per frame
    std::uint32_t size = 0; // bytes of the whole frame
    bool crc = false;
    bool mono = false;
    bool free_format = false; // bitrate index 0: the frame size is the stream's, found between two syncs
    std::uint32_t free_bytes = 0; // a free-format frame's size without padding

    // Version, layer, sample rate and free format or not: what every frame of one stream shares.
    bool same_stream(const MpegHeader& o) const
    {
        return version == o.version && layer == o.layer && sample_rate == o.sample_rate
            && free_format == o.free_format;
    }
};

constexpr std::array<std::array<int, 16>, 5> BITRATES_KBPS { {
    { 0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0 }, // MPEG 1, layer I
    { 0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0 }, // MPEG 1, layer II
    { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0 }, // MPEG 1, layer III
    { 0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0 }, // MPEG 2 and 2.5, layer I
    { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0 }, // MPEG 2 and 2.5, layers II, III
} };

constexpr std::array<int, 3> SAMPLE_RATES_V1 { 44100, 48000, 32000 };

std::uint32_t frame_bytes(int version, int layer, int bitrate, int sample_rate, bool padding)
{
    const auto br = static_cast<std::uint32_t>(bitrate);
    const auto sr = static_cast<std::uint32_t>(sample_rate);
    const std::uint32_t pad = padding ? 1 : 0;
    if (layer == 1)
        return (12 * br / sr + pad) * 4;
    const std::uint32_t coef = (layer == 3 && version != 10) ? 72 : 144;
    return coef * br / sr + pad;
}

// Whether the four bytes can begin a frame header: a cheap test that the search makes at every 0xFF.
inline bool maybe_header(const std::uint8_t* b)
{
    return (b[1] & 0xE0) == 0xE0 && (b[1] & 0x18) != 0x08 && (b[1] & 0x06) != 0 && (b[2] & 0xF0) != 0xF0
        && (b[2] & 0x0C) != 0x0C;
}

// The first i < n at which a frame header may begin (0xFF and maybe_header); n when none. `p` holds n + 3
// bytes. Sixteen positions are tested at once (vector code on every target), so that data dense in 0xFF
// (erased flash) costs about what reading it costs.
std::size_t next_candidate(const std::uint8_t* p, std::size_t n)
{
    using V = std::uint8_t __attribute__((vector_size(16)));
    std::size_t i = 0;
    for (; i + 18 <= n + 3; i += 16) {
        V x, y, z;
        std::memcpy(&x, p + i, 16);
        std::memcpy(&y, p + i + 1, 16);
        std::memcpy(&z, p + i + 2, 16);
        const auto c = (x == 0xFF) & ((y & 0xE0) == 0xE0) & ((z & 0xF0) != 0xF0);
        std::uint64_t halves[2];
        std::memcpy(halves, &c, sizeof halves);
        if ((halves[0] | halves[1]) == 0)
            continue;
        for (std::size_t k = i; k < i + 16; ++k) {
            if (p[k] == 0xFF && maybe_header(p + k))
                return k;
        }
    }
    for (; i < n; ++i) {
        if (p[i] == 0xFF && maybe_header(p + i))
            return i;
    }
    return n;
}

// A frame header. A free-format header (bitrate index 0) is read only when the stream's frame size without
// padding, `free_bytes`, is known.
std::optional<MpegHeader> parse_mpeg_header(Bytes b, std::uint32_t free_bytes = 0)
{
    if (b.size() < 4 || b[0] != 0xFF || !maybe_header(b.data()))
        return std::nullopt;
    const int version_bits = (b[1] >> 3) & 3;
    const int layer_bits = (b[1] >> 1) & 3;
    const int bitrate_index = b[2] >> 4;
    const int rate_index = (b[2] >> 2) & 3;
    if (bitrate_index == 0 && free_bytes == 0)
        return std::nullopt;
    MpegHeader h;
    h.version = version_bits == 3 ? 10 : (version_bits == 2 ? 20 : 25);
    h.layer = 4 - layer_bits;
    const std::size_t table
        = h.version == 10 ? static_cast<std::size_t>(h.layer - 1) : (h.layer == 1 ? 3 : 4);
    h.sample_rate = SAMPLE_RATES_V1[static_cast<std::size_t>(rate_index)]
        / (h.version == 10 ? 1 : (h.version == 20 ? 2 : 4));
    h.samples = h.layer == 1 ? 384 : ((h.layer == 3 && h.version != 10) ? 576 : 1152);
    h.crc = (b[1] & 1) == 0;
    h.mono = (b[3] >> 6) == 3;
    const bool padding = (b[2] >> 1) & 1;
    if (bitrate_index == 0) {
        h.free_format = true;
        h.free_bytes = free_bytes;
        h.size = free_bytes + (padding ? (h.layer == 1 ? 4 : 1) : 0);
        // The bitrate that gives this frame size: bytes per frame times frames per second.
        h.bitrate = static_cast<int>(std::uint64_t { free_bytes } * 8
            * static_cast<std::uint64_t>(h.sample_rate) / static_cast<std::uint64_t>(h.samples));
        return h;
    }
    h.bitrate = BITRATES_KBPS[table][static_cast<std::size_t>(bitrate_index)] * 1000;
    h.size = frame_bytes(h.version, h.layer, h.bitrate, h.sample_rate, padding);
    return h;
}

// The smallest frame this stream can have: bounds the frame count that a header may claim.
std::uint32_t min_frame_bytes(const MpegHeader& h)
{
    if (h.free_format)
        return std::max<std::uint32_t>(1, h.size);
    const std::size_t table
        = h.version == 10 ? static_cast<std::size_t>(h.layer - 1) : (h.layer == 1 ? 3 : 4);
    return std::max<std::uint32_t>(
        1, frame_bytes(h.version, h.layer, BITRATES_KBPS[table][1] * 1000, h.sample_rate, false));
}

struct Frame {
    std::uint64_t pos = 0;
    MpegHeader header;
};

class AudioReader {
public:
    AudioReader(const File& file, Window& window)
        : file_(file)
        , window_(window)
    {
    }

    std::optional<MpegHeader> header_at(std::uint64_t pos, std::size_t read_size = WINDOW_SIZE)
    {
        return parse_mpeg_header(window_.at(pos, 4, read_size), free_bytes_);
    }

    // A frame at `pos` whose successor (or successors) start where its size says, with the same version,
    // layer and sample rate. A frame that ends exactly at the end of the file, or at an ID3v1 tag there,
    // needs no successor. The successors are read in a buffer that starts at `pos` (a read of `read_size`
    // bytes when the buffer does not reach them), so that a search goes on in the same buffer.
    std::optional<MpegHeader> confirmed_at(
        std::uint64_t pos, int successors = 1, std::size_t read_size = WINDOW_SIZE)
    {
        const auto at = [&](std::uint64_t p, std::uint32_t free_bytes) {
            const std::uint64_t want = p + 4 - pos;
            if (!window_.holds(
                    pos, static_cast<std::size_t>(std::min<std::uint64_t>(want, file_.size() - pos))))
                window_.at(pos, static_cast<std::size_t>(want), std::max<std::size_t>(read_size, want));
            return parse_mpeg_header(window_.at(p, 4), free_bytes);
        };
        std::uint32_t free_bytes = free_bytes_;
        auto first = at(pos, free_bytes);
        if (!first && free_bytes == 0 && free_tries_ < MAX_FREE_FORMAT_TRIES) {
            ++free_tries_;
            // A free-format stream not yet measured: its frame size is the distance to the next header of
            // the same stream.
            free_bytes = free_frame_bytes(pos);
            if (free_bytes != 0)
                first = at(pos, free_bytes);
        }
        if (!first)
            return std::nullopt;
        std::uint64_t next = pos + first->size;
        for (int i = 0; i < successors; ++i) {
            if (next == file_.size() || (next + 128 == file_.size() && is_id3v1(next)))
                break;
            const auto h = at(next, free_bytes);
            if (!h || !h->same_stream(*first))
                return std::nullopt;
            next += h->size;
        }
        if (first->free_format)
            free_bytes_ = free_bytes;
        return first;
    }

    // Skips the ID3v2 tags that begin at `from`, however many there are.
    std::uint64_t skip_tags(std::uint64_t from)
    {
        while (const auto tag = parse_tag_header(window_.at(from, 10)))
            from += tag->total;
        return from;
    }

    // The first confirmed frame after the ID3v2 tags that start at `from`, looking no further than
    // SYNC_SEARCH_LIMIT bytes past them.
    std::optional<Frame> find_first_frame(std::uint64_t from)
    {
        return search(skip_tags(from), SYNC_SEARCH_LIMIT, nullptr);
    }

    // The first confirmed frame in [from, from + limit); with `like`, only one of the same stream. Each
    // byte is read once, and once more for a candidate whose successor lies beyond the buffer (a new read
    // then starts at the candidate): the reads stay within twice the bytes searched.
    std::optional<Frame> search(
        std::uint64_t from, std::uint64_t limit, const MpegHeader* like, int successors = 1)
    {
        const std::uint64_t size = file_.size();
        const std::uint64_t end = std::min(size, from + limit);
        std::size_t read_size = WINDOW_SIZE; // the first read; later ones are larger
        std::uint64_t pos = from;
        while (pos < end && pos + 4 <= size) {
            const Bytes b = window_.from(pos, 4, read_size);
            if (b.size() < 4)
                break;
            read_size = SEARCH_WINDOW_SIZE;
            // Candidates whose four header bytes are buffered.
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(b.size() - 3, end - pos));
            const std::size_t i = next_candidate(b.data(), n);
            pos += i;
            if (i == n)
                continue;
            if (const auto h = confirmed_at(pos, successors, SEARCH_WINDOW_SIZE);
                h && (!like || h->same_stream(*like)))
                return Frame { pos, *h };
            ++pos;
        }
        return std::nullopt;
    }

    bool is_id3v1(std::uint64_t pos)
    {
        const Bytes b = window_.at(pos, 3);
        return b.size() == 3 && b[0] == 'T' && b[1] == 'A' && b[2] == 'G';
    }

    // Where the audio that starts at `first` ends: before the tags at the end of the file, in any order and
    // number (up to MAX_TRAILING_TAGS): ID3v1, APE (with or without its header), Lyrics3 (versions 1 and 2),
    // MusicMatch and an appended ID3v2 tag (with its footer). Each tag is taken only when its own header
    // confirms it; bytes that merely look like a tag's end are audio when the frames run through them, and
    // are left out from where the frames end when they do not. The usual tail (audio, APE or Lyrics3,
    // ID3v1) costs one read of its last bytes, most often already buffered.
    std::uint64_t audio_end(std::uint64_t first)
    {
        std::uint64_t end = file_.size();
        for (int tags = 0; tags < MAX_TRAILING_TAGS && end > first; ++tags) {
            const auto start = trailing_tag(first, end);
            if (!start)
                break;
            end = *start;
        }
        if (end > first && looks_like_tag_end(first, end))
            end = frames_end(first, end);
        return end;
    }

    // The playing time of the stream whose first frame is `f`, in seconds.
    double length(const Frame& f)
    {
        const MpegHeader& h = f.header;
        const std::uint64_t bytes_after = file_.size() - f.pos;
        const std::uint64_t max_frames = bytes_after / min_frame_bytes(h) + 1;

        // The first frame may carry a Xing/Info or VBRI header instead of audio.
        std::vector<std::uint8_t> frame;
        {
            const Bytes b = window_.at(f.pos, h.size);
            frame.assign(b.begin(), b.end());
        }
        std::uint64_t audio_start = f.pos;
        MpegHeader ref = h;
        if (h.layer == 3) {
            if (const auto seconds = xing_length(frame, h, max_frames))
                return *seconds;
            if (has_header_tag(frame, h)) {
                // A Xing/Info frame without a usable frame count: the audio begins after it, and its own
                // bitrate says nothing about the stream's.
                audio_start = f.pos + h.size;
                const auto next = header_at(audio_start);
                if (!next || !next->same_stream(h))
                    return 0.0;
                ref = *next;
            } else if (const auto seconds = vbri_length(frame, h, max_frames)) {
                return *seconds;
            }
        }

        if (constant_bitrate(audio_start, ref)) {
            const std::uint64_t end = audio_end(audio_start);
            if (ref.free_format) // frames of one size: no bitrate rounded to whole bits per second
                return static_cast<double>(end - audio_start) / ref.free_bytes * ref.samples
                    / ref.sample_rate;
            return static_cast<double>(end - audio_start) * 8.0 / ref.bitrate;
        }
        return walk(audio_start, ref);
    }

private:
    // Where a Xing/Info tag sits in the first frame: after the side information, which a CRC may precede.
    static std::vector<std::size_t> tag_offsets(const MpegHeader& h)
    {
        const std::size_t side = h.version == 10 ? (h.mono ? 17 : 32) : (h.mono ? 9 : 17);
        if (h.crc)
            return { 4 + side, 6 + side };
        return { 4 + side };
    }

    static bool has_header_tag(const std::vector<std::uint8_t>& frame, const MpegHeader& h)
    {
        for (const std::size_t off : tag_offsets(h)) {
            if (off + 8 <= frame.size()
                && (std::memcmp(frame.data() + off, "Xing", 4) == 0
                    || std::memcmp(frame.data() + off, "Info", 4) == 0))
                return true;
        }
        return false;
    }

    // Xing/Info: the frame count, then a LAME extension with the encoder delay and padding, which a gapless
    // decoder leaves out.
    static std::optional<double> xing_length(
        const std::vector<std::uint8_t>& frame, const MpegHeader& h, std::uint64_t max_frames)
    {
        for (const std::size_t off : tag_offsets(h)) {
            if (off + 8 > frame.size())
                continue;
            const std::uint8_t* x = frame.data() + off;
            if (std::memcmp(x, "Xing", 4) != 0 && std::memcmp(x, "Info", 4) != 0)
                continue;
            const std::uint32_t flags = be32(x + 4);
            std::size_t pos = off + 8;
            if (!(flags & 1) || pos + 4 > frame.size())
                return std::nullopt;
            const std::uint64_t frames = be32(frame.data() + pos);
            if (frames == 0 || frames > max_frames)
                return std::nullopt;
            pos += 4;
            pos += (flags & 2) ? 4 : 0; // stream bytes
            pos += (flags & 4) ? 100 : 0; // seek table
            pos += (flags & 8) ? 4 : 0; // quality
            std::uint64_t skip = 0;
            if (pos + 24 <= frame.size() && frame[pos] != 0) {
                const std::uint8_t* lame = frame.data() + pos;
                const std::uint64_t delay = (std::uint64_t { lame[21] } << 4) | (lame[22] >> 4);
                const std::uint64_t padding = ((std::uint64_t { lame[22] } & 0x0F) << 8) | lame[23];
                skip = delay + padding;
            }
            const std::uint64_t samples = frames * static_cast<std::uint64_t>(h.samples);
            return static_cast<double>(samples > skip ? samples - skip : 0) / h.sample_rate;
        }
        return std::nullopt;
    }

    // VBRI (Fraunhofer): 32 bytes after the frame header; the frame count follows the version, delay,
    // quality and byte count.
    static std::optional<double> vbri_length(
        const std::vector<std::uint8_t>& frame, const MpegHeader& h, std::uint64_t max_frames)
    {
        constexpr std::size_t off = 36;
        if (off + 18 > frame.size() || std::memcmp(frame.data() + off, "VBRI", 4) != 0)
            return std::nullopt;
        const std::uint64_t frames = be32(frame.data() + off + 14);
        if (frames == 0 || frames > max_frames)
            return std::nullopt;
        return static_cast<double>(frames * static_cast<std::uint64_t>(h.samples)) / h.sample_rate;
    }

    // Whether the stream keeps one bitrate: its first frames, frames found at a quarter, half and three
    // quarters of it, and its last frames agree. (A variable-bitrate stream often starts quietly at its
    // lowest bitrate.)
    bool constant_bitrate(std::uint64_t start, const MpegHeader& first)
    {
        const std::uint64_t size = file_.size();
        std::uint64_t pos = start;
        for (int i = 0; i < BITRATE_SAMPLE_FRAMES && pos + 4 <= size; ++i) {
            const auto h = header_at(pos);
            if (!h || !h->same_stream(first))
                break;
            if (h->bitrate != first.bitrate)
                return false;
            pos += h->size;
        }
        for (const std::uint64_t quarter : { 1u, 2u, 3u }) {
            const std::uint64_t probe_at = start + (size - start) / 4 * quarter;
            if (probe_at <= pos)
                continue;
            const auto probe = search(probe_at, RESYNC_LIMIT, &first, 2);
            if (probe && probe->header.bitrate != first.bitrate)
                return false;
        }
        // And the last frames, which the read of the trailing tags then finds buffered.
        if (size - pos > WINDOW_SIZE) {
            const auto probe = search(size - WINDOW_SIZE, WINDOW_SIZE, &first, 1);
            if (probe && probe->header.bitrate != first.bitrate)
                return false;
        }
        return true;
    }

    // Counts every frame: the playing time of a variable-bitrate stream without a header frame.
    double walk(std::uint64_t start, const MpegHeader& first)
    {
        const std::uint64_t size = file_.size();
        std::uint64_t samples = 0;
        std::uint64_t pos = start;
        while (pos + 4 <= size) {
            auto h = header_at(pos, WALK_WINDOW_SIZE);
            if (!h || !h->same_stream(first)) {
                const auto next = search(pos + 1, RESYNC_LIMIT, &first);
                if (!next)
                    break;
                pos = next->pos;
                continue;
            }
            if (h->size > size - pos)
                break; // a frame cut short by the end of the file
            samples += static_cast<std::uint64_t>(h->samples);
            pos += h->size;
        }
        return static_cast<double>(samples) / first.sample_rate;
    }

    // The frame size without padding of a free-format stream whose first frame is at `pos`: the distance to
    // the next header of the same stream (same version, layer, sample rate, channel mode, bitrate index 0),
    // less the first frame's padding. 0 when `pos` holds no free-format header or none follows in reach.
    std::uint32_t free_frame_bytes(std::uint64_t pos)
    {
        if (!window_.holds(pos,
                static_cast<std::size_t>(
                    std::min<std::uint64_t>(MAX_FREE_FRAME_BYTES + 8, file_.size() - pos))))
            window_.at(pos, MAX_FREE_FRAME_BYTES + 8, SEARCH_WINDOW_SIZE);
        const Bytes b = window_.at(pos, MAX_FREE_FRAME_BYTES + 8);
        if (b.size() < 4 || b[0] != 0xFF || !maybe_header(b.data()) || (b[2] >> 4) != 0)
            return 0;
        const int layer = 4 - ((b[1] >> 1) & 3);
        const std::uint32_t pad = ((b[2] >> 1) & 1) ? (layer == 1 ? 4 : 1) : 0;
        for (std::size_t d = MIN_FREE_FRAME_BYTES; d + 4 <= b.size() && d <= MAX_FREE_FRAME_BYTES + pad;
             ++d) {
            if (b[d] == 0xFF && b[d + 1] == b[1] && (b[d + 2] & 0xFC) == (b[2] & 0xFC)
                && (b[d + 3] & 0xC0) == (b[3] & 0xC0))
                return static_cast<std::uint32_t>(d) - pad;
        }
        return 0;
    }

    // The bytes [pos, pos + n) (n no more than the bytes up to the end of the file). When they are not
    // buffered, the read ends at pos + n and reaches TAIL_READ_SIZE bytes back, for the tags that lie before.
    Bytes tail_at(std::uint64_t pos, std::size_t n)
    {
        if (!window_.holds(pos, n)) {
            const std::uint64_t stop = pos + n;
            const std::uint64_t from = stop - std::min<std::uint64_t>(stop, std::max(n, TAIL_READ_SIZE));
            (void)window_.at(
                from, static_cast<std::size_t>(stop - from), static_cast<std::size_t>(stop - from));
        }
        return window_.at(pos, n);
    }

    // The `n` bytes that end at `end`, when they lie after `first`; empty otherwise.
    Bytes before(std::uint64_t first, std::uint64_t end, std::size_t n)
    {
        if (end < n || end - n < first)
            return {};
        const Bytes b = tail_at(end - n, n);
        return b.size() == n ? b : Bytes {};
    }

    static bool starts(Bytes b, std::string_view text, std::size_t at = 0)
    {
        return b.size() >= at + text.size() && std::memcmp(b.data() + at, text.data(), text.size()) == 0;
    }

    // Where the tag that ends at `end` begins, when one does and its header confirms it.
    std::optional<std::uint64_t> trailing_tag(std::uint64_t first, std::uint64_t end)
    {
        if (const Bytes t = before(first, end, 128); starts(t, "TAG") && !inside_musicmatch_footer(t))
            return end - 128;
        if (const auto ape = ape_tag(first, end))
            return ape;
        if (const auto lyrics = lyrics3_v2(first, end))
            return lyrics;
        if (const auto lyrics = lyrics3_v1(first, end))
            return lyrics;
        if (const auto mm = musicmatch(first, end))
            return mm;
        if (const auto id3 = appended_id3v2(first, end))
            return id3;
        return std::nullopt;
    }

    // An ID3v1 tag's last bytes are never the end of a MusicMatch footer; "TAG" at 128 bytes from the end of
    // such a footer is the MusicMatch tag's own data.
    static bool inside_musicmatch_footer(Bytes t)
    {
        return starts(t, "Brava Software Inc.", 128 - MUSICMATCH_FOOTER);
    }

    // APE, versions 1 and 2: a 32-byte footer ("APETAGEX", version, size of the items and the footer, item
    // count, flags, eight zero bytes). A tag with a header is confirmed by the header; one without by the
    // walk over its items, which must end exactly at the footer.
    std::optional<std::uint64_t> ape_tag(std::uint64_t first, std::uint64_t end)
    {
        const Bytes f = before(first, end, 32);
        if (!starts(f, "APETAGEX"))
            return std::nullopt;
        const std::uint32_t version = le32(f.data() + 8);
        const std::uint64_t size = le32(f.data() + 12);
        const std::uint32_t items = le32(f.data() + 16);
        const std::uint32_t flags = le32(f.data() + 20);
        if ((version != 1000 && version != 2000) || le32(f.data() + 24) != 0 || le32(f.data() + 28) != 0
            || (flags & APE_IS_HEADER) || size < 32 || size > end - first
            || items > (size - 32) / APE_MIN_ITEM_BYTES)
            return std::nullopt;
        const std::uint64_t items_at = end - size;
        if (version == 2000 && (flags & APE_HAS_HEADER)) {
            if (items_at - first < 32)
                return std::nullopt;
            const Bytes h = tail_at(items_at - 32, 32);
            if (!starts(h, "APETAGEX") || le32(h.data() + 8) != version || le32(h.data() + 12) != size
                || le32(h.data() + 16) != items || !(le32(h.data() + 20) & APE_IS_HEADER))
                return std::nullopt;
            return items_at - 32;
        }
        // Each item: the value's size, flags, a key of 2 to 255 printable ASCII characters and a zero, then
        // the value.
        std::uint64_t pos = items_at;
        const std::uint64_t footer = end - 32;
        for (std::uint32_t i = 0; i < items; ++i) {
            if (footer - pos < APE_MIN_ITEM_BYTES)
                return std::nullopt;
            const Bytes item
                = window_.at(pos, static_cast<std::size_t>(std::min<std::uint64_t>(footer - pos, 8 + 256)));
            const std::uint64_t value = le32(item.data());
            std::size_t key = 0;
            while (8 + key < item.size() && item[8 + key] >= 0x20 && item[8 + key] <= 0x7E)
                ++key;
            if (key < 2 || key > 255 || 8 + key >= item.size() || item[8 + key] != 0)
                return std::nullopt;
            const std::uint64_t whole = 8 + key + 1 + value;
            if (whole > footer - pos)
                return std::nullopt;
            pos += whole;
        }
        if (pos != footer)
            return std::nullopt;
        return items_at;
    }

    // Lyrics3 version 2: "LYRICSBEGIN", fields (three capital letters, five digits of size, the data), six
    // digits giving the size up to them, "LYRICS200". Some writers count the size one or a few bytes off:
    // "LYRICSBEGIN" is then looked for within LYRICS3_SIZE_SLACK bytes of where the size points.
    std::optional<std::uint64_t> lyrics3_v2(std::uint64_t first, std::uint64_t end)
    {
        const Bytes l = before(first, end, 15);
        if (!starts(l, "LYRICS200", 6))
            return std::nullopt;
        std::uint64_t size = 0;
        for (int k = 0; k < 6; ++k) {
            if (l[static_cast<std::size_t>(k)] < '0' || l[static_cast<std::size_t>(k)] > '9')
                return std::nullopt;
            size = size * 10 + static_cast<std::uint64_t>(l[static_cast<std::size_t>(k)] - '0');
        }
        const std::uint64_t footer = end - 15;
        const auto begins_at = [&](std::uint64_t at) {
            if (at < first || at > footer || footer - at < 11 + 8)
                return false;
            const Bytes b = tail_at(at, 11 + 8);
            if (!starts(b, "LYRICSBEGIN"))
                return false;
            for (std::size_t k = 11; k < 14; ++k)
                if (b[k] < 'A' || b[k] > 'Z')
                    return false;
            for (std::size_t k = 14; k < 19; ++k)
                if (b[k] < '0' || b[k] > '9')
                    return false;
            return true;
        };
        if (size <= footer && begins_at(footer - size))
            return footer - size;
        const std::uint64_t aim = size <= footer ? footer - size : first;
        for (std::uint64_t d = 1; d <= LYRICS3_SIZE_SLACK; ++d) {
            if (aim >= d && begins_at(aim - d))
                return aim - d;
            if (begins_at(aim + d))
                return aim + d;
        }
        return std::nullopt;
    }

    // Lyrics3 version 1: "LYRICSBEGIN", at most 5,100 bytes of lyrics, "LYRICSEND". The lyrics hold no
    // "LYRICSBEGIN", so the last one within reach begins the tag.
    std::optional<std::uint64_t> lyrics3_v1(std::uint64_t first, std::uint64_t end)
    {
        const Bytes l = before(first, end, 9);
        if (!starts(l, "LYRICSEND"))
            return std::nullopt;
        constexpr std::size_t MAX_V1 = 11 + 5100;
        const std::uint64_t stop = end - 9;
        const std::uint64_t from = stop - std::min<std::uint64_t>(stop - first, MAX_V1);
        const Bytes b = tail_at(from, static_cast<std::size_t>(stop - from));
        const std::string_view text(reinterpret_cast<const char*>(b.data()), b.size());
        const std::size_t at = text.rfind("LYRICSBEGIN");
        if (at == std::string_view::npos)
            return std::nullopt;
        return from + at;
    }

    // MusicMatch: from its end, a 48-byte footer ("Brava Software Inc.", spaces, a version "d.dd", spaces),
    // 20 bytes of offsets (the image extension's and the version block's among them), the audio meta-data
    // (of one of four sizes, by version), a 256-byte version block ("18273645", two zero bytes, spaces from
    // byte 30), four zero bytes, the image (its extension, its size, its bytes), and an optional 256-byte
    // header like the version block. The version block, the zero bytes and the image size that the offsets
    // give confirm it.
    std::optional<std::uint64_t> musicmatch(std::uint64_t first, std::uint64_t end)
    {
        const Bytes f = before(first, end, MUSICMATCH_FOOTER);
        if (!starts(f, "Brava Software Inc.") || !is_digit(f[32]) || f[33] != '.' || !is_digit(f[34])
            || !is_digit(f[35]))
            return std::nullopt;
        for (std::size_t k = 19; k < MUSICMATCH_FOOTER; ++k)
            if ((k < 32 || k >= 36) && f[k] != ' ')
                return std::nullopt;
        const Bytes o = before(first, end - MUSICMATCH_FOOTER, 20);
        if (o.empty())
            return std::nullopt;
        const std::uint64_t image_at = le32(o.data());
        const std::uint64_t version_at = le32(o.data() + 12);
        if (version_at <= image_at + 12)
            return std::nullopt;
        const std::uint64_t image_part = version_at - image_at; // extension, size, image bytes, zero bytes
        for (const std::uint64_t meta : { 7868u, 7936u, 8004u, 8132u }) {
            const std::uint64_t after_image = MUSICMATCH_FOOTER + 20 + meta + 256;
            if (end - first < after_image + image_part)
                return std::nullopt;
            const std::uint64_t block = end - after_image;
            if (!musicmatch_block(block))
                continue;
            const Bytes zeros = tail_at(block - 4, 4);
            if (zeros.size() != 4 || le32(zeros.data()) != 0)
                return std::nullopt;
            const std::uint64_t tag = block - image_part;
            const Bytes image = tail_at(tag, 8);
            if (image.size() != 8 || std::uint64_t { le32(image.data() + 4) } + 12 != image_part)
                return std::nullopt;
            if (tag - first >= 256 && musicmatch_block(tag - 256))
                return tag - 256;
            return tag;
        }
        return std::nullopt;
    }

    bool musicmatch_block(std::uint64_t at)
    {
        const Bytes b = tail_at(at, 256);
        if (b.size() != 256 || !starts(b, "18273645") || b[8] != 0 || b[9] != 0)
            return false;
        return std::all_of(b.begin() + 30, b.end(), [](std::uint8_t c) { return c == ' '; });
    }

    static bool is_digit(std::uint8_t c) { return c >= '0' && c <= '9'; }

    // An ID3v2.4 tag appended after the audio: its footer ("3DI", the header's version, flags and size) is
    // confirmed by the header "size + 10" bytes before it, which carries the same fields.
    std::optional<std::uint64_t> appended_id3v2(std::uint64_t first, std::uint64_t end)
    {
        const Bytes f = before(first, end, 10);
        if (!starts(f, "3DI") || f[3] != 4 || f[4] == 0xFF || !(f[5] & 0x10))
            return std::nullopt;
        const auto size = syncsafe32(f.data() + 6);
        if (!size || std::uint64_t { *size } + 20 > end - first)
            return std::nullopt;
        const std::uint64_t tag = end - *size - 20;
        const Bytes h = tail_at(tag, 10);
        if (!starts(h, "ID3") || std::memcmp(h.data() + 3, f.data() + 3, 7) != 0)
            return std::nullopt;
        return tag;
    }

    // Whether the bytes before `end` look like the end of a tag that no header confirmed.
    bool looks_like_tag_end(std::uint64_t first, std::uint64_t end)
    {
        return starts(before(first, end, 32), "APETAGEX") || starts(before(first, end, 9), "LYRICS")
            || starts(before(first, end, 10), "3DI") || starts(before(first, end, MUSICMATCH_FOOTER), "Brava")
            || starts(before(first, end, 128), "TAG");
    }

    // Where the frames of the stream that starts at `first` end before `end`, searching from TAIL_SPAN bytes
    // before it: `end` itself when a frame reaches it (the bytes are audio, or a last frame cut short), else
    // the end of the last frame, past which no frame of the stream follows.
    std::uint64_t frames_end(std::uint64_t first, std::uint64_t end)
    {
        const auto like = header_at(first);
        if (!like)
            return end;
        const std::uint64_t from = end - std::min<std::uint64_t>(end - first, TAIL_SPAN);
        auto f = search(from, end - from, &*like, 1);
        if (!f)
            return end;
        std::uint64_t pos = f->pos;
        std::uint64_t last_end = pos;
        while (pos < end) {
            const auto h = header_at(pos);
            if (!h || !h->same_stream(*like)) {
                const auto next = search(pos + 1, end - pos - 1, &*like, 1);
                if (!next)
                    break;
                pos = next->pos;
                continue;
            }
            if (h->size >= end - pos)
                return end;
            pos += h->size;
            last_end = pos;
        }
        return last_end;
    }

    const File& file_;
    Window& window_;
    std::uint32_t free_bytes_ = 0; // the frame size of a free-format stream, once its first frame is found
    int free_tries_ = 0;
};

} // namespace

std::optional<double> stream_length(const File& file, Window& window, std::uint64_t from)
{
    AudioReader audio(file, window);
    const auto first = audio.find_first_frame(from);
    if (!first)
        return std::nullopt;
    return audio.length(*first);
}

AudioRange audio_range(const File& file, Window& window)
{
    AudioReader audio(file, window);
    AudioRange range;
    if (const auto first = audio.find_first_frame(0)) {
        range.has_audio = true;
        range.begin = first->pos;
    } else {
        range.begin = std::min(audio.skip_tags(0), file.size());
    }
    range.end = std::max(range.begin, audio.audio_end(range.begin));
    return range;
}

} // namespace orro::mp3
