// MP3 audio for tests that play: streams of silent MPEG-1 Layer III frames that the real decoder accepts.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace orro::test {

// One frame holds 1152 samples at 44100 Hz: about 26.1 ms.
constexpr double MP3_FRAME_SECONDS = 1152.0 / 44100.0;

// `frames` silent frames (128 kbit/s, 44100 Hz, stereo), with no tag.
std::vector<std::uint8_t> silent_mp3_frames(int frames);
// Writes `prefix` (a tag, maybe empty) followed by silent frames lasting at least `seconds`.
void write_silent_mp3(
    const std::filesystem::path& path, double seconds, const std::vector<std::uint8_t>& prefix = {});

} // namespace orro::test
