// Single-channel float picture of the painter: coverage masks, height fields, and their blurs.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "Maths.h"

namespace art
{
struct Mask
{
    int w = 0, h = 0;
    std::vector<float> v;

    Mask() = default;
    Mask (int width, int height, float fill = 0.0f)
        : w (width),
          h (height),
          v ((size_t) width * (size_t) height, fill)
    {
    }
    float& at (int x, int y) { return v[(size_t) y * (size_t) w + (size_t) x]; }
    float at (int x, int y) const { return v[(size_t) y * (size_t) w + (size_t) x]; }
    float get (int x, int y) const
    {
        x = std::clamp (x, 0, w - 1);
        y = std::clamp (y, 0, h - 1);
        return at (x, y);
    }
    float sample (float x, float y) const
    {
        x -= 0.5f;
        y -= 0.5f;
        const int x0 = (int) std::floor (x), y0 = (int) std::floor (y);
        const float fx = x - (float) x0, fy = y - (float) y0;
        return mix (mix (get (x0, y0), get (x0 + 1, y0), fx), mix (get (x0, y0 + 1), get (x0 + 1, y0 + 1), fx), fy);
    }
};

/** Blurs the mask with a Gaussian of standard deviation about radius / 1.7 (pixels),
    approximated by three box blurs along the rows and the columns. */
void blur (Mask& m, float radius);
} // namespace art
