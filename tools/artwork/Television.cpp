/*
 * Paints the television's pictures from formulas in design units, scaled by density(). Drawing
 * order is stacking order: the overlay puts shade and glare down before the bezel, and a card goes
 * from an opaque backdrop through its icon to the text. The fonts must be loaded before card is
 * called, as it dereferences them.
 */
#include "Television.h"

#include <algorithm>
#include <cmath>

#include "Disc.h"
#include "Fonts.h"
#include "Palette.h"
#include "Surface.h"
#include "Text.h"

namespace art
{
Image renderOverlay()
{
    const int W = 868, H = 513;
    Image img (toPixels (W), toPixels (H));
    const float r = 26;
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x)
        {
            // Sampled at the pixel centre; u and v then run from -0.5 to 0.5 with 0 in the middle
            // of the screen.
            const float px = ((float) x + 0.5f) / density(), py = ((float) y + 0.5f) / density();
            // Screen opening: a slightly pillowed rounded rectangle.
            const float u = px / W - 0.5f, v = py / H - 0.5f;
            const float bulge = 3.0f * (1.0f - 4.0f * v * v) * 0 + 0;
            // Negative inside the opening, positive on the bezel.
            const float d = sdRoundRect (px, py, 7 - bulge, 6, W - 7 + bulge, H - 6, r);
            // Bezel outside the opening, with a soft dark rim fading into the picture.
            float alpha = 0;
            Col c { 0, 0, 0, 0 };
            if (d > -0.5f)
            {
                const float lip = clamp01 (d / 3.0f);
                // The lip catches light along the top only: k is 0.15 at the top edge of the
                // opening, falls to 0.05 three units out, and stays 0.05 wherever v is above 0.15.
                const float k = 0.05f + 0.10f * (1.0f - lip) * clamp01 (-v * 2.0f + 0.3f);
                c = { k, k * 1.05f, k * 1.1f, 1 };
                alpha = cover (-d - 0.5f) < 1 ? std::max (cover (-d), 0.0f) : 1.0f;
                // A ramp one pixel wide centred on the edge: at density 2, d = -0.25 gives 0 and d
                // = 0.25 gives 1.
                alpha = clamp01 (0.5f + d * density());
            }
            // Inner shadow and vignette on the picture.
            const float inner = std::exp (-std::max (0.0f, -d) / 14.0f) * 0.75f;
            // Reaches its full 0.28 in the corners. The larger of this and the inner shadow is
            // used, so the two don't add up at the edges.
            const float vignette = 0.28f * std::pow (clamp01 ((u * u * 1.2f + v * v * 1.6f) * 2.2f), 1.6f);
            float shadeA = std::max (inner, vignette);
            // Glass glare: broad soft highlight top-left and a thin curved reflection.
            const float glare = 0.10f * std::exp (-std::pow ((u + 0.28f) / 0.22f, 2.0f) - std::pow ((v + 0.30f) / 0.16f, 2.0f));
            // Distance from a circle centred beyond the top-left corner; its arc runs from the
            // left edge to just right of the middle of the top edge.
            const float arc = std::fabs (std::hypot (u * 1.0f + 0.9f, v * 1.7f + 1.3f) - 1.05f);
            const float streak = 0.06f * std::exp (-std::pow (arc / 0.012f, 2.0f)) * clamp01 (0.6f - u * 1.2f) * clamp01 (0.5f - v);
            // Combine: dark layer (shade) under a light layer (glare).
            const float light = glare + streak;
            Col out { 0.02f, 0.02f, 0.025f, shadeA };
            // Light over dark: premultiplied sum.
            const float a = clamp01 (shadeA + light - shadeA * light);
            // Dividing by a turns the premultiplied sum back into plain colour, and the floor
            // avoids dividing by zero. Shade 0.5 under light 0.1 gives a = 0.55.
            Col mixC { (out.r * shadeA * (1 - light) + 1.0f * light) / std::max (a, 1e-6f),
                       (out.g * shadeA * (1 - light) + 1.0f * light) / std::max (a, 1e-6f),
                       (out.b * shadeA * (1 - light) + 0.97f * light) / std::max (a, 1e-6f), a };
            // The bezel goes on second so that it hides the shade and glare beneath it.
            img.blend (x, y, mixC);
            if (alpha > 0)
                img.blend (x, y, c, alpha);
        }
    return img;
}

Image card (const std::string& title, const std::string& subtitle, bool discIcon)
{
    const int W = 360, H = 203;
    Image img (toPixels (W), toPixels (H), hex (0xff101418));
    Surface s { img };
    s.shade (0, 0, (float) W, (float) H, [&] (float x, float y) {
        const float v = y / H;
        Col c = lerp (hex (0xff1a1830), hex (0xff0c1216), v);
        // Faint horizon grid in the lower part.
        if (y > H * 0.72f)
        {
            const float depth = (y - H * 0.72f) / (H * 0.28f);
            // Dividing by the depth spreads the upright lines from 6.6 units apart at the horizon
            // to 28.6 at the bottom. Adding 1000 keeps the fmod argument positive, since the left
            // edge reaches -600.
            const float gx = std::fabs (std::fmod ((x - W * 0.5f) / (0.3f + depth) + 1000.0f, 22.0f) - 11.0f);
            // The square root widens the gaps between level lines towards the viewer.
            const float gy = std::fabs (std::fmod (std::sqrt (depth) * 40.0f, 6.0f) - 3.0f);
            const float line = std::max (cover (gx - 0.6f), cover (gy * 2.0f - 0.8f)) * depth;
            c = lerp (c, kSunset[4], 0.5f * line);
        }
        if (std::fabs (y - H * 0.72f) < 0.8f)
            c = lerp (c, kSunset[2], 0.8f);
        return c;
    });
    const float cx = W * 0.5f, cy = 70;
    if (discIcon)
    {
        s.shade (
            cx - 40, cy - 40, cx + 40, cy + 40, [&] (float x, float y) { return discColour (x, y, cx, cy, 34, 0.4f); }, 3);
        // Eject arrow above the disc.
        s.shade (
            cx + 40, cy - 34, cx + 76, cy + 2,
            [&] (float x, float y) {
                const float sx = (x - (cx + 58)) / 14, sy = (y - (cy - 18)) / 14;
                // In units of 14 with y downwards: the tip is at -0.62 and the base at 0.22, with
                // the bar below it.
                const float tri = std::max (std::fabs (sx) * 1.05f - (sy + 0.62f) * 1.1f, sy - 0.22f);
                const float bar = std::max (std::fabs (sx) - 0.78f, std::fabs (sy - 0.52f) - 0.13f);
                // The smaller distance joins triangle and bar into one shape; times 14 returns it
                // to design units.
                return kSunset[1].withAlpha (cover (std::min (tri, bar) * 14));
            },
            3);
    }
    else
    {
        // A ring of dots, one brighter: a spinner caught mid-turn.
        for (int i = 0; i < 12; ++i)
        {
            const float a = (float) i / 12.0f * 2 * kPi;
            const float px = cx + std::cos (a) * 26, py = cy + std::sin (a) * 26;
            // Brightness climbs around the ring to 0.84 at i = 8, then drops to 0 at i = 9, the
            // top dot. The largest radius is about 4.2, which fits the 6-unit box.
            const float bright = std::pow (std::fmod ((float) i / 12.0f + 0.25f, 1.0f), 2.0f);
            s.shade (
                px - 6, py - 6, px + 6, py + 6,
                [&] (float x, float y) {
                    return lerp (kTeal * 0.5f, kSunset[1], bright).withAlpha (cover (sdCircle (x, y, px, py, 2.5f + 2.0f * bright)));
                },
                3);
        }
    }
    drawText (img, *fonts.bold, title, 22, cx, 140, Align::centre, hex (0xffe8ece9), 1.5f);
    drawText (img, *fonts.semibold, subtitle, 12, cx, 160, Align::centre, kTealLight * 0.9f, 0.5f);
    return img;
}
} // namespace art
