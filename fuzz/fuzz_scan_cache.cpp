// Reading a scan cache from arbitrary bytes: the file is refused with a reason or read whole, never more than
// its bounds allow, and every record read points into the records (the playlists' tracks). The key is the
// one the seeds are written with (make_seeds: the folder "/music" as a tree with playlists).
#include "library/scan_cache.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace orro;
    static const std::string file = [] {
        // The input's file goes when the fuzzer exits.
        std::atexit([] { ::unlink(("/tmp/orro-fuzz-scan-cache-" + std::to_string(::getpid())).c_str()); });
        return "/tmp/orro-fuzz-scan-cache-" + std::to_string(::getpid());
    }();
    if (std::FILE* f = std::fopen(file.c_str(), "wb")) {
        if (size > 0)
            std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    LibraryOptions options;
    options.scan.recursive = true;
    options.scan.collection = true;
    options.playlists = true;
    options.stamps = true;
    std::string why;
    const std::optional<LibraryRecords> read
        = read_scan_cache(file, scan_cache_key("/music", options), "/music", why);
    if (!read) {
        if (why.empty())
            __builtin_trap(); // a refusal always says why
        return 0;
    }
    std::size_t bytes = 0;
    for (const Track& t : read->tracks)
        bytes += t.title().size() + t.file().str().size() + t.album().size() + t.artist().size();
    for (const Playlist& p : read->playlists)
        for (const Track* t : p.tracks)
            if (t < read->tracks.data() || t >= read->tracks.data() + read->tracks.size())
                __builtin_trap();
    return bytes == static_cast<std::size_t>(-1) ? 1 : 0;
}
