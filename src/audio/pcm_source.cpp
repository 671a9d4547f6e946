// What the decoders share: opening a track as a regular file (a FIFO or a device named like a track is
// refused, never waited on), and the choice between Vorbis and Opus inside an Ogg file.
#include "audio/pcm_source.hpp"

#include "audio/pcm_source_internal.hpp"
#include "audio/playback.hpp"
#include "base/regular_file.hpp"
#include "library/audio_tags.hpp"
#include "library/mp3_tags.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <system_error>

namespace orro {

std::FILE* open_track_file(const std::string& path)
{
    OpenedFile f = open_regular_file(path, LookFirst::Yes);
    if (f.failure != OpenedFile::Failure::None)
        throw PlaybackError(describe_failure(f, TRACK_FILE_WORDS));
    std::FILE* file = ::fdopen(f.fd.get(), "rb");
    if (!file)
        throw PlaybackError(std::strerror(errno));
    (void)f.fd.release();
    return file;
}

int FloatSource::read(std::uint8_t* dst, int bytes)
{
    const auto ch = static_cast<std::size_t>(channels_);
    const std::size_t frames = static_cast<std::size_t>(bytes) / (2 * ch);
    scratch_.resize(frames * ch);
    const std::size_t got = read_float(scratch_.data(), frames);
    for (std::size_t i = 0; i < got * ch; ++i) {
        const float v = std::clamp(scratch_[i], -1.0f, 1.0f) * 32767.0f;
        const auto sample = static_cast<std::int16_t>(std::lround(v));
        std::memcpy(dst + 2 * i, &sample, 2);
    }
    return static_cast<int>(got * ch * 2);
}

std::unique_ptr<PcmSource> open_ogg_source(const std::string& path)
{
    OggTags tags;
    try {
        tags = read_ogg_tags(path, { false, false });
    } catch (const Mp3Error& e) {
        throw PlaybackError(e.what());
    }
    if (!tags.has_audio)
        throw PlaybackError("no Vorbis or Opus stream");
    return tags.opus ? open_opus_source(path) : open_vorbis_source(path);
}

} // namespace orro
