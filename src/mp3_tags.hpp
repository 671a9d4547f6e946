// The MP3 metadata reader: the ID3v2 tag at the start of a file (text frames, attached pictures) and the
// playing time of its MPEG audio stream, read with few system calls and every size checked against the file.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace orro {

// The file cannot be opened or read.
class Mp3Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A text frame: absent (nullopt), or present with its values in order. A frame that holds no value at all is
// present with an empty list; a frame whose first value is the empty text holds {""}.
using TextValues = std::optional<std::vector<std::string>>;

struct Mp3Metadata {
    bool has_tag = false; // an ID3v2 tag was found at the start of the file
    bool has_audio = false; // an MPEG audio stream was found (a frame sync confirmed by the next header)
    double length = 0.0; // playing time of the audio stream in seconds (0 without audio)
    TextValues title; // TIT2 (TT2 in ID3v2.2)
    TextValues album; // TALB (TAL)
    TextValues artist; // TPE1 (TP1)
};

// Reads the tag's title, album and artist frames and the stream's playing time. Picture data is skipped,
// not read. Raises Mp3Error when the file cannot be opened or read.
Mp3Metadata read_mp3_metadata(const std::string& path);

// What the player reads when it loads a track.
struct CoverAndArtist {
    bool has_tag = false;
    std::optional<std::vector<std::uint8_t>> picture; // the first attached picture's bytes (APIC / PIC)
    std::optional<std::string> artist; // the first value of the first lead-artist frame
};

// Reads the first attached picture and the first lead-artist value. Raises Mp3Error when the file cannot be
// opened or read.
CoverAndArtist read_cover_and_artist(const std::string& path);

} // namespace orro
