// The MP3 metadata reader: the ID3v2 tag at the start of a file (text frames, attached pictures) and the
// playing time of its MPEG audio stream, read with few system calls and every size checked against the file.
// Three units implement it: mp3_file.cpp (these entry points, opening and bounded reads), id3v2.cpp (the
// tag) and mpeg_timing.cpp (the audio stream); their headers are internal to library/.
#pragma once

#include "base/regular_file.hpp"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace orro {

class FileDescriptor;

// The longest title, album or artist that the reader gives, in characters (code points): a longer value is
// cut there, never inside a character. A tag can hold megabytes of text; a line shows a few dozen glyphs.
constexpr std::size_t MAX_TEXT_CHARS = 1024;
// The most values that one text frame gives (the program shows the first); later ones are left out.
constexpr std::size_t MAX_TEXT_VALUES = 100;
// The most bytes a compressed frame may inflate to; a frame that would give more is passed over as though
// absent. Compression serves text and small pictures; pictures are compressed already.
constexpr std::size_t MAX_INFLATED_FRAME_BYTES = 16u << 20;
// How far past the ID3v2 tags the first audio frame is looked for.
constexpr std::uint64_t SYNC_SEARCH_LIMIT = 64 * 1024;

// The file cannot be opened or read. The message says why, without the path: whoever reports it names the
// track already ("Error loading track <path>: cannot open: Permission denied").
class Mp3Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The words of a track file, of any format, that does not open.
inline constexpr FailureWords TRACK_FILE_WORDS { .open = "cannot open: {}", .examine = "cannot examine: {}" };

// A text frame: absent (nullopt), or present with its values in order. A frame that holds no value at all is
// present with an empty list; a frame whose first value is the empty text holds {""}.
using TextValues = std::optional<std::vector<std::string>>;

// What a metadata read looks for beyond the title, album, artist and playing time.
struct Mp3Request {
    bool collection = false; // the album artist, compilation flag, track and disc numbers
    // A field that no ID3v2 frame gives is taken from an ID3v1 tag in the last 128 bytes (Latin-1, 30 bytes
    // a field, and ID3v1.1's track number).
    bool id3v1 = false;
};

struct Mp3Metadata {
    bool has_tag = false; // an ID3v2 tag was found at the start of the file
    bool has_audio = false; // an MPEG audio stream was found (a frame sync confirmed by the next header)
    double length = 0.0; // playing time of the audio stream in seconds (0 without audio)
    // Each value is cut to MAX_TEXT_CHARS characters; a frame gives at most MAX_TEXT_VALUES values.
    TextValues title; // TIT2 (TT2 in ID3v2.2)
    TextValues album; // TALB (TAL)
    TextValues artist; // TPE1 (TP1)
    // With Mp3Request::collection only:
    TextValues album_artist; // TPE2 (TP2)
    bool compilation = false; // TCMP (TCP) holds a number other than 0
    int track_number = 0; // TRCK (TRK) "3" or "3/12"; 0: not given (see parse_position)
    int disc_number = 0; // TPOS (TPA)
    bool used_id3v1 = false; // a field came from an ID3v1 tag
    std::uint64_t bytes_read = 0; // what the reader read from the file: the cost that its budget bounds
};

// Reads the tag's title, album and artist frames (and what `want` asks for) and the stream's playing time.
// Picture data is skipped, not read. Raises Mp3Error when the file cannot be opened or read.
Mp3Metadata read_mp3_metadata(const std::string& path, const Mp3Request& want = {});

// What the player reads when it loads a track.
struct CoverAndArtist {
    bool has_tag = false;
    std::optional<std::vector<std::uint8_t>> picture; // the first attached picture's bytes (APIC / PIC)
    std::optional<std::string> artist; // the first value of the first lead-artist frame
};

// Reads the first attached picture and the first lead-artist value of an MP3 file (the reading front,
// tag_reader.hpp, reads every format's). Raises Mp3Error when the file cannot be opened or read.
CoverAndArtist read_mp3_cover_and_artist(const std::string& path);

// Where the MPEG audio lies in a file, as bytes [begin, end): from the first audio frame (a Xing/Info or
// VBRI frame included) after every ID3v2 tag at the start, to the end of the audio before the ID3v1, APE,
// Lyrics3, MusicMatch and appended ID3v2 tags at the end, each confirmed by its own header; bytes after the
// last frame that are neither audio nor a confirmed tag are left out too. Without a confirmed audio frame
// (`has_audio` false) the range begins after the leading ID3v2 tags. Raises Mp3Error when the file cannot be
// opened or read.
struct AudioRange {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
    bool has_audio = false;
};
// With `keep`, the file stays open there for the caller to read the audio through (one open per track load).
AudioRange find_audio_range(const std::string& path, FileDescriptor* keep = nullptr);

} // namespace orro
