// A 64-bit fold of a few values: what a screen's drawing reads, so that two frames can be told apart
// without drawing either.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace orro {

class Fingerprint {
public:
    Fingerprint& add(std::uint64_t v)
    {
        // splitmix64's mixing of each value into the running state.
        std::uint64_t z = state_ + 0x9e3779b97f4a7c15ULL + v;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        state_ = z ^ (z >> 31);
        return *this;
    }
    Fingerprint& add_signed(long long v) { return add(static_cast<std::uint64_t>(v)); }
    template <typename T> Fingerprint& add(const std::optional<T>& v)
    {
        add(v.has_value() ? 1U : 0U);
        return v ? add(static_cast<std::uint64_t>(*v)) : *this;
    }
    Fingerprint& add(std::string_view text)
    {
        add(text.size());
        for (const char c : text)
            add(static_cast<unsigned char>(c));
        return *this;
    }
    std::uint64_t value() const { return state_; }

private:
    std::uint64_t state_ = 0;
};

} // namespace orro
