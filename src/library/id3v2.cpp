// The ID3v2 tag: its header, the frames it holds (sizes checked against the tag, unsynchronised and
// compressed frames decoded within bounds), and the text and picture frames decoded.
#include "library/id3v2.hpp"

#include "base/utf8.hpp"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>
#include <zlib.h>

namespace orro::mp3 {
namespace {

// ---- Text ---------------------------------------------------------------------------------------------

std::string latin1_to_utf8(Bytes s)
{
    return utf8::from_latin1({ reinterpret_cast<const char*>(s.data()), s.size() });
}

std::string utf16_to_utf8(Bytes s, bool big_endian)
{
    std::string out;
    out.reserve(s.size());
    const auto unit = [&](std::size_t i) -> char32_t {
        return big_endian ? static_cast<char32_t>((s[i] << 8) | s[i + 1])
                          : static_cast<char32_t>((s[i + 1] << 8) | s[i]);
    };
    for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
        const char32_t u = unit(i);
        if (u >= 0xD800 && u < 0xDC00 && i + 3 < s.size()) {
            const char32_t low = unit(i + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                utf8::append(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        utf8::append(out, (u >= 0xD800 && u < 0xE000) ? char32_t { 0xFFFD } : u);
    }
    return out;
}

// The byte order of UTF-16 text that has no byte-order mark, judged by where the zero bytes are: Latin text
// has its zero bytes high in each unit.
bool guess_big_endian(Bytes s)
{
    std::size_t even = 0;
    std::size_t odd = 0;
    for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
        even += s[i] == 0;
        odd += s[i + 1] == 0;
    }
    return even > odd;
}

enum : std::uint8_t { ENC_LATIN1 = 0, ENC_UTF16 = 1, ENC_UTF16BE = 2, ENC_UTF8 = 3 };

std::size_t unit_size(std::uint8_t enc)
{
    return enc == ENC_UTF16 || enc == ENC_UTF16BE ? 2 : 1;
}

std::string decode_value_unbounded(Bytes s, std::uint8_t enc, int& order)
{
    switch (enc) {
    case ENC_LATIN1:
        return latin1_to_utf8(s);
    case ENC_UTF8:
        if (s.size() >= 3 && s[0] == 0xEF && s[1] == 0xBB && s[2] == 0xBF)
            s = s.subspan(3);
        return { reinterpret_cast<const char*>(s.data()), s.size() };
    default: {
        if (s.size() >= 2 && ((s[0] == 0xFF && s[1] == 0xFE) || (s[0] == 0xFE && s[1] == 0xFF))) {
            order = s[0] == 0xFE ? 2 : 1;
            return utf16_to_utf8(s.subspan(2), order == 2);
        }
        if (enc == ENC_UTF16BE)
            return utf16_to_utf8(s, true);
        if (order == 0)
            return utf16_to_utf8(s, guess_big_endian(s));
        return utf16_to_utf8(s, order == 2);
    }
    }
}

// Decodes one value of text in the given encoding, cut to MAX_TEXT_CHARS characters. `order` carries the
// byte order of UTF-16 from a value that had a byte-order mark to later values without one (0 unknown,
// 1 little-endian, 2 big-endian).
std::string decode_value(Bytes s, std::uint8_t enc, int& order)
{
    // No character takes more than four bytes in any of the encodings: what lies beyond a byte-order mark
    // and that many characters is never decoded.
    constexpr std::size_t MAX_VALUE_BYTES = 4 + 4 * MAX_TEXT_CHARS;
    s = s.first(std::min(s.size(), MAX_VALUE_BYTES));
    std::string text = decode_value_unbounded(s, enc, order);
    utf8::cut(text, MAX_TEXT_CHARS);
    return text;
}

// Where the terminator of a text that starts at `from` lies, in units of the encoding; npos without one.
std::size_t find_terminator(Bytes s, std::size_t from, std::size_t unit)
{
    for (std::size_t i = from; i + unit <= s.size(); i += unit) {
        if (s[i] == 0 && (unit == 1 || s[i + 1] == 0))
            return i;
    }
    return std::string::npos;
}

// The values of a text frame (its content begins with the encoding byte). No value at all when the frame
// holds only the encoding byte; nullopt for an encoding that does not exist.
std::optional<std::vector<std::string>> decode_text_frame(Bytes content)
{
    if (content.empty())
        return std::nullopt;
    const std::uint8_t enc = content[0];
    if (enc > ENC_UTF8)
        return std::nullopt;
    Bytes data = content.subspan(1);
    std::vector<std::string> values;
    if (data.empty())
        return values;
    const std::size_t unit = unit_size(enc);
    data = data.first(data.size() - data.size() % unit);
    // One terminator after the last value is allowed; it does not start another value.
    if (data.size() >= unit && data[data.size() - 1] == 0 && data[data.size() - unit] == 0)
        data = data.first(data.size() - unit);
    int order = 0;
    std::size_t start = 0;
    while (values.size() < MAX_TEXT_VALUES) {
        const std::size_t end = find_terminator(data, start, unit);
        if (end == std::string::npos) {
            values.push_back(decode_value(data.subspan(start), enc, order));
            return values;
        }
        values.push_back(decode_value(data.subspan(start, end - start), enc, order));
        start = end + unit;
    }
    return values;
}

// The picture bytes of an attached-picture frame: APIC (encoding, MIME type, type, description, data) or
// ID3v2.2's PIC (encoding, three-letter format, type, description, data). Nullopt when malformed.
std::optional<std::vector<std::uint8_t>> picture_bytes(std::vector<std::uint8_t>&& content, bool v22)
{
    const Bytes c(content);
    if (c.empty() || c[0] > ENC_UTF8)
        return std::nullopt;
    std::size_t pos = 1;
    if (v22) {
        pos += 3;
    } else {
        const std::size_t end = find_terminator(c, pos, 1);
        if (end == std::string::npos)
            return std::nullopt;
        pos = end + 1;
    }
    pos += 1; // picture type
    if (pos > c.size())
        return std::nullopt;
    const std::size_t unit = unit_size(c[0]);
    const std::size_t end = find_terminator(c, pos, unit);
    if (end == std::string::npos)
        return std::nullopt;
    pos = end + unit;
    content.erase(content.begin(), content.begin() + static_cast<std::ptrdiff_t>(pos));
    return std::move(content);
}

// Undoes unsynchronisation: every 0xFF 0x00 becomes 0xFF.
void decode_unsync(std::vector<std::uint8_t>& v)
{
    std::size_t out = 0;
    for (std::size_t i = 0; i < v.size(); ++i) {
        v[out++] = v[i];
        if (v[i] == 0xFF && i + 1 < v.size() && v[i + 1] == 0x00)
            ++i;
    }
    v.resize(out);
}

// Inflates zlib data, giving up once the output would pass `max_out` bytes. Nullopt for data that is not
// a whole zlib stream or that inflates to more. (The inflated size that a frame declares is not trusted:
// the output grows as the data really inflates.)
std::optional<std::vector<std::uint8_t>> inflate_bounded(Bytes in, std::size_t max_out)
{
    z_stream z {};
    if (inflateInit(&z) != Z_OK)
        return std::nullopt;
    std::vector<std::uint8_t> out;
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    int rc = Z_OK;
    while (rc == Z_OK) {
        if (out.size() == max_out + 1)
            break;
        const std::size_t have = out.size();
        const std::size_t grow = std::min<std::size_t>(std::max<std::size_t>(have, 4096), max_out + 1 - have);
        out.resize(have + grow);
        z.next_out = out.data() + have;
        z.avail_out = static_cast<uInt>(grow);
        rc = inflate(&z, Z_NO_FLUSH);
        out.resize(have + (grow - z.avail_out));
        if (rc == Z_BUF_ERROR && z.avail_in == 0)
            break; // the data ends before the stream does
        if (rc == Z_BUF_ERROR)
            rc = Z_OK; // the output was full: grow it
    }
    inflateEnd(&z);
    if (rc != Z_STREAM_END || out.size() > max_out)
        return std::nullopt;
    return out;
}

// ---- Frames -------------------------------------------------------------------------------------------

constexpr std::uint8_t TAG_UNSYNC = 0x80;
constexpr std::uint8_t TAG_EXTENDED = 0x40; // in 2.2: compression, which no one defined
constexpr std::uint8_t TAG_FOOTER = 0x10;

enum class FrameKind { Title, Album, Artist, AlbumArtist, Compilation, Track, Disc, Picture, Other };

FrameKind frame_kind(std::string_view id)
{
    if (id == "TIT2" || id == "TT2")
        return FrameKind::Title;
    if (id == "TALB" || id == "TAL")
        return FrameKind::Album;
    if (id == "TPE1" || id == "TP1")
        return FrameKind::Artist;
    if (id == "TPE2" || id == "TP2")
        return FrameKind::AlbumArtist;
    if (id == "TCMP" || id == "TCP")
        return FrameKind::Compilation;
    if (id == "TRCK" || id == "TRK")
        return FrameKind::Track;
    if (id == "TPOS" || id == "TPA")
        return FrameKind::Disc;
    if (id == "APIC" || id == "PIC")
        return FrameKind::Picture;
    return FrameKind::Other;
}

bool valid_id_char(std::uint8_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The frames of the tag after its header: straight from the file, or from a decoded copy when the whole tag
// was unsynchronised (ID3v2.2 and 2.3 give frame sizes after decoding).
class TagBody {
public:
    TagBody(Window& window, const File& file, std::uint64_t base, std::uint64_t size)
        : window_(&window)
        , file_(&file)
        , base_(base)
        , size_(size)
    {
    }
    explicit TagBody(std::vector<std::uint8_t> decoded)
        : mem_(std::move(decoded))
        , size_(mem_.size())
    {
    }

    std::uint64_t size() const { return size_; }

    // The bytes [pos, pos + n) clipped to the body; valid until the next call.
    Bytes at(std::uint64_t pos, std::size_t n)
    {
        if (pos >= size_)
            return {};
        n = static_cast<std::size_t>(std::min<std::uint64_t>(n, size_ - pos));
        if (!window_)
            return Bytes(mem_).subspan(static_cast<std::size_t>(pos), n);
        return window_->at(base_ + pos, n);
    }

    std::vector<std::uint8_t> copy(std::uint64_t pos, std::size_t n)
    {
        if (pos >= size_)
            return {};
        n = static_cast<std::size_t>(std::min<std::uint64_t>(n, size_ - pos));
        if (!window_) {
            const auto first = mem_.begin() + static_cast<std::ptrdiff_t>(pos);
            return { first, first + static_cast<std::ptrdiff_t>(n) };
        }
        if (n <= WINDOW_SIZE) {
            const Bytes b = window_->at(base_ + pos, n);
            return { b.begin(), b.end() };
        }
        return file_->copy(base_ + pos, n);
    }

private:
    Window* window_ = nullptr;
    const File* file_ = nullptr;
    std::uint64_t base_ = 0;
    std::vector<std::uint8_t> mem_;
    std::uint64_t size_ = 0;
};

// Whether a frame header (or the padding, or the end of the frames) begins at `pos`.
bool frame_follows(TagBody& body, std::uint64_t pos, std::size_t id_len)
{
    if (pos == body.size())
        return true;
    const Bytes b = body.at(pos, id_len);
    if (b.empty())
        return false;
    if (b[0] == 0)
        return true;
    return b.size() == id_len && std::all_of(b.begin(), b.end(), valid_id_char);
}

class FrameParser {
public:
    FrameParser(TagBody& body, int major, bool tag_unsync, const TagRequest& want, TagResult& out)
        : body_(body)
        , major_(major)
        , tag_unsync_(tag_unsync)
        , want_(want)
        , out_(out)
    {
    }

    void run(std::uint64_t pos)
    {
        const std::size_t hsize = major_ == 2 ? 6 : 10;
        const std::size_t id_len = major_ == 2 ? 3 : 4;
        while (!done() && hsize <= body_.size() - std::min(pos, body_.size())) {
            std::array<std::uint8_t, 10> h {};
            {
                const Bytes b = body_.at(pos, hsize);
                if (b.size() < hsize || b[0] == 0)
                    return; // padding, or the end of the data
                std::copy(b.begin(), b.end(), h.begin());
            }
            if (!std::all_of(h.begin(), h.begin() + static_cast<std::ptrdiff_t>(id_len), valid_id_char))
                return; // not a frame: the rest is garbage
            const std::string id(reinterpret_cast<const char*>(h.data()), id_len);
            std::uint64_t size = 0;
            if (major_ == 2)
                size = be24(h.data() + 3);
            else if (major_ == 3)
                size = be32(h.data() + 4);
            else
                size = v24_frame_size(pos, h.data());
            const std::uint64_t data_pos = pos + hsize;
            if (size > body_.size() - data_pos)
                return; // a frame that runs past the tag ends the frames
            if (size > 0)
                handle(id, data_pos, size, h[9]);
            pos = data_pos + size;
        }
    }

private:
    bool done() const
    {
        const bool text_done = !want_.text || (out_.title && out_.album && out_.artist);
        const bool collection_done = !want_.text || !want_.collection
            || (out_.album_artist && out_.compilation && out_.track && out_.disc);
        const bool artist_done = !want_.artist || out_.artist;
        const bool picture_done = !want_.picture || out_.picture;
        return text_done && collection_done && artist_done && picture_done;
    }

    // ID3v2.4 sizes are synchsafe, but some writers stored plain integers: the reading after which the
    // next frame header follows wins.
    std::uint64_t v24_frame_size(std::uint64_t pos, const std::uint8_t* h)
    {
        const std::uint32_t plain = be32(h + 4);
        const auto safe = syncsafe32(h + 4);
        if (!safe)
            return plain;
        if (*safe < 0x80 || frame_follows(body_, pos + 10 + *safe, 4))
            return *safe;
        if (plain <= body_.size() - std::min(body_.size(), pos + 10)
            && frame_follows(body_, pos + 10 + plain, 4))
            return plain;
        return *safe;
    }

    void handle(const std::string& id, std::uint64_t data_pos, std::uint64_t size, std::uint8_t flags)
    {
        const FrameKind kind = frame_kind(id);
        TextValues* slot = nullptr;
        if (want_.text && kind == FrameKind::Title)
            slot = &out_.title;
        else if (want_.text && kind == FrameKind::Album)
            slot = &out_.album;
        else if ((want_.text || want_.artist) && kind == FrameKind::Artist)
            slot = &out_.artist;
        else if (want_.text && want_.collection)
            slot = collection_slot(kind);
        const bool picture = want_.picture && kind == FrameKind::Picture && !out_.picture;
        if ((!slot || *slot) && !picture)
            return;
        if (slot && plain(flags) && size <= WINDOW_SIZE) {
            // Most text frames: decoded where they lie in the read buffer.
            if (auto values = decode_text_frame(body_.at(data_pos, static_cast<std::size_t>(size))))
                *slot = std::move(*values);
            return;
        }
        auto content = frame_content(data_pos, static_cast<std::size_t>(size), flags);
        if (!content)
            return;
        if (slot) {
            if (auto values = decode_text_frame(*content))
                *slot = std::move(*values);
        } else {
            out_.picture = picture_bytes(std::move(*content), major_ == 2);
        }
    }

    TextValues* collection_slot(FrameKind kind)
    {
        switch (kind) {
        case FrameKind::AlbumArtist:
            return &out_.album_artist;
        case FrameKind::Compilation:
            return &out_.compilation;
        case FrameKind::Track:
            return &out_.track;
        case FrameKind::Disc:
            return &out_.disc;
        default:
            return nullptr;
        }
    }

    // Whether a frame's data is stored as it is, with no format flag to undo (see frame_content).
    bool plain(std::uint8_t flags) const
    {
        if (major_ == 3)
            return (flags & 0xE0) == 0;
        if (major_ == 4)
            return !tag_unsync_ && (flags & 0x4F) == 0;
        return true;
    }

    // A frame's data with its format flags undone: unsynchronisation (over the whole frame data, the added
    // header bytes included, as 2.4 writers apply it), the group identifier and size fields, then zlib
    // compression. Nullopt for encrypted frames, which are passed over as though absent, and for compressed
    // ones that do not inflate within MAX_INFLATED_FRAME_BYTES.
    std::optional<std::vector<std::uint8_t>> frame_content(
        std::uint64_t data_pos, std::size_t size, std::uint8_t flags)
    {
        std::size_t skip = 0;
        bool unsync = false;
        bool compressed = false;
        std::optional<std::uint32_t> declared; // the inflated size that the frame gives
        std::size_t declared_at = 0;
        if (major_ == 3) {
            if (flags & 0x40) // encryption
                return std::nullopt;
            compressed = (flags & 0x80) != 0;
            // Compression adds the inflated size (4 bytes), grouping an identifier (1 byte), in that order.
            if (compressed) {
                declared_at = 0;
                skip = 4;
            }
            skip += (flags & 0x20) ? 1 : 0;
        } else if (major_ == 4) {
            if (flags & 0x04) // encryption
                return std::nullopt;
            compressed = (flags & 0x08) != 0;
            // Grouping adds an identifier (1 byte), then the data-length indicator (4 bytes, synchsafe);
            // a compressed frame carries the indicator even when its flag was left unset.
            skip = (flags & 0x40) ? 1 : 0;
            if ((flags & 0x01) || compressed) {
                declared_at = skip;
                skip += 4;
            }
            unsync = tag_unsync_ || (flags & 0x02);
        }
        // zlib adds at most a few bytes per 16 KiB to data that does not compress: a bigger frame cannot
        // inflate within the bound, and is not read.
        if (compressed && size > MAX_INFLATED_FRAME_BYTES + MAX_INFLATED_FRAME_BYTES / 256)
            return std::nullopt;
        std::vector<std::uint8_t> content = body_.copy(data_pos, size);
        if (unsync)
            decode_unsync(content);
        if (skip > content.size())
            return std::nullopt;
        if (compressed) {
            const std::uint8_t* d = content.data() + declared_at;
            declared = major_ == 3 ? be32(d) : syncsafe32(d).value_or(be32(d));
            if (*declared > MAX_INFLATED_FRAME_BYTES)
                return std::nullopt;
            return inflate_bounded(Bytes(content).subspan(skip), MAX_INFLATED_FRAME_BYTES);
        }
        content.erase(content.begin(), content.begin() + static_cast<std::ptrdiff_t>(skip));
        return content;
    }

    TagBody& body_;
    int major_;
    bool tag_unsync_;
    TagRequest want_;
    TagResult& out_;
};

// Whether a frame identifier (four capitals or digits) begins at `pos`.
bool frame_id_at(TagBody& body, std::uint64_t pos)
{
    const Bytes b = body.at(pos, 4);
    return b.size() == 4 && std::all_of(b.begin(), b.end(), valid_id_char);
}

// The offset of the first frame after an extended header, or nullopt when the header does not fit.
std::optional<std::uint64_t> skip_extended_header(TagBody& body, int major)
{
    std::array<std::uint8_t, 4> s {};
    {
        const Bytes b = body.at(0, 4);
        if (b.size() < 4)
            return std::nullopt;
        std::copy(b.begin(), b.end(), s.begin());
    }
    if (major == 3) {
        // The size excludes its own four bytes; some writers counted them. Take the reading after which a
        // frame follows.
        const std::uint64_t size = be32(s.data());
        for (const std::uint64_t pos : { size + 4, size }) {
            if (pos >= 4 && pos <= body.size() && frame_follows(body, pos, 4))
                return pos;
        }
        return std::nullopt;
    }
    const auto size = syncsafe32(s.data()); // 2.4: the size includes itself
    if (!size || *size < 6 || *size > body.size())
        return std::nullopt;
    return *size;
}

} // namespace

// An ID3v2 header ("ID3", version, flags, synchsafe size) at the start of `h` (10 bytes).
std::optional<TagHeader> parse_tag_header(Bytes h)
{
    if (h.size() < 10 || h[0] != 'I' || h[1] != 'D' || h[2] != '3' || h[3] == 0xFF || h[4] == 0xFF)
        return std::nullopt;
    const auto size = syncsafe32(h.data() + 6);
    if (!size)
        return std::nullopt;
    TagHeader t;
    t.major = h[3];
    t.flags = h[5];
    t.size = *size;
    t.total = 10 + std::uint64_t { *size } + ((t.major >= 4 && (t.flags & TAG_FOOTER)) ? 10 : 0);
    return t;
}

TagResult read_tag(const File& file, Window& window, const TagRequest& want)
{
    TagResult out;
    std::optional<TagHeader> header;
    {
        const Bytes head = window.at(0, 10, HEAD_SIZE);
        header = parse_tag_header(head);
    }
    if (!header)
        return out;
    out.end = header->total;
    if (header->major < 2 || header->major > 4)
        return out; // a version we do not know: skipped whole
    if (header->major == 2 && (header->flags & TAG_EXTENDED))
        return out; // 2.2 "compression": never defined, so the frames cannot be read
    out.has_tag = true;

    const std::uint64_t body_size
        = std::min<std::uint64_t>(header->size, file.size() - std::min<std::uint64_t>(file.size(), 10));
    const bool whole_unsync = (header->flags & TAG_UNSYNC) != 0;
    std::optional<TagBody> body;
    if (whole_unsync && header->major < 4) {
        std::vector<std::uint8_t> decoded = file.copy(10, static_cast<std::size_t>(body_size));
        decode_unsync(decoded);
        body.emplace(std::move(decoded));
    } else {
        body.emplace(window, file, 10, body_size);
    }

    std::uint64_t pos = 0;
    // Some writers set the extended-header flag without writing one: a frame that follows the tag header at
    // once says so (an extended header begins with its size, whose first byte is 0 in any real tag).
    if (header->major >= 3 && (header->flags & TAG_EXTENDED) && !frame_id_at(*body, 0)) {
        const auto first = skip_extended_header(*body, header->major);
        if (!first)
            return out;
        pos = *first;
    }
    FrameParser(*body, header->major, whole_unsync && header->major == 4, want, out).run(pos);
    return out;
}

} // namespace orro::mp3
