// The decoders of the formats beside MP3, rows of the decoder table (decoders.cpp), each a track's samples
// for the stream that plays through (gapless.hpp): FLAC through libFLAC, Ogg Vorbis through libvorbisfile,
// Opus through libopusfile (always 48 kHz stereo, its pre-skip and end trimming as the stream says) and AAC
// or ALAC in MP4 through FFmpeg (its edit list's delay dropped, the padding cut at the track's length). Every
// file is opened as a regular file by the program and handed to the library as an open stream, never by its
// name.
#pragma once

#include "audio/decoder.hpp"

#include <memory>
#include <string>

namespace orro {

// Each raises PlaybackError with the cause when the file cannot be opened or holds no stream of its format.
std::unique_ptr<PcmSource> open_flac_source(const std::string& path);
std::unique_ptr<PcmSource> open_vorbis_source(const std::string& path);
std::unique_ptr<PcmSource> open_opus_source(const std::string& path);
std::unique_ptr<PcmSource> open_mp4_source(const std::string& path);
// Vorbis or Opus, whichever the Ogg file holds.
std::unique_ptr<PcmSource> open_ogg_source(const std::string& path);

} // namespace orro
