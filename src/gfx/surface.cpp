/*
 * Wraps an SDL surface as a move-only owner. Fresh, adopted and viewed surfaces all pass through
 * one private constructor, which numbers them, so the pixel code can count on four-byte ARGB8888
 * pixels. The clip in force lives in SDL's own clip_rect, while the clip asked for and the limit
 * are kept beside it and combined again whenever either changes.
 */
#include "gfx/surface.hpp"

#include "gfx/pixels.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>

namespace orro {

using detail::pack;
using detail::row_ptr;
using detail::unpack;

namespace {

SDL_Surface* create_argb(int w, int h)
{
    // Negative sizes become 0, so a width of -5 gives an empty image.
    SDL_Surface* s
        = SDL_CreateRGBSurfaceWithFormat(0, std::max(0, w), std::max(0, h), 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s)
        throw GfxError(std::string("cannot create an image: ") + SDL_GetError());
    SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_BLEND);
    return s;
}

Rect to_rect(const SDL_Rect& r)
{
    return { r.x, r.y, r.w, r.h };
}

std::atomic<std::uint64_t> g_last_surface_id { 0 };

} // namespace

// The counter is raised before it is read, so the first surface gets 1 and 0 stays free to mean no
// surface.
DrawSurface::DrawSurface(SDL_Surface* s)
    : surface_(s)
    , id_(s ? ++g_last_surface_id : 0)
{
}

DrawSurface::DrawSurface(int width, int height)
    : DrawSurface(create_argb(width, height))
{
}

DrawSurface DrawSurface::adopt(SDL_Surface* surface)
{
    if (!surface)
        throw GfxError(std::string("no image: ") + SDL_GetError());
    if (surface->format->format != SDL_PIXELFORMAT_ARGB8888) {
        SDL_Surface* converted = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
        // The source is freed before the result is checked, so the caller's surface is consumed
        // even when the conversion throws.
        SDL_FreeSurface(surface);
        if (!converted)
            throw GfxError(std::string("cannot convert an image: ") + SDL_GetError());
        surface = converted;
    }
    SDL_SetSurfaceBlendMode(surface, SDL_BLENDMODE_BLEND);
    return DrawSurface(surface);
}

DrawSurface DrawSurface::view(void* pixels, int width, int height, int pitch)
{
    SDL_Surface* surface
        = SDL_CreateRGBSurfaceWithFormatFrom(pixels, width, height, 32, pitch, SDL_PIXELFORMAT_ARGB8888);
    if (!surface)
        throw GfxError(std::string("cannot make a drawing surface: ") + SDL_GetError());
    SDL_SetSurfaceBlendMode(surface, SDL_BLENDMODE_BLEND);
    return DrawSurface(surface);
}

DrawSurface::~DrawSurface()
{
    if (surface_)
        SDL_FreeSurface(surface_);
}

DrawSurface::DrawSurface(DrawSurface&& other) noexcept
    : surface_(std::exchange(other.surface_, nullptr))
    , id_(std::exchange(other.id_, 0))
    , clip_asked_(std::exchange(other.clip_asked_, std::nullopt))
    , limit_(std::exchange(other.limit_, std::nullopt))
{
}

DrawSurface& DrawSurface::operator=(DrawSurface&& other) noexcept
{
    // Without this test a self-move would free the surface and then keep the dangling pointer.
    if (this != &other) {
        if (surface_)
            SDL_FreeSurface(surface_);
        surface_ = std::exchange(other.surface_, nullptr);
        id_ = std::exchange(other.id_, 0);
        clip_asked_ = std::exchange(other.clip_asked_, std::nullopt);
        limit_ = std::exchange(other.limit_, std::nullopt);
    }
    return *this;
}

DrawSurface DrawSurface::copy() const
{
    DrawSurface out(width(), height());
    // Rows are copied one at a time because the two pitches may differ, as when a view's rows are
    // padded. The clip, the limit and the id are not carried over.
    for (int y = 0; y < height(); ++y)
        std::memcpy(row_ptr(out.surface_, y), row_ptr(surface_, y), static_cast<std::size_t>(width()) * 4);
    return out;
}

int DrawSurface::width() const
{
    return surface_ ? surface_->w : 0;
}
int DrawSurface::height() const
{
    return surface_ ? surface_->h : 0;
}

Color DrawSurface::get_pixel(int x, int y) const
{
    if (!surface_ || !bounds().contains(x, y))
        return { 0, 0, 0, 0 };
    return unpack(row_ptr(surface_, y)[x]);
}

void DrawSurface::set_pixel(int x, int y, Color c)
{
    // Only the image's bounds are checked, so this writes outside the clip and the limit too.
    if (surface_ && bounds().contains(x, y))
        row_ptr(surface_, y)[x] = pack(c);
}

void DrawSurface::set_clip(std::optional<Rect> clip)
{
    if (!surface_)
        return;
    // Stored uncut, so that lifting or widening the limit later brings back the whole clip.
    clip_asked_ = clip;
    // With no clip asked for, the limit cuts the full bounds. A clip of (0, 0, 15, 15) under a
    // limit of (10, 10, 20, 20) leaves (10, 10, 5, 5).
    if (limit_)
        clip = clip.value_or(bounds()).intersection(*limit_);
    if (!clip) {
        SDL_SetClipRect(surface_, nullptr);
        return;
    }
    // SDL treats an empty rectangle as "no clip"; an empty clip must confine drawing to nothing.
    const Rect r = clip->intersection(bounds());
    SDL_Rect sr { r.x, r.y, std::max(0, r.w), std::max(0, r.h) };
    if (r.empty())
        sr = { 0, 0, 0, 0 };
    SDL_SetClipRect(surface_, &sr);
    // Written directly so that the field holds exactly this rectangle, empty ones included,
    // whatever the call above made of it.
    surface_->clip_rect = sr;
}

void DrawSurface::set_limit(std::optional<Rect> limit)
{
    limit_ = limit;
    set_clip(clip_asked_);
}

Rect DrawSurface::clip() const
{
    if (!surface_)
        return {};
    return to_rect(surface_->clip_rect);
}

void DrawSurface::save_png(const std::string& path) const
{
    if (surface_ && IMG_SavePNG(surface_, path.c_str()) != 0)
        throw GfxError("cannot write " + path + ": " + IMG_GetError());
}

} // namespace orro
