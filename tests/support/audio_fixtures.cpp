#include "support/audio_fixtures.hpp"

#include <cmath>
#include <fstream>

namespace orro::test {

std::vector<std::uint8_t> silent_mp3_frames(int frames)
{
    // Header FF FB 90 00: MPEG-1, Layer III, no CRC, 128 kbit/s, 44100 Hz, no padding, stereo. A frame is
    // 144 * 128000 / 44100 = 417 bytes; zero side information and main data decode as silence.
    constexpr std::size_t FRAME_BYTES = 417;
    std::vector<std::uint8_t> out;
    out.reserve(FRAME_BYTES * static_cast<std::size_t>(std::max(frames, 0)));
    for (int i = 0; i < frames; ++i) {
        const std::size_t at = out.size();
        out.resize(at + FRAME_BYTES, 0);
        out[at] = 0xFF;
        out[at + 1] = 0xFB;
        out[at + 2] = 0x90;
        out[at + 3] = 0x00;
    }
    return out;
}

void write_silent_mp3(
    const std::filesystem::path& path, double seconds, const std::vector<std::uint8_t>& prefix)
{
    const int frames = static_cast<int>(std::ceil(seconds / MP3_FRAME_SECONDS));
    const std::vector<std::uint8_t> audio = silent_mp3_frames(frames);
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(prefix.data()), static_cast<std::streamsize>(prefix.size()));
    f.write(reinterpret_cast<const char*>(audio.data()), static_cast<std::streamsize>(audio.size()));
}

} // namespace orro::test
