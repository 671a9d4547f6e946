// The MPEG timing unit of the MP3 reader (inside library/ only): where the audio stream starts and ends in
// a file, and its playing time (from a Xing/Info or VBRI frame, the constant bitrate, or a walk over every
// frame header).
#pragma once

#include "library/mp3_file.hpp"

#include <cstdint>
#include <optional>

namespace orro::mp3 {

// The playing time in seconds of the stream whose first frame follows the ID3v2 tags that start at `from`
// (within SYNC_SEARCH_LIMIT bytes of them); nullopt when no frame is confirmed there.
std::optional<double> stream_length(const File& file, Window& window, std::uint64_t from);

// Where the audio lies in the file (see find_audio_range).
AudioRange audio_range(const File& file, Window& window);

} // namespace orro::mp3
