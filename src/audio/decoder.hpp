// The decoder seam: a track opened for its samples (PCM out, their form, the track's length, seek), and the
// table with one decoder row per format (decoders.cpp) that opens a file by the format its name says
// (library/formats.hpp). MP3 is mp3_decoder.hpp (libmpg123); the other formats' decoders are pcm_source.hpp.
#pragma once

#include "library/formats.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace orro {

// The form of a track's samples: signed 16-bit in the machine's order, interleaved.
struct PcmFormat {
    long rate = 0;
    int channels = 0;
    int frame_bytes() const { return 2 * channels; }
    bool operator==(const PcmFormat&) const = default;
};

// One track's samples at its own rate, read in order. Opening a decoder reads far enough to know the form, so
// a file that holds no stream of its format fails there, on the opening thread, never in the audio callback.
class PcmSource {
public:
    virtual ~PcmSource() = default;
    // The form of what the next read gives (a stream may change it between two reads).
    virtual PcmFormat format() const = 0;
    // Writes up to `bytes` (a whole number of frames of format()) to `dst`; 0 once the track has ended.
    virtual int read(std::uint8_t* dst, int bytes) = 0;
    // The track's length in frames of its own rate, when the decoder can tell (a source that does not say
    // otherwise cannot).
    virtual std::optional<std::uint64_t> length_frames() const { return std::nullopt; }
    // Goes to the frame `frame` of the track (its own rate); answers the frame reached (the last one for a
    // frame beyond the end). Raises PlaybackError when the decoder cannot seek (a source that does not
    // say otherwise cannot).
    virtual std::uint64_t seek(std::uint64_t frame);
};

// A row of the decoder table: the format, how to open a file of it (raising PlaybackError with the cause when
// the file cannot be opened or holds no stream of the format; a content check that tells formats of one
// suffix apart is part of the opening), and whether the mixer's own music stream plays it too.
struct DecoderRow {
    AudioFormat format;
    std::unique_ptr<PcmSource> (*open)(const std::string& path);
    bool mixer_plays;
};

std::span<const DecoderRow> decoder_rows();

// The row of the format that the file's name says; a name of no known format is MP3's.
const DecoderRow& decoder_row(const std::string& path);

// Opens the file with its format's decoder. Raises PlaybackError with the cause.
inline std::unique_ptr<PcmSource> open_decoder(const std::string& path)
{
    return decoder_row(path).open(path);
}

} // namespace orro
