// The MP3 decoder: libmpg123 over the track's audio window (no tag reaches it).
#pragma once

#include "audio/decoder.hpp"

#include <cstdint>
#include <optional>
#include <string>

struct mpg123_handle_struct;
struct SDL_RWops;

namespace orro {

// The failure of a file in which libmpg123 finds no MPEG audio (noise, a text, a file cut before its audio).
inline constexpr const char* NO_MP3_AUDIO = "no MP3 audio in the file";

// A failure text of the mixer's MP3 decoder, with libmpg123's own text for "no MPEG audio found" ("I am done
// with this track") said as NO_MP3_AUDIO; any other text as it is.
std::string plain_mp3_failure(const std::string& mixer_text);

// One MP3 track: libmpg123 decodes the audio window of the file (its encoder delay and padding dropped, as a
// LAME or Xing header gives them). Opening reads the first frame, so a file that holds no MPEG audio fails
// there, on the opening thread.
class Mp3Decoder final : public PcmSource {
public:
    // Raises PlaybackError with the cause when the file cannot be opened or decoded.
    explicit Mp3Decoder(const std::string& path);
    ~Mp3Decoder() override;
    Mp3Decoder(const Mp3Decoder&) = delete;
    Mp3Decoder& operator=(const Mp3Decoder&) = delete;

    PcmFormat format() const override { return format_; }
    int read(std::uint8_t* dst, int bytes) override;
    std::optional<std::uint64_t> length_frames() const override;
    std::uint64_t seek(std::uint64_t frame) override;

private:
    void close();

    mpg123_handle_struct* mh_ = nullptr;
    SDL_RWops* rw_ = nullptr; // the audio window that the decoder reads
    PcmFormat format_;
    bool ended_ = false;
};

} // namespace orro
