// The decoder table: one row per format.
#include "audio/decoder.hpp"
#include "audio/mp3_decoder.hpp"
#include "audio/pcm_source.hpp"
#include "audio/playback.hpp"

#include <array>

namespace orro {
namespace {

std::unique_ptr<PcmSource> open_mp3(const std::string& path)
{
    return std::make_unique<Mp3Decoder>(path);
}

// MP3 first: a name of no known format is played as MP3. The mixer's stream, the default, plays MP3 alone;
// with it the engine hands a track of another format to its own decoding.
constexpr std::array ROWS {
    DecoderRow { AudioFormat::Mp3, open_mp3, true },
    DecoderRow { AudioFormat::Flac, open_flac_source, false },
    // Vorbis or Opus, whichever the Ogg file holds.
    DecoderRow { AudioFormat::Ogg, open_ogg_source, false },
    DecoderRow { AudioFormat::Opus, open_opus_source, false },
    DecoderRow { AudioFormat::M4a, open_mp4_source, false },
};

} // namespace

std::uint64_t PcmSource::seek(std::uint64_t)
{
    throw PlaybackError("the track cannot seek");
}

std::span<const DecoderRow> decoder_rows()
{
    return ROWS;
}

const DecoderRow& decoder_row(const std::string& path)
{
    const AudioFormat format = format_of_name(path).value_or(AudioFormat::Mp3);
    for (const DecoderRow& row : ROWS)
        if (row.format == format)
            return row;
    return ROWS.front();
}

} // namespace orro
