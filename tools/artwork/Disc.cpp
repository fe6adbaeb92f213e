/*
 * Paints a disc drive from signed-distance shapes, one frame of its animation at a time. discFrame
 * turns a frame number into a slide position, a label angle and status flags for discDrive.
 * discDrive paints back to front, from housing, bay and window through disc, glass and slot to the
 * LEDs, so its blocks must keep that order. The disc's pixels come from discColour, and discDrive
 * then dims and clips those below the slot. driveLabels letters a separate background image and
 * has the geometry in common with the frames.
 */
#include "Disc.h"

#include <algorithm>
#include <cmath>

#include "Materials.h"
#include "Palette.h"
#include "Panel.h"

namespace art
{
Col discColour (float x, float y, float cx, float cy, float R, float spin)
{
    const float dx = x - cx, dy = y - cy;
    const float r = std::hypot (dx, dy);
    const float c = cover (r - R) * (1.0f - cover (r - R * 0.075f));
    if (c <= 0)
        return { 0, 0, 0, 0 };
    const float theta = std::atan2 (dy, dx);
    const float v = dy / R;
    if (r > R * 0.40f)
    {
        // Data area: silver with a rainbow interference sheen that depends on the angle.
        const float hue = std::fmod (theta * 2.0f / (2 * kPi) + r / R * 0.6f + 10.0f, 1.0f);
        // The channels are one cosine shifted by about a third of a cycle. The hue passes through
        // two whole cycles per turn, so no seam shows where atan2 jumps from pi to -pi.
        Col rainbow { 0.5f + 0.5f * std::cos (2 * kPi * (hue + 0.0f)), 0.5f + 0.5f * std::cos (2 * kPi * (hue + 0.33f)),
                      0.5f + 0.5f * std::cos (2 * kPi * (hue + 0.67f)), 1 };
        const float sheen = std::pow (std::fabs (std::sin (theta - 0.7f)), 6.0f);
        float base = 0.55f + 0.12f * vnoise (r * 0.8f, 0.5f, 31) - 0.1f * v;
        Col col { base * 0.93f, base * 0.95f, base * 1.0f, 1 };
        col = lerp (col, rainbow, 0.35f * sheen);
        col = col * (1.0f + 0.25f * std::pow (std::fabs (std::cos (theta + 0.8f)), 14.0f));
        // Thin outer rim and the boundary of the label.
        if (r > R - 2.0f)
            col = col * 0.7f;
        return col.withAlpha (c);
    }
    if (r > R * 0.36f)
        return Col { 0.35f, 0.36f, 0.38f, c };
    if (r > R * 0.16f)
    {
        // Printed label: a synthwave sun over dark violet, turning with the disc.
        const float a = theta - spin;
        // Taking the spin off the angle gives label coordinates in which the label's outer edge
        // lies at 1.
        const float lx = std::cos (a) * r / (R * 0.36f), ly = std::sin (a) * r / (R * 0.36f);
        Col col = lerp (hex (0xff2a1e3f), hex (0xff16121f), clamp01 (ly * 0.5f + 0.5f));
        const float sunR = 0.62f;
        const float sd = std::hypot (lx, ly + 0.05f) - sunR;
        if (sd < 0 && ly < 0.5f)
        {
            // Below ly = 0.05 the sun is cut into bands about 0.11 high, the first 35% of each
            // left dark: ly = 0.07 gives 0.18, a gap, and ly = 0.10 gives 0.45, which is painted.
            const float stripe = ly > 0.05f ? std::fmod ((ly - 0.05f) * 9.0f, 1.0f) : 1.0f;
            if (stripe > 0.35f || ly <= 0.05f)
                col = ramp ({ kSunset[0], kSunset[1], kSunset[2], kSunset[3], kSunset[4] }, clamp01 ((ly + sunR) / (sunR * 1.6f)));
        }
        // Horizon line.
        if (std::fabs (ly - 0.5f) < 0.03f)
            col = kTealLight * 0.8f;
        return col.withAlpha (c);
    }
    // Clear hub.
    return Col { 0.52f, 0.55f, 0.58f, c * 0.95f };
}

void discDrive (Surface& s, const DiscGeometry& g, float out, float spin, bool moving, bool isOut)
{
    const float x0 = g.x0, y0 = g.y0, x1 = g.x0 + g.w, y1 = g.y0 + g.h;
    const float slot = g.slotY();
    const float cx = g.cx();
    const float discCy = mix (g.homeCy(), g.bayCy(), out);
    const float R = g.discR;
    const float winCy = g.homeCy(), winR = R + 6;

    // Housing.
    s.shade (
        x0, y0, x1, y1,
        [&] (float x, float y) {
            const float d = sdRoundRect (x, y, x0 + 2, y0 + 2, x1 - 2, y1 - 2, 12);
            const float c = cover (d);
            if (c <= 0)
                return Col { 0, 0, 0, 0 };
            Col col = brushed (hex (0xff272c31), x, y);
            // The outermost 3 units form a bevel lit from above: about 47% brighter at the top
            // edge, as much darker at the bottom, fading to nothing at d = -3.
            if (d > -3)
            {
                float nx, ny;
                normalOf ([&] (float a, float b) { return sdRoundRect (a, b, x0 + 2, y0 + 2, x1 - 2, y1 - 2, 12); }, x, y, nx, ny);
                col = col * (1.0f + 0.5f * (-0.3f * nx - 0.95f * ny) * (1.0f - clamp01 (-d / 3)));
            }
            return col.withAlpha (c);
        },
        2);

    // The bay above the slot where an ejected disc rests: a deep dark cradle.
    well (s, x0 + 12, y0 + 14, x1 - 12, slot - 10, 14, 1.6f, hex (0xff0d0f11));
    if (! isOut || out < 0.98f)
    {
        // Faint print in the empty bay.
        s.shade (
            x0 + 12, y0 + 14, x1 - 12, slot - 10,
            [&] (float x, float y) {
                const float d = std::fabs (std::hypot (x - cx, y - g.bayCy()) - R * 0.98f) - 0.6f;
                const float dash = std::fmod (std::atan2 (y - g.bayCy(), x - cx) * 40.0f + 100.0f, 2.0f) > 1.0f ? 1.0f : 0.0f;
                return kTeal.withAlpha (0.25f * cover (d) * dash);
            },
            2);
    }

    // Smoked window on the drive front.
    well (s, cx - winR, winCy - winR, cx + winR, winCy + winR, winR, 1.4f, hex (0xff0b0d0f));

    // The disc, clipped: above the slot fully visible, below it only through the window, dimmed.
    {
        int mx, my;
        const Mask sh = softMask (
            cx - R, discCy - R + 6, cx + R, discCy + R + 6, 12, 7, [&] (float x, float y) { return sdCircle (x, y, cx, discCy + 6, R); },
            mx, my);
        // Shadow only inside the bay.
        for (int yy = 0; yy < sh.h; ++yy)
            for (int xx = 0; xx < sh.w; ++xx)
            {
                // Mask cells are whole pixels, so the cell's centre is converted to design units
                // before it is compared with the bay's lower edge.
                const float py = ((float) (my + yy) + 0.5f) / density();
                if (py < slot - 10)
                    s.darken (mx + xx, my + yy, sh.at (xx, yy) * 0.6f);
            }
    }
    s.shade (
        cx - R - 2, discCy - R - 2, cx + R + 2, discCy + R + 2,
        [&] (float x, float y) {
            Col c = discColour (x, y, cx, discCy, R, spin);
            if (c.a <= 0)
                return c;
            if (y < slot - 1)
                return c;
            // Housing hides the disc between slot and window, where this coverage is 0. The
            // opening's radius is R + 3, so a disc at rest inside shows whole.
            const float inWin = cover (std::hypot (x - cx, y - winCy) - (winR - 3));
            c = c * 0.42f;
            c = lerp (c, hex (0xff10151a), 0.25f);
            return c.withAlpha (c.a * inWin);
        },
        2);

    // Window glass: reflection streak.
    s.shade (
        cx - winR, winCy - winR, cx + winR, winCy + winR,
        [&] (float x, float y) {
            const float inside = cover (std::hypot (x - cx, y - winCy) - (winR - 3));
            const float band = std::exp (-std::pow (((x - cx) + (y - winCy)) / (winR * 0.35f) + 0.9f, 2.0f));
            return Col { 1, 1, 1, inside * (0.05f + 0.10f * band) };
        },
        1);

    // Slot: chrome lips around a black gap the disc passes through.
    s.shade (
        x0 + 8, slot - 12, x1 - 8, slot + 12,
        [&] (float x, float y) {
            const float lip = sdRoundRect (x, y, x0 + 10, slot - 9, x1 - 10, slot + 9, 8);
            const float gap = sdRoundRect (x, y, x0 + 22, slot - 3, x1 - 22, slot + 3, 3);
            const float c = cover (lip);
            if (c <= 0)
                return Col { 0, 0, 0, 0 };
            const float v = (y - (slot - 9)) / 18.0f;
            // Brightness peaks at 0.64 a fifth of the way down and falls to about 0.22 at the
            // bottom, where the cubed term has turned negative and darkens the lip further.
            const float k = 0.55f - 0.3f * v + 0.15f * std::pow (1.0f - std::fabs (v - 0.2f) * 2, 3.0f);
            Col col { k, k * 1.01f, k * 1.04f, 1 };
            col = lerp (col, hex (0xff030405), cover (gap));
            return col.withAlpha (c);
        },
        3);
    // The disc in the slot, passing through.
    if (discCy - R < slot + 3 && discCy + R > slot - 3)
    {
        // Half the disc's chord at the slot, from Pythagoras: the full R when the disc's centre is
        // level with the slot. The test above also admits discs up to 3 units clear of the slot
        // line, and the max keeps their negative value out of sqrt.
        const float half = std::sqrt (std::max (0.0f, R * R - (slot - discCy) * (slot - discCy)));
        s.shade (
            cx - half, slot - 3, cx + half, slot + 3,
            [&] (float x, float y) {
                const float d = std::max (std::fabs (x - cx) - half, std::fabs (y - slot) - 1.4f);
                return Col { 0.75f, 0.77f, 0.8f, cover (d) };
            },
            2);
    }

    // Indicator LEDs and labels under the window.
    const float ly = y1 - 22;
    struct Led
    {
        float x;
        Col c;
        bool on;
    };
    // The x offsets lie 10 units left of the captions in driveLabels, so the two lists have to
    // move together. The flags discFrame passes light exactly one LED.
    const Led leds[] = { { x0 + 30, kTealLed, ! moving && ! isOut }, { x0 + 110, kAmber, moving }, { x0 + 192, kSunset[2], isOut } };
    for (const auto& l : leds)
    {
        if (l.on)
        {
            int mx, my;
            const Mask gl = softMask (
                l.x - 4, ly - 4, l.x + 4, ly + 4, 10, 5, [&] (float x, float y) { return sdCircle (x, y, l.x, ly, 3.5f); }, mx, my);
            s.glow (gl, mx, my, l.c, 0.7f);
        }
        s.shade (
            l.x - 6, ly - 6, l.x + 6, ly + 6,
            [&] (float x, float y) {
                const float d = sdCircle (x, y, l.x, ly, 3.5f);
                Col c = l.on ? lerp (Col { 1, 1, 0.95f, 1 }, l.c, clamp01 (std::hypot (x - l.x + 1, y - ly + 1) / 3.0f))
                             : l.c * 0.18f + hex (0xff0c0d0e) * 0.7f;
                return c.withAlpha (cover (d));
            },
            3);
    }
}

void driveLabels (Image& bg, const DiscGeometry& g)
{
    const float ly = g.y0 + g.h - 22;
    label (bg, "ready", g.x0 + 40, ly + 4.5f, Align::left, 12);
    label (bg, "loading", g.x0 + 120, ly + 4.5f, Align::left, 12);
    label (bg, "open", g.x0 + 202, ly + 4.5f, Align::left, 12);
    label (bg, "scene disc", g.cx(), g.slotY() + 26, Align::centre, 12, kTeal * 0.85f);
}

void discFrame (Surface& s, const DiscGeometry& g, int k)
{
    // 1..29 slide out, 30..59 slide back in, 0 rests inside.
    float e = k <= 29 ? (float) k / 29.0f : 1.0f - (float) (k - 29) / 30.0f;
    // Smoothstep eases both ends of the slide: a quarter of the way through, e = 0.25 gives 0.16.
    // Frame 59 is back at 0 like frame 0, but still counts as moving.
    const float out = e * e * (3 - 2 * e);
    // Sixty steps of 0.21 make 12.6 radians, close to two full turns (12.57), so the label hardly
    // jumps when frame 0 follows frame 59.
    const float spin = (float) k * 0.21f;
    discDrive (s, g, out, spin, k != 0 && k != 29, k == 29);
}
} // namespace art
