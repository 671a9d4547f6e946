#include "audio/resampler.hpp"

#include <algorithm>
#include <cmath>

namespace orro {
namespace {

constexpr int PHASES = 256; // kernel steps per input frame, read with linear interpolation between them
constexpr double ZERO_CROSSINGS = 16.0; // of the sinc on either side
constexpr double KAISER_BETA = 8.6; // some 85 dB of stop-band attenuation
constexpr double DOWN_CUTOFF = 0.95; // below the output's Nyquist frequency, when the rate goes down

// The modified Bessel function of order 0, by its series.
double bessel_i0(double x)
{
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 50; ++k) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
        if (term < 1e-12 * sum)
            break;
    }
    return sum;
}

} // namespace

Resampler::Resampler(long in_rate, long out_rate, int channels)
    : in_rate_(static_cast<std::uint64_t>(std::max(1L, in_rate)))
    , out_rate_(static_cast<std::uint64_t>(std::max(1L, out_rate)))
    , channels_(std::max(1, channels))
{
    if (in_rate_ == out_rate_)
        return;
    // A low-pass at the lower of the two Nyquist frequencies, in cycles per input frame.
    const double scale = in_rate_ < out_rate_
        ? 1.0
        : DOWN_CUTOFF * static_cast<double>(out_rate_) / static_cast<double>(in_rate_);
    half_ = static_cast<int>(std::ceil(ZERO_CROSSINGS / scale));
    kernel_.resize(static_cast<std::size_t>(half_ * PHASES + 2));
    const double i0_beta = bessel_i0(KAISER_BETA);
    for (std::size_t i = 0; i < kernel_.size(); ++i) {
        const double x = static_cast<double>(i) / PHASES;
        const double u = x / half_;
        if (u >= 1.0) {
            kernel_[i] = 0.0F;
            continue;
        }
        const double arg = M_PI * scale * x;
        const double sinc = x == 0.0 ? 1.0 : std::sin(arg) / arg;
        const double window = bessel_i0(KAISER_BETA * std::sqrt(1.0 - u * u)) / i0_beta;
        kernel_[i] = static_cast<float>(scale * sinc * window);
    }
}

void Resampler::put(const std::int16_t* samples, std::size_t frames)
{
    if (finished_ || frames == 0)
        return;
    history_.insert(history_.end(), samples, samples + frames * static_cast<std::size_t>(channels_));
    in_ += frames;
}

std::uint64_t Resampler::output_frames_for(std::uint64_t input_frames) const
{
    return (input_frames * out_rate_ + in_rate_ - 1) / in_rate_;
}

std::size_t Resampler::available() const
{
    std::uint64_t limit = 0;
    if (finished_ || half_ == 0) {
        limit = half_ == 0 ? in_ : output_frames_for(in_);
    } else {
        // Output j reaches input frame floor(j * in / out) + half_, which must have come.
        const auto reach = static_cast<std::uint64_t>(half_);
        if (in_ <= reach)
            return 0;
        limit = output_frames_for(in_ - reach);
    }
    return limit > out_ ? static_cast<std::size_t>(limit - out_) : 0;
}

float Resampler::input(std::uint64_t frame, int channel) const
{
    if (frame < base_ || frame >= in_)
        return 0.0F; // before the first input and after the last: silence
    return history_[static_cast<std::size_t>(frame - base_) * static_cast<std::size_t>(channels_)
        + static_cast<std::size_t>(channel)];
}

std::size_t Resampler::get(std::int16_t* out, std::size_t frames)
{
    const std::size_t n = std::min(frames, available());
    const auto ch = static_cast<std::size_t>(channels_);
    if (half_ == 0) {
        const auto from = static_cast<std::size_t>(out_ - base_) * ch;
        std::copy_n(history_.begin() + static_cast<std::ptrdiff_t>(from), n * ch, out);
        out_ += n;
        trim();
        return n;
    }
    std::vector<float> acc(ch);
    for (std::size_t f = 0; f < n; ++f, ++out_) {
        // The instant of this output frame in input frames: whole + fraction / out_rate_.
        const std::uint64_t pos = out_ * in_rate_;
        const std::uint64_t whole = pos / out_rate_;
        const double fraction = static_cast<double>(pos % out_rate_) / static_cast<double>(out_rate_);
        std::fill(acc.begin(), acc.end(), 0.0F);
        // Taps at input frames whole - half_ + 1 ... whole + half_, at distance |instant - frame|.
        for (int k = -half_ + 1; k <= half_; ++k) {
            const auto frame = static_cast<std::int64_t>(whole) + k;
            if (frame < 0)
                continue;
            const double distance = std::fabs(fraction - k) * PHASES;
            const auto i = static_cast<std::size_t>(distance);
            if (i + 1 >= kernel_.size())
                continue;
            const float t = static_cast<float>(distance - static_cast<double>(i));
            const float w = kernel_[i] + (kernel_[i + 1] - kernel_[i]) * t;
            for (std::size_t c = 0; c < ch; ++c)
                acc[c] += w * input(static_cast<std::uint64_t>(frame), static_cast<int>(c));
        }
        for (std::size_t c = 0; c < ch; ++c)
            out[f * ch + c] = static_cast<std::int16_t>(std::lround(std::clamp(acc[c], -32768.0F, 32767.0F)));
    }
    trim();
    return n;
}

void Resampler::trim()
{
    // The next output reaches back to input frame floor(out_ * in / out) - half_ + 1; what lies before
    // goes, a block at a time.
    const std::uint64_t whole = out_ * in_rate_ / out_rate_;
    const std::uint64_t keep
        = whole > static_cast<std::uint64_t>(half_) ? whole - static_cast<std::uint64_t>(half_) : 0;
    const std::uint64_t target = std::min(keep, in_);
    if (target < base_ + 4096)
        return;
    const std::uint64_t drop = target - base_;
    history_.erase(history_.begin(),
        history_.begin() + static_cast<std::ptrdiff_t>(drop * static_cast<std::uint64_t>(channels_)));
    base_ += drop;
}

} // namespace orro
