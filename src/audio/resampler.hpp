// Sample-rate conversion of our own for playing through: a windowed-sinc filter whose position is kept
// exactly (as a fraction of whole numbers) from call to call, so that output frame j always stands at input
// instant j * in / out, however the input comes in pieces, and nothing of the last input is lost at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orro {

class Resampler {
public:
    // Interleaved signed 16-bit frames of `channels` samples, from `in_rate` to `out_rate` Hz (both > 0).
    Resampler(long in_rate, long out_rate, int channels);

    void put(const std::int16_t* samples, std::size_t frames);
    // The input is over: silence follows it, and the output ends with the last frame that stands before its
    // end (ceil(frames in * out / in) frames in all).
    void finish() { finished_ = true; }
    bool finished() const { return finished_; }

    // Frames that get() can give now: those whose filter reaches no input not yet put.
    std::size_t available() const;
    // Writes up to `frames` frames to `out`; answers how many.
    std::size_t get(std::int16_t* out, std::size_t frames);

    // Output frames in all for `input_frames` of input, once finished.
    std::uint64_t output_frames_for(std::uint64_t input_frames) const;
    std::uint64_t frames_in() const { return in_; }
    std::uint64_t frames_out() const { return out_; }

private:
    float input(std::uint64_t frame, int channel) const;
    void trim();

    std::uint64_t in_rate_;
    std::uint64_t out_rate_;
    int channels_;
    int half_ = 0; // input frames on either side of an output instant that the filter reaches
    std::vector<float> kernel_; // the filter at steps of 1 / PHASES input frame, from 0 to half_
    std::vector<std::int16_t> history_; // input frames from base_ on
    std::uint64_t base_ = 0;
    std::uint64_t in_ = 0; // input frames put
    std::uint64_t out_ = 0; // output frames given
    bool finished_ = false;
};

} // namespace orro
