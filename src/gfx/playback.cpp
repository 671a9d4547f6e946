#include "gfx/playback.hpp"

#include <SDL.h>
#include <SDL_mixer.h>
#include <cmath>
#include <filesystem>
#include <string>
#include <system_error>

namespace orro {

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

void PlaybackEngine::initialise()
{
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
}

void PlaybackEngine::shutdown()
{
    drop_track();
    if (is_initialised())
        Mix_CloseAudio();
    Mix_Quit();
    if (audio_started_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        audio_started_ = false;
    }
}

void PlaybackEngine::drop_track()
{
    if (music_) {
        Mix_HaltMusic();
        music_.reset();
    }
    started_ = false;
    end_ms_ = 0.0;
    last_ms_ = 0.0;
}

void PlaybackEngine::load(const std::string& path, double known_length)
{
    drop_track();
    if (!is_initialised())
        throw PlaybackError("no audio output");
    // Only a regular file (or a link to one) is handed to the decoder: opening a FIFO blocks until a writer
    // comes, and a device or a folder is no track either.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        throw PlaybackError(ec ? ec.message() : std::string("not a regular file"));
    Mix_Music* music = Mix_LoadMUS(path.c_str());
    if (!music)
        throw PlaybackError(Mix_GetError());
    music_.reset(music);
    if (std::isfinite(known_length) && known_length > 0.0)
        end_ms_ = known_length * 1000.0;
}

void PlaybackEngine::play()
{
    if (!music_)
        throw PlaybackError("no track loaded");
    // Loops 0: once through, so the position counts from the beginning to the end exactly once.
    if (Mix_PlayMusic(music_.get(), 0) != 0)
        throw PlaybackError(Mix_GetError());
    started_ = true;
    last_ms_ = 0.0;
}

void PlaybackEngine::pause()
{
    if (is_initialised())
        Mix_PauseMusic();
}

void PlaybackEngine::resume()
{
    if (is_initialised())
        Mix_ResumeMusic();
}

bool PlaybackEngine::ended() const
{
    return music_ && started_ && Mix_PlayingMusic() == 0;
}

double PlaybackEngine::position_ms()
{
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
    const double seconds = Mix_GetMusicPosition(music_.get());
    // -1 while ending (the mixer has just let go of the track) or from a decoder that cannot tell.
    if (!(seconds >= 0.0))
        return last_ms_;
    last_ms_ = seconds * 1000.0;
    return last_ms_;
}

PlaybackEngine& playback()
{
    // Never destroyed: the platform's shutdown closes it while SDL is still up; a destructor at exit would
    // run after SDL has gone.
    static PlaybackEngine* engine = new PlaybackEngine;
    return *engine;
}

} // namespace orro
