/*
 * Builds whole-painting layers from a function of position and softens them in place. Both loops
 * use the row-by-row index y * W + x, so a layer must hold W * H values before it is blurred.
 */
#include "Painting.h"

#include <algorithm>

namespace scenes
{
Field field (const std::function<float (float, float)>& f)
{
    Field out ((size_t) W * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            out[(size_t) y * W + (size_t) x] = f ((float) x + 0.5f, (float) y + 0.5f);
    return out;
}

void blurField (Field& f, int r)
{
    // One line buffer serves rows and columns: averages must be taken from the old values, so a
    // line is finished before it is copied back.
    std::vector<float> tmp ((size_t) std::max (W, H));
    for (int pass = 0; pass < 3; ++pass)
    {
        for (int y = 0; y < H; ++y)
        {
            for (int x = 0; x < W; ++x)
            {
                float acc = 0;
                // Clamping repeats the border pixel, so the divisor stays 2r + 1 and edges don't
                // darken.
                for (int k = -r; k <= r; ++k)
                    acc += f[(size_t) y * W + (size_t) std::clamp (x + k, 0, W - 1)];
                tmp[(size_t) x] = acc / float (2 * r + 1);
            }
            for (int x = 0; x < W; ++x)
                f[(size_t) y * W + (size_t) x] = tmp[(size_t) x];
        }
        for (int x = 0; x < W; ++x)
        {
            for (int y = 0; y < H; ++y)
            {
                float acc = 0;
                for (int k = -r; k <= r; ++k)
                    acc += f[(size_t) std::clamp (y + k, 0, H - 1) * W + (size_t) x];
                tmp[(size_t) y] = acc / float (2 * r + 1);
            }
            for (int y = 0; y < H; ++y)
                f[(size_t) y * W + (size_t) x] = tmp[(size_t) y];
        }
    }
}
} // namespace scenes
