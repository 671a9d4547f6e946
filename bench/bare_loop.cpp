// The floor of the idle-CPU figures: a bare SDL loop in a window of the player's size that fills the whole
// window and presents it 20 times a second, with the same window set-up as the player (full-screen, window
// surface without a GL texture behind it) and the same way of waiting for the next frame.
//
//   bare_loop [WIDTH HEIGHT]      runs until the window is closed, Escape is pressed or SIGTERM comes
//
// BARE_EXIT_AFTER_FRAMES=N ends it once N frames have been presented, as ORRO_EXIT_AFTER_FRAMES does the
// player: the start-up benchmark times a bare window's start-up to its first frame this way.
#include <SDL.h>
#include <cstdint>
#include <cstdlib>

int main(int argc, char** argv)
{
    const int width = argc > 2 ? std::atoi(argv[1]) : 480;
    const int height = argc > 2 ? std::atoi(argv[2]) : 320;
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS) != 0) {
        SDL_Log("SDL_Init: %s", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow(
        "Bare loop", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height, SDL_WINDOW_FULLSCREEN);
    if (window == nullptr) {
        SDL_Log("SDL_CreateWindow: %s", SDL_GetError());
        return 1;
    }
    const char* exit_text = std::getenv("BARE_EXIT_AFTER_FRAMES");
    const long exit_after = exit_text != nullptr ? std::atol(exit_text) : 0;
    long presented = 0;
    constexpr std::uint64_t frame_ms = 1000 / 20;
    std::uint64_t last = 0;
    std::uint8_t shade = 0;
    bool running = true;
    while (running) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_QUIT || (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE))
                running = false;
        }
        SDL_Surface* surface = SDL_GetWindowSurface(window);
        if (surface != nullptr) {
            ++shade;
            SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, shade, 32, 40));
            SDL_UpdateWindowSurface(window);
            if (exit_after > 0 && ++presented >= exit_after)
                break;
        }
        const std::uint64_t due = last + frame_ms;
        std::uint64_t now = SDL_GetTicks64();
        while (last != 0 && now < due) {
            SDL_Delay(static_cast<std::uint32_t>(due - now));
            now = SDL_GetTicks64();
        }
        last = now;
    }
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
