// What the MP3 reader's tests share: streams of a given format, a short one with an Info frame, and a fixture
// that writes files to a folder of its own.
#pragma once

#include "library/mp3_tags.hpp"
#include "support/mp3_fixtures.hpp"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace orro::fixtures {

using Values = std::vector<std::string>;

inline double frame_seconds(const FrameFormat& f)
{
    return static_cast<double>(samples_per_frame(f)) / f.sample_rate;
}

inline StreamParams stream(FrameFormat f, std::vector<int> bitrates, int frames,
    StreamHeader header = StreamHeader::None, bool lame = false)
{
    StreamParams s;
    s.format = f;
    s.bitrates = std::move(bitrates);
    s.frames = frames;
    s.header = header;
    s.lame = lame;
    return s;
}

inline const FrameFormat MPEG1 {};
inline const FrameFormat MPEG2 { Mpeg::V2, 3, 22050, false };

inline ByteVec small_audio()
{
    return mpeg_stream(stream(MPEG1, { 128 }, 20, StreamHeader::Info));
}

inline TagParams tag_of(int version, std::vector<Id3Frame> frames)
{
    TagParams t;
    t.version = version;
    t.frames = std::move(frames);
    return t;
}

// A title, an album and an artist frame.
inline std::vector<Id3Frame> three_frames(Enc enc = Enc::Latin1)
{
    // "ÿà" is FF E0 in Latin-1: a false sync that unsynchronisation must escape.
    return { text_frame("TIT2", { "Tÿàtle" }, enc), text_frame("TALB", { "Album ÿ" }, enc),
        text_frame("TPE1", { "Artist" }, enc) };
}

// Writes fixtures to a folder of their own and reads them.
class Mp3ReaderTest : public ::testing::Test {
protected:
    std::string write(const std::string& name, const ByteVec& bytes)
    {
        const auto path = dir / name;
        write_file(path, bytes);
        return path.string();
    }
    Mp3Metadata read(const ByteVec& bytes) { return read_mp3_metadata(write("f.mp3", bytes)); }

    TempDir dir;
};

} // namespace orro::fixtures
