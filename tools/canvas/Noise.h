// Hashes and value noise of the painter: textures, grain and deterministic scatter.
#pragma once

#include <cmath>
#include <cstdint>

#include "Maths.h"

namespace art
{
inline uint32_t hash32 (uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}
/** Uniform 0..1 for an integer point and a seed. */
inline float hash2 (int x, int y, uint32_t seed = 0)
{
    return float (hash32 ((uint32_t) x * 0x9E3779B1U ^ hash32 ((uint32_t) y + seed * 0x85EBCA77U)) & 0xffffff) / float (0xffffff);
}
/** Smooth value noise, 0..1. */
inline float vnoise (float x, float y, uint32_t seed = 0)
{
    const int x0 = (int) std::floor (x), y0 = (int) std::floor (y);
    float fx = x - (float) x0, fy = y - (float) y0;
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    return mix (mix (hash2 (x0, y0, seed), hash2 (x0 + 1, y0, seed), fx), mix (hash2 (x0, y0 + 1, seed), hash2 (x0 + 1, y0 + 1, seed), fx),
                fy);
}
/** Fractal sum of value noise over `octaves` octaves, each of half the weight, 0..1. */
float fbm (float x, float y, int octaves, uint32_t seed = 0);
} // namespace art
