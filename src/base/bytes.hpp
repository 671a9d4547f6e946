// Integers read from bytes in a file's order: big- and little-endian fields and ID3v2's "synchsafe" integers.
// Every reader of outside bytes (tags, the audio's frames, pictures) reads its fields through these. The
// caller has checked that the bytes are there.
#pragma once

#include <cstdint>
#include <optional>

namespace orro::bytes {

constexpr std::uint32_t be16(const std::uint8_t* p)
{
    return (std::uint32_t { p[0] } << 8) | std::uint32_t { p[1] };
}

constexpr std::uint32_t be24(const std::uint8_t* p)
{
    return (std::uint32_t { p[0] } << 16) | (std::uint32_t { p[1] } << 8) | std::uint32_t { p[2] };
}

constexpr std::uint32_t be32(const std::uint8_t* p)
{
    return (std::uint32_t { p[0] } << 24) | (std::uint32_t { p[1] } << 16) | (std::uint32_t { p[2] } << 8)
        | std::uint32_t { p[3] };
}

constexpr std::uint32_t le16(const std::uint8_t* p)
{
    return (std::uint32_t { p[1] } << 8) | std::uint32_t { p[0] };
}

constexpr std::uint32_t le32(const std::uint8_t* p)
{
    return (std::uint32_t { p[3] } << 24) | (std::uint32_t { p[2] } << 16) | (std::uint32_t { p[1] } << 8)
        | std::uint32_t { p[0] };
}

// A 28-bit "synchsafe" integer: four bytes of seven bits each. Nullopt when a high bit is set.
constexpr std::optional<std::uint32_t> syncsafe32(const std::uint8_t* p)
{
    if ((p[0] | p[1] | p[2] | p[3]) & 0x80)
        return std::nullopt;
    return (std::uint32_t { p[0] } << 21) | (std::uint32_t { p[1] } << 14) | (std::uint32_t { p[2] } << 7)
        | std::uint32_t { p[3] };
}

} // namespace orro::bytes
