// A 64-bit fold of a few values: what a screen's drawing reads, so that two frames can be told apart
// without drawing either.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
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

// FNV-1a over bytes, going on from `h` (FNV_OFFSET to begin): what a file written by this program keeps to
// find its own bytes changed, and names a file by what it is for. Stable across versions and machines.
inline constexpr std::uint64_t FNV_OFFSET = 14695981039346656037ULL;
inline std::uint64_t fnv1a(std::uint64_t h, std::string_view bytes)
{
    for (const char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ULL;
    }
    return h;
}
inline std::uint64_t fnv1a(std::string_view bytes)
{
    return fnv1a(FNV_OFFSET, bytes);
}

// The value as 16 lower-case hexadecimal digits.
inline std::string hex16(std::uint64_t v)
{
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string s(16, '0');
    for (int i = 15; i >= 0; --i, v >>= 4)
        s[static_cast<std::size_t>(i)] = DIGITS[v & 0xF];
    return s;
}

} // namespace orro
