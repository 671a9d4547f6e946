// The readers of the formats beside MP3: FLAC (its metadata blocks), Ogg Vorbis and Opus (their headers,
// comments and last granule) and MP4 audio (its atoms, sample tables and edit list). Each reads the texts,
// the first picture and the playing time with few reads, every size checked against the file and every count
// bounded as the MP3 reader's are. Four units implement them: vorbis_comment.cpp (the comments that FLAC,
// Vorbis and Opus share), flac_tags.cpp, ogg_tags.cpp and mp4_tags.cpp.
#pragma once

#include "library/mp3_tags.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orro {

// The most entries of one comment block that are looked at (a block of a million entries is read up to this
// one); the most atoms one MP4 file's walk visits; the most metadata blocks of a FLAC file; the most pages
// an Ogg file's walk reads for its headers.
constexpr std::size_t MAX_COMMENTS = 10'000;
constexpr std::size_t MAX_MP4_ATOMS = 10'000;
constexpr std::size_t MAX_FLAC_BLOCKS = 1'024;
constexpr std::size_t MAX_OGG_HEADER_PAGES = 1'024;
// The most bytes one picture may take (the largest ID3v2 tag, where MP3 pictures live, holds 256 MiB).
constexpr std::size_t MAX_PICTURE_BYTES = 256u << 20;
// How far back from the end of an Ogg file its last page is looked for.
constexpr std::uint64_t OGG_TAIL_SEARCH = 256 * 1024;
// The most entries of an MP4 time-to-sample table or edit list that are read; a table with more gives the
// track's declared duration instead.
constexpr std::uint32_t MAX_MP4_TABLE_ENTRIES = 1'000'000;

// What to read: texts (title, album, artist and the collection's fields), the first picture.
struct ReadRequest {
    bool text = true;
    bool picture = false;
};

// What a reader found in one file.
struct AudioTags {
    bool has_tag = false; // the file carries comments or an item list
    bool has_audio = false; // the file holds a stream of its format that can be played
    double length = 0.0; // playing time in seconds (0 without audio or when the file does not say)
    // Each value is cut to MAX_TEXT_CHARS characters; a field gives at most MAX_TEXT_VALUES values.
    TextValues title;
    TextValues album;
    TextValues artist;
    TextValues album_artist;
    bool compilation = false;
    int track_number = 0; // 0: not given
    int disc_number = 0;
    std::optional<std::vector<std::uint8_t>> picture; // the first picture's bytes, when asked for
    // The stream, as its headers give it.
    std::uint32_t sample_rate = 0;
    int channels = 0;
    std::uint64_t bytes_read = 0;
};

// Each raises Mp3Error when the file cannot be opened or read; a file of another format has no audio.
AudioTags read_flac_tags(const std::string& path, const ReadRequest& want = {});
// Ogg Vorbis and Ogg Opus alike (`opus` tells which the file held).
struct OggTags : AudioTags {
    bool opus = false;
    std::uint32_t pre_skip = 0; // Opus: samples at 48 kHz dropped from the start
};
OggTags read_ogg_tags(const std::string& path, const ReadRequest& want = {});
// MP4 audio (AAC or ALAC): the first sound track.
struct Mp4Tags : AudioTags {
    std::uint32_t codec = 0; // the sample entry's type ('mp4a', 'alac')
};
Mp4Tags read_mp4_tags(const std::string& path, const ReadRequest& want = {});

} // namespace orro
