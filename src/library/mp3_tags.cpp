// The MP3 metadata reader. It reads the head of the file once, skips the frames it does not need (pictures,
// above all) by offset, and reads once more where the audio starts when the tag did not fit in the head.
// Every length field is checked against what the file holds, every loop advances, and no allocation is
// larger than the file.
#include "library/mp3_tags.hpp"

#include "base/utf8.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <span>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <zlib.h>

namespace orro {
namespace {

using Bytes = std::span<const std::uint8_t>;

// The first read of a file: enough for a tag without pictures and the first audio frames after it.
constexpr std::size_t HEAD_SIZE = 16 * 1024;
// Later reads (after a picture, at the first frame, in the middle of the stream).
constexpr std::size_t WINDOW_SIZE = 8 * 1024;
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

std::uint32_t be32(const std::uint8_t* p)
{
    return (std::uint32_t { p[0] } << 24) | (std::uint32_t { p[1] } << 16) | (std::uint32_t { p[2] } << 8)
        | std::uint32_t { p[3] };
}

std::uint32_t be24(const std::uint8_t* p)
{
    return (std::uint32_t { p[0] } << 16) | (std::uint32_t { p[1] } << 8) | std::uint32_t { p[2] };
}

std::uint32_t le32(const std::uint8_t* p)
{
    return (std::uint32_t { p[3] } << 24) | (std::uint32_t { p[2] } << 16) | (std::uint32_t { p[1] } << 8)
        | std::uint32_t { p[0] };
}

// A 28-bit "synchsafe" integer: four bytes of seven bits each. Nullopt when a high bit is set.
std::optional<std::uint32_t> syncsafe32(const std::uint8_t* p)
{
    if ((p[0] | p[1] | p[2] | p[3]) & 0x80)
        return std::nullopt;
    return (std::uint32_t { p[0] } << 21) | (std::uint32_t { p[1] } << 14) | (std::uint32_t { p[2] } << 7)
        | std::uint32_t { p[3] };
}

// ---------------------------------------------------------------------------------------------------------
// File access

class File {
public:
    explicit File(const std::string& path)
        : path_(path)
    {
        // O_NONBLOCK keeps a FIFO from blocking the open; it changes nothing for a regular file.
        do {
            fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        } while (fd_ < 0 && errno == EINTR);
        if (fd_ < 0)
            fail("cannot open");
        struct stat st { };
        if (::fstat(fd_, &st) != 0) {
            const int err = errno;
            ::close(fd_);
            errno = err;
            fail("cannot examine");
        }
        if (!S_ISREG(st.st_mode)) {
            ::close(fd_);
            throw Mp3Error(path_ + ": not a regular file");
        }
        size_ = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    }
    ~File() { ::close(fd_); }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    std::uint64_t size() const { return size_; }
    std::uint64_t bytes_read() const { return bytes_read_; }

    // Reads up to `n` bytes at `offset`; fewer only at the end of the file.
    std::size_t read_at(std::uint64_t offset, std::uint8_t* dst, std::size_t n) const
    {
        std::size_t done = 0;
        while (done < n) {
            const ssize_t r = ::pread(fd_, dst + done, n - done, static_cast<off_t>(offset + done));
            if (r < 0) {
                if (errno == EINTR)
                    continue;
                fail("cannot read");
            }
            if (r == 0)
                break;
            done += static_cast<std::size_t>(r);
        }
        bytes_read_ += done;
        return done;
    }

    // The bytes [offset, offset + n), clipped to the file's end, in a vector of their own.
    std::vector<std::uint8_t> copy(std::uint64_t offset, std::size_t n) const
    {
        if (offset >= size_)
            return {};
        n = static_cast<std::size_t>(std::min<std::uint64_t>(n, size_ - offset));
        std::vector<std::uint8_t> out(n);
        out.resize(read_at(offset, out.data(), n));
        return out;
    }

private:
    [[noreturn]] void fail(const char* what) const
    {
        throw Mp3Error(path_ + ": " + what + ": " + std::system_category().message(errno));
    }

    std::string path_;
    int fd_ = -1;
    std::uint64_t size_ = 0;
    mutable std::uint64_t bytes_read_ = 0;
};

// One buffer over the file: a request that the buffer covers costs nothing, any other reads the file from the
// requested offset on. A returned span is valid until the next request.
class Window {
public:
    explicit Window(const File& file)
        : file_(file)
    {
    }

    // The bytes [offset, offset + n), clipped to the file's end. When they are not buffered, at least
    // `read_size` bytes are read from `offset` on.
    Bytes at(std::uint64_t offset, std::size_t n, std::size_t read_size = WINDOW_SIZE)
    {
        const std::uint64_t size = file_.size();
        if (offset >= size)
            return {};
        n = static_cast<std::size_t>(std::min<std::uint64_t>(n, size - offset));
        if (holds(offset, n))
            return { buf_.get() + (offset - start_), n };
        const std::size_t want
            = static_cast<std::size_t>(std::min<std::uint64_t>(std::max(n, read_size), size - offset));
        if (want > cap_) {
            buf_ = std::make_unique_for_overwrite<std::uint8_t[]>(want);
            cap_ = want;
        }
        len_ = 0; // keeps the window empty should the read fail
        start_ = offset;
        len_ = file_.read_at(offset, buf_.get(), want);
        return { buf_.get(), std::min(n, len_) };
    }

    // Every buffered byte from `offset` on, at least `min_n` (clipped to the file's end): when fewer are
    // buffered, `read_size` bytes are read from `offset` on.
    Bytes from(std::uint64_t offset, std::size_t min_n, std::size_t read_size)
    {
        const Bytes b = at(offset, min_n, read_size);
        if (b.empty())
            return b;
        return { b.data(), len_ - static_cast<std::size_t>(offset - start_) };
    }

    // Whether [offset, offset + n) is buffered.
    bool holds(std::uint64_t offset, std::size_t n) const
    {
        return offset >= start_ && offset - start_ <= len_ && n <= len_ - (offset - start_);
    }

private:
    const File& file_;
    std::unique_ptr<std::uint8_t[]> buf_;
    std::size_t cap_ = 0;
    std::uint64_t start_ = 0;
    std::size_t len_ = 0;
};

// ---------------------------------------------------------------------------------------------------------
// Text

std::string latin1_to_utf8(Bytes s)
{
    std::string out;
    out.reserve(s.size());
    for (const std::uint8_t c : s)
        utf8::append(out, c);
    return out;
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

// ---------------------------------------------------------------------------------------------------------
// The ID3v2 tag

constexpr std::uint8_t TAG_UNSYNC = 0x80;
constexpr std::uint8_t TAG_EXTENDED = 0x40; // in 2.2: compression, which no one defined
constexpr std::uint8_t TAG_FOOTER = 0x10;

struct TagHeader {
    int major = 0;
    std::uint8_t flags = 0;
    std::uint32_t size = 0; // of the tag after its header, without a footer
    std::uint64_t total = 0; // header, tag and footer
};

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

enum class FrameKind { Title, Album, Artist, Picture, Other };

FrameKind frame_kind(std::string_view id)
{
    if (id == "TIT2" || id == "TT2")
        return FrameKind::Title;
    if (id == "TALB" || id == "TAL")
        return FrameKind::Album;
    if (id == "TPE1" || id == "TP1")
        return FrameKind::Artist;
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

struct TagRequest {
    bool text = false; // title, album and artist
    bool artist = false; // only the artist
    bool picture = false;
};

struct TagResult {
    bool has_tag = false;
    std::uint64_t end = 0; // where the audio search starts
    TextValues title;
    TextValues album;
    TextValues artist;
    std::optional<std::vector<std::uint8_t>> picture;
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
        const bool artist_done = !want_.artist || out_.artist;
        const bool picture_done = !want_.picture || out_.picture;
        return text_done && artist_done && picture_done;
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
        const bool picture = want_.picture && kind == FrameKind::Picture && !out_.picture;
        if ((!slot || *slot) && !picture)
            return;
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

// ---------------------------------------------------------------------------------------------------------
// The MPEG audio stream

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

Mp3Metadata read_mp3_metadata(const std::string& path)
{
    const File file(path);
    Window window(file);
    TagRequest want;
    want.text = true;
    TagResult tag = read_tag(file, window, want);

    Mp3Metadata meta;
    meta.has_tag = tag.has_tag;
    meta.title = std::move(tag.title);
    meta.album = std::move(tag.album);
    meta.artist = std::move(tag.artist);

    AudioReader audio(file, window);
    if (const auto first = audio.find_first_frame(tag.end)) {
        meta.has_audio = true;
        meta.length = audio.length(*first);
    }
    meta.bytes_read = file.bytes_read();
    return meta;
}

CoverAndArtist read_cover_and_artist(const std::string& path)
{
    const File file(path);
    Window window(file);
    TagRequest want;
    want.artist = true;
    want.picture = true;
    TagResult tag = read_tag(file, window, want);

    CoverAndArtist result;
    result.has_tag = tag.has_tag;
    result.picture = std::move(tag.picture);
    if (tag.artist && !tag.artist->empty())
        result.artist = std::move(tag.artist->front());
    return result;
}

AudioRange find_audio_range(const std::string& path)
{
    const File file(path);
    Window window(file);
    (void)window.at(0, 10, HEAD_SIZE);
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

} // namespace orro
