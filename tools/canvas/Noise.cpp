/*
 * Layers value noise, each octave 2.07 times finer and differently seeded, then divides by the
 * summed weights (0.875 for three).
 */
#include "Noise.h"

namespace art
{
float fbm (float x, float y, int octaves, uint32_t seed)
{
    float sum = 0, amp = 0.5f, norm = 0;
    for (int i = 0; i < octaves; ++i)
    {
        sum += vnoise (x, y, seed + (uint32_t) i * 31) * amp;
        norm += amp;
        x = x * 2.07f + 3.1f;
        y = y * 2.07f - 1.3f;
        amp *= 0.5f;
    }
    return sum / norm;
}
} // namespace art
