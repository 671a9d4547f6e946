// The MP4 reader: the atoms of the file walked by their headers, wherever the movie atom lies (a movie atom
// after gigabytes of media costs one header read per atom before it). From the first sound track: its sample
// entry (AAC or ALAC, rate, channels), its time-to-sample table and edit list; from the item list: the texts,
// the collection's fields, the first cover and iTunes' gapless information (iTunSMPB). Only the atoms on the
// way to these are opened; media, sample-size and chunk tables are never read.
#include "base/bytes.hpp"
#include "library/audio_tags.hpp"
#include "library/mp3_file.hpp"
#include "library/vorbis_comment.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace orro {
namespace {

constexpr std::uint32_t fourcc(const char (&s)[5])
{
    return (std::uint32_t(std::uint8_t(s[0])) << 24) | (std::uint32_t(std::uint8_t(s[1])) << 16)
        | (std::uint32_t(std::uint8_t(s[2])) << 8) | std::uint32_t(std::uint8_t(s[3]));
}
constexpr std::uint32_t copyright(const char (&s)[4])
{
    return (0xA9u << 24) | (std::uint32_t(std::uint8_t(s[0])) << 16)
        | (std::uint32_t(std::uint8_t(s[1])) << 8) | std::uint32_t(std::uint8_t(s[2]));
}

// Containers nest a few levels deep (moov trak mdia minf stbl stsd); deeper nesting is not followed.
constexpr int MAX_DEPTH = 12;
// No character takes more than four bytes: what lies beyond that many characters is never decoded.
constexpr std::size_t MAX_VALUE_BYTES = 4 * MAX_TEXT_CHARS;

struct Atom {
    std::uint32_t type = 0;
    std::uint64_t body = 0; // where the contents start
    std::uint64_t end = 0;
};

// One sound track's facts, as its atoms give them.
struct TrackFacts {
    bool sound = false;
    std::uint32_t codec = 0;
    std::uint32_t entry_rate = 0;
    int channels = 0;
    std::uint32_t timescale = 0;
    std::uint64_t duration = 0; // in `timescale` units
    std::optional<std::uint64_t> stts_total; // samples, in `timescale` units
    std::optional<std::uint64_t> edit_total; // the edits that play media, in the movie's timescale
    std::uint64_t edit_start = 0; // where the first of them starts in the media, in `timescale` units
};

class Mp4Reader {
public:
    Mp4Reader(const mp3::File& file, mp3::Window& window, const ReadRequest& want, Mp4Tags& out)
        : file_(file)
        , window_(window)
        , want_(want)
        , out_(out)
    {
    }

    void read();

private:
    // The atom whose header starts at `pos`, inside [.., end); nullopt for a header that does not fit.
    std::optional<Atom> atom_at(std::uint64_t pos, std::uint64_t end);
    template <typename Visit> void children(std::uint64_t begin, std::uint64_t end, Visit&& visit);
    void movie(const Atom& moov);
    void track(const Atom& trak, int depth, TrackFacts& facts);
    void metadata(const Atom& meta);
    void item(const Atom& item);
    void sample_entry(const Atom& stsd, TrackFacts& facts);
    void time_to_sample(const Atom& stts, TrackFacts& facts);
    void edit_list(const Atom& elst, TrackFacts& facts);
    mp3::Bytes head(const Atom& a, std::size_t n)
    {
        return window_.at(a.body, static_cast<std::size_t>(std::min<std::uint64_t>(n, a.end - a.body)));
    }

    const mp3::File& file_;
    mp3::Window& window_;
    const ReadRequest& want_;
    Mp4Tags& out_;
    std::size_t atoms_ = 0;
    std::uint32_t movie_timescale_ = 0;
    std::optional<TrackFacts> sound_;
    std::optional<std::uint64_t> smpb_samples_; // iTunSMPB's count of samples without delay and padding
};

std::optional<Atom> Mp4Reader::atom_at(std::uint64_t pos, std::uint64_t end)
{
    if (end - pos < 8 || ++atoms_ > MAX_MP4_ATOMS)
        return std::nullopt;
    const mp3::Bytes h = window_.at(pos, 16);
    if (h.size() < 8)
        return std::nullopt;
    Atom a;
    a.type = bytes::be32(h.data() + 4);
    std::uint64_t size = bytes::be32(h.data());
    std::uint64_t header = 8;
    if (size == 1) {
        if (h.size() < 16)
            return std::nullopt;
        size = (std::uint64_t { bytes::be32(h.data() + 8) } << 32) | bytes::be32(h.data() + 12);
        header = 16;
    } else if (size == 0) {
        size = end - pos; // to the end of the file (or of its container)
    }
    if (size < header || size > end - pos)
        return std::nullopt;
    a.body = pos + header;
    a.end = pos + size;
    return a;
}

template <typename Visit> void Mp4Reader::children(std::uint64_t begin, std::uint64_t end, Visit&& visit)
{
    for (std::uint64_t pos = begin; pos < end;) {
        const auto a = atom_at(pos, end);
        if (!a)
            return;
        visit(*a);
        pos = a->end;
    }
}

void Mp4Reader::read()
{
    const auto first = atom_at(0, file_.size());
    if (!first || first->type != fourcc("ftyp"))
        return;
    children(0, file_.size(), [&](const Atom& a) {
        if (a.type == fourcc("moov") && !out_.has_audio)
            movie(a);
    });
}

void Mp4Reader::movie(const Atom& moov)
{
    children(moov.body, moov.end, [&](const Atom& a) {
        if (a.type == fourcc("mvhd")) {
            const mp3::Bytes b = head(a, 32);
            if (b.size() >= 16 && b[0] == 0)
                movie_timescale_ = bytes::be32(b.data() + 12);
            else if (b.size() >= 24 && b[0] == 1)
                movie_timescale_ = bytes::be32(b.data() + 20);
        } else if (a.type == fourcc("trak") && !sound_) {
            TrackFacts facts;
            track(a, 1, facts);
            if (facts.sound && facts.codec != 0)
                sound_ = facts;
        } else if (a.type == fourcc("udta")) {
            children(a.body, a.end, [&](const Atom& u) {
                if (u.type == fourcc("meta"))
                    metadata(u);
            });
        } else if (a.type == fourcc("meta")) {
            metadata(a);
        }
    });
    if (!sound_)
        return;
    const TrackFacts& t = *sound_;
    out_.has_audio = true;
    out_.codec = t.codec;
    out_.channels = t.channels;
    out_.sample_rate = t.entry_rate ? t.entry_rate : t.timescale;
    // The length: the edits that play media (what a player plays: the encoder's delay and padding cut off),
    // else iTunes' count of samples, else the sample table, else the declared duration.
    // The edits' durations count in the movie's timescale (often milliseconds): the samples after the first
    // edit's start, when the edits do not end before them, count to the sample.
    if (t.edit_total && *t.edit_total > 0 && movie_timescale_ > 0) {
        out_.length = static_cast<double>(*t.edit_total) / movie_timescale_;
        if (t.stts_total && t.timescale > 0 && *t.stts_total > t.edit_start) {
            const double media = static_cast<double>(*t.stts_total - t.edit_start) / t.timescale;
            out_.length = std::min(out_.length, media);
        }
    } else if (smpb_samples_ && *smpb_samples_ > 0 && out_.sample_rate > 0)
        out_.length = static_cast<double>(*smpb_samples_) / out_.sample_rate;
    else if (t.stts_total && *t.stts_total > 0 && t.timescale > 0)
        out_.length = static_cast<double>(*t.stts_total) / t.timescale;
    else if (t.timescale > 0)
        out_.length = static_cast<double>(t.duration) / t.timescale;
}

void Mp4Reader::track(const Atom& box, int depth, TrackFacts& facts)
{
    if (depth > MAX_DEPTH)
        return;
    children(box.body, box.end, [&](const Atom& a) {
        switch (a.type) {
        case fourcc("mdia"):
        case fourcc("minf"):
        case fourcc("stbl"):
        case fourcc("edts"):
            track(a, depth + 1, facts);
            break;
        case fourcc("mdhd"): {
            const mp3::Bytes b = head(a, 32);
            if (b.size() >= 20 && b[0] == 0) {
                facts.timescale = bytes::be32(b.data() + 12);
                facts.duration = bytes::be32(b.data() + 16);
            } else if (b.size() >= 32 && b[0] == 1) {
                facts.timescale = bytes::be32(b.data() + 20);
                facts.duration
                    = (std::uint64_t { bytes::be32(b.data() + 24) } << 32) | bytes::be32(b.data() + 28);
            }
            break;
        }
        case fourcc("hdlr"): {
            const mp3::Bytes b = head(a, 12);
            facts.sound = b.size() >= 12 && bytes::be32(b.data() + 8) == fourcc("soun");
            break;
        }
        case fourcc("stsd"):
            sample_entry(a, facts);
            break;
        case fourcc("stts"):
            time_to_sample(a, facts);
            break;
        case fourcc("elst"):
            edit_list(a, facts);
            break;
        default:
            break;
        }
    });
}

void Mp4Reader::sample_entry(const Atom& stsd, TrackFacts& facts)
{
    // Version and flags, the entry count, then the first entry: its size and type, six reserved bytes, the
    // data reference, eight reserved bytes, channels, sample size, four more and the rate in 16.16.
    const mp3::Bytes b = head(stsd, 8 + 36);
    if (b.size() < 8 + 36 || bytes::be32(b.data() + 4) == 0)
        return;
    const std::uint32_t type = bytes::be32(b.data() + 12);
    if (type != fourcc("mp4a") && type != fourcc("alac"))
        return;
    facts.codec = type;
    facts.channels = static_cast<int>(bytes::be16(b.data() + 8 + 24));
    facts.entry_rate = bytes::be32(b.data() + 8 + 32) >> 16;
}

void Mp4Reader::time_to_sample(const Atom& stts, TrackFacts& facts)
{
    const mp3::Bytes b = head(stts, 8);
    if (b.size() < 8)
        return;
    const std::uint32_t count = bytes::be32(b.data() + 4);
    // A table larger than its atom, or than the entries read, leaves the declared duration to count.
    if (count > MAX_MP4_TABLE_ENTRIES || std::uint64_t { count } * 8 > stts.end - stts.body - 8)
        return;
    tags::RangeSource src(window_, stts.body + 8, stts.end);
    std::uint64_t total = 0;
    std::array<std::uint8_t, 8 * 512> buf;
    for (std::uint32_t done = 0; done < count;) {
        const std::uint32_t n = std::min<std::uint32_t>(count - done, 512);
        if (src.read(buf.data(), n * 8u) != n * 8u)
            return;
        for (std::uint32_t i = 0; i < n; ++i)
            total += std::uint64_t { bytes::be32(&buf[i * 8u]) } * bytes::be32(&buf[i * 8u + 4]);
        done += n;
    }
    facts.stts_total = total;
}

void Mp4Reader::edit_list(const Atom& elst, TrackFacts& facts)
{
    const mp3::Bytes b = head(elst, 8);
    if (b.size() < 8)
        return;
    const bool v1 = b[0] == 1;
    const std::uint32_t count = bytes::be32(b.data() + 4);
    const std::size_t entry = v1 ? 20 : 12;
    if (count > MAX_MP4_TABLE_ENTRIES || std::uint64_t { count } * entry > elst.end - elst.body - 8)
        return;
    tags::RangeSource src(window_, elst.body + 8, elst.end);
    std::uint64_t total = 0;
    std::array<std::uint8_t, 20> e;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (src.read(e.data(), entry) != entry)
            return;
        const std::uint64_t duration = v1
            ? (std::uint64_t { bytes::be32(e.data()) } << 32) | bytes::be32(e.data() + 4)
            : bytes::be32(e.data());
        const std::uint64_t media = v1
            ? (std::uint64_t { bytes::be32(e.data() + 8) } << 32) | bytes::be32(e.data() + 12)
            : bytes::be32(e.data() + 4);
        // An empty edit (media time -1) plays nothing of the track.
        const bool empty = v1 ? media == ~std::uint64_t { 0 } : media == 0xFFFFFFFFu;
        if (!empty && total == 0)
            facts.edit_start = media;
        if (!empty)
            total += duration;
    }
    facts.edit_total = total;
}

void Mp4Reader::metadata(const Atom& meta)
{
    // A full atom (version and flags) in MP4 files; QuickTime's has none, and its first child follows at
    // once.
    std::uint64_t begin = meta.body;
    const mp3::Bytes b = head(meta, 8);
    if (b.size() >= 8 && bytes::be32(b.data() + 4) != fourcc("hdlr"))
        begin += 4;
    children(begin, meta.end, [&](const Atom& a) {
        if (a.type == fourcc("ilst")) {
            out_.has_tag = true;
            children(a.body, a.end, [&](const Atom& i) { item(i); });
        }
    });
}

void Mp4Reader::item(const Atom& item)
{
    enum class Kind { Text, Number, Flag, Cover, Free, Other };
    TextValues* text = nullptr;
    int* number = nullptr;
    Kind kind = Kind::Other;
    switch (item.type) {
    case copyright("nam"):
        text = &out_.title;
        break;
    case copyright("alb"):
        text = &out_.album;
        break;
    case copyright("ART"):
        text = &out_.artist;
        break;
    case fourcc("aART"):
        text = &out_.album_artist;
        break;
    case fourcc("trkn"):
        number = &out_.track_number;
        kind = Kind::Number;
        break;
    case fourcc("disk"):
        number = &out_.disc_number;
        kind = Kind::Number;
        break;
    case fourcc("cpil"):
        kind = Kind::Flag;
        break;
    case fourcc("covr"):
        kind = Kind::Cover;
        break;
    case fourcc("----"):
        kind = Kind::Free;
        break;
    default:
        return;
    }
    if (text)
        kind = Kind::Text;
    if (kind == Kind::Cover ? !want_.picture || out_.picture : !want_.text)
        return;
    bool itunes_smpb = false;
    children(item.body, item.end, [&](const Atom& a) {
        if (a.type == fourcc("name") && kind == Kind::Free) {
            const mp3::Bytes n = head(a, 12);
            itunes_smpb = n.size() == 12 && std::memcmp(n.data() + 4, "iTunSMPB", 8) == 0;
            return;
        }
        if (a.type != fourcc("data") || a.end - a.body < 8)
            return;
        // The data atom: its type (a version byte and 24 bits), a locale, then the value.
        const mp3::Bytes h = head(a, 8);
        if (h.size() < 8)
            return;
        const std::uint32_t type = bytes::be32(h.data()) & 0xFFFFFF;
        const std::uint64_t start = a.body + 8;
        const std::uint64_t size = a.end - start;
        switch (kind) {
        case Kind::Text: {
            if (type != 1)
                return; // UTF-8 only
            const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(size, MAX_VALUE_BYTES));
            const mp3::Bytes v = window_.at(start, n);
            tags::add_value(*text, std::string(reinterpret_cast<const char*>(v.data()), v.size()));
            break;
        }
        case Kind::Number: {
            const mp3::Bytes v = window_.at(start, 4);
            if (*number == 0 && v.size() == 4)
                *number = static_cast<int>(bytes::be16(v.data() + 2)); // at most 65535, as the field allows
            break;
        }
        case Kind::Flag: {
            const mp3::Bytes v = window_.at(start, 1);
            out_.compilation = out_.compilation || (v.size() == 1 && v[0] != 0);
            break;
        }
        case Kind::Cover:
            if (!out_.picture && size <= MAX_PICTURE_BYTES)
                out_.picture = file_.copy(start, static_cast<std::size_t>(size));
            break;
        case Kind::Free: {
            // " 00000000 00000840 000001CA 00000000000A1C76 ...": delay, padding, then the samples between.
            if (!itunes_smpb || type != 1)
                return;
            const mp3::Bytes v
                = window_.at(start, static_cast<std::size_t>(std::min<std::uint64_t>(size, 128)));
            const std::string_view s(reinterpret_cast<const char*>(v.data()), v.size());
            std::array<std::uint64_t, 4> fields {};
            std::size_t field = 0;
            std::size_t pos = 0;
            while (field < fields.size()) {
                pos = s.find_first_not_of(' ', pos);
                if (pos == std::string_view::npos)
                    return;
                const std::size_t stop = std::min(s.find(' ', pos), s.size());
                if (stop - pos > 16)
                    return;
                std::uint64_t n = 0;
                for (std::size_t i = pos; i < stop; ++i) {
                    const char c = s[i];
                    const int d = c >= '0' && c <= '9' ? c - '0'
                        : c >= 'A' && c <= 'F'         ? c - 'A' + 10
                        : c >= 'a' && c <= 'f'         ? c - 'a' + 10
                                                       : -1;
                    if (d < 0)
                        return;
                    n = n * 16 + static_cast<std::uint64_t>(d);
                }
                fields[field++] = n;
                pos = stop;
            }
            smpb_samples_ = fields[3];
            break;
        }
        case Kind::Other:
            break;
        }
    });
}

} // namespace

Mp4Tags read_mp4_tags(const std::string& path, const ReadRequest& want)
{
    const mp3::File file(path);
    mp3::Window window(file);
    (void)window.at(0, 8, mp3::HEAD_SIZE);
    Mp4Tags out;
    Mp4Reader(file, window, want, out).read();
    out.bytes_read = file.bytes_read();
    return out;
}

} // namespace orro
