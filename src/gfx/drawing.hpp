// Drawing on a surface with our own rasteriser: fills, blits, rounded rectangles, discs, lines, scaling.
#pragma once

#include "base/geometry.hpp"
#include "gfx/surface.hpp"

namespace orro {

// Every pixel within the clip set to the colour, alpha included (with no clip: the whole surface).
void fill(DrawSurface& target, Color color);
// Copies the image with its top-left corner at `pos`, blended by the image's alpha, within the target's clip.
void blit(DrawSurface& target, const DrawSurface& image, Point pos);
// Copies the image at `pos` with minimum blending: each of the four channels becomes the smaller value.
// Puts the image's pixels on the target as they are, alpha included, a row at a time: for an opaque image
// the pixels that blit gives, at the cost of a copy.
void copy_pixels(DrawSurface& target, const DrawSurface& image, Point pos);
void blit_minimum(DrawSurface& target, const DrawSurface& image, Point pos);

// Every pixel of the area within the clip blended with the colour by its alpha, as a blit of an image of
// that colour would (without making the image).
void fill_blended(DrawSurface& target, Color color, Rect area);
// A rectangle with rounded corners: filled when `width` is 0, else an outline `width` pixels wide drawn
// inside the rectangle. The colour's alpha replaces the pixels (no blending). An empty rectangle draws
// nothing.
void draw_rect(DrawSurface& target, Color color, Rect rect, int width = 0, int radius = 0);
// Each of these costs in proportion to the rows and pixels it covers inside the clip, whatever its size.
// A filled disc of pixels whose centres lie within `radius` of `center`.
void draw_circle(DrawSurface& target, Color color, Point center, int radius);
// A straight line `width` pixels wide from start to end.
void draw_line(DrawSurface& target, Color color, Point start, Point end, int width = 1);

// A filtered copy of that size (bilinear; large reductions go through a box filter first).
[[nodiscard]] DrawSurface smooth_scale(const DrawSurface& image, int width, int height);

} // namespace orro
