// The MP3 metadata reader over arbitrary bytes: tags, playing time, first picture and artist. The reader
// takes a path, so the bytes go to an in-memory file opened through /proc.
#include "library/mp3_tags.hpp"
#include "library/tag_reader.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

const std::string& memory_file()
{
    static const std::string path = [] {
        const int fd = memfd_create("orro-fuzz.mp3", 0);
        return "/proc/self/fd/" + std::to_string(fd);
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string& path = memory_file();
    const int fd = std::stoi(path.substr(path.rfind('/') + 1));
    if (ftruncate(fd, 0) != 0 || (size > 0 && pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)))
        return 0;
    try {
        const orro::Mp3Metadata meta = orro::read_mp3_metadata(path);
        if (meta.length < 0.0 || meta.length != meta.length)
            __builtin_trap(); // a playing time is never negative or NaN
        (void)orro::read_cover_and_artist(path);
    } catch (const orro::Mp3Error&) {
    }
    return 0;
}
