// What the FLAC, Ogg and MP4 readers share (inside library/ only): a sequential source of bytes that may lie
// in pieces (a FLAC block, an Ogg packet spread over pages), the Vorbis comment block that FLAC, Vorbis and
// Opus carry, the FLAC picture block (also inside a comment, in base64) and the values of the fields.
#pragma once

#include "library/audio_tags.hpp"
#include "library/mp3_file.hpp"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace orro::tags {

using mp3::Bytes;

// Bytes read in order. A read gives fewer bytes only where the source ends.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::size_t read(std::uint8_t* dst, std::size_t n) = 0;
    // Passes over `n` bytes; false when the source ends first.
    virtual bool skip(std::uint64_t n) = 0;
    // Bytes left, when the source knows (a whole block does; a packet spread over pages does not).
    virtual std::optional<std::uint64_t> left() const { return std::nullopt; }
};

// The bytes [begin, end) of a file.
class RangeSource : public ByteSource {
public:
    RangeSource(mp3::Window& window, std::uint64_t begin, std::uint64_t end)
        : window_(window)
        , pos_(begin)
        , end_(end)
    {
    }
    std::size_t read(std::uint8_t* dst, std::size_t n) override;
    bool skip(std::uint64_t n) override;
    std::optional<std::uint64_t> left() const override { return end_ - pos_; }

private:
    mp3::Window& window_;
    std::uint64_t pos_;
    std::uint64_t end_;
};

// The bytes of a block already in memory.
class SpanSource : public ByteSource {
public:
    explicit SpanSource(Bytes bytes)
        : bytes_(bytes)
    {
    }
    std::size_t read(std::uint8_t* dst, std::size_t n) override;
    bool skip(std::uint64_t n) override;
    std::optional<std::uint64_t> left() const override { return bytes_.size(); }

private:
    Bytes bytes_;
};

// Reads a Vorbis comment block (vendor, count, "KEY=value" entries) from `src` into `out`: the title,
// album, artist, album artist, compilation, track and disc number, and, when asked for and none is set yet,
// the first METADATA_BLOCK_PICTURE's picture. At most MAX_COMMENTS entries are looked at; a block cut short
// keeps what came before the cut. `out.has_tag` becomes true once the block's header is read.
void read_vorbis_comments(ByteSource& src, const ReadRequest& want, AudioTags& out);

// The picture data of a FLAC picture block (type, MIME type, description, size, depth, colours, data);
// nullopt when a length runs past the block or the data would pass MAX_PICTURE_BYTES.
std::optional<std::vector<std::uint8_t>> flac_picture_data(ByteSource& block);

// Adds a value to a field, cut to MAX_TEXT_CHARS characters; a field keeps at most MAX_TEXT_VALUES values.
void add_value(TextValues& field, std::string value);

} // namespace orro::tags
