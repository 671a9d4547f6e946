// The decoders of FLAC, Ogg Vorbis, Opus and MP4 audio over arbitrary bytes: the same bytes under each
// format's suffix, opened through the format table, read to their end (at most a few seconds of samples) and
// sought. The decoders take a path and choose by its suffix, so the bytes go to files in a folder of their
// own.
#include "audio/pcm_source.hpp"
#include "audio/playback.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace {

// The inputs' folder, made at the first input and removed with its files when the fuzzer exits.
class InputFolder {
public:
    InputFolder()
    {
        char name[] = "/tmp/orro-fuzz-decoders-XXXXXX";
        if (const char* made = ::mkdtemp(name))
            path_ = made;
    }
    ~InputFolder()
    {
        std::error_code ignored;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ignored);
    }
    InputFolder(const InputFolder&) = delete;
    InputFolder& operator=(const InputFolder&) = delete;
    const std::string& path() const { return path_.empty() ? fallback_ : path_; }

private:
    std::string path_;
    std::string fallback_ = "/tmp";
};

const std::string& folder()
{
    static const InputFolder dir;
    return dir.path();
}

// Reads up to `bytes` of samples; a read that gives nothing ends it.
void drain(orro::PcmSource& source, std::size_t bytes)
{
    std::vector<std::uint8_t> buf(16384);
    const int frame = source.format().frame_bytes();
    if (frame <= 0)
        __builtin_trap(); // an opened source always has a form
    while (bytes > 0) {
        const int got = source.read(buf.data(), static_cast<int>(buf.size()) / frame * frame);
        if (got < 0 || got % frame != 0)
            __builtin_trap(); // whole frames, never a negative count
        if (got == 0)
            break;
        bytes -= std::min(bytes, static_cast<std::size_t>(got));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    for (const char* suffix : { ".flac", ".ogg", ".opus", ".m4a" }) {
        const std::string path = folder() + "/input" + suffix;
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        }
        try {
            const auto source = orro::open_decoder(path);
            drain(*source, 4u << 20);
            (void)source->seek(4800);
            drain(*source, 64u << 10);
        } catch (const orro::PlaybackError&) {
        }
    }
    return 0;
}
