// The way the program does not play a list through, for comparison (scripts/bench_gap.py --mixer-hook): the
// mixer's own music stream, the next track started from its "music finished" callback. Plays the files given
// once each, in order, through SDL's default audio driver (the disk driver, for the measurement) with an
// audio buffer of BUFFER frames, then waits a second and ends.
//   mixer_gap_bench BUFFER FILE...
#include <SDL.h>
#include <SDL_mixer.h>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

std::vector<Mix_Music*> g_tracks;
std::atomic<std::size_t> g_next { 1 };
std::atomic<bool> g_done { false };

// Runs on the audio thread, inside the mixer's music loop (the mixer holds the audio lock there).
void SDLCALL finished()
{
    const std::size_t i = g_next.fetch_add(1);
    if (i < g_tracks.size())
        Mix_PlayMusic(g_tracks[i], 0);
    else
        g_done = true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: mixer_gap_bench BUFFER FILE...\n");
        return 2;
    }
    const int buffer = std::atoi(argv[1]);
    if (SDL_Init(SDL_INIT_AUDIO) != 0 || Mix_Init(MIX_INIT_MP3) == 0) {
        std::fprintf(stderr, "mixer_gap_bench: %s\n", SDL_GetError());
        return 1;
    }
    if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, MIX_DEFAULT_CHANNELS, buffer) != 0) {
        std::fprintf(stderr, "mixer_gap_bench: %s\n", Mix_GetError());
        return 1;
    }
    for (int i = 2; i < argc; ++i) {
        Mix_Music* music = Mix_LoadMUS(argv[i]);
        if (!music) {
            std::fprintf(stderr, "mixer_gap_bench: %s: %s\n", argv[i], Mix_GetError());
            return 1;
        }
        g_tracks.push_back(music);
    }
    Mix_HookMusicFinished(finished);
    Mix_PlayMusic(g_tracks[0], 0);
    while (!g_done)
        SDL_Delay(10);
    SDL_Delay(1000);
    Mix_HookMusicFinished(nullptr);
    Mix_HaltMusic();
    for (Mix_Music* music : g_tracks)
        Mix_FreeMusic(music);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_Quit();
    return 0;
}
