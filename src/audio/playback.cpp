#include "audio/playback.hpp"

#include "audio/decoder.hpp"
#include "audio/gapless.hpp"
#include "audio/mp3_decoder.hpp"
#include "base/regular_file.hpp"
#include "library/mp3_tags.hpp"

#include <SDL.h>
#include <SDL_mixer.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>

namespace orro {
namespace {

// A read-only view of the bytes [base, base + length) of an open file, as the mixer's stream: positions
// count from the window's start, a seek lands inside the window and a read never passes its end. The last
// `zeros` bytes of the window are not the file's but zero bytes after it.
struct FileWindow {
    int fd = -1;
    std::uint64_t base = 0;
    std::int64_t length = 0;
    std::int64_t pos = 0;
    std::int64_t zeros = 0;
};

FileWindow* window_of(SDL_RWops* rw)
{
    return static_cast<FileWindow*>(rw->hidden.unknown.data1);
}

Sint64 window_size(SDL_RWops* rw)
{
    return window_of(rw)->length;
}

Sint64 window_seek(SDL_RWops* rw, Sint64 offset, int whence)
{
    FileWindow* w = window_of(rw);
    Sint64 origin = 0;
    if (whence == RW_SEEK_CUR)
        origin = w->pos;
    else if (whence == RW_SEEK_END)
        origin = w->length;
    else if (whence != RW_SEEK_SET)
        return SDL_SetError("unknown seek origin");
    // Clamped without overflow: the result lies in [0, length].
    if (offset < -origin)
        return SDL_SetError("seek before the start of the audio");
    w->pos = offset > w->length - origin ? w->length : origin + offset;
    return w->pos;
}

size_t window_read(SDL_RWops* rw, void* dst, size_t size, size_t count)
{
    FileWindow* w = window_of(rw);
    if (size == 0 || count == 0)
        return 0;
    const auto left = static_cast<std::uint64_t>(w->length - w->pos);
    const std::uint64_t whole = std::min<std::uint64_t>(count, left / size);
    std::uint64_t want = whole * size;
    auto* out = static_cast<std::uint8_t*>(dst);
    // The file's part of the window, then its zero bytes.
    const auto file_part = static_cast<std::uint64_t>(w->length - w->zeros);
    const auto from_file = std::min(want,
        file_part > static_cast<std::uint64_t>(w->pos) ? file_part - static_cast<std::uint64_t>(w->pos) : 0);
    const ReadResult r = read_at(
        w->fd, w->base + static_cast<std::uint64_t>(w->pos), out, static_cast<std::size_t>(from_file));
    if (r.error != 0)
        SDL_SetError("cannot read the track: %s", std::strerror(r.error));
    std::uint64_t done = r.size; // fewer when the file shrank
    if (done == from_file && done < want) {
        std::memset(out + done, 0, static_cast<std::size_t>(want - done));
        done = want;
    }
    w->pos += static_cast<Sint64>(done);
    return static_cast<size_t>(done / size);
}

size_t window_write(SDL_RWops*, const void*, size_t, size_t)
{
    SDL_SetError("the track is read-only");
    return 0;
}

int window_close(SDL_RWops* rw)
{
    if (rw) {
        FileWindow* w = window_of(rw);
        ::close(w->fd);
        delete w;
        SDL_FreeRW(rw);
    }
    return 0;
}

} // namespace

SDL_RWops* open_audio_window(
    const std::string& path, std::uint64_t begin, std::uint64_t end, std::uint64_t zeros)
{
    // The reader found the track a regular file; the open does not wait and checks it again.
    OpenedFile opened = open_regular_file(path, LookFirst::No);
    if (opened.failure != OpenedFile::Failure::None)
        throw PlaybackError(describe_failure(opened));
    return open_audio_window(std::move(opened.fd), begin, end, zeros);
}

SDL_RWops* open_audio_window(FileDescriptor file, std::uint64_t begin, std::uint64_t end, std::uint64_t zeros)
{
    const int fd = file.release();
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) {
        ::close(fd);
        throw PlaybackError(SDL_GetError());
    }
    auto* w = new FileWindow;
    w->fd = fd;
    w->base = begin;
    w->zeros = static_cast<std::int64_t>(zeros);
    w->length = static_cast<std::int64_t>(std::max(begin, end) - begin + zeros);
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->hidden.unknown.data1 = w;
    rw->size = window_size;
    rw->seek = window_seek;
    rw->read = window_read;
    rw->write = window_write;
    rw->close = window_close;
    return rw;
}

PlaybackEngine::PlaybackEngine() = default;
PlaybackEngine::~PlaybackEngine()
{
    // Only an engine that opened the output closes it: the mixer is one per process.
    if (audio_started_)
        shutdown();
}

namespace {

// Only a regular file (or a link to one) is handed to a decoder: opening a FIFO blocks until a writer comes,
// and a device or a folder is no track either.
void check_regular_file(const std::string& path)
{
    if (const OpenedFile looked = look_at_file(path); looked.failure != OpenedFile::Failure::None)
        throw PlaybackError(describe_failure(looked));
}

} // namespace

void PlaybackEngine::MusicDeleter::operator()(_Mix_Music* music) const
{
    Mix_FreeMusic(music);
}

bool PlaybackEngine::is_initialised() const
{
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    return Mix_QuerySpec(&frequency, &format, &channels) != 0;
}

namespace {

// Set by SDL's event watch when an output device goes away; SDL keeps calling the audio callback of a
// device it has lost, in real time into nothing, so the engine must stop itself.
std::atomic<bool> g_output_lost { false };

int SDLCALL watch_output(void*, SDL_Event* event)
{
    if (event->type == SDL_AUDIODEVICEREMOVED && event->adevice.iscapture == 0)
        g_output_lost.store(true);
    return 1;
}

} // namespace

namespace {

// What the frame loop reads of the mixer's music stream, published by the mixer itself after each buffer (its
// post-mix callback runs on the audio thread, inside the lock that the mixer's own calls take) and by the
// engine after each of its commands. The mixer reads the track in its callback, under that lock: a read that
// hangs on a share holds every call into the mixer, but never these.
std::atomic<Mix_Music*> g_published_music { nullptr };
std::atomic<bool> g_music_playing { false };
std::atomic<double> g_music_seconds { -1.0 };
// When the audio callback last came to its end (steady clock, milliseconds): one that reads a track on a
// share that hangs does not come back.
std::atomic<std::int64_t> g_callback_done_ms { 0 };

std::int64_t steady_ms()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void publish_music_state()
{
    g_music_playing.store(Mix_PlayingMusic() != 0);
    Mix_Music* music = g_published_music.load();
    g_music_seconds.store(music ? Mix_GetMusicPosition(music) : -1.0);
}

void SDLCALL publish_after_mix(void*, Uint8*, int)
{
    publish_music_state();
    g_callback_done_ms.store(steady_ms());
}

} // namespace

bool PlaybackEngine::take_output_lost()
{
    return g_output_lost.exchange(false) && is_initialised();
}

void PlaybackEngine::hold_after_output_lost()
{
    held_ms_ = position_ms();
    drop_track();
    if (stream_)
        stream_->uninstall();
    own_decoding_ = false;
    if (is_initialised())
        Mix_CloseAudio();
    if (audio_started_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        audio_started_ = false;
    }
    held_ = true;
}

void PlaybackEngine::reopen_output()
{
    initialise();
    held_ = false;
}

void PlaybackEngine::initialise()
{
    static std::once_flag watching;
    std::call_once(watching, [] { SDL_AddEventWatch(watch_output, nullptr); });
    // A decoder that cannot be readied shows as a failing load with the mixer's text; only the output
    // matters here.
    Mix_Init(MIX_INIT_MP3);
    // The audio subsystem is ours to start and stop, so that a later start picks the driver anew.
    if (!audio_started_) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            throw PlaybackError(SDL_GetError());
        audio_started_ = true;
    }
    if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, MIX_DEFAULT_CHANNELS, 2048) != 0) {
        const std::string text = Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        audio_started_ = false;
        throw PlaybackError(text);
    }
    Mix_VolumeMusic(volume_ * MIX_MAX_VOLUME / 100);
    g_callback_done_ms.store(steady_ms());
    Mix_SetPostMix(publish_after_mix, nullptr);
    if (gapless_)
        install_gapless();
}

void PlaybackEngine::install_gapless()
{
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    if (!stream_ || Mix_QuerySpec(&frequency, &format, &channels) == 0)
        return;
    stream_->install(OutputSpec { frequency, format, channels });
    stream_->set_volume(volume_ * GaplessStream::MAX_VOLUME / 100);
}

void PlaybackEngine::shutdown()
{
    drop_track();
    own_decoding_ = false;
    if (stream_)
        stream_->uninstall();
    if (is_initialised())
        Mix_CloseAudio();
    Mix_Quit();
    if (audio_started_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        audio_started_ = false;
    }
}

bool PlaybackEngine::shutdown_within(std::chrono::milliseconds wait)
{
    const std::int64_t deadline = steady_ms() + wait.count();
    for (;;) {
        // A load that has come back is dropped; one still on its thread holds the close as a held callback.
        if (loader_.pending()) {
            try {
                (void)loader_.take();
            } catch (const std::exception&) {
            }
        }
        // The callback comes back every buffer (2,048 frames, 46 ms at 44.1 kHz); one that has not for
        // CALLBACK_HELD holds the device's lock, which the shutdown takes.
        // A load held on its thread by a read, also one superseded, is left to the process's end: the mixer
        // is not closed under it.
        const std::int64_t now = steady_ms();
        if (!is_initialised()
            || (loader_.running() == 0 && now - g_callback_done_ms.load() < CALLBACK_HELD.count())) {
            shutdown();
            return true;
        }
        if (now >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void PlaybackEngine::drop_track()
{
    if (music_) {
        // Not published any more before it is freed: the mixer's callback reads what is published.
        g_published_music.store(nullptr);
        Mix_HaltMusic();
        music_.reset();
        g_music_playing.store(false);
        g_music_seconds.store(-1.0);
    }
    pending_.reset();
    held_pause_.reset();
    // A load still on its thread is superseded: its result is dropped when it comes back.
    loader_.drop();
    play_when_loaded_ = false;
    pause_when_loaded_ = false;
    if (stream_)
        stream_->stop();
    gapless_loaded_ = false;
    started_ = false;
    paused_ = false;
    end_ms_ = 0.0;
    last_ms_ = 0.0;
    through_list_.reset();
    through_from_ = 0;
}

bool PlaybackEngine::loaded() const
{
    return music_ != nullptr || gapless_loaded_;
}

void PlaybackEngine::set_gapless(bool on)
{
    if (on == gapless_)
        return;
    drop_track();
    gapless_ = on;
    own_decoding_ = false;
    if (on) {
        if (!stream_)
            stream_ = std::make_unique<GaplessStream>();
        if (is_initialised())
            install_gapless();
    } else if (stream_) {
        stream_->uninstall();
    }
}

void PlaybackEngine::queue_next(const std::string& path, double known_length)
{
    if (!gapless_ || !stream_)
        throw PlaybackError("gapless playing is off");
    if (!is_initialised() || !stream_->installed())
        throw PlaybackError("no audio output");
    check_regular_file(path);
    stream_->queue(QueuedTrack { open_decoder(path), known_length, std::nullopt });
}

namespace {

std::unique_ptr<PcmSource> open_track(const std::string& path)
{
    check_regular_file(path);
    return open_decoder(path);
}

} // namespace

void PlaybackEngine::play_through(std::shared_ptr<const TrackList> list, std::size_t from)
{
    if (!gapless_ || !stream_)
        throw PlaybackError("gapless playing is off");
    if (!is_initialised() || !stream_->installed())
        throw PlaybackError("no audio output");
    through_list_ = list;
    through_from_ = from;
    // A track still loading: they follow it once it plays (finish_load).
    if (loader_.pending())
        return;
    stream_->play_through(std::move(list), from, open_track);
}

ThroughState PlaybackEngine::through_state()
{
    ThroughState t;
    if (!stream_)
        return t;
    const GaplessStream::Status s = stream_->status();
    t.changes = s.changes;
    t.index = s.index;
    t.next = s.next_index;
    t.ended = gapless_ && started_ && s.finished;
    return t;
}

std::vector<PassedOverTrack> PlaybackEngine::take_passed_over()
{
    return stream_ ? stream_->take_passed_over() : std::vector<PassedOverTrack> {};
}

void PlaybackEngine::clear_next()
{
    if (stream_)
        stream_->clear_queue();
}

bool PlaybackEngine::opens_a_list() const
{
    return stream_ && stream_->opens_a_list();
}

std::uint64_t PlaybackEngine::track_changes() const
{
    return stream_ ? stream_->status().changes : 0;
}

PlaybackEngine::LoadedTrack::LoadedTrack(LoadedTrack&& other) noexcept
    : music(std::exchange(other.music, nullptr))
    , decoder(std::move(other.decoder))
{
}

PlaybackEngine::LoadedTrack& PlaybackEngine::LoadedTrack::operator=(LoadedTrack&& other) noexcept
{
    std::swap(music, other.music);
    std::swap(decoder, other.decoder);
    return *this;
}

PlaybackEngine::LoadedTrack::~LoadedTrack()
{
    // A load whose result was dropped frees it on its own thread.
    if (music)
        Mix_FreeMusic(music);
}

namespace {

// What SDL keeps for the loader's thread (its last error text) goes with the work, also when it fails.
struct ThreadStateRelease {
    ThreadStateRelease() = default;
    ThreadStateRelease(const ThreadStateRelease&) = delete;
    ThreadStateRelease& operator=(const ThreadStateRelease&) = delete;
    ~ThreadStateRelease() { SDL_TLSCleanup(); }
};

// The mixer's music for the file, read through a window that holds its audio frames only: the mixer's own tag
// parsers crash on some valid tags (a long UTF-8 text in an ID3v2.3 tag), so every tag stays outside it. On
// the loader thread: the audio's extent is found and the mixer reads the track's first frames.
Mix_Music* load_mixer_music(const std::string& path)
{
    check_regular_file(path);
    AudioRange range;
    FileDescriptor file; // the one open of the track: the window reads the audio through it
    try {
        range = find_audio_range(path, &file);
    } catch (const Mp3Error& e) {
        throw PlaybackError(e.what());
    }
    // The mixer owns the window from here on and closes it, also when the load fails. It is asked for MP3
    // alone: by content it would hand a file without MPEG frames to its other decoders (one of them leaks
    // on every failed load) and report their reason instead of the MP3 decoder's. The window ends with
    // MIXER_TAIL zero bytes after the audio: the mixer looks for tags at the end of what it is given, and
    // the audio's own last bytes may look like one (an APE footer whose size would cut seconds off).
    Mix_Music* music = Mix_LoadMUSType_RW(
        open_audio_window(std::move(file), range.begin, range.end, MIXER_TAIL), MUS_MP3, 1);
    if (!music)
        throw PlaybackError(plain_mp3_failure(Mix_GetError()));
    return music;
}

} // namespace

void PlaybackEngine::load(const std::string& path, double known_length)
{
    drop_track();
    if (!is_initialised())
        throw PlaybackError("no audio output");
    // The mixer plays MP3 alone: a track of another format plays through our own decoding, gapless or not.
    const bool mixer_plays = decoder_row(path).mixer_plays;
    if (!gapless_ && !mixer_plays) {
        if (!stream_)
            stream_ = std::make_unique<GaplessStream>();
        if (!stream_->installed())
            install_gapless();
        own_decoding_ = true;
    } else if (!gapless_ && own_decoding_) {
        stream_->uninstall();
        own_decoding_ = false;
    }
    std::function<LoadedTrack()> work;
    if (own_decoding()) {
        if (!stream_ || !stream_->installed())
            throw PlaybackError("no audio output");
        work = [path] {
            const ThreadStateRelease release;
            LoadedTrack loaded;
            loaded.decoder = open_track(path);
            return loaded;
        };
    } else {
        work = [path] {
            const ThreadStateRelease release;
            LoadedTrack loaded;
            loaded.music = load_mixer_music(path);
            return loaded;
        };
    }
    if (!loader_.start(std::move(work), LOAD_WAIT)) {
        loading_path_ = path;
        loading_length_ = known_length;
        return;
    }
    take_in(std::move(*loader_.take()), path, known_length);
}

void PlaybackEngine::take_in(LoadedTrack loaded, const std::string& path, double known_length)
{
    if (own_decoding()) {
        pending_ = std::move(loaded.decoder);
        gapless_loaded_ = true;
        gapless_path_ = path;
        gapless_length_ = known_length;
        return;
    }
    music_.reset(std::exchange(loaded.music, nullptr));
    g_published_music.store(music_.get());
    if (std::isfinite(known_length) && known_length > 0.0)
        end_ms_ = known_length * 1000.0;
}

bool PlaybackEngine::callback_held() const
{
    return is_initialised() && steady_ms() - g_callback_done_ms.load() >= CALLBACK_HELD.count();
}

std::optional<std::string> PlaybackEngine::finish_load()
{
    if ((held_pause_ || held_volume_) && !callback_held()) {
        if (held_pause_) {
            if (*held_pause_)
                Mix_PauseMusic();
            else
                Mix_ResumeMusic();
            held_pause_.reset();
        }
        if (std::exchange(held_volume_, false))
            Mix_VolumeMusic(volume_ * MIX_MAX_VOLUME / 100);
    }
    if (!loader_.pending())
        return std::nullopt;
    const bool play_it = std::exchange(play_when_loaded_, false);
    const bool pause_it = std::exchange(pause_when_loaded_, false);
    try {
        std::optional<LoadedTrack> loaded = loader_.take();
        if (!loaded) {
            play_when_loaded_ = play_it;
            pause_when_loaded_ = pause_it;
            return std::nullopt;
        }
        take_in(std::move(*loaded), loading_path_, loading_length_);
        if (play_it) {
            play();
            if (pause_it)
                pause();
            // The tracks to follow were given while it loaded.
            if (gapless_ && through_list_)
                stream_->play_through(through_list_, through_from_, open_track);
        }
    } catch (const std::exception& e) {
        return std::string(e.what());
    }
    return std::nullopt;
}

std::string PlaybackEngine::mixer_title_tag() const
{
    const char* title = music_ ? Mix_GetMusicTitleTag(music_.get()) : nullptr;
    return title ? title : "";
}

void PlaybackEngine::play_gapless()
{
    if (!gapless_loaded_)
        throw PlaybackError("no track loaded");
    // Played again: the track is opened anew, so that it starts from its beginning.
    if (!pending_)
        pending_ = open_decoder(gapless_path_);
    stream_->start(QueuedTrack { std::move(pending_), gapless_length_, std::nullopt });
    started_ = true;
    paused_ = false;
    last_ms_ = 0.0;
}

void PlaybackEngine::play()
{
    if (loader_.pending()) {
        play_when_loaded_ = true;
        pause_when_loaded_ = false;
        return;
    }
    if (own_decoding()) {
        play_gapless();
        return;
    }
    if (!music_)
        throw PlaybackError("no track loaded");
    // Loops 0: once through, so the position counts from the beginning to the end exactly once. Playing
    // also ends a pause.
    held_pause_.reset();
    if (Mix_PlayMusic(music_.get(), 0) != 0)
        throw PlaybackError(Mix_GetError());
    publish_music_state();
    started_ = true;
    paused_ = false;
    last_ms_ = 0.0;
}

void PlaybackEngine::pause()
{
    if (loader_.pending())
        pause_when_loaded_ = play_when_loaded_;
    paused_ = started_;
    // Our own decoding pauses in its hook, which the mixer's pause does not reach: no call into the mixer,
    // so that a read that hangs in the hook does not hold the pause.
    if (own_decoding() && stream_)
        stream_->set_paused(true);
    else if (callback_held())
        held_pause_ = true;
    else if (is_initialised())
        Mix_PauseMusic();
}

void PlaybackEngine::resume()
{
    pause_when_loaded_ = false;
    paused_ = false;
    if (own_decoding() && stream_)
        stream_->set_paused(false);
    else if (callback_held())
        held_pause_ = false;
    else if (is_initialised())
        Mix_ResumeMusic();
}

bool PlaybackEngine::ended() const
{
    if (own_decoding())
        return started_ && stream_ && stream_->status().finished;
    return music_ && started_ && !g_music_playing.load();
}

double PlaybackEngine::gapless_position_ms()
{
    const GaplessStream::Status s = stream_->status();
    if (!s.has_track)
        return 0.0;
    const double played = static_cast<double>(s.frames) * 1000.0 / stream_->output().rate;
    // At the end: the length the caller gave, else what was played.
    if (s.finished && std::isfinite(s.known_length) && s.known_length > 0.0)
        return s.known_length * 1000.0;
    return played;
}

double PlaybackEngine::position_ms()
{
    if (own_decoding())
        return started_ && stream_ ? gapless_position_ms() : 0.0;
    if (!music_ || !started_)
        return 0.0;
    // A paused track still counts as playing; no music playing means the track has run to its end.
    if (ended()) {
        if (end_ms_ <= 0.0) {
            const double duration = Mix_MusicDuration(music_.get());
            end_ms_ = duration > 0.0 ? duration * 1000.0 : last_ms_;
        }
        return end_ms_;
    }
    const double seconds = g_music_seconds.load();
    // -1 while ending (the mixer has just let go of the track) or from a decoder that cannot tell.
    if (!(seconds >= 0.0))
        return last_ms_;
    last_ms_ = seconds * 1000.0;
    return last_ms_;
}

void PlaybackEngine::set_volume(int percent)
{
    volume_ = std::clamp(percent, 0, 100);
    if (stream_)
        stream_->set_volume(volume_ * GaplessStream::MAX_VOLUME / 100);
    if (callback_held())
        held_volume_ = true;
    else if (is_initialised())
        Mix_VolumeMusic(volume_ * MIX_MAX_VOLUME / 100);
}

void PlaybackEngine::seek_ms(double ms)
{
    if (!started_)
        return;
    ms = std::isfinite(ms) ? std::max(0.0, ms) : 0.0;
    if (own_decoding()) {
        seek_gapless(ms);
        return;
    }
    if (!music_)
        return;
    const double length_ms = end_ms_ > 0.0 ? end_ms_ : Mix_MusicDuration(music_.get()) * 1000.0;
    if (length_ms > 0.0)
        ms = std::min(ms, length_ms);
    // A track that has ended plays again, from the new place.
    if (Mix_PlayingMusic() == 0) {
        if (Mix_PlayMusic(music_.get(), 0) != 0) {
            publish_music_state();
            throw PlaybackError(Mix_GetError());
        }
        paused_ = false;
    }
    if (Mix_SetMusicPosition(ms / 1000.0) != 0) {
        publish_music_state();
        throw PlaybackError(Mix_GetError());
    }
    publish_music_state();
    last_ms_ = ms;
}

void PlaybackEngine::seek_gapless(double ms)
{
    if (!stream_ || !stream_->installed())
        return;
    const GaplessStream::Status s = stream_->status();
    // The track that plays: one of the list once it has taken over, else the one loaded.
    std::string path = gapless_path_;
    double length = gapless_length_;
    std::size_t from = through_from_;
    if (s.index && through_list_ && *s.index < through_list_->size()) {
        const Track& track = *(*through_list_)[*s.index];
        path = track.file().str();
        length = track.length;
        from = *s.index + 1;
    }
    if (std::isfinite(length) && length > 0.0)
        ms = std::min(ms, length * 1000.0);
    check_regular_file(path);
    auto decoder = open_decoder(path);
    const auto rate = static_cast<double>(decoder->format().rate);
    const std::uint64_t reached = decoder->seek(static_cast<std::uint64_t>(ms * rate / 1000.0));
    const double reached_ms = static_cast<double>(reached) * 1000.0 / rate;
    const auto first_frame
        = static_cast<std::uint64_t>(reached_ms * static_cast<double>(stream_->output().rate) / 1000.0);
    stream_->start(QueuedTrack { std::move(decoder), length, s.index }, first_frame, paused_);
    // What followed the track follows it again.
    if (through_list_)
        stream_->play_through(through_list_, from, open_track);
    last_ms_ = reached_ms;
}

PlaybackEngine& playback()
{
    // Never destroyed: the platform's shutdown closes it while SDL is still up; a destructor at exit would
    // run after SDL has gone.
    static PlaybackEngine* engine = new PlaybackEngine;
    return *engine;
}

} // namespace orro
