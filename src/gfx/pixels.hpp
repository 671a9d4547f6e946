// Internal to src/gfx: a colour in the packed form of a surface's pixels (ARGB8888) and the rows of those
// pixels, shared by the surface and the drawing operations.
#pragma once

#include "base/geometry.hpp"

#include <SDL.h>
#include <cstddef>
#include <cstdint>

namespace orro::detail {

constexpr std::uint32_t pack(Color c)
{
    return (std::uint32_t { c.a } << 24) | (std::uint32_t { c.r } << 16) | (std::uint32_t { c.g } << 8) | c.b;
}

constexpr Color unpack(std::uint32_t p)
{
    return { static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
        static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(p >> 24) };
}

inline std::uint32_t* row_ptr(SDL_Surface* s, int y)
{
    return reinterpret_cast<std::uint32_t*>(
        static_cast<std::uint8_t*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch);
}

} // namespace orro::detail
