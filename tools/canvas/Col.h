// A straight-alpha colour of the painter, with the product's 0xAARRGGBB notation and ramps.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Maths.h"

namespace art
{
struct Col
{
    float r = 0, g = 0, b = 0, a = 1;

    constexpr Col operator* (float k) const { return { r * k, g * k, b * k, a }; }
    constexpr Col operator+ (const Col& o) const { return { r + o.r, g + o.g, b + o.b, a }; }
    constexpr Col withAlpha (float alpha) const { return { r, g, b, alpha }; }
    constexpr Col brighter (float k) const { return { r * k, g * k, b * k, a }; }
};

/** 0xAARRGGBB as used everywhere in the product. */
constexpr Col hex (uint32_t argb)
{
    return { ((argb >> 16) & 0xff) / 255.0f, ((argb >> 8) & 0xff) / 255.0f, (argb & 0xff) / 255.0f, ((argb >> 24) & 0xff) / 255.0f };
}
inline Col lerp (const Col& a, const Col& b, float t)
{
    return { mix (a.r, b.r, t), mix (a.g, b.g, t), mix (a.b, b.b, t), mix (a.a, b.a, t) };
}
/** Piecewise-linear colour ramp over evenly spaced stops. */
inline Col ramp (const std::vector<Col>& stops, float t)
{
    t = clamp01 (t) * float (stops.size() - 1);
    const int i = std::min (int (t), int (stops.size()) - 2);
    return lerp (stops[(size_t) i], stops[(size_t) i + 1], t - float (i));
}
} // namespace art
