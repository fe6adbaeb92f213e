/*
 * Draws panel parts from signed distances to their outlines: the distance gives edge coverage, and
 * its normal tells which side faces the light. Shadows and shaded shapes are laid over the
 * surface, while wells and hairlines recolour what is already there. Call order therefore matters:
 * a plate must be painted before anything that is cut into it or mounted on it.
 */
#include "Panel.h"

#include "Materials.h"

namespace art
{
void plate (Surface& s, float x0, float y0, float x1, float y1, float r, const Col& base)
{
    auto sd = [=] (float x, float y) { return sdRoundRect (x, y, x0, y0, x1, y1, r); };
    int mx, my;
    // The box and the distance function are both moved down by 4, and must move together for the
    // shadow to match the plate's shape.
    const Mask sh = softMask (
        x0, y0 + 4, x1, y1 + 4, 14, 10, [&] (float x, float y) { return sd (x, y - 4); }, mx, my);
    s.shadow (sh, mx, my, 0.55f);
    s.shade (x0 - 1, y0 - 1, x1 + 1, y1 + 1, [&] (float x, float y) {
        const float d = sd (x, y);
        const float c = cover (d);
        if (c <= 0)
            return Col { 0, 0, 0, 0 };
        Col col = brushed (base, x, y);
        // Slight top-to-bottom light falloff.
        col = col * (1.04f - 0.06f * (y - y0) / (y1 - y0));
        if (d > -3.0f)
        {
            float nx, ny;
            normalOf (sd, x, y, nx, ny);
            // The normal points outwards and y grows downwards, so a top edge has ny = -1 and lit
            // = 0.94. At the very edge that brightens the plate by about 1.52, while the bottom
            // edge drops to about 0.48. The effect fades out 3 units inside.
            const float lit = -0.35f * nx - 0.94f * ny; // light from above, slightly left
            const float band = 1.0f - clamp01 ((-d) / 3.0f);
            col = col * (1.0f + 0.55f * lit * band);
        }
        return col.withAlpha (c);
    });
}

void well (Surface& s, float x0, float y0, float x1, float y1, float r, float depth, Col floor)
{
    auto sd = [=] (float x, float y) { return sdRoundRect (x, y, x0, y0, x1, y1, r); };
    // The margin of 3 makes room for the lip, which extends 2.5 units outside the well.
    s.modify (x0 - 3, y0 - 3, x1 + 3, y1 + 3, [&] (float x, float y, Col c) {
        const float d = sd (x, y);
        float nx, ny;
        normalOf (sd, x, y, nx, ny);
        // Lip outside the well: bottom lip catches light, top lip falls into shadow.
        if (d >= 0.0f)
        {
            const float lip = 1.0f - clamp01 (d / 2.5f);
            // At depth 1 the bottom lip is scaled by up to 1.35 and the top lip down to 0.65;
            // vertical sides have ny = 0 and stay unchanged.
            return c * (1.0f + 0.35f * lip * ny * depth);
        }
        const float inside = cover (d);
        // The shadow reaches 7 units inwards at depth 1. The normal term gives it full strength
        // below the top edge, 0.3 along the sides and nothing at the bottom.
        const float topShadow = (1.0f - clamp01 ((-d) / (7.0f * depth))) * clamp01 (0.3f - ny);
        // At most 92% of the floor colour is mixed in, so a trace of the panel's texture remains.
        Col f = lerp (c, floor, inside * 0.92f);
        return f * (1.0f - 0.5f * topShadow);
    });
}

void screw (Surface& s, float cx, float cy, float angleDeg)
{
    const float r = 6.5f;
    int mx, my;
    const Mask sh = softMask (
        cx - r, cy - r + 2, cx + r, cy + r + 2, 6, 3, [&] (float x, float y) { return sdCircle (x, y, cx, cy + 2, r); }, mx, my);
    s.shadow (sh, mx, my, 0.5f);
    const float a = angleDeg * kPi / 180.0f;
    const float dx = std::cos (a), dy = std::sin (a);
    s.shade (
        cx - r - 1, cy - r - 1, cx + r + 1, cy + r + 1,
        [&] (float x, float y) {
            const float d = sdCircle (x, y, cx, cy, r);
            const float c = cover (d);
            if (c <= 0)
                return Col { 0, 0, 0, 0 };
            const float u = (x - cx) / r, v = (y - cy) / r;
            float shadeV = 0.62f - 0.28f * v - 0.1f * u;
            shadeV += 0.25f * std::pow (clamp01 (1.0f - std::hypot (u + 0.35f, v + 0.4f) * 1.6f), 2.0f);
            // Distance from the line through the centre in direction (dx, dy). At 0 degrees this
            // is |y - cy|, a horizontal slot, and larger angles turn it clockwise.
            const float slot = std::fabs ((x - cx) * dy - (y - cy) * dx);
            // The slot is 2.2 units wide and ends 5.07 units from the centre, short of the head's
            // rim.
            const float slotCov = cover (slot - 1.1f) * cover (std::hypot (x - cx, y - cy) - r * 0.78f);
            Col col { shadeV * 0.9f, shadeV * 0.92f, shadeV * 0.95f, c };
            col = lerp (col, Col { 0.08f, 0.09f, 0.1f, c }, slotCov * 0.9f);
            return col.withAlpha (c);
        },
        2);
}

void grille (Surface& s, float x0, float y0, float x1, float y1, float r)
{
    // The well comes first; the perforated sheet starts 8 units further in, so the well's dark
    // floor shows as a border around it.
    well (s, x0, y0, x1, y1, r, 1.2f, hex (0xff111315));
    const float pitch = 9.0f, hole = 2.6f;
    s.shade (
        x0, y0, x1, y1,
        [&] (float x, float y) {
            const float inside = sdRoundRect (x, y, x0 + 8, y0 + 8, x1 - 8, y1 - 8, r * 0.7f);
            if (inside > 0.5f)
                return Col { 0, 0, 0, 0 };
            // Hexagonal hole pattern on a dark grey sheet.
            const float row = std::floor ((y - y0) / (pitch * 0.866f));
            // Odd rows move by half a pitch, 4.5 units. Each point tests only the hole of its own
            // cell, which works because the radius of 2.6 is below half the pitch (4.5) and half
            // the row height (3.9). A hole larger than that would be cut off at the cell borders.
            const float shift = std::fmod (row, 2.0f) * pitch * 0.5f;
            const float cx = x0 + shift + pitch * (std::floor ((x - x0 - shift) / pitch) + 0.5f);
            const float cy = y0 + pitch * 0.866f * (row + 0.5f);
            const float d = std::hypot (x - cx, y - cy) - hole;
            const float sheetLight = 0.95f + 0.08f * (1.0f - (y - y0) / (y1 - y0));
            Col sheet = brushed (hex (0xff2a2f34), x, y, 0.6f) * sheetLight;
            // Hole: dark, with a light lower rim.
            const float holeCov = cover (d);
            // A thin ring around the hole's edge, limited to its lower half by the clamp and
            // brightening by at most 25%.
            const float rim = cover (std::fabs (d + 0.2f) - 0.6f) * clamp01 ((y - cy) / hole) * 0.25f;
            Col out = lerp (sheet, hex (0xff050607), holeCov);
            out = out * (1.0f + rim);
            return out.withAlpha (cover (inside));
        },
        2);
}

void label (Image& bg, const std::string& text, float x, float y, Align align, float size, Col colour, Font* font)
{
    // The default font is read from the shared fonts object, so fonts.load() must have run first.
    engraveText (bg, font ? *font : *fonts.semibold, text, size, x, y, align, colour, size * 0.06f);
}

void hairline (Surface& s, float x0, float y, float x1)
{
    s.modify (x0, y - 1, x1, y + 1, [&] (float x, float yy, Col c) {
        // Both ends fade over 20 units. The line itself is a darkened strip above y and a faintly
        // lightened one below, which reads as a groove.
        const float fade = smooth (x0, x0 + 20, x) * (1.0f - smooth (x1 - 20, x1, x));
        return c * (yy < y ? 1.0f - 0.4f * fade : 1.0f + 0.12f * fade);
    });
}
} // namespace art
