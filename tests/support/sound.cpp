/*
 * Starts SDL's timer and events for sound tests, and throws when SDL cannot start.
 */
#include "support/sound.hpp"

#include <SDL.h>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace orro::test {

void ensure_sound()
{
    static bool started = false;
    if (started)
        return;
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_EVENTS) != 0)
        throw std::runtime_error(std::string("cannot start SDL: ") + SDL_GetError());
    // Set only after success, so a call after a failure tries again.
    started = true;
}

} // namespace orro::test
