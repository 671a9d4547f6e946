// What the decoders of pcm_source.hpp share (inside audio/ only): the track opened as a regular file, and
// the step from a decoder's float samples to the stream's 16-bit ones.
#pragma once

#include "audio/decoder.hpp"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace orro {

// The track opened for reading as a regular file, as a stdio stream for the libraries that read one. Raises
// PlaybackError naming the path and the cause.
std::FILE* open_track_file(const std::string& path);

struct FileCloser {
    void operator()(std::FILE* f) const
    {
        if (f)
            std::fclose(f);
    }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// A decoder that gives float samples (full scale at 1.0) at a fixed rate and channel count; the reads of the
// stream get them as 16-bit samples, rounded and clipped.
class FloatSource : public PcmSource {
public:
    PcmFormat format() const override { return { rate_, channels_ }; }
    int read(std::uint8_t* dst, int bytes) override;
    // Up to `frames` interleaved frames into `dst`; 0 once the track has ended (a broken stream ends where
    // it breaks).
    virtual std::size_t read_float(float* dst, std::size_t frames) = 0;

protected:
    long rate_ = 0;
    int channels_ = 0;

private:
    std::vector<float> scratch_;
};

} // namespace orro
