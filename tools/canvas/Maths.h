// Scalar helpers of the software painter (tools/canvas): clamping, blending, smooth steps.
#pragma once

namespace art
{
constexpr float kPi = 3.14159265358979f;

inline float clamp01 (float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}
inline float mix (float a, float b, float t)
{
    return a + (b - a) * t;
}
inline float smooth (float e0, float e1, float x)
{
    const float t = clamp01 ((x - e0) / (e1 - e0));
    return t * t * (3.0f - 2.0f * t);
}
} // namespace art
