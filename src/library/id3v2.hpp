// The ID3v2 unit of the MP3 reader (inside library/ only): the tag header, which the audio search also
// skips, and the reading of one tag's text and picture frames (versions 2.2 to 2.4, unsynchronisation,
// compression, extended headers).
#pragma once

#include "library/mp3_file.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace orro::mp3 {

struct TagHeader {
    int major = 0;
    std::uint8_t flags = 0;
    std::uint32_t size = 0; // of the tag after its header, without a footer
    std::uint64_t total = 0; // header, tag and footer
};

// An ID3v2 header ("ID3", version, flags, synchsafe size) at the start of `h` (10 bytes).
std::optional<TagHeader> parse_tag_header(Bytes h);

struct TagRequest {
    bool text = false; // title, album and artist
    bool collection = false; // with `text`: album artist, compilation, disc and track numbers
    bool artist = false; // only the artist
    bool picture = false;
};

struct TagResult {
    bool has_tag = false;
    std::uint64_t end = 0; // where the audio search starts
    TextValues title;
    TextValues album;
    TextValues artist;
    TextValues album_artist; // TPE2 (TP2)
    TextValues compilation; // TCMP (TCP)
    TextValues track; // TRCK (TRK)
    TextValues disc; // TPOS (TPA)
    std::optional<std::vector<std::uint8_t>> picture;
};

// Reads the ID3v2 tag at the start of the file: the frames that `want` asks for, and where the tag ends.
// A tag of a version it does not know is skipped whole.
TagResult read_tag(const File& file, Window& window, const TagRequest& want);

} // namespace orro::mp3
