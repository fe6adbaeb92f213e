// The painter's RGBA picture: premultiplied alpha, values 0..1 (sRGB-encoded, no gamma handling).
#pragma once

#include <algorithm>
#include <functional>
#include <vector>

#include "Col.h"

namespace art
{
struct Image
{
    int w = 0, h = 0;
    std::vector<float> d;

    Image() = default;
    Image (int width, int height, Col fill = { 0, 0, 0, 0 });
    float* px (int x, int y) { return &d[((size_t) y * (size_t) w + (size_t) x) * 4]; }
    const float* px (int x, int y) const { return &d[((size_t) y * (size_t) w + (size_t) x) * 4]; }

    /** Straight-alpha colour of a pixel (clamped coordinates). */
    Col get (int x, int y) const
    {
        x = std::clamp (x, 0, w - 1);
        y = std::clamp (y, 0, h - 1);
        const float* p = px (x, y);
        if (p[3] <= 0.0f)
            return { 0, 0, 0, 0 };
        return { p[0] / p[3], p[1] / p[3], p[2] / p[3], p[3] };
    }
    /** Straight-alpha colour at a point, interpolated between the four nearest pixels. */
    Col sample (float x, float y) const;

    /** Source-over of a straight-alpha colour with extra coverage. */
    void blend (int x, int y, const Col& c, float coverage = 1.0f)
    {
        if (x < 0 || y < 0 || x >= w || y >= h)
            return;
        const float a = clamp01 (c.a * coverage);
        if (a <= 0.0f)
            return;
        float* p = px (x, y);
        p[0] = c.r * a + p[0] * (1 - a);
        p[1] = c.g * a + p[1] * (1 - a);
        p[2] = c.b * a + p[2] * (1 - a);
        p[3] = a + p[3] * (1 - a);
    }
    /** Adds light (screen-like, clamped). */
    void add (int x, int y, const Col& c, float amount)
    {
        if (x < 0 || y < 0 || x >= w || y >= h || amount <= 0.0f)
            return;
        float* p = px (x, y);
        p[0] = std::min (1.0f, p[0] + c.r * amount);
        p[1] = std::min (1.0f, p[1] + c.g * amount);
        p[2] = std::min (1.0f, p[2] + c.b * amount);
    }
    /** Multiplies the colour (shadows); amount 0 leaves it, 1 makes it black. */
    void darken (int x, int y, float amount)
    {
        if (x < 0 || y < 0 || x >= w || y >= h)
            return;
        const float k = 1.0f - clamp01 (amount);
        float* p = px (x, y);
        p[0] *= k;
        p[1] *= k;
        p[2] *= k;
    }

    /** Runs f(x + 0.5, y + 0.5) -> straight-alpha colour over the rectangle, with ss x ss
        supersampling, and composites the result. */
    void shade (int x0, int y0, int x1, int y1, const std::function<Col (float, float)>& f, int ss = 1);

    /** Composites another image with its top-left corner at (ox, oy). */
    void draw (const Image& src, int ox, int oy, float opacity = 1.0f);

    /** Copy of a rectangle, resampled to (outW x outH) when the sizes differ. */
    Image crop (int x, int y, int cw, int ch, int outW = 0, int outH = 0) const;
};

/** A column of frames stacked top to bottom (sprite sheet). */
Image stack (const std::vector<Image>& frames);

/** Resamples a whole image to a new size (area average when shrinking, bilinear otherwise). */
Image resize (const Image& src, int w, int h);
} // namespace art
