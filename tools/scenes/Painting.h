// What both scenes paint with: the painting's size, an RGB colour and its blends, single-channel
// layers (fields) of the painting, and the picture they are composed into. The scalar helpers,
// noise and distances come from the canvas (tools/canvas).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "Col.h"
#include "Distance.h"
#include "Maths.h"
#include "Noise.h"

namespace scenes
{
using art::clamp01;
using art::fbm;
using art::hash2;
using art::kPi;
using art::mix;
using art::sdSegment;
using art::smooth;

constexpr int W = 320, H = 180, N = 25; // painting resolution; N steps of each macro

struct RGB
{
    float r, g, b;
    RGB operator* (float k) const { return { r * k, g * k, b * k }; }
    RGB operator+ (const RGB& o) const { return { r + o.r, g + o.g, b + o.b }; }
    RGB operator* (const RGB& o) const { return { r * o.r, g * o.g, b * o.b }; }
};
inline RGB mix (const RGB& a, const RGB& b, float t)
{
    return { mix (a.r, b.r, t), mix (a.g, b.g, t), mix (a.b, b.b, t) };
}
/** 0xRRGGBB. */
inline RGB hex (uint32_t rgb)
{
    const art::Col c = art::hex (0xff000000U | rgb);
    return { c.r, c.g, c.b };
}
inline RGB screen (const RGB& a, const RGB& b)
{
    return { 1 - (1 - a.r) * (1 - b.r), 1 - (1 - a.g) * (1 - b.g), 1 - (1 - a.b) * (1 - b.b) };
}
inline float luma (const RGB& c)
{
    return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
}
inline RGB saturate (const RGB& c, float k)
{
    const float l = luma (c);
    return { l + (c.r - l) * k, l + (c.g - l) * k, l + (c.b - l) * k };
}

/** A single-channel layer of the painting, W x H, row by row. */
using Field = std::vector<float>;

/** The layer f(x + 0.5, y + 0.5) over the painting. */
Field field (const std::function<float (float, float)>& f);

/** Separable box blur, three passes (soft glows of precomputed layers). */
void blurField (Field& f, int r);

struct Picture
{
    std::vector<RGB> px = std::vector<RGB> ((size_t) W * H);
    RGB& at (int x, int y) { return px[(size_t) y * W + (size_t) x]; }
};

/** Macro position 0..1 of a file index 0..N-1. */
inline float t (int index)
{
    return (float) index / (float) (N - 1);
}
} // namespace scenes
