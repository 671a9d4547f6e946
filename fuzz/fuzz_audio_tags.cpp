// The FLAC, Ogg and MP4 readers over arbitrary bytes: every reader reads every input (a file of one format
// is bad input to the others), asked for texts and the picture. The readers take a path, so the bytes go to
// an in-memory file opened through /proc.
#include "library/audio_tags.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

int memory_fd()
{
    static const int fd = memfd_create("orro-fuzz-tags", 0);
    return fd;
}

void check(const orro::AudioTags& t)
{
    if (t.length < 0.0 || t.length != t.length)
        __builtin_trap(); // a playing time is never negative or NaN
    if (t.picture && t.picture->size() > orro::MAX_PICTURE_BYTES)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const int fd = memory_fd();
    if (ftruncate(fd, 0) != 0 || (size > 0 && pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)))
        return 0;
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    const orro::ReadRequest want { true, true };
    try {
        check(orro::read_flac_tags(path, want));
        check(orro::read_ogg_tags(path, want));
        check(orro::read_mp4_tags(path, want));
    } catch (const orro::Mp3Error&) {
    }
    return 0;
}
