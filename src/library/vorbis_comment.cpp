// The Vorbis comment block and the FLAC picture block, read from a source of bytes: a key is read with its
// first bytes, a value only when it is wanted and only up to the bytes the text limit can use, and a picture
// is decoded from base64 as it is read. Everything else is passed over unread where the source allows.
#include "library/vorbis_comment.hpp"

#include "base/bytes.hpp"
#include "base/utf8.hpp"
#include "library/collection.hpp"

#include <algorithm>
#include <array>
#include <cstring>

namespace orro::tags {

// Pieces from the window are copied until `n` bytes are in `dst` or the range ends. An empty piece
// stops the loop early, so the count returned may be short, and callers compare it with what they
// asked for.
std::size_t RangeSource::read(std::uint8_t* dst, std::size_t n)
{
    std::size_t done = 0;
    while (done < n && pos_ < end_) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(n - done, end_ - pos_));
        const Bytes b = window_.at(pos_, want, std::max(want, mp3::WINDOW_SIZE));
        if (b.empty())
            break;
        std::memcpy(dst + done, b.data(), b.size());
        done += b.size();
        pos_ += b.size();
    }
    return done;
}

bool RangeSource::skip(std::uint64_t n)
{
    // Comparing with what is left, instead of adding `n` to `pos_`, avoids a 64-bit overflow on a
    // huge length. On failure the position moves to the end, so later reads give 0 bytes.
    if (n > end_ - pos_) {
        pos_ = end_;
        return false;
    }
    pos_ += n;
    return true;
}

std::size_t SpanSource::read(std::uint8_t* dst, std::size_t n)
{
    n = std::min(n, bytes_.size());
    // An empty span may have a null pointer, which memcpy must not be given even for zero bytes.
    if (n > 0)
        std::memcpy(dst, bytes_.data(), n);
    bytes_ = bytes_.subspan(n);
    return n;
}

bool SpanSource::skip(std::uint64_t n)
{
    // The test is made in 64 bits, before `n` is narrowed to size_t, so a large length cannot
    // shrink into one that fits.
    if (n > bytes_.size()) {
        bytes_ = {};
        return false;
    }
    bytes_ = bytes_.subspan(static_cast<std::size_t>(n));
    return true;
}

namespace {

// The comment block stores its lengths low byte first; the FLAC picture block uses read_be32. A
// short read gives nullopt, but the bytes it took are gone from the source.
std::optional<std::uint32_t> read_le32(ByteSource& src)
{
    std::uint8_t b[4];
    if (src.read(b, 4) != 4)
        return std::nullopt;
    return bytes::le32(b);
}

std::optional<std::uint32_t> read_be32(ByteSource& src)
{
    std::uint8_t b[4];
    if (src.read(b, 4) != 4)
        return std::nullopt;
    return bytes::be32(b);
}

bool iequals(std::string_view a, std::string_view b)
{
    // Only ASCII letters are folded, whatever the locale; other bytes must match exactly. The size
    // test comes first because std::equal takes no end for `b`.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        return lower(x) == lower(y);
    });
}

enum class Field { Title, Album, Artist, AlbumArtist, Compilation, Track, Disc, Picture, Other };

Field field_of(std::string_view key)
{
    static constexpr std::pair<std::string_view, Field> KEYS[]
        = { { "TITLE", Field::Title }, { "ALBUM", Field::Album }, { "ARTIST", Field::Artist },
              { "ALBUMARTIST", Field::AlbumArtist }, { "ALBUM ARTIST", Field::AlbumArtist },
              { "COMPILATION", Field::Compilation }, { "TRACKNUMBER", Field::Track },
              { "DISCNUMBER", Field::Disc }, { "METADATA_BLOCK_PICTURE", Field::Picture } };
    // Sizes must match too, so "ALBUM" does not catch "ALBUMARTIST" and the order of the table
    // does not matter.
    for (const auto& [name, field] : KEYS) {
        if (iequals(key, name))
            return field;
    }
    return Field::Other;
}

// The longest key that names a field ("METADATA_BLOCK_PICTURE") and its "=".
constexpr std::size_t KEY_PEEK = 23;
// No character takes more than four bytes: what lies beyond that many characters is never decoded.
constexpr std::size_t MAX_VALUE_BYTES = 4 * MAX_TEXT_CHARS;

int base64_digit(std::uint8_t c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// Decodes `n` bytes of base64 from `src`, begun with `first` (bytes already read); nullopt when a byte is not
// base64 (padding ends it) or the result would pass `limit`.
std::optional<std::vector<std::uint8_t>> decode_base64(
    ByteSource& src, std::string_view first, std::uint64_t n, std::size_t limit)
{
    // Four digits make three bytes. The limit is tested before the reserve, so a length claimed by
    // the file cannot ask for a larger buffer.
    if (n / 4 * 3 > limit)
        return std::nullopt;
    std::vector<std::uint8_t> out;
    out.reserve(static_cast<std::size_t>(n / 4 * 3));
    std::uint32_t acc = 0;
    int bits = 0;
    bool ended = false;
    // Takes one character and returns false when decoding must fail. After the first '=' only more
    // '=' are accepted.
    const auto take = [&](std::uint8_t c) {
        if (c == '=') {
            ended = true;
            return true;
        }
        const int d = base64_digit(c);
        if (d < 0 || ended)
            return false;
        // `acc` is not cleared: old bits shift out at the top, and the cast below keeps the low
        // eight. For "TW" the digits 19 and 22 make 1238 with 12 bits waiting; 1238 >> 4 is 77,
        // the byte 'M', and 4 bits wait for the next digit.
        acc = (acc << 6) | static_cast<std::uint32_t>(d);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>(acc >> bits));
        }
        return true;
    };
    for (const char c : first) {
        if (!take(static_cast<std::uint8_t>(c)))
            return std::nullopt;
    }
    // `n` counts the whole value, `first` included, so it must be at least first.size() or this
    // subtraction wraps.
    n -= first.size();
    std::array<std::uint8_t, 4096> buf;
    while (n > 0) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(n, buf.size()));
        if (src.read(buf.data(), want) != want)
            return std::nullopt;
        for (std::size_t i = 0; i < want; ++i) {
            if (!take(buf[i]))
                return std::nullopt;
        }
        n -= want;
    }
    // Fewer than eight waiting bits are dropped: "TQ==" gives one byte and leaves four.
    return out;
}

} // namespace

void add_value(TextValues& field, std::string value)
{
    if (!field)
        field.emplace();
    // Once the field is full, further values are dropped, so the earliest ones stay.
    if (field->size() >= MAX_TEXT_VALUES)
        return;
    utf8::cut(value, MAX_TEXT_CHARS);
    field->push_back(std::move(value));
}

std::optional<std::vector<std::uint8_t>> flac_picture_data(ByteSource& block)
{
    // Type, then the MIME type and the description, each after its length.
    if (!block.skip(4))
        return std::nullopt;
    for (int text = 0; text < 2; ++text) {
        const auto len = read_be32(block);
        if (!len || !block.skip(*len))
            return std::nullopt;
    }
    // Width, height, depth, colours.
    if (!block.skip(16))
        return std::nullopt;
    const auto size = read_be32(block);
    if (!size || *size > MAX_PICTURE_BYTES)
        return std::nullopt;
    // A source that does not know its length passes this test; there the size limit bounds the
    // buffer and the short read below catches the cut.
    if (const auto left = block.left(); left && *left < *size)
        return std::nullopt;
    // A size of 0 gives a present but empty picture, which is not the same as nullopt.
    std::vector<std::uint8_t> data(*size);
    if (block.read(data.data(), data.size()) != data.size())
        return std::nullopt;
    return data;
}

void read_vorbis_comments(ByteSource& src, const ReadRequest& want, AudioTags& out)
{
    const auto vendor = read_le32(src);
    if (!vendor || !src.skip(*vendor))
        return;
    const auto count = read_le32(src);
    if (!count)
        return;
    // Set before the entries, so a block with none, or one cut in its first entry, still counts as
    // a tag.
    out.has_tag = true;
    const std::uint32_t entries = std::min<std::uint32_t>(*count, MAX_COMMENTS);
    std::string value;
    for (std::uint32_t e = 0; e < entries; ++e) {
        const auto len = read_le32(src);
        if (!len)
            return;
        // Refuses an entry longer than the block before its key is read; for sources without a
        // known length, the short reads and skips below do this.
        if (const auto left = src.left(); left && *left < *len)
            return;
        std::array<char, KEY_PEEK> peek;
        const std::size_t peeked = std::min<std::size_t>(*len, peek.size());
        if (src.read(reinterpret_cast<std::uint8_t*>(peek.data()), peeked) != peeked)
            return;
        const std::string_view head(peek.data(), peeked);
        // An '=' beyond the peeked bytes cannot end a known key. For "TITLE=Abc" the peek takes
        // all 9 bytes, `eq` is 5 and `rest` is 0.
        const std::size_t eq = head.find('=');
        const Field field = eq == std::string_view::npos ? Field::Other : field_of(head.substr(0, eq));
        std::uint64_t rest = *len - peeked;
        if (field == Field::Other || (field == Field::Picture && (!want.picture || out.picture))
            || (field != Field::Picture && !want.text)) {
            // Unwanted values must still be passed over in full, or the next length would be read
            // from the middle of this one.
            if (!src.skip(rest))
                return;
            continue;
        }
        const std::string_view first = head.substr(eq + 1);
        if (field == Field::Picture) {
            // The picture block in base64: a third larger than the block, which holds the picture.
            const std::size_t limit = MAX_PICTURE_BYTES + MAX_PICTURE_BYTES / 8;
            auto block = decode_base64(src, first, first.size() + rest, limit);
            if (!block)
                return; // the source is left somewhere inside the value: nothing after it can be read
            SpanSource picture(*block);
            // `out.picture` is empty when this is reached, so a malformed block overwrites nothing
            // and leaves a later picture its chance.
            out.picture = flac_picture_data(picture);
            continue;
        }
        value.assign(first);
        const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(rest, MAX_VALUE_BYTES));
        const std::size_t had = value.size();
        value.resize(had + take);
        // The part beyond the text limit is skipped, which leaves the source at the next entry's
        // length.
        if (src.read(reinterpret_cast<std::uint8_t*>(value.data() + had), take) != take
            || !src.skip(rest - take))
            return;
        switch (field) {
        case Field::Title:
            add_value(out.title, std::move(value));
            break;
        case Field::Album:
            add_value(out.album, std::move(value));
            break;
        case Field::Artist:
            add_value(out.artist, std::move(value));
            break;
        case Field::AlbumArtist:
            add_value(out.album_artist, std::move(value));
            break;
        case Field::Compilation:
            // One true value is enough; later entries cannot take it back.
            out.compilation = out.compilation || parse_compilation(value);
            break;
        case Field::Track:
            // The first number other than 0 stays, also one set before this call.
            if (out.track_number == 0)
                out.track_number = static_cast<int>(parse_position(value));
            break;
        case Field::Disc:
            if (out.disc_number == 0)
                out.disc_number = static_cast<int>(parse_position(value));
            break;
        case Field::Picture:
        case Field::Other:
            break;
        }
        // The string may have been moved from, so it is brought back to a known state before its
        // next use.
        value.clear();
    }
}

} // namespace orro::tags
