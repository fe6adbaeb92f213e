// Signed distances of the painter's shapes, in pixels (negative inside).
#pragma once

#include <algorithm>
#include <cmath>

#include "Maths.h"

namespace art
{
inline float sdCircle (float x, float y, float cx, float cy, float r)
{
    return std::hypot (x - cx, y - cy) - r;
}
inline float sdRoundRect (float x, float y, float x0, float y0, float x1, float y1, float r)
{
    const float cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f;
    const float hx = (x1 - x0) * 0.5f - r, hy = (y1 - y0) * 0.5f - r;
    const float qx = std::fabs (x - cx) - hx, qy = std::fabs (y - cy) - hy;
    return std::hypot (std::max (qx, 0.0f), std::max (qy, 0.0f)) + std::min (std::max (qx, qy), 0.0f) - r;
}
/** Distance to the segment from (ax, ay) to (bx, by) (unsigned). */
inline float sdSegment (float x, float y, float ax, float ay, float bx, float by)
{
    const float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
    const float h = clamp01 ((px * dx + py * dy) / std::max (1e-9f, dx * dx + dy * dy));
    return std::hypot (px - dx * h, py - dy * h);
}
} // namespace art
