// The audio side started for the engine's tests: SDL's events and timer with the dummy audio driver (the
// engine opens its output itself). No display, no font.
#pragma once

namespace orro::test {

// Starts SDL's events and timer once for the whole test program, the dummy audio driver chosen unless the
// environment names another.
void ensure_sound();

} // namespace orro::test
