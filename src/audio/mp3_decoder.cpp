#include "audio/mp3_decoder.hpp"

#include "audio/playback.hpp"
#include "library/mp3_tags.hpp"

#include <SDL.h>
#include <algorithm>
#include <mpg123.h>
#include <mutex>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace orro {

namespace {

// libmpg123 reads the track through the audio window, so no tag reaches it either.
mpg123_ssize_t window_read(void* handle, void* buffer, size_t bytes)
{
    auto* rw = static_cast<SDL_RWops*>(handle);
    const size_t got = SDL_RWread(rw, buffer, 1, bytes);
    return static_cast<mpg123_ssize_t>(got);
}

off_t window_seek(void* handle, off_t offset, int whence)
{
    auto* rw = static_cast<SDL_RWops*>(handle);
    const int origin = whence == SEEK_CUR ? RW_SEEK_CUR : whence == SEEK_END ? RW_SEEK_END : RW_SEEK_SET;
    return static_cast<off_t>(SDL_RWseek(rw, static_cast<Sint64>(offset), origin));
}

std::string decoder_error(mpg123_handle* mh, int code)
{
    return mh && code == MPG123_ERR ? mpg123_strerror(mh) : mpg123_plain_strerror(code);
}

} // namespace

std::string plain_mp3_failure(const std::string& mixer_text)
{
    const std::string_view done = mpg123_plain_strerror(MPG123_DONE);
    return mixer_text.find(done) != std::string::npos ? std::string(NO_MP3_AUDIO) : mixer_text;
}

Mp3Decoder::Mp3Decoder(const std::string& path)
{
    static std::once_flag init;
    std::call_once(init, [] { mpg123_init(); });

    AudioRange range;
    FileDescriptor file; // the one open of the track
    try {
        range = find_audio_range(path, &file);
    } catch (const Mp3Error& e) {
        throw PlaybackError(e.what());
    }
    int err = MPG123_OK;
    mh_ = mpg123_new(nullptr, &err);
    if (!mh_)
        throw PlaybackError(decoder_error(nullptr, err));
    // A failure from here on leaves the handle and the window to the guard.
    struct Guard {
        Mp3Decoder* self;
        bool armed = true;
        ~Guard()
        {
            if (armed)
                self->close();
        }
    } guard { this };

    // Quiet: a broken frame is the track's affair, not a line on standard error. Gapless: the encoder's delay
    // and padding are not part of the music.
    mpg123_param(mh_, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0.0);
    // 16-bit samples at the file's own rate and channel count; the stream converts them to the output's.
    mpg123_format_none(mh_);
    const long* rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    for (size_t i = 0; i < count; ++i)
        mpg123_format(mh_, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);

    // The window stays ours: it is closed after the decoder has let go of it.
    rw_ = open_audio_window(std::move(file), range.begin, range.end);
    if (mpg123_replace_reader_handle(mh_, window_read, window_seek, nullptr) != MPG123_OK
        || mpg123_open_handle(mh_, rw_) != MPG123_OK)
        throw PlaybackError(mpg123_strerror(mh_));
    long rate = 0;
    int channels = 0, encoding = 0;
    err = mpg123_getformat(mh_, &rate, &channels, &encoding);
    if (err != MPG123_OK)
        throw PlaybackError(err == MPG123_DONE ? std::string(NO_MP3_AUDIO) : decoder_error(mh_, err));
    format_ = { rate, channels };
    guard.armed = false;
}

Mp3Decoder::~Mp3Decoder()
{
    close();
}

void Mp3Decoder::close()
{
    if (mh_) {
        mpg123_close(mh_);
        mpg123_delete(mh_);
    }
    mh_ = nullptr;
    if (rw_)
        SDL_RWclose(rw_);
    rw_ = nullptr;
}

int Mp3Decoder::read(std::uint8_t* dst, int bytes)
{
    const int frame = format_.frame_bytes();
    bytes -= bytes % frame;
    // A read that gives nothing and says nothing new ends the track, so a stream cannot hold the caller.
    for (int idle = 0; !ended_ && bytes > 0 && idle < 64; ++idle) {
        size_t done = 0;
        const int err = mpg123_read(mh_, dst, static_cast<size_t>(bytes), &done);
        const int got = static_cast<int>(done) - static_cast<int>(done) % frame;
        if (err == MPG123_NEW_FORMAT) {
            // What this read gave is still in the old form; what follows is in the new one.
            long rate = 0;
            int channels = 0, encoding = 0;
            if (mpg123_getformat(mh_, &rate, &channels, &encoding) != MPG123_OK)
                ended_ = true;
            else if (PcmFormat { rate, channels } != format_) {
                format_ = { rate, channels };
                return got;
            }
        } else if (err != MPG123_OK) {
            // The end of the track, or a read error: either way the track is over once this is out.
            ended_ = true;
        }
        if (got > 0)
            return got;
    }
    ended_ = true;
    return 0;
}

std::uint64_t Mp3Decoder::seek(std::uint64_t frame)
{
    const off_t reached = mpg123_seek(mh_, static_cast<off_t>(frame), SEEK_SET);
    if (reached < 0)
        throw PlaybackError(mpg123_strerror(mh_));
    ended_ = false;
    // Past the end the decoder answers the frame asked for; the track has no more than its length.
    const off_t length = mpg123_length(mh_);
    return static_cast<std::uint64_t>(length >= 0 ? std::min(reached, length) : reached);
}

std::optional<std::uint64_t> Mp3Decoder::length_frames() const
{
    const off_t length = mpg123_length(mh_);
    if (length < 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(length);
}

} // namespace orro
