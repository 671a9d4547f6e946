// The reading front of the library: a track's texts, collection fields and playing time, and the player's
// cover and artist, read by the reader of the format that the file's name says (formats.hpp). A name of no
// known format is read as MP3, as every track was before there were others.
#pragma once

#include "library/audio_tags.hpp"
#include "library/formats.hpp"
#include "library/mp3_tags.hpp"

#include <string>

namespace orro {

// The file's tags and playing time. An Ogg file's stream counts only when its format (Vorbis: ogg, Opus:
// opus) is in `formats`; otherwise, and for a file whose content is not its format, `has_audio` is false.
// Raises Mp3Error when the file cannot be opened or read.
AudioTags read_track_tags(const std::string& path, FormatSet formats = FormatSet::all());

// The first picture and the first lead-artist value, as the player shows them. Raises Mp3Error when the file
// cannot be opened or read.
CoverAndArtist read_cover_and_artist(const std::string& path);

} // namespace orro
