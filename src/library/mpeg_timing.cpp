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

    // Where the audio that starts at `first` ends: before the tags at the end of the file, in any order:
    // ID3v1, APE (with or without its header), Lyrics3 (versions 1 and 2) and an appended ID3v2 tag (with
    // its footer). The usual tail (audio, APE or Lyrics3, ID3v1) costs one read of its last bytes.
    std::uint64_t audio_end(std::uint64_t first)
    {
        constexpr std::size_t TAIL = 160;
        std::uint64_t end = file_.size();
        std::array<std::uint8_t, TAIL> tail {};
        std::uint64_t tail_pos = end; // tail holds [tail_pos, tail_end)
        std::uint64_t tail_end = end;
        // The `n` bytes before `e` (n <= TAIL), or nullptr when they reach before `first`.
        const auto before = [&](std::uint64_t e, std::size_t n) -> const std::uint8_t* {
            if (e < first + n)
                return nullptr;
            if (e - n < tail_pos || e > tail_end) {
                tail_end = e;
                tail_pos = e - std::min<std::uint64_t>(e - first, TAIL);
                const Bytes b = window_.at(tail_pos, static_cast<std::size_t>(tail_end - tail_pos),
                    static_cast<std::size_t>(tail_end - tail_pos));
                if (b.size() != tail_end - tail_pos)
                    return nullptr;
                std::copy(b.begin(), b.end(), tail.begin());
            }
            return tail.data() + (e - n - tail_pos);
        };
        for (int tags = 0; tags < 8; ++tags) {
            if (const auto* t = before(end, 128); t && std::memcmp(t, "TAG", 3) == 0) {
                end -= 128;
                continue;
            }
            if (const auto* f = before(end, 32); f && std::memcmp(f, "APETAGEX", 8) == 0) {
                const std::uint64_t ape
                    = std::uint64_t { le32(f + 12) } + ((le32(f + 20) & 0x80000000u) ? 32 : 0);
                if (ape < 32 || ape > end - first)
                    break;
                end -= ape;
                continue;
            }
            if (const auto* l = before(end, 15); l && std::memcmp(l + 6, "LYRICS200", 9) == 0) {
                // Lyrics3 v2: six digits give the size from "LYRICSBEGIN" to before them.
                std::uint64_t size = 0;
                for (int k = 0; k < 6; ++k) {
                    if (l[k] < '0' || l[k] > '9')
                        return end;
                    size = size * 10 + static_cast<std::uint64_t>(l[k] - '0');
                }
                const std::uint64_t total = size + 15;
                if (total > end - first || window_.at(end - total, 11).size() != 11
                    || std::memcmp(window_.at(end - total, 11).data(), "LYRICSBEGIN", 11) != 0)
                    break;
                end -= total;
                continue;
            }
            if (const auto* l = before(end, 9); l && std::memcmp(l, "LYRICSEND", 9) == 0) {
                // Lyrics3 v1: "LYRICSBEGIN", at most 5100 bytes of lyrics, "LYRICSEND".
                constexpr std::size_t MAX_V1 = 11 + 5100 + 9;
                const std::uint64_t from = end - std::min<std::uint64_t>(end - first, MAX_V1);
                const Bytes b = window_.at(from, static_cast<std::size_t>(end - from));
                const std::string_view text(reinterpret_cast<const char*>(b.data()), b.size());
                const std::size_t at = text.rfind("LYRICSBEGIN");
                if (at == std::string_view::npos)
                    break;
                end = from + at;
                continue;
            }
            if (const auto* f = before(end, 10); f && std::memcmp(f, "3DI", 3) == 0) {
                const auto size = syncsafe32(f + 6);
                if (!size || *size + 20 > end - first)
                    break;
                end -= *size + 20;
                continue;
            }
            break;
        }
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
