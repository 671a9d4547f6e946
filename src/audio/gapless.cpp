#include "audio/gapless.hpp"

#include "audio/playback.hpp"
#include "library/mp3_tags.hpp"

#include <SDL.h>
#include <SDL_mixer.h>
#include <algorithm>
#include <mpg123.h>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <utility>

namespace orro {

int OutputSpec::frame_bytes() const
{
    return std::max(1, channels) * static_cast<int>(SDL_AUDIO_BITSIZE(format) / 8);
}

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

TrackDecoder::TrackDecoder(const std::string& path, double known_length, const OutputSpec& out)
    : out_(out)
    , known_length_(known_length)
{
    static std::once_flag init;
    std::call_once(init, [] { mpg123_init(); });

    AudioRange range;
    try {
        range = find_audio_range(path);
    } catch (const Mp3Error& e) {
        throw PlaybackError(e.what());
    }
    int err = MPG123_OK;
    mh_ = mpg123_new(nullptr, &err);
    if (!mh_)
        throw PlaybackError(decoder_error(nullptr, err));
    // A failure from here on leaves the handle and the window to the guard.
    struct Guard {
        TrackDecoder* self;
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
    // 16-bit samples at the file's own rate and channel count; SDL converts them to the output's.
    mpg123_format_none(mh_);
    const long* rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    for (size_t i = 0; i < count; ++i)
        mpg123_format(mh_, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);

    // The window stays ours: it is closed after the decoder has let go of it.
    rw_ = open_audio_window(path, range.begin, range.end);
    if (mpg123_replace_reader_handle(mh_, window_read, window_seek, nullptr) != MPG123_OK
        || mpg123_open_handle(mh_, rw_) != MPG123_OK)
        throw PlaybackError(mpg123_strerror(mh_));
    long rate = 0;
    int channels = 0, encoding = 0;
    err = mpg123_getformat(mh_, &rate, &channels, &encoding);
    if (err != MPG123_OK)
        throw PlaybackError(
            err == MPG123_DONE ? std::string("no audio in the file") : decoder_error(mh_, err));
    open_stream(rate, channels);
    guard.armed = false;
}

TrackDecoder::~TrackDecoder()
{
    close();
}

void TrackDecoder::close()
{
    if (stream_)
        SDL_FreeAudioStream(stream_);
    stream_ = nullptr;
    if (mh_) {
        mpg123_close(mh_);
        mpg123_delete(mh_);
    }
    mh_ = nullptr;
    if (rw_)
        SDL_RWclose(rw_);
    rw_ = nullptr;
}

void TrackDecoder::open_stream(long rate, int channels)
{
    if (stream_ && rate == in_rate_ && channels == in_channels_)
        return;
    if (stream_)
        SDL_FreeAudioStream(stream_);
    stream_ = SDL_NewAudioStream(AUDIO_S16SYS, static_cast<Uint8>(channels), static_cast<int>(rate),
        out_.format, static_cast<Uint8>(out_.channels), out_.rate);
    if (!stream_)
        throw PlaybackError(SDL_GetError());
    in_rate_ = rate;
    in_channels_ = channels;
    flushed_ = false;
}

int TrackDecoder::read(std::uint8_t* dst, int bytes)
{
    const int frame = out_.frame_bytes();
    bytes -= bytes % frame;
    int filled = 0;
    while (filled < bytes && !finished_) {
        const int got = SDL_AudioStreamGet(stream_, dst + filled, bytes - filled);
        if (got < 0) {
            finished_ = true;
            break;
        }
        filled += got;
        if (filled >= bytes)
            break;
        if (eof_) {
            if (!flushed_ && SDL_AudioStreamFlush(stream_) == 0) {
                flushed_ = true;
                continue;
            }
            finished_ = true;
            break;
        }
        size_t done = 0;
        const int err = mpg123_read(mh_, buffer_.data(), buffer_.size(), &done);
        if (done > 0 && SDL_AudioStreamPut(stream_, buffer_.data(), static_cast<int>(done)) != 0)
            eof_ = true;
        if (err == MPG123_NEW_FORMAT) {
            long rate = 0;
            int channels = 0, encoding = 0;
            // A stream that changes its rate or channels midway: the converter starts anew (its last few
            // samples of the old format are dropped).
            if (mpg123_getformat(mh_, &rate, &channels, &encoding) != MPG123_OK)
                eof_ = true;
            else {
                try {
                    open_stream(rate, channels);
                } catch (const PlaybackError&) {
                    finished_ = true;
                }
            }
        } else if (err != MPG123_OK) {
            // The end of the track, or a read error: either way the track is over once what is decoded is
            // out.
            eof_ = true;
        }
    }
    // Only whole frames leave: a converter never hands out part of one, but be safe.
    return filled - filled % frame;
}

void SDLCALL gapless_hook(void* udata, Uint8* stream, int len)
{
    static_cast<GaplessStream*>(udata)->mix(stream, len);
}

void GaplessStream::install(const OutputSpec& out)
{
    {
        std::lock_guard lock(mutex_);
        out_ = out;
    }
    Mix_HookMusic(gapless_hook, this);
    installed_ = true;
}

void GaplessStream::uninstall()
{
    if (installed_)
        Mix_HookMusic(nullptr, nullptr);
    installed_ = false;
    stop();
}

std::unique_ptr<TrackDecoder> GaplessStream::take_retired()
{
    return std::move(retired_);
}

void GaplessStream::start(std::unique_ptr<TrackDecoder> track)
{
    std::unique_ptr<TrackDecoder> old, old_next, old_retired;
    {
        std::lock_guard lock(mutex_);
        old = std::exchange(current_, std::move(track));
        old_next = std::move(next_);
        old_retired = take_retired();
        frames_ = 0;
        paused_ = false;
    }
}

void GaplessStream::queue(std::unique_ptr<TrackDecoder> next)
{
    std::unique_ptr<TrackDecoder> old, old_retired;
    {
        std::lock_guard lock(mutex_);
        old = std::exchange(next_, std::move(next));
        old_retired = take_retired();
    }
}

void GaplessStream::clear_queue()
{
    queue(nullptr);
}

void GaplessStream::stop()
{
    start(nullptr);
}

void GaplessStream::set_paused(bool paused)
{
    std::lock_guard lock(mutex_);
    paused_ = paused;
}

GaplessStream::Status GaplessStream::status()
{
    std::unique_ptr<TrackDecoder> old_retired;
    std::lock_guard lock(mutex_);
    old_retired = take_retired();
    Status s;
    s.has_track = current_ != nullptr;
    s.finished = current_ && current_->finished() && !next_;
    s.has_next = next_ != nullptr;
    s.frames = frames_;
    s.changes = changes_;
    s.known_length = current_ ? current_->known_length() : 0.0;
    return s;
}

void GaplessStream::mix(std::uint8_t* stream, int len)
{
    std::lock_guard lock(mutex_);
    if (paused_)
        return;
    const int frame = out_.frame_bytes();
    int filled = 0;
    while (current_ && filled < len) {
        if (!current_->finished()) {
            const int got = current_->read(stream + filled, len - filled);
            filled += got;
            frames_ += static_cast<std::uint64_t>(got / frame);
            if (filled >= len)
                break;
        }
        // The current track has given its last sample: the queued one goes on in the same buffer.
        if (!next_)
            break;
        retired_ = std::exchange(current_, std::move(next_));
        frames_ = 0;
        ++changes_;
    }
}

} // namespace orro
