// The playback engine's load path over arbitrary bytes: the tag reader finds the audio, and the mixer (dummy
// audio output) opens only what lies in the read window. Any file may fail to load; none may crash.
#include "audio/playback.hpp"

#include <SDL.h>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

int memory_fd()
{
    static const int fd = memfd_create("orro-fuzz-playback.mp3", 0);
    return fd;
}

} // namespace

// SDL2_mixer 2.6 does not free the tag texts its MP3 loader has read when a later tag of the window's bytes
// is corrupt (bytes that only look like a tag stay in the audio): a few bytes lost per such failed load,
// inside Mix_LoadMUSType_RW, which this target cannot mend. Any other leak still fails the run. The library
// is built without frame pointers, so the stack of an allocation is walked in full to reach the loader.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:Mix_LoadMUSType_RW\n";
}

extern "C" const char* __asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    SDL_Init(0);
    orro::playback().initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const int fd = memory_fd();
    if (ftruncate(fd, 0) != 0 || (size > 0 && pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)))
        return 0;
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    orro::PlaybackEngine& engine = orro::playback();
    try {
        engine.load(path);
        engine.play();
        (void)engine.position_ms();
        engine.pause();
    } catch (const orro::PlaybackError&) {
    }
    return 0;
}
