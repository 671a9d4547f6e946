// Colours, points and rectangles in whole pixels: the value types every screen and widget draws with.
#pragma once

#include <algorithm>
#include <cstdint>
#include <ostream>

namespace orro {

struct Color {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 255;

    constexpr bool operator==(const Color&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Color& c)
{
    return os << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ")";
}

struct Point {
    int x = 0;
    int y = 0;

    constexpr bool operator==(const Point&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Point& p)
{
    return os << "(" << p.x << ", " << p.y << ")";
}

// A rectangle (x, y, w, h). A point is inside when x <= px < x + w and y <= py < y + h.
struct Rect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;

    constexpr bool operator==(const Rect&) const = default;

    [[nodiscard]] constexpr int left() const { return x; }
    [[nodiscard]] constexpr int top() const { return y; }
    [[nodiscard]] constexpr int right() const { return x + w; }
    [[nodiscard]] constexpr int bottom() const { return y + h; }
    [[nodiscard]] constexpr bool empty() const { return w <= 0 || h <= 0; }

    // Centring rounds down: the centre is (x + w // 2, y + h // 2).
    [[nodiscard]] constexpr Point center() const { return { x + floor_div(w, 2), y + floor_div(h, 2) }; }
    [[nodiscard]] constexpr Point mid_top() const { return { x + floor_div(w, 2), y }; }

    [[nodiscard]] constexpr bool contains(int px, int py) const
    {
        return x <= px && px < x + w && y <= py && py < y + h;
    }
    [[nodiscard]] constexpr bool contains(Point p) const { return contains(p.x, p.y); }

    // Edges are summed in 64 bits, so that a rectangle reaching past the int range still meets others
    // rightly.
    [[nodiscard]] constexpr Rect intersection(const Rect& o) const
    {
        const int l = std::max(x, o.x);
        const int t = std::max(y, o.y);
        const std::int64_t r = std::min(std::int64_t { x } + w, std::int64_t { o.x } + o.w);
        const std::int64_t b = std::min(std::int64_t { y } + h, std::int64_t { o.y } + o.h);
        if (r <= l || b <= t)
            return { l, t, 0, 0 };
        return { l, t, static_cast<int>(r - l), static_cast<int>(b - t) };
    }

    [[nodiscard]] constexpr Rect moved(int dx, int dy) const { return { x + dx, y + dy, w, h }; }
    [[nodiscard]] constexpr Rect with_y(int ny) const { return { x, ny, w, h }; }
    // Grown by dw and dh about the centre: dw / 2 more on each side (a negative amount shrinks).
    [[nodiscard]] constexpr Rect inflated(int dw, int dh) const
    {
        return { x - floor_div(dw, 2), y - floor_div(dh, 2), w + dw, h + dh };
    }
    // This rectangle's size placed with its centre, top-left or mid-top on a point.
    [[nodiscard]] constexpr Rect centered_on(Point c) const
    {
        return { c.x - floor_div(w, 2), c.y - floor_div(h, 2), w, h };
    }
    [[nodiscard]] constexpr Rect with_top_left(Point p) const { return { p.x, p.y, w, h }; }
    [[nodiscard]] constexpr Rect with_mid_top(Point p) const { return { p.x - floor_div(w, 2), p.y, w, h }; }

    static constexpr int floor_div(int a, int b)
    {
        const int q = a / b;
        return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
    }
};

inline std::ostream& operator<<(std::ostream& os, const Rect& r)
{
    return os << "(" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << ")";
}

// Layout arithmetic done in 64 bits comes back to a coordinate here: far beyond any surface, and small enough
// that a coordinate plus any size still fits an int.
constexpr int COORD_LIMIT = 1 << 29;
constexpr int clamp_coord(std::int64_t v)
{
    return static_cast<int>(std::clamp<std::int64_t>(v, -COORD_LIMIT, COORD_LIMIT));
}
constexpr int clamp_coord(double v)
{
    if (!(v == v))
        return 0;
    return static_cast<int>(std::clamp(v, -double(COORD_LIMIT), double(COORD_LIMIT)));
}

// Python-style integer division, rounding toward minus infinity.
constexpr int floor_div(int a, int b)
{
    return Rect::floor_div(a, b);
}

} // namespace orro
