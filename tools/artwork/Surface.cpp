/*
 * Maps design coordinates to the pixels of a picture that may be a crop, so the same drawing code
 * serves both. Sharp shapes go straight through shade and modify. Soft ones are first rasterised
 * by softMask into window pixels, and the corner it returns must go on to shadow or glow, which
 * take off the surface's origin.
 */
#include "Surface.h"

#include <algorithm>

namespace art
{
void Surface::shade (float x0, float y0, float x1, float y1, const std::function<Col (float, float)>& f, int ss)
{
    img.shade (
        column (x0), row (y0), columnEnd (x1), rowEnd (y1), [&] (float x, float y) { return f (designX (x), designY (y)); }, ss);
}

void Surface::modify (float x0, float y0, float x1, float y1, const std::function<Col (float, float, Col)>& f)
{
    for (int y = std::max (0, row (y0)); y < std::min (img.h, rowEnd (y1)); ++y)
        for (int x = std::max (0, column (x0)); x < std::min (img.w, columnEnd (x1)); ++x)
        {
            const Col c = img.get (x, y);
            const Col n = f (designX ((float) x + 0.5f), designY ((float) y + 0.5f), c);
            float* p = img.px (x, y);
            // Pixels hold colour multiplied by alpha, hence the factor p[3]; the alpha that f
            // returns is ignored and the pixel keeps its own.
            p[0] = clamp01 (n.r) * p[3];
            p[1] = clamp01 (n.g) * p[3];
            p[2] = clamp01 (n.b) * p[3];
        }
}

void Surface::shadow (const Mask& m, int mx, int my, float strength)
{
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x)
            darken (mx + x, my + y, m.at (x, y) * strength);
}

void Surface::glow (const Mask& m, int mx, int my, const Col& c, float strength)
{
    const int px = toPixels ((float) ox), py = toPixels ((float) oy);
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x)
            img.add (mx + x - px, my + y - py, c, m.at (x, y) * strength);
}

Mask softMask (float x0, float y0, float x1, float y1, float margin, float blurRadius, const std::function<float (float, float)>& sd,
               int& mx, int& my)
{
    const float d = density();
    mx = (int) std::floor ((x0 - margin) * d);
    my = (int) std::floor ((y0 - margin) * d);
    // The margin counts on both sides and must leave room for the blur: width 10, margin 4,
    // density 2 gives 36 columns.
    Mask m ((int) std::ceil ((x1 - x0 + 2 * margin) * d), (int) std::ceil ((y1 - y0 + 2 * margin) * d));
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x)
            m.at (x, y) = cover (sd (((float) (mx + x) + 0.5f) / d, ((float) (my + y) + 0.5f) / d));
    if (blurRadius > 0)
        blur (m, blurRadius * d);
    return m;
}

void normalOf (const std::function<float (float, float)>& sd, float x, float y, float& nx, float& ny)
{
    nx = sd (x + 0.5f, y) - sd (x - 0.5f, y);
    ny = sd (x, y + 0.5f) - sd (x, y - 0.5f);
    const float l = std::hypot (nx, ny);
    // Where the field is flat there is no direction, so the near-zero vector is returned
    // undivided.
    if (l > 1e-6f)
    {
        nx /= l;
        ny /= l;
    }
}
} // namespace art
