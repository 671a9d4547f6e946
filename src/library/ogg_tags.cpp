// The Ogg reader: the first Vorbis or Opus stream of the file, found among the streams that begin it, its
// identification header (rate, channels, Opus's pre-skip), its comment packet (read across pages, with the
// pages of other streams passed over) and the granule position of its last page, looked for backwards from
// the end and confirmed by the page's checksum.
#include "base/bytes.hpp"
#include "library/audio_tags.hpp"
#include "library/mp3_file.hpp"
#include "library/vorbis_comment.hpp"

#include <algorithm>
#include <array>
#include <cstring>

namespace orro {
namespace {

constexpr std::size_t PAGE_HEADER = 27;
// How much of the end is read first for the last page: a few of the usual pages of 4 to 8 KiB.
constexpr std::uint64_t FIRST_TAIL = 16 * 1024;

struct Page {
    std::uint64_t offset = 0;
    std::uint8_t flags = 0;
    std::uint64_t granule = 0;
    std::uint32_t serial = 0;
    std::array<std::uint8_t, 255> lacing {};
    int segments = 0;
    std::uint64_t body = 0; // where the body starts
    std::uint64_t size = 0; // of the whole page
};

bool first_of_stream(const Page& p)
{
    return p.flags & 2;
}

std::optional<Page> read_page(mp3::Window& window, std::uint64_t offset)
{
    const mp3::Bytes h = window.at(offset, PAGE_HEADER + 255, mp3::WINDOW_SIZE);
    if (h.size() < PAGE_HEADER || std::memcmp(h.data(), "OggS", 4) != 0 || h[4] != 0)
        return std::nullopt;
    Page p;
    p.offset = offset;
    p.flags = h[5];
    p.granule
        = std::uint64_t { bytes::le32(h.data() + 6) } | (std::uint64_t { bytes::le32(h.data() + 10) } << 32);
    p.serial = bytes::le32(h.data() + 14);
    p.segments = h[26];
    if (h.size() < PAGE_HEADER + static_cast<std::size_t>(p.segments))
        return std::nullopt;
    std::uint64_t body = 0;
    for (int i = 0; i < p.segments; ++i) {
        p.lacing[static_cast<std::size_t>(i)] = h[PAGE_HEADER + static_cast<std::size_t>(i)];
        body += p.lacing[static_cast<std::size_t>(i)];
    }
    p.body = offset + PAGE_HEADER + static_cast<std::uint64_t>(p.segments);
    p.size = PAGE_HEADER + static_cast<std::uint64_t>(p.segments) + body;
    return p;
}

// The bytes of one packet of one stream, from the start of a page on, spread over as many pages as it takes.
class PacketSource : public tags::ByteSource {
public:
    PacketSource(mp3::Window& window, std::uint64_t file_size, std::uint32_t serial, std::uint64_t page)
        : window_(window)
        , file_size_(file_size)
        , serial_(serial)
        , next_page_(page)
    {
    }

    std::size_t read(std::uint8_t* dst, std::size_t n) override
    {
        std::size_t done = 0;
        while (done < n && fill()) {
            const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(n - done, chunk_end_ - pos_));
            const mp3::Bytes b = window_.at(pos_, want, std::max(want, mp3::WINDOW_SIZE));
            if (b.empty()) {
                ended_ = true;
                break;
            }
            std::memcpy(dst + done, b.data(), b.size());
            done += b.size();
            pos_ += b.size();
        }
        return done;
    }

    bool skip(std::uint64_t n) override
    {
        while (n > 0 && fill()) {
            const std::uint64_t step = std::min(n, chunk_end_ - pos_);
            pos_ += step;
            n -= step;
        }
        return n == 0;
    }

    // Where the page after the last one read lies.
    std::uint64_t next_page() const { return next_page_; }

private:
    // Makes the chunk of the packet in the current page non-empty, moving to the stream's next page when the
    // current one is used up; false once the packet has ended.
    bool fill()
    {
        while (pos_ == chunk_end_) {
            if (ended_ || pages_ >= MAX_OGG_HEADER_PAGES)
                return false;
            if (packet_ends_) {
                ended_ = true;
                return false;
            }
            const auto page = read_page(window_, next_page_);
            if (!page || page->offset + page->size > file_size_) {
                ended_ = true;
                return false;
            }
            ++pages_;
            next_page_ = page->offset + page->size;
            if (page->serial != serial_)
                continue;
            // The packet's part of the page: its segments up to the first shorter than 255.
            std::uint64_t len = 0;
            for (int i = 0; i < page->segments; ++i) {
                len += page->lacing[static_cast<std::size_t>(i)];
                if (page->lacing[static_cast<std::size_t>(i)] < 255) {
                    packet_ends_ = true;
                    break;
                }
            }
            pos_ = page->body;
            chunk_end_ = page->body + len;
        }
        return true;
    }

    mp3::Window& window_;
    std::uint64_t file_size_;
    std::uint32_t serial_;
    std::uint64_t next_page_;
    std::uint64_t pos_ = 0;
    std::uint64_t chunk_end_ = 0;
    std::size_t pages_ = 0;
    bool packet_ends_ = false;
    bool ended_ = false;
};

std::uint32_t crc_entry(std::uint32_t i)
{
    std::uint32_t r = i << 24;
    for (int b = 0; b < 8; ++b)
        r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
    return r;
}

// The checksum's tables: t[0] for one byte, t[k] for a byte followed by k more (four bytes a step).
struct CrcTables {
    std::array<std::array<std::uint32_t, 256>, 4> t {};
    CrcTables()
    {
        for (std::uint32_t i = 0; i < 256; ++i)
            t[0][i] = crc_entry(i);
        for (std::size_t k = 1; k < 4; ++k) {
            for (std::uint32_t i = 0; i < 256; ++i)
                t[k][i] = (t[k - 1][i] << 8) ^ t[0][t[k - 1][i] >> 24];
        }
    }
};

// The page checksum (polynomial 0x04C11DB7, no reflection, the checksum field counted as zeros), four bytes
// a step: a page of 4 KiB costs about a microsecond.
std::uint32_t page_crc(mp3::Bytes page)
{
    static const CrcTables tables;
    const auto& t = tables.t;
    std::uint32_t crc = 0;
    const auto one = [&](std::uint8_t b) { crc = (crc << 8) ^ t[0][((crc >> 24) ^ b) & 0xFF]; };
    for (std::size_t i = 0; i < 22 && i < page.size(); ++i)
        one(page[i]);
    for (std::size_t i = 22; i < 26 && i < page.size(); ++i)
        one(0);
    std::size_t i = 26;
    for (; i + 4 <= page.size(); i += 4) {
        crc ^= bytes::be32(page.data() + i);
        crc = t[3][crc >> 24] ^ t[2][(crc >> 16) & 0xFF] ^ t[1][(crc >> 8) & 0xFF] ^ t[0][crc & 0xFF];
    }
    for (; i < page.size(); ++i)
        one(page[i]);
    return crc;
}

// The granule position of the stream's last whole page in the bytes [from, end) of the file, checked by its
// checksum; nullopt when none lies there. A granule of -1 (no packet ends on the page) does not count.
std::optional<std::uint64_t> last_granule(
    mp3::Window& window, std::uint64_t from, std::uint64_t end, std::uint32_t serial)
{
    const auto n = static_cast<std::size_t>(end - from);
    const mp3::Bytes tail = window.at(from, n, n);
    if (tail.size() < PAGE_HEADER)
        return std::nullopt;
    // Each "O" from the end backwards (memrchr finds them many bytes a step).
    for (std::size_t len = tail.size() - PAGE_HEADER + 1; len > 0;) {
        const void* found = ::memrchr(tail.data(), 'O', len);
        if (!found)
            break;
        const std::size_t i = static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - tail.data());
        len = i;
        if (std::memcmp(&tail[i], "OggS", 4) != 0 || tail[i + 4] != 0)
            continue;
        const std::uint8_t* h = &tail[i];
        if (bytes::le32(h + 14) != serial)
            continue;
        const std::size_t segments = h[26];
        if (i + PAGE_HEADER + segments > tail.size())
            continue;
        std::size_t size = PAGE_HEADER + segments;
        for (std::size_t s = 0; s < segments; ++s)
            size += h[PAGE_HEADER + s];
        if (i + size > tail.size() || page_crc({ h, size }) != bytes::le32(h + 22))
            continue;
        const std::uint64_t granule
            = std::uint64_t { bytes::le32(h + 6) } | (std::uint64_t { bytes::le32(h + 10) } << 32);
        if (granule == ~std::uint64_t { 0 })
            continue;
        return granule;
    }
    return std::nullopt;
}

struct Identification {
    bool opus = false;
    std::uint32_t rate = 0;
    int channels = 0;
    std::uint32_t pre_skip = 0;
};

// The identification header at the start of a stream's first packet.
std::optional<Identification> identify(mp3::Bytes p)
{
    Identification id;
    if (p.size() >= 30 && std::memcmp(p.data(), "\x01vorbis", 7) == 0) {
        if (bytes::le32(p.data() + 7) != 0)
            return std::nullopt;
        id.channels = p[11];
        id.rate = bytes::le32(p.data() + 12);
    } else if (p.size() >= 19 && std::memcmp(p.data(), "OpusHead", 8) == 0) {
        // Versions 0 to 15 share the layout; a higher major version is a format this reader does not know.
        if (p[8] >= 16)
            return std::nullopt;
        id.opus = true;
        id.channels = p[9];
        id.pre_skip = bytes::le16(p.data() + 10);
        id.rate = 48000; // Opus is always decoded at 48 kHz; the input rate is the encoder's source
    } else {
        return std::nullopt;
    }
    if (id.channels == 0 || id.rate == 0)
        return std::nullopt;
    return id;
}

} // namespace

OggTags read_ogg_tags(const std::string& path, const ReadRequest& want)
{
    const mp3::File file(path);
    mp3::Window window(file);
    OggTags out;
    // The streams' first pages come before any other page: the first Vorbis or Opus one among them is read.
    std::uint64_t pos = 0;
    std::optional<Identification> id;
    std::uint32_t serial = 0;
    for (std::size_t i = 0; i < MAX_OGG_HEADER_PAGES && !id; ++i) {
        (void)window.at(pos, PAGE_HEADER, mp3::HEAD_SIZE);
        const auto page = read_page(window, pos);
        if (!page || !first_of_stream(*page) || page->offset + page->size > file.size())
            break;
        // The identification header is a page's first packet, within its first segments.
        std::uint64_t first = 0;
        for (int s = 0; s < page->segments; ++s) {
            first += page->lacing[static_cast<std::size_t>(s)];
            if (page->lacing[static_cast<std::size_t>(s)] < 255)
                break;
        }
        id = identify(window.at(page->body, static_cast<std::size_t>(std::min<std::uint64_t>(first, 64))));
        serial = page->serial;
        pos = page->offset + page->size;
    }
    if (!id) {
        out.bytes_read = file.bytes_read();
        return out;
    }
    out.opus = id->opus;
    out.sample_rate = id->rate;
    out.channels = id->channels;
    out.pre_skip = id->pre_skip;

    // The comment packet begins the stream's second page.
    PacketSource packet(window, file.size(), serial, pos);
    std::array<std::uint8_t, 8> magic {};
    const std::size_t magic_len = id->opus ? 8 : 7;
    if (packet.read(magic.data(), magic_len) == magic_len
        && std::memcmp(magic.data(), id->opus ? "OpusTags" : "\x03vorbis", magic_len) == 0) {
        read_vorbis_comments(packet, want, out);
        // What follows the comments in the packet (Vorbis's framing bit and setup header) is not needed.
        packet.skip(~std::uint64_t { 0 });
    } else {
        out.bytes_read = file.bytes_read();
        return out; // a stream without its comment header cannot be decoded
    }

    // The length: the last granule position, in samples at the stream's rate (Opus: at 48 kHz, counted from
    // before the pre-skip).
    const std::uint64_t size = file.size();
    const std::uint64_t audio_start = std::min(packet.next_page(), size);
    std::optional<std::uint64_t> granule;
    for (const std::uint64_t back : { FIRST_TAIL, OGG_TAIL_SEARCH }) {
        const std::uint64_t from = size - std::min(size - audio_start, back);
        granule = last_granule(window, from, size, serial);
        if (granule || from == audio_start)
            break;
    }
    out.has_audio = true;
    if (granule && static_cast<std::int64_t>(*granule) > 0) {
        const std::uint64_t samples = *granule - std::min<std::uint64_t>(*granule, out.pre_skip);
        out.length = static_cast<double>(samples) / out.sample_rate;
    }
    out.bytes_read = file.bytes_read();
    return out;
}

} // namespace orro
