/*
 * Computes metal colours by mixing two noise layers that vary far more slowly along x than along
 * y, which draws them out into horizontal streaks, and adding a weaker grain for each whole-number
 * position.
 */
#include "Materials.h"

namespace art
{
Col brushed (const Col& base, float x, float y, float strength)
{
    const float streak = vnoise (x * 0.012f, y * 0.85f, 3) * 0.55f + vnoise (x * 0.04f, y * 1.9f, 5) * 0.45f;
    const float grain = hash2 ((int) x, (int) y, 9) - 0.5f;
    // Strength 0 makes k exactly 1 and returns base unscaled.
    const float k = 1.0f + strength * (0.09f * (streak - 0.5f) + 0.035f * grain);
    return base * k;
}

Col aluminium (float x, float y)
{
    const float streak = vnoise (x * 0.006f, y * 1.1f, 11) * 0.6f + vnoise (x * 0.03f, y * 2.7f, 12) * 0.4f;
    const float v = 0.66f + 0.10f * (streak - 0.5f) + 0.02f * (hash2 ((int) x, (int) y, 13) - 0.5f);
    // The unequal factors tint the grey slightly towards blue.
    return { v * 0.97f, v * 0.99f, v * 1.02f, 1 };
}
} // namespace art
