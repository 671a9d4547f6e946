#include "gfx/drawing.hpp"

#include "gfx/pixels.hpp"

#include <SDL.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

namespace orro {

using detail::pack;
using detail::row_ptr;

namespace {

// n pixels set to px with ordinary (cached) 16-byte stores: what is filled is drawn over next and then
// shown, so it should stay in the cache (SDL's own fill streams past it).
void fill_pixels(std::uint32_t* p, std::size_t n, std::uint32_t px)
{
    const std::uint32_t block[8] = { px, px, px, px, px, px, px, px };
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8)
        std::memcpy(p + i, block, sizeof block);
    for (; i < n; ++i)
        p[i] = px;
}

// Fills the horizontal run [x0, x1) of row y with a packed colour, cut to the clip. Coordinates are 64-bit:
// shapes far larger than any surface are drawn only where they meet the clip.
void span(
    SDL_Surface* s, const Rect& clip, std::int64_t y, std::int64_t x0, std::int64_t x1, std::uint32_t px)
{
    if (y < clip.y || y >= clip.bottom())
        return;
    x0 = std::max<std::int64_t>(x0, clip.x);
    x1 = std::min<std::int64_t>(x1, clip.right());
    if (x0 >= x1)
        return;
    fill_pixels(row_ptr(s, static_cast<int>(y)) + x0, static_cast<std::size_t>(x1 - x0), px);
}

// A rectangle in 64-bit coordinates, so that no sum of a position and a size can overflow.
struct Box {
    std::int64_t x = 0, y = 0, w = 0, h = 0;
    std::int64_t right() const { return x + w; }
    std::int64_t bottom() const { return y + h; }
    bool empty() const { return w <= 0 || h <= 0; }
};

// The columns [left, right) that a rounded rectangle covers on row `py`, judged at pixel centres.
// Returns false when the row is outside the shape.
bool rounded_row(const Box& r, std::int64_t radius, std::int64_t py, std::int64_t& left, std::int64_t& right)
{
    if (r.empty() || py < r.y || py >= r.bottom())
        return false;
    const double yc = static_cast<double>(py) + 0.5;
    const auto top_centre = static_cast<double>(r.y + radius);
    const auto bottom_centre = static_cast<double>(r.bottom() - radius);
    double dy = 0.0;
    if (yc < top_centre)
        dy = top_centre - yc;
    else if (yc > bottom_centre)
        dy = yc - bottom_centre;
    if (dy <= 0.0) {
        left = r.x;
        right = r.right();
        return true;
    }
    const auto rd = static_cast<double>(radius);
    const double dx = std::sqrt(std::max(0.0, rd * rd - dy * dy));
    const double lf = static_cast<double>(r.x + radius) - dx;
    const double rf = static_cast<double>(r.right() - radius) + dx;
    left = static_cast<std::int64_t>(std::ceil(lf - 0.5));
    right = static_cast<std::int64_t>(std::floor(rf - 0.5)) + 1;
    return left < right;
}

std::int64_t clamp_radius(const Box& r, std::int64_t radius)
{
    return std::clamp<std::int64_t>(radius, 0, std::min(r.w, r.h) / 2);
}

} // namespace

void fill(DrawSurface& target, Color color)
{
    if (!target.valid())
        return;
    const Rect clip = target.clip();
    for (int y = clip.y; y < clip.bottom(); ++y)
        span(target.sdl(), clip, y, clip.x, clip.right(), pack(color));
}

namespace {

// Puts `image` on `target` at `pos`, within the target's clip: for each covered row, row(dst, src, n) with
// the first covered pixel of the target's row, the image's pixel that lands on it, and the count.
template <typename Row>
void for_each_covered_row(DrawSurface& target, const DrawSurface& image, Point pos, Row row)
{
    if (!target.valid() || !image.valid())
        return;
    const Rect area = Rect { pos.x, pos.y, image.width(), image.height() }.intersection(target.clip());
    if (area.empty())
        return;
    const auto n = static_cast<std::size_t>(area.w);
    for (int y = area.y; y < area.bottom(); ++y)
        row(row_ptr(target.sdl(), y) + area.x, row_ptr(image.sdl(), y - pos.y) + (area.x - pos.x), n);
}

// x / 255 rounded to nearest for x in [0, 255 * 255], in each 16-bit lane at once (exact over that range).
constexpr std::uint32_t div255_lanes(std::uint32_t x, std::uint32_t lanes)
{
    x += 0x80u * (lanes & 0x10001u);
    return ((x + ((x >> 8) & lanes)) >> 8) & lanes;
}

// s over an opaque d: each colour channel becomes (s * a + d * (255 - a)) / 255 rounded, alpha stays 255.
// Red and blue are mixed together in two 16-bit lanes; a = 255 gives s and a = 0 gives d exactly.
constexpr std::uint32_t over_opaque(std::uint32_t d, std::uint32_t s)
{
    const std::uint32_t a = s >> 24;
    const std::uint32_t ia = 255 - a;
    const std::uint32_t rb = div255_lanes((s & 0xFF00FFu) * a + (d & 0xFF00FFu) * ia, 0xFF00FFu);
    const std::uint32_t g = div255_lanes(((s >> 8) & 0xFFu) * a + ((d >> 8) & 0xFFu) * ia, 0xFFu);
    return 0xFF000000u | rb | (g << 8);
}

// "Over" compositing with exact integer rounding: an opaque target stays opaque, a transparent one takes the
// image as it is.
std::uint32_t over(std::uint32_t d, std::uint32_t s)
{
    const std::uint32_t sa = s >> 24;
    if (sa == 0)
        return d;
    if (sa == 255)
        return s;
    const std::uint32_t da = d >> 24;
    if (da == 255)
        return over_opaque(d, s);
    // Output alpha, scaled by 255: sa * 255 + da * (255 - sa).
    const std::uint32_t oa255 = sa * 255 + da * (255 - sa);
    std::uint32_t out = ((oa255 + 127) / 255) << 24;
    for (int shift = 0; shift < 24; shift += 8) {
        const std::uint32_t sc = (s >> shift) & 0xFFu;
        const std::uint32_t dc = (d >> shift) & 0xFFu;
        const std::uint32_t c = (sc * sa * 255 + dc * da * (255 - sa) + oa255 / 2) / oa255;
        out |= std::min(c, 255u) << shift;
    }
    return out;
}

std::uint32_t minimum(std::uint32_t a, std::uint32_t b)
{
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
        out |= std::min((a >> shift) & 0xFFu, (b >> shift) & 0xFFu) << shift;
    return out;
}

} // namespace

void blit(DrawSurface& target, const DrawSurface& image, Point pos)
{
    constexpr std::uint32_t ALPHA = 0xFF000000u;
    for_each_covered_row(target, image, pos, [](std::uint32_t* dst, const std::uint32_t* src, std::size_t n) {
        // Pictures are mostly opaque and texts mostly transparent: four pixels at a time are copied or passed
        // over whole when they are all opaque or all transparent; only the others are mixed one by one.
        std::size_t i = 0;
        for (; i + 4 <= n; i += 4) {
            const std::uint32_t s0 = src[i], s1 = src[i + 1], s2 = src[i + 2], s3 = src[i + 3];
            if (((s0 | s1 | s2 | s3) & ALPHA) == 0)
                continue;
            if ((s0 & s1 & s2 & s3 & ALPHA) == ALPHA) {
                std::memcpy(dst + i, src + i, 4 * sizeof(std::uint32_t));
                continue;
            }
            dst[i] = over(dst[i], s0);
            dst[i + 1] = over(dst[i + 1], s1);
            dst[i + 2] = over(dst[i + 2], s2);
            dst[i + 3] = over(dst[i + 3], s3);
        }
        for (; i < n; ++i)
            dst[i] = over(dst[i], src[i]);
    });
}

void copy_pixels(DrawSurface& target, const DrawSurface& image, Point pos)
{
    for_each_covered_row(target, image, pos, [](std::uint32_t* dst, const std::uint32_t* src, std::size_t n) {
        std::memcpy(dst, src, n * sizeof(std::uint32_t));
    });
}

void blit_minimum(DrawSurface& target, const DrawSurface& image, Point pos)
{
    for_each_covered_row(target, image, pos, [](std::uint32_t* dst, const std::uint32_t* src, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i)
            dst[i] = minimum(dst[i], src[i]);
    });
}

void draw_rect(DrawSurface& target, Color color, Rect rect, int width, int radius)
{
    if (!target.valid() || rect.empty() || width < 0)
        return;
    const Rect clip = target.clip();
    const std::uint32_t px = pack(color);
    const Box box { rect.x, rect.y, rect.w, rect.h };
    const std::int64_t r = clamp_radius(box, radius);
    const std::int64_t wd = width;
    const bool filled = wd == 0 || 2 * wd >= std::min(box.w, box.h);
    const Box inner { box.x + wd, box.y + wd, box.w - 2 * wd, box.h - 2 * wd };
    const std::int64_t ri = filled ? 0 : clamp_radius(inner, std::max<std::int64_t>(0, r - wd));
    // Only the rows inside the clip are visited, each in constant time besides the pixels it sets.
    const std::int64_t y0 = std::max<std::int64_t>(box.y, clip.y);
    const std::int64_t y1 = std::min<std::int64_t>(box.bottom(), clip.bottom());
    for (std::int64_t y = y0; y < y1; ++y) {
        std::int64_t l = 0, rt = 0;
        if (!rounded_row(box, r, y, l, rt))
            continue;
        std::int64_t il = 0, ir = 0;
        if (filled || !rounded_row(inner, ri, y, il, ir)) {
            span(target.sdl(), clip, y, l, rt, px);
        } else {
            span(target.sdl(), clip, y, l, il, px);
            span(target.sdl(), clip, y, ir, rt, px);
        }
    }
}

void draw_circle(DrawSurface& target, Color color, Point center, int radius)
{
    if (!target.valid() || radius < 1)
        return;
    const Rect clip = target.clip();
    const std::uint32_t px = pack(color);
    const std::int64_t r = radius;
    const std::int64_t r2 = r * r;
    // Only the rows of the disc that lie inside the clip.
    const std::int64_t dy0 = std::max<std::int64_t>(-r, std::int64_t { clip.y } - center.y);
    const std::int64_t dy1 = std::min<std::int64_t>(r, std::int64_t { clip.bottom() } - 1 - center.y);
    for (std::int64_t dy = dy0; dy <= dy1; ++dy) {
        const auto half = static_cast<std::int64_t>(std::floor(std::sqrt(static_cast<double>(r2 - dy * dy))));
        span(target.sdl(), clip, center.y + dy, center.x - half, center.x + half + 1, px);
    }
}

void draw_line(DrawSurface& target, Color color, Point start, Point end, int width)
{
    if (!target.valid() || width < 1)
        return;
    const Rect clip = target.clip();
    const std::uint32_t px = pack(color);
    const double ax = start.x + 0.5, ay = start.y + 0.5;
    const double dxl = static_cast<double>(std::int64_t { end.x } - start.x);
    const double dyl = static_cast<double>(std::int64_t { end.y } - start.y);
    const double len = std::sqrt(dxl * dxl + dyl * dyl);
    const double half = width / 2.0;
    if (len == 0.0) {
        const std::int64_t x0 = std::int64_t { start.x } - width / 2;
        const std::int64_t y0 = std::int64_t { start.y } - width / 2;
        for (std::int64_t y = std::max<std::int64_t>(y0, clip.y);
             y < std::min<std::int64_t>(y0 + width, clip.bottom()); ++y)
            span(target.sdl(), clip, y, x0, x0 + width, px);
        return;
    }
    const double ux = dxl / len, uy = dyl / len;
    // The pixels whose centres lie on the band: 0 <= along <= len and -half <= across < half, where
    // along = qx * ux + qy * uy and across = ux * qy - uy * qx for the centre (qx, qy) relative to the start.
    // On each row both are linear in x, so the columns that can pass are found first (with a pixel to spare
    // on each side against rounding) and only those are tested.
    const std::int64_t pad = std::int64_t { width } + 1;
    const std::int64_t top = std::max<std::int64_t>(std::min(start.y, end.y) - pad, clip.y);
    const std::int64_t bottom = std::min<std::int64_t>(std::max(start.y, end.y) + pad + 1, clip.bottom());
    for (std::int64_t y = top; y < bottom; ++y) {
        const double qy = static_cast<double>(y) + 0.5 - ay;
        double lo = -std::numeric_limits<double>::infinity();
        double hi = std::numeric_limits<double>::infinity();
        // along = ux * qx + qy * uy within [0, len]
        if (ux != 0.0) {
            const double a = (0.0 - qy * uy) / ux, b = (len - qy * uy) / ux;
            lo = std::max(lo, std::min(a, b));
            hi = std::min(hi, std::max(a, b));
        } else if (qy * uy < 0.0 || qy * uy > len) {
            continue;
        }
        // across = ux * qy - uy * qx within [-half, half)
        if (uy != 0.0) {
            const double a = (ux * qy + half) / uy, b = (ux * qy - half) / uy;
            lo = std::max(lo, std::min(a, b));
            hi = std::min(hi, std::max(a, b));
        } else if (ux * qy < -half || ux * qy >= half) {
            continue;
        }
        // From centre offsets back to columns, with a pixel to spare, cut to the clip.
        const double first = std::max(lo + ax - 0.5 - 1.0, static_cast<double>(clip.x));
        const double last = std::min(hi + ax - 0.5 + 1.0, static_cast<double>(clip.right() - 1));
        if (!(first <= last))
            continue;
        std::uint32_t* row = row_ptr(target.sdl(), static_cast<int>(y));
        for (auto x = static_cast<std::int64_t>(std::floor(first));
             x <= static_cast<std::int64_t>(std::ceil(last)); ++x) {
            if (x < clip.x || x >= clip.right())
                continue;
            const double qx = static_cast<double>(x) + 0.5 - ax;
            const double along = qx * ux + qy * uy;
            const double across = ux * qy - uy * qx;
            if (along >= 0.0 && along <= len && across >= -half && across < half)
                row[x] = px;
        }
    }
}

void fill_blended(DrawSurface& target, Color color, Rect area)
{
    if (!target.valid())
        return;
    const Rect covered = area.intersection(target.clip());
    if (covered.empty())
        return;
    const std::uint32_t px = pack(color);
    for (int y = covered.y; y < covered.bottom(); ++y) {
        std::uint32_t* row = row_ptr(target.sdl(), y) + covered.x;
        for (int x = 0; x < covered.w; ++x)
            row[x] = over(row[x], px);
    }
}

namespace {

// Halves the image in one or both directions with a box filter (an odd last row or column is averaged in).
DrawSurface box_halve(const DrawSurface& src, bool halve_w, bool halve_h)
{
    const int sw = src.width(), sh = src.height();
    const int dw = halve_w ? sw / 2 : sw;
    const int dh = halve_h ? sh / 2 : sh;
    DrawSurface out(dw, dh);
    for (int y = 0; y < dh; ++y) {
        const int y0 = halve_h ? 2 * y : y;
        const int y1 = halve_h ? (y == dh - 1 ? sh : y0 + 2) : y0 + 1;
        std::uint32_t* dst = row_ptr(out.sdl(), y);
        for (int x = 0; x < dw; ++x) {
            const int x0 = halve_w ? 2 * x : x;
            const int x1 = halve_w ? (x == dw - 1 ? sw : x0 + 2) : x0 + 1;
            std::uint32_t sum[4] = { 0, 0, 0, 0 };
            std::uint32_t n = 0;
            for (int yy = y0; yy < y1; ++yy) {
                const std::uint32_t* s = row_ptr(src.sdl(), yy);
                for (int xx = x0; xx < x1; ++xx, ++n)
                    for (int c = 0; c < 4; ++c)
                        sum[c] += (s[xx] >> (8 * c)) & 0xFFu;
            }
            std::uint32_t p = 0;
            for (int c = 0; c < 4; ++c)
                p |= ((sum[c] + n / 2) / n) << (8 * c);
            dst[x] = p;
        }
    }
    return out;
}

} // namespace

DrawSurface smooth_scale(const DrawSurface& image, int width, int height)
{
    DrawSurface out(std::max(0, width), std::max(0, height));
    if (width <= 0 || height <= 0 || !image.valid() || image.width() == 0 || image.height() == 0)
        return out;
    // Bilinear filtering alone aliases badly when it shrinks a picture a lot: halve with a box filter first.
    DrawSurface work;
    const DrawSurface* src = &image;
    while (src->width() >= 2 * width || src->height() >= 2 * height) {
        work = box_halve(*src, src->width() >= 2 * width, src->height() >= 2 * height);
        src = &work;
    }
    if (src->width() == width && src->height() == height)
        return src == &image ? image.copy() : std::move(work);
    if (SDL_SoftStretchLinear(src->sdl(), nullptr, out.sdl(), nullptr) != 0)
        throw GfxError(std::string("cannot scale an image: ") + SDL_GetError());
    return out;
}

} // namespace orro
