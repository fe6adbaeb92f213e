#include "Mask.h"

namespace art
{
void boxBlurH (Mask& m, int r)
{
    if (r < 1) return;
    std::vector<float> row ((size_t) m.w);
    for (int y = 0; y < m.h; ++y)
    {
        float acc = 0;
        for (int x = -r; x <= r; ++x) acc += m.get (x, y);
        for (int x = 0; x < m.w; ++x)
        {
            row[(size_t) x] = acc / float (2 * r + 1);
            acc += m.get (x + r + 1, y) - m.get (x - r, y);
        }
        std::copy (row.begin(), row.end(), m.v.begin() + (ptrdiff_t) y * m.w);
    }
}

void boxBlurV (Mask& m, int r)
{
    if (r < 1) return;
    std::vector<float> col ((size_t) m.h);
    for (int x = 0; x < m.w; ++x)
    {
        float acc = 0;
        for (int y = -r; y <= r; ++y) acc += m.get (x, y);
        for (int y = 0; y < m.h; ++y)
        {
            col[(size_t) y] = acc / float (2 * r + 1);
            acc += m.get (x, y + r + 1) - m.get (x, y - r);
        }
        for (int y = 0; y < m.h; ++y) m.at (x, y) = col[(size_t) y];
    }
}

void blur (Mask& m, float radius)
{
    const int r = std::max (1, (int) std::lround (radius / 1.7f));
    for (int i = 0; i < 3; ++i)
    {
        boxBlurH (m, r);
        boxBlurV (m, r);
    }
}
} // namespace art
