// Renders every picture of the plug-in's window into assets/: the 1920 x 1080 background, the
// dial, button, meter and disc sprite sheets, the screen overlay and the two TV cards.
//
//   render-artwork <assets folder> <folder with Source Code Pro TTF files> [1|2]
//
// Everything is painted procedurally in the coordinates of the 1920 x 1080 design, twice: once at
// the design size and once at double density ("name@2x.ext": every coordinate, size, blur and
// letter doubled through the canvas, so the second set is drawn sharp rather than resampled).
// The background is painted first, with a recess for every control; each sprite frame is then
// the background under that control's rectangle with the control painted on top, so frames blend
// into the background at every window size.
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <thread>

#include "Canvas.h"
#include "Layout.h"
#include "Text.h"

using namespace art;

namespace
{
// Palette ---------------------------------------------------------------------------------------
const Col kBody = hex (0xff1b1e21);
const Col kGraphite = hex (0xff212529);
const Col kPlate = hex (0xff2b3035);
const Col kPlateLight = hex (0xff343a40);
const Col kTeal = hex (0xff59a785);
const Col kTealLight = hex (0xff9ad2ba);
const Col kTealLed = hex (0xff6ff0c0);
const Col kAmber = hex (0xffffb347);
const Col kSunset[] = { hex (0xffffd36e), hex (0xffffa552), hex (0xffff7a59), hex (0xffe8536f), hex (0xffb2467f), hex (0xff6d3f8c) };
const Col kRed = hex (0xffff4f4f);

std::vector<Col> sunsetRamp() { return { kSunset[0], kSunset[1], kSunset[2], kSunset[3], kSunset[4], kSunset[5] }; }

struct Fonts
{
    std::unique_ptr<Font> regular, semibold, bold, light;
};
Fonts fonts;

// Drawing onto a window-sized picture or onto a crop of it --------------------------------------
/** A picture that covers the design rectangle starting at (ox, oy): design coordinates in, its
    own pixels out (density() of them per design pixel). */
struct Surface
{
    Image& img;
    int ox = 0, oy = 0;

    /** The picture's pixel column / row for a design coordinate (its left or top edge). */
    int column (float x) const { return (int) std::floor ((x - (float) ox) * density()); }
    int row (float y) const { return (int) std::floor ((y - (float) oy) * density()); }
    int columnEnd (float x) const { return (int) std::ceil ((x - (float) ox) * density()); }
    int rowEnd (float y) const { return (int) std::ceil ((y - (float) oy) * density()); }
    /** Design coordinate of a pixel position of the picture. */
    float designX (float px) const { return (float) ox + px / density(); }
    float designY (float py) const { return (float) oy + py / density(); }

    void shade (float x0, float y0, float x1, float y1, const std::function<Col (float, float)>& f, int ss = 1)
    {
        img.shade (column (x0), row (y0), columnEnd (x1), rowEnd (y1),
                   [&] (float x, float y) { return f (designX (x), designY (y)); }, ss);
    }
    /** Changes pixels by a function of their current colour. */
    void modify (float x0, float y0, float x1, float y1, const std::function<Col (float, float, Col)>& f)
    {
        for (int y = std::max (0, row (y0)); y < std::min (img.h, rowEnd (y1)); ++y)
            for (int x = std::max (0, column (x0)); x < std::min (img.w, columnEnd (x1)); ++x)
            {
                const Col c = img.get (x, y);
                const Col n = f (designX ((float) x + 0.5f), designY ((float) y + 0.5f), c);
                float* p = img.px (x, y);
                p[0] = clamp01 (n.r) * p[3];
                p[1] = clamp01 (n.g) * p[3];
                p[2] = clamp01 (n.b) * p[3];
            }
    }
    /** Darkens one pixel given in window pixels (the design position times the density). */
    void darken (int wx, int wy, float amount) { img.darken (wx - toPixels ((float) ox), wy - toPixels ((float) oy), amount); }
    /** Darkens through a blurred mask (soft shadows); the mask's top-left is window pixel (mx, my). */
    void shadow (const Mask& m, int mx, int my, float strength)
    {
        for (int y = 0; y < m.h; ++y)
            for (int x = 0; x < m.w; ++x)
                darken (mx + x, my + y, m.at (x, y) * strength);
    }
    void glow (const Mask& m, int mx, int my, const Col& c, float strength)
    {
        const int px = toPixels ((float) ox), py = toPixels ((float) oy);
        for (int y = 0; y < m.h; ++y)
            for (int x = 0; x < m.w; ++x)
                img.add (mx + x - px, my + y - py, c, m.at (x, y) * strength);
    }
};

/** A blurred shape mask covering the shape's bounds plus margin (design pixels), in window
    pixels with its top-left at (mx, my). */
Mask softMask (float x0, float y0, float x1, float y1, float margin, float blurRadius,
               const std::function<float (float, float)>& sd, int& mx, int& my)
{
    const float d = density();
    mx = (int) std::floor ((x0 - margin) * d);
    my = (int) std::floor ((y0 - margin) * d);
    Mask m ((int) std::ceil ((x1 - x0 + 2 * margin) * d), (int) std::ceil ((y1 - y0 + 2 * margin) * d));
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x)
            m.at (x, y) = cover (sd (((float) (mx + x) + 0.5f) / d, ((float) (my + y) + 0.5f) / d));
    if (blurRadius > 0) blur (m, blurRadius * d);
    return m;
}

/** Outward normal of a signed distance field, by central differences. */
void normalOf (const std::function<float (float, float)>& sd, float x, float y, float& nx, float& ny)
{
    nx = sd (x + 0.5f, y) - sd (x - 0.5f, y);
    ny = sd (x, y + 0.5f) - sd (x, y - 0.5f);
    const float l = std::hypot (nx, ny);
    if (l > 1e-6f)
    {
        nx /= l;
        ny /= l;
    }
}

// Materials ----------------------------------------------------------------------------------------
/** Dark brushed graphite: horizontal grain, faint noise. */
Col brushed (const Col& base, float x, float y, float strength = 1.0f)
{
    const float streak = vnoise (x * 0.012f, y * 0.85f, 3) * 0.55f + vnoise (x * 0.04f, y * 1.9f, 5) * 0.45f;
    const float grain = hash2 ((int) x, (int) y, 9) - 0.5f;
    const float k = 1.0f + strength * (0.09f * (streak - 0.5f) + 0.035f * grain);
    return base * k;
}

/** Brushed aluminium (top rail, knob faces). */
Col aluminium (float x, float y)
{
    const float streak = vnoise (x * 0.006f, y * 1.1f, 11) * 0.6f + vnoise (x * 0.03f, y * 2.7f, 12) * 0.4f;
    const float v = 0.66f + 0.10f * (streak - 0.5f) + 0.02f * (hash2 ((int) x, (int) y, 13) - 0.5f);
    return { v * 0.97f, v * 0.99f, v * 1.02f, 1 };
}

// Panel furniture ----------------------------------------------------------------------------------
/** Raised plate with a bevelled edge and a soft shadow. */
void plate (Surface& s, float x0, float y0, float x1, float y1, float r, const Col& base)
{
    auto sd = [=] (float x, float y) { return sdRoundRect (x, y, x0, y0, x1, y1, r); };
    int mx, my;
    const Mask sh = softMask (x0, y0 + 4, x1, y1 + 4, 14, 10, [&] (float x, float y) { return sd (x, y - 4); }, mx, my);
    s.shadow (sh, mx, my, 0.55f);
    s.shade (x0 - 1, y0 - 1, x1 + 1, y1 + 1, [&] (float x, float y) {
        const float d = sd (x, y);
        const float c = cover (d);
        if (c <= 0) return Col { 0, 0, 0, 0 };
        Col col = brushed (base, x, y);
        // Slight top-to-bottom light falloff.
        col = col * (1.04f - 0.06f * (y - y0) / (y1 - y0));
        if (d > -3.0f)
        {
            float nx, ny;
            normalOf (sd, x, y, nx, ny);
            const float lit = -0.35f * nx - 0.94f * ny;   // light from above, slightly left
            const float band = 1.0f - clamp01 ((-d) / 3.0f);
            col = col * (1.0f + 0.55f * lit * band);
        }
        return col.withAlpha (c);
    });
}

/** A well sunk into the panel: dark floor, inner shadow under the top lip, light on the bottom lip. */
void well (Surface& s, float x0, float y0, float x1, float y1, float r, float depth = 1.0f, Col floor = hex (0xff15181b))
{
    auto sd = [=] (float x, float y) { return sdRoundRect (x, y, x0, y0, x1, y1, r); };
    s.modify (x0 - 3, y0 - 3, x1 + 3, y1 + 3, [&] (float x, float y, Col c) {
        const float d = sd (x, y);
        float nx, ny;
        normalOf (sd, x, y, nx, ny);
        // Lip outside the well: bottom lip catches light, top lip falls into shadow.
        if (d >= 0.0f)
        {
            const float lip = 1.0f - clamp01 (d / 2.5f);
            return c * (1.0f + 0.35f * lip * ny * depth);
        }
        const float inside = cover (d);
        const float topShadow = (1.0f - clamp01 ((-d) / (7.0f * depth))) * clamp01 (0.3f - ny);
        Col f = lerp (c, floor, inside * 0.92f);
        return f * (1.0f - 0.5f * topShadow);
    });
}

void screw (Surface& s, float cx, float cy, float angleDeg)
{
    const float r = 6.5f;
    int mx, my;
    const Mask sh = softMask (cx - r, cy - r + 2, cx + r, cy + r + 2, 6, 3, [&] (float x, float y) { return sdCircle (x, y, cx, cy + 2, r); }, mx, my);
    s.shadow (sh, mx, my, 0.5f);
    const float a = angleDeg * kPi / 180.0f;
    const float dx = std::cos (a), dy = std::sin (a);
    s.shade (cx - r - 1, cy - r - 1, cx + r + 1, cy + r + 1, [&] (float x, float y) {
        const float d = sdCircle (x, y, cx, cy, r);
        const float c = cover (d);
        if (c <= 0) return Col { 0, 0, 0, 0 };
        const float u = (x - cx) / r, v = (y - cy) / r;
        float shadeV = 0.62f - 0.28f * v - 0.1f * u;
        shadeV += 0.25f * std::pow (clamp01 (1.0f - std::hypot (u + 0.35f, v + 0.4f) * 1.6f), 2.0f);
        const float slot = std::fabs ((x - cx) * dy - (y - cy) * dx);
        const float slotCov = cover (slot - 1.1f) * cover (std::hypot (x - cx, y - cy) - r * 0.78f);
        Col col { shadeV * 0.9f, shadeV * 0.92f, shadeV * 0.95f, c };
        col = lerp (col, Col { 0.08f, 0.09f, 0.1f, c }, slotCov * 0.9f);
        return col.withAlpha (c);
    }, 2);
}

/** Perforated speaker grille. */
void grille (Surface& s, float x0, float y0, float x1, float y1, float r)
{
    well (s, x0, y0, x1, y1, r, 1.2f, hex (0xff111315));
    const float pitch = 9.0f, hole = 2.6f;
    s.shade (x0, y0, x1, y1, [&] (float x, float y) {
        const float inside = sdRoundRect (x, y, x0 + 8, y0 + 8, x1 - 8, y1 - 8, r * 0.7f);
        if (inside > 0.5f) return Col { 0, 0, 0, 0 };
        // Hexagonal hole pattern on a dark grey sheet.
        const float row = std::floor ((y - y0) / (pitch * 0.866f));
        const float shift = std::fmod (row, 2.0f) * pitch * 0.5f;
        const float cx = x0 + shift + pitch * (std::floor ((x - x0 - shift) / pitch) + 0.5f);
        const float cy = y0 + pitch * 0.866f * (row + 0.5f);
        const float d = std::hypot (x - cx, y - cy) - hole;
        const float sheetLight = 0.95f + 0.08f * (1.0f - (y - y0) / (y1 - y0));
        Col sheet = brushed (hex (0xff2a2f34), x, y, 0.6f) * sheetLight;
        // Hole: dark, with a light lower rim.
        const float holeCov = cover (d);
        const float rim = cover (std::fabs (d + 0.2f) - 0.6f) * clamp01 ((y - cy) / hole) * 0.25f;
        Col out = lerp (sheet, hex (0xff050607), holeCov);
        out = out * (1.0f + rim);
        return out.withAlpha (cover (inside));
    }, 2);
}

void label (Image& bg, const std::string& text, float x, float y, Align align = Align::centre, float size = 13.0f,
            Col colour = kTeal, Font* font = nullptr)
{
    engraveText (bg, font ? *font : *fonts.semibold, text, size, x, y, align, colour, size * 0.06f);
}

/** Engraved hairline (section separators). */
void hairline (Surface& s, float x0, float y, float x1)
{
    s.modify (x0, y - 1, x1, y + 1, [&] (float x, float yy, Col c) {
        const float fade = smooth (x0, x0 + 20, x) * (1.0f - smooth (x1 - 20, x1, x));
        return c * (yy < y ? 1.0f - 0.4f * fade : 1.0f + 0.12f * fade);
    });
}

// Knobs --------------------------------------------------------------------------------------------
struct KnobStyle
{
    float radius;          // outer radius of the knurled skirt
    float arcRadius = 0;   // value arc radius (0: none)
    float arcWidth = 5;
    Col pointer = kSunset[1];
};

constexpr float kSweep = 135.0f; // degrees either side of straight up

/** Angle in radians, clockwise from straight up, for a value 0..1. */
float knobAngle (float t) { return (-kSweep + 2.0f * kSweep * t) * kPi / 180.0f; }

/** The static scale around a knob (background): dots at eleven positions, bigger at the ends. */
void knobScale (Surface& s, float cx, float cy, float radius, int ticks, bool showArcTrack, float arcRadius, float arcWidth)
{
    if (showArcTrack)
    {
        // Groove in which the value arc lights up.
        s.modify (cx - arcRadius - arcWidth - 4, cy - arcRadius - arcWidth - 4, cx + arcRadius + arcWidth + 4, cy + arcRadius + arcWidth + 4,
                  [&] (float x, float y, Col c) {
                      const float dx = x - cx, dy = y - cy;
                      const float ang = std::atan2 (dx, -dy);
                      if (std::fabs (ang) > kSweep * kPi / 180.0f + 0.03f) return c;
                      const float d = std::fabs (std::hypot (dx, dy) - arcRadius) - arcWidth * 0.5f - 1.0f;
                      const float cov = cover (d);
                      const float lower = clamp01 ((std::hypot (dx, dy) - arcRadius) / (arcWidth * 0.5f + 1.0f));
                      return lerp (c, hex (0xff0e1012) * (1.0f + 0.6f * lower * lower), cov * 0.95f);
                  });
    }
    const float tr = showArcTrack ? arcRadius + arcWidth * 0.5f + 7.0f : radius + 8.0f;
    for (int i = 0; i < ticks; ++i)
    {
        const float t = (float) i / (float) (ticks - 1);
        const float a = knobAngle (t);
        const float px = cx + std::sin (a) * tr, py = cy - std::cos (a) * tr;
        const bool major = i == 0 || i == ticks - 1 || i == ticks / 2;
        const float dotR = major ? 2.1f : 1.4f;
        s.shade (px - 4, py - 4, px + 4, py + 4, [&] (float x, float y) {
            const float c = cover (sdCircle (x, y, px, py, dotR));
            return kTeal.withAlpha (c * (major ? 0.95f : 0.7f));
        }, 3);
    }
}

/** A brushed-metal knob with a knurled skirt, turned to value t (0..1). */
void knob (Surface& s, float cx, float cy, const KnobStyle& st, float t)
{
    const float R = st.radius;
    const float ang = knobAngle (t);
    const float sinA = std::sin (ang), cosA = std::cos (ang);

    // Value arc (lights up from the minimum to the value), drawn before the knob's shadow.
    if (st.arcRadius > 0)
    {
        const float ar = st.arcRadius, aw = st.arcWidth;
        const float start = -kSweep * kPi / 180.0f;
        // Glow behind the lit part.
        int mx, my;
        Mask g = softMask (cx - ar - 20, cy - ar - 20, cx + ar + 20, cy + ar + 20, 0, 7, [&] (float x, float y) {
            const float dx = x - cx, dy = y - cy;
            const float a = std::atan2 (dx, -dy);
            if (a < start || a > ang) return 10.0f;
            return std::fabs (std::hypot (dx, dy) - ar) - aw * 0.5f;
        }, mx, my);
        s.glow (g, mx, my, kSunset[2], t > 0 ? 0.35f : 0.0f);
        s.shade (cx - ar - aw, cy - ar - aw, cx + ar + aw, cy + ar + aw, [&] (float x, float y) {
            const float dx = x - cx, dy = y - cy;
            const float a = std::atan2 (dx, -dy);
            const float dist = std::hypot (dx, dy);
            const float radial = std::fabs (dist - ar) - aw * 0.5f;
            // Round caps at both ends of the lit arc.
            const float ex = cx + std::sin (ang) * ar, ey = cy - std::cos (ang) * ar;
            const float sx = cx + std::sin (start) * ar, sy = cy - std::cos (start) * ar;
            float d = (a >= start && a <= ang) ? radial : 1e9f;
            d = std::min (d, std::hypot (x - ex, y - ey) - aw * 0.5f);
            d = std::min (d, std::hypot (x - sx, y - sy) - aw * 0.5f);
            if (t <= 0.0f) d = std::hypot (x - sx, y - sy) - aw * 0.5f;
            const float c = cover (d);
            if (c <= 0) return Col { 0, 0, 0, 0 };
            const float along = (a - start) / (2.0f * kSweep * kPi / 180.0f);
            Col col = ramp ({ kSunset[0], kSunset[1], kSunset[2], kSunset[3] }, clamp01 (along));
            const float core = 1.0f - clamp01 (std::fabs (dist - ar) / (aw * 0.5f));
            col = lerp (col, Col { 1, 0.96f, 0.9f, 1 }, 0.35f * core * core);
            return col.withAlpha (c * (t <= 0 ? 0.55f : 1.0f));
        }, 3);
    }

    // Shadow under the knob.
    {
        int mx, my;
        const Mask sh = softMask (cx - R, cy - R, cx + R, cy + R + R * 0.18f, R * 0.35f, R * 0.22f,
                                  [&] (float x, float y) { return sdCircle (x, y, cx, cy + R * 0.14f, R * 1.0f); }, mx, my);
        s.shadow (sh, mx, my, 0.75f);
    }

    const float lightAng = std::atan2 (-0.55f, -0.85f); // light from the upper left
    s.shade (cx - R - 2, cy - R - 2, cx + R + 2, cy + R + 2, [&] (float x, float y) {
        const float dx = x - cx, dy = y - cy;
        const float r = std::hypot (dx, dy);
        const float c = cover (r - R);
        if (c <= 0) return Col { 0, 0, 0, 0 };
        const float theta = std::atan2 (dy, dx);
        const float u = dx / R, v = dy / R;
        Col col;
        const float face = 0.70f * R, chamferOut = 0.80f * R;
        if (r > chamferOut)
        {
            // Knurled skirt: ridges that turn with the knob.
            const float rel = std::atan2 (dx * cosA + dy * sinA, -(dy * cosA) + dx * sinA);
            const float ridges = 0.5f + 0.5f * std::cos (rel * (R > 50 ? 60.0f : 36.0f));
            const float side = 0.30f - 0.16f * v - 0.05f * u;
            const float k = side * (0.78f + 0.35f * ridges);
            col = { k * 0.95f, k * 0.97f, k * 1.0f, 1 };
            // Rim light along the skirt's outer edge.
            col = col * (1.0f + 0.5f * clamp01 (1.0f - (R - r) / 1.6f) * clamp01 (-v));
        }
        else if (r > face)
        {
            // Polished chamfer lit from the upper left.
            const float lit = -(u * 0.55f + v * 0.85f) / std::max (0.001f, std::hypot (u, v));
            const float k = 0.45f + 0.38f * lit;
            col = { k * 0.97f, k * 0.98f, k * 1.0f, 1 };
        }
        else
        {
            // Radially brushed face: concentric grain plus two highlight lobes facing the light.
            const float rings = vnoise (r * 1.7f, 0.5f, 21) * 0.6f + vnoise (r * 5.3f, 3.5f, 22) * 0.4f;
            const float lobe = std::pow (std::fabs (std::cos (theta - lightAng)), 10.0f);
            const float broad = std::pow (std::fabs (std::cos (theta - lightAng)), 2.0f);
            float k = 0.50f + 0.06f * (rings - 0.5f) + 0.20f * lobe + 0.08f * broad - 0.06f * v;
            col = { k * 0.96f, k * 0.98f, k * 1.01f, 1 };
            // A slight dish: darker toward the face's edge.
            col = col * (1.0f - 0.08f * std::pow (r / face, 4.0f));
        }

        // Pointer: a painted groove from the middle of the face out to the skirt, plus a dot.
        const float px0 = cx + sinA * R * 0.22f, py0 = cy - cosA * R * 0.22f;
        const float px1 = cx + sinA * R * 0.66f, py1 = cy - cosA * R * 0.66f;
        const float lineW = std::max (1.6f, R * 0.055f);
        const float dl = sdSegment (x, y, px0, py0, px1, py1) - lineW;
        const float groove = cover (dl - 1.0f);
        col = col * (1.0f - 0.45f * groove);
        const float paint = cover (dl);
        Col ptr = st.pointer;
        ptr = ptr * (1.0f + 0.25f * (1.0f - clamp01 (sdSegment (x, y, px0, py0, px1, py1) / lineW)));
        col = lerp (col, ptr, paint);
        // Index notch on the skirt.
        const float nx = cx + sinA * R * 0.9f, ny = cy - cosA * R * 0.9f;
        const float notch = cover (std::hypot (x - nx, y - ny) - std::max (1.4f, R * 0.05f));
        col = lerp (col, Col { 0.95f, 0.93f, 0.88f, 1 }, notch * 0.9f);
        return col.withAlpha (c);
    }, 3);
}

// Buttons ------------------------------------------------------------------------------------------
enum class Icon
{
    none, reverb, phaser, delay, compressor, multiband, patternSimple, patternTwoTap, patternEarly, patternPingPong
};

struct KeyStyle
{
    std::string text;     // printed on the cap (empty: icon only)
    Icon icon = Icon::none;
    bool led = true;
    std::string arrow;    // "up" / "down" for the phaser keys
};

void drawIcon (Surface& s, Icon icon, float cx, float cy, float size, Col col)
{
    auto bar = [&] (float x, float h, float w, bool down = false) {
        const float y0 = down ? cy : cy + size * 0.5f - h;
        const float y1 = down ? cy + h : cy + size * 0.5f;
        s.shade (x - w, y0 - 1, x + w, y1 + 1, [&] (float px, float py) {
            return col.withAlpha (cover (sdRoundRect (px, py, x - w * 0.5f, y0, x + w * 0.5f, y1, w * 0.3f)));
        }, 3);
    };
    const float half = size * 0.5f;
    switch (icon)
    {
        case Icon::patternSimple:   // the note, then one echo a beat later
            bar (cx - half * 0.8f, size * 0.9f, 3.0f);
            bar (cx + half * 0.6f, size * 0.5f, 3.0f);
            break;
        case Icon::patternTwoTap:   // two echoes
            bar (cx - half * 0.9f, size * 0.9f, 3.0f);
            bar (cx, size * 0.6f, 3.0f);
            bar (cx + half * 0.9f, size * 0.38f, 3.0f);
            break;
        case Icon::patternEarly:    // the echo comes early
            bar (cx - half * 0.8f, size * 0.9f, 3.0f);
            bar (cx + half * 0.3f, size * 0.5f, 3.0f);
            s.shade (cx + half * 0.3f, cy + half - 1.5f, cx + half * 0.9f, cy + half + 1, [&] (float px, float py) {
                return col.withAlpha (0.5f * cover (std::fabs (py - (cy + half - 0.3f)) - 0.6f) * cover (std::fmod (px, 3.0f) - 1.4f));
            }, 2);
            break;
        case Icon::patternPingPong: // echoes alternate left and right (up and down)
            s.shade (cx - half - 2, cy - 1, cx + half + 2, cy + 1, [&] (float, float py) { return col.withAlpha (0.45f * cover (std::fabs (py - cy) - 0.5f)); });
            bar (cx - half * 0.9f, size * 0.48f, 3.0f);
            bar (cx - half * 0.3f, size * 0.38f, 3.0f, true);
            bar (cx + half * 0.3f, size * 0.3f, 3.0f);
            bar (cx + half * 0.9f, size * 0.22f, 3.0f, true);
            break;
        default: break;
    }
}

/** A square key in its well; on/pressed choose the LED and the travel. */
void key (Surface& s, float x0, float y0, float x1, float y1, const KeyStyle& st, bool on, bool pressed)
{
    const float travel = pressed ? 2.0f : 0.0f;
    const float inset = 5.0f;
    const float kx0 = x0 + inset, ky0 = y0 + inset - 1 + travel, kx1 = x1 - inset, ky1 = y1 - inset - 1 + travel;
    const float r = std::min (6.0f, (ky1 - ky0) * 0.25f);
    auto sd = [=] (float x, float y) { return sdRoundRect (x, y, kx0, ky0, kx1, ky1, r); };

    {
        int mx, my;
        const float drop = pressed ? 1.0f : 3.0f;
        const Mask sh = softMask (kx0, ky0 + drop, kx1, ky1 + drop, 6, pressed ? 2.0f : 3.5f,
                                  [&] (float x, float y) { return sd (x, y - drop); }, mx, my);
        s.shadow (sh, mx, my, 0.8f);
    }
    const float h = ky1 - ky0;
    s.shade (kx0 - 1, ky0 - 1, kx1 + 1, ky1 + 1, [&] (float x, float y) {
        const float d = sd (x, y);
        const float c = cover (d);
        if (c <= 0) return Col { 0, 0, 0, 0 };
        const float v = (y - ky0) / h;
        Col col = lerp (hex (0xff454c54), hex (0xff2d3238), v);
        col = brushed (col, x, y, 0.5f);
        if (pressed) col = col * 0.86f;
        if (d > -2.5f)
        {
            float nx, ny;
            normalOf (sd, x, y, nx, ny);
            const float lit = -0.3f * nx - 0.95f * ny;
            col = col * (1.0f + 0.45f * lit * (1.0f - clamp01 (-d / 2.5f)));
        }
        return col.withAlpha (c);
    }, 2);

    // Short keys carry their LED on the left, tall ones at the top of the cap.
    float contentTop = ky0 + 3;
    float contentLeft = kx0;
    const bool ledLeft = st.led && (ky1 - ky0) < 34.0f;
    if (ledLeft)
    {
        const float lw = 4.0f, lh = std::min (14.0f, (ky1 - ky0) - 12.0f);
        const float lx0 = kx0 + 9.0f, lcy = (ky0 + ky1) * 0.5f;
        if (on)
        {
            int mx, my;
            const Mask g = softMask (lx0, lcy - lh * 0.5f, lx0 + lw, lcy + lh * 0.5f, 10, 5,
                                     [&] (float x, float y) { return sdRoundRect (x, y, lx0, lcy - lh * 0.5f, lx0 + lw, lcy + lh * 0.5f, 2); }, mx, my);
            s.glow (g, mx, my, kTealLed, 0.55f);
        }
        s.shade (lx0 - 2, lcy - lh, lx0 + lw + 2, lcy + lh, [&] (float x, float y) {
            const float d = sdRoundRect (x, y, lx0, lcy - lh * 0.5f, lx0 + lw, lcy + lh * 0.5f, 2);
            Col col = on ? lerp (kTealLed, Col { 0.92f, 1, 0.97f, 1 }, 0.4f * (1.0f - clamp01 ((x - lx0) / lw))) : hex (0xff17211d);
            return col.withAlpha (cover (d));
        }, 3);
        contentLeft = lx0 + lw + 2.0f;
    }
    else if (st.led)
    {
        const float lw = std::min (18.0f, (kx1 - kx0) * 0.32f), lh = 4.0f;
        const float lcx = (kx0 + kx1) * 0.5f, ly0 = ky0 + 5.0f;
        const Col lit = kTealLed;
        if (on)
        {
            int mx, my;
            const Mask g = softMask (lcx - lw * 0.5f, ly0, lcx + lw * 0.5f, ly0 + lh, 10, 5,
                                     [&] (float x, float y) { return sdRoundRect (x, y, lcx - lw * 0.5f, ly0, lcx + lw * 0.5f, ly0 + lh, 2); }, mx, my);
            s.glow (g, mx, my, lit, 0.55f);
        }
        s.shade (lcx - lw, ly0 - 2, lcx + lw, ly0 + lh + 2, [&] (float x, float y) {
            const float d = sdRoundRect (x, y, lcx - lw * 0.5f, ly0, lcx + lw * 0.5f, ly0 + lh, 2);
            const float c = cover (d);
            Col col = on ? lerp (lit, Col { 0.92f, 1, 0.97f, 1 }, 0.4f * (1.0f - clamp01 ((y - ly0) / lh))) : hex (0xff17211d);
            return col.withAlpha (c);
        }, 3);
        contentTop = ly0 + lh + 2;
    }

    const float cx = (contentLeft + kx1) * 0.5f;
    const float contentMid = (contentTop + ky1) * 0.5f;
    const Col ink = on ? hex (0xffe9ece6) : hex (0xffaab2b5);
    if (st.icon != Icon::none)
        drawIcon (s, st.icon, cx, contentMid, std::min (18.0f, ky1 - contentTop - 5), ink);
    if (! st.text.empty())
    {
        const float size = std::min (15.0f, (ky1 - contentTop) * (ledLeft ? 0.58f : 0.62f));
        float tx = cx;
        if (! st.arrow.empty())
        {
            // A small triangle before the word.
            const float tw = size * 0.42f;
            const TextLine line = renderText (*fonts.bold, st.text, size, size * 0.08f);
            const float total = line.advance + tw * 2 + 5;
            const float ax = cx - total * 0.5f + tw;
            tx = ax + tw + 5 + line.advance * 0.5f;
            const bool up = st.arrow == "up";
            const Col arrowCol = on ? kSunset[1] : ink * 0.85f;
            s.shade (ax - tw - 1, contentMid - tw - 1, ax + tw + 1, contentMid + tw + 1, [&] (float x, float y) {
                const float yy = up ? (y - contentMid) : (contentMid - y);
                // Triangle: |x - ax| <= (yy + tw * 0.7) * 0.8
                const float d = std::max (std::fabs (x - ax) - (yy + tw * 0.75f) * 0.75f, std::max (-(yy + tw * 0.75f), yy - tw * 0.6f));
                return arrowCol.withAlpha (cover (d));
            }, 3);
        }
        const TextLine line = renderText (*fonts.bold, st.text, size, size * 0.08f);
        int ox, oy;
        placeText (line, tx, contentMid + size * 0.36f, Align::centre, ox, oy);
        paintMask (s.img, line.mask, ox - toPixels ((float) s.ox), oy - toPixels ((float) s.oy), [&] (float, float) { return ink; });
    }
}

/** The round eject key: normal, hovered (the symbol lights up) or pressed. */
void ejectKey (Surface& s, float x0, float y0, float x1, float y1, int state)
{
    const float cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f;
    const float R = std::min (x1 - x0, y1 - y0) * 0.5f - 7.0f;
    const float travel = state == 2 ? 1.5f : 0.0f;
    {
        int mx, my;
        const Mask sh = softMask (cx - R, cy - R + 3, cx + R, cy + R + 3, 8, state == 2 ? 2.0f : 4.0f,
                                  [&] (float x, float y) { return sdCircle (x, y, cx, cy + (state == 2 ? 1.0f : 3.0f), R); }, mx, my);
        s.shadow (sh, mx, my, 0.8f);
    }
    const float ccy = cy + travel;
    if (state == 1)
    {
        int mx, my;
        const Mask g = softMask (cx - R, ccy - R, cx + R, ccy + R, 10, 6, [&] (float x, float y) { return sdCircle (x, y, cx, ccy, R * 0.55f); }, mx, my);
        s.glow (g, mx, my, kSunset[1], 0.25f);
    }
    s.shade (cx - R - 2, ccy - R - 2, cx + R + 2, ccy + R + 2, [&] (float x, float y) {
        const float dx = x - cx, dy = y - ccy;
        const float r = std::hypot (dx, dy);
        const float c = cover (r - R);
        if (c <= 0) return Col { 0, 0, 0, 0 };
        const float u = dx / R, v = dy / R;
        Col col;
        if (r > R - 3.5f)
        {
            const float lit = -(u * 0.4f + v * 0.9f) / std::max (0.001f, std::hypot (u, v));
            const float k = 0.42f + 0.3f * lit;
            col = { k, k * 1.01f, k * 1.03f, 1 };
        }
        else
        {
            float k = 0.30f - 0.07f * v + 0.05f * std::pow (clamp01 (1.0f - std::hypot (u + 0.3f, v + 0.45f)), 2.0f);
            if (state == 2) k *= 0.85f;
            col = brushed ({ k, k * 1.02f, k * 1.05f, 1 }, x, y, 0.4f);
        }
        // Eject symbol: triangle over a bar.
        const float sx = (x - cx) / (R * 0.62f), sy = (y - ccy) / (R * 0.62f);
        const float tri = std::max (std::fabs (sx) * 1.05f - (sy + 0.62f) * 1.1f, sy - 0.22f);
        const float barD = std::max (std::fabs (sx) - 0.78f, std::fabs (sy - 0.52f) - 0.13f);
        const float symbol = cover (std::min (tri, barD) * R * 0.62f);
        const Col ink = state == 1 ? kSunset[1] : (state == 2 ? hex (0xffc9d0cc) : hex (0xffb7c0bd));
        col = lerp (col, ink, symbol);
        return col.withAlpha (c);
    }, 3);
}

// Meters --------------------------------------------------------------------------------------------
void ledRect (Surface& s, float x0, float y0, float x1, float y1, Col litCol, bool lit)
{
    if (lit)
    {
        int mx, my;
        const Mask g = softMask (x0, y0, x1, y1, 8, 4, [&] (float x, float y) { return sdRoundRect (x, y, x0, y0, x1, y1, 1.5f); }, mx, my);
        s.glow (g, mx, my, litCol, 0.5f);
    }
    s.shade (x0 - 1, y0 - 1, x1 + 1, y1 + 1, [&] (float x, float y) {
        const float d = sdRoundRect (x, y, x0, y0, x1, y1, 1.5f);
        const float c = cover (d);
        if (c <= 0) return Col { 0, 0, 0, 0 };
        const float v = (y - y0) / (y1 - y0);
        Col col = lit ? lerp (lerp (litCol, Col { 1, 1, 0.95f, 1 }, 0.35f), litCol, v) : litCol * 0.16f + hex (0xff101214) * 0.8f;
        if (! lit) col = col * (1.15f - 0.3f * v);
        return col.withAlpha (c);
    }, 3);
}

/** LED colour for the compression meter: warm yellow for a little reduction, red for a lot. */
Col compressionLed (int i, int count) { return ramp ({ kSunset[0], kSunset[1], kSunset[2], kRed }, (float) i / (float) (count - 1)); }

/** Output meter segment colour: teal, then amber near the top, red at the top. */
Col outputLed (int i, int count)
{
    if (i >= count - 2) return kRed;
    if (i >= count - 5) return kAmber;
    return lerp (kTeal, kTealLight, (float) i / (float) count);
}

// Disc ----------------------------------------------------------------------------------------------
struct DiscGeometry
{
    float x0, y0;            // design position of the drive (top-left of frame)
    float w = 275, h = 594;
    float slotY() const { return y0 + 300; }
    float bayCy() const { return y0 + 156; }
    float homeCy() const { return y0 + 452; }
    float cx() const { return x0 + w * 0.5f; }
    float discR = 116;
};

/** Colour of the disc at a point, or transparent outside it. spin: label rotation in radians. */
Col discColour (float x, float y, float cx, float cy, float R, float spin)
{
    const float dx = x - cx, dy = y - cy;
    const float r = std::hypot (dx, dy);
    const float c = cover (r - R) * (1.0f - cover (r - R * 0.075f));
    if (c <= 0) return { 0, 0, 0, 0 };
    const float theta = std::atan2 (dy, dx);
    const float u = dx / R, v = dy / R;
    if (r > R * 0.40f)
    {
        // Data area: silver with a rainbow interference sheen that depends on the angle.
        const float hue = std::fmod (theta * 2.0f / (2 * kPi) + r / R * 0.6f + 10.0f, 1.0f);
        Col rainbow { 0.5f + 0.5f * std::cos (2 * kPi * (hue + 0.0f)), 0.5f + 0.5f * std::cos (2 * kPi * (hue + 0.33f)),
                      0.5f + 0.5f * std::cos (2 * kPi * (hue + 0.67f)), 1 };
        const float sheen = std::pow (std::fabs (std::sin (theta - 0.7f)), 6.0f);
        float base = 0.55f + 0.12f * vnoise (r * 0.8f, 0.5f, 31) - 0.1f * v;
        Col col { base * 0.93f, base * 0.95f, base * 1.0f, 1 };
        col = lerp (col, rainbow, 0.35f * sheen);
        col = col * (1.0f + 0.25f * std::pow (std::fabs (std::cos (theta + 0.8f)), 14.0f));
        // Thin outer rim and the boundary of the label.
        if (r > R - 2.0f) col = col * 0.7f;
        return col.withAlpha (c);
    }
    if (r > R * 0.36f) return Col { 0.35f, 0.36f, 0.38f, c };
    if (r > R * 0.16f)
    {
        // Printed label: a synthwave sun over dark violet, turning with the disc.
        const float a = theta - spin;
        const float lx = std::cos (a) * r / (R * 0.36f), ly = std::sin (a) * r / (R * 0.36f);
        Col col = lerp (hex (0xff2a1e3f), hex (0xff16121f), clamp01 (ly * 0.5f + 0.5f));
        const float sunR = 0.62f;
        const float sd = std::hypot (lx, ly + 0.05f) - sunR;
        if (sd < 0 && ly < 0.5f)
        {
            const float stripe = ly > 0.05f ? std::fmod ((ly - 0.05f) * 9.0f, 1.0f) : 1.0f;
            if (stripe > 0.35f || ly <= 0.05f)
                col = ramp ({ kSunset[0], kSunset[1], kSunset[2], kSunset[3], kSunset[4] }, clamp01 ((ly + sunR) / (sunR * 1.6f)));
        }
        // Horizon line.
        if (std::fabs (ly - 0.5f) < 0.03f) col = kTealLight * 0.8f;
        return col.withAlpha (c);
    }
    // Clear hub.
    return Col { 0.52f, 0.55f, 0.58f, c * 0.95f };
}

void discDrive (Surface& s, const DiscGeometry& g, float out /* 0 in, 1 fully out */, float spin, bool moving, bool isOut)
{
    const float x0 = g.x0, y0 = g.y0, x1 = g.x0 + g.w, y1 = g.y0 + g.h;
    const float slot = g.slotY();
    const float cx = g.cx();
    const float discCy = mix (g.homeCy(), g.bayCy(), out);
    const float R = g.discR;
    const float winCy = g.homeCy(), winR = R + 6;

    // Housing.
    s.shade (x0, y0, x1, y1, [&] (float x, float y) {
        const float d = sdRoundRect (x, y, x0 + 2, y0 + 2, x1 - 2, y1 - 2, 12);
        const float c = cover (d);
        if (c <= 0) return Col { 0, 0, 0, 0 };
        Col col = brushed (hex (0xff272c31), x, y);
        if (d > -3)
        {
            float nx, ny;
            normalOf ([&] (float a, float b) { return sdRoundRect (a, b, x0 + 2, y0 + 2, x1 - 2, y1 - 2, 12); }, x, y, nx, ny);
            col = col * (1.0f + 0.5f * (-0.3f * nx - 0.95f * ny) * (1.0f - clamp01 (-d / 3)));
        }
        return col.withAlpha (c);
    }, 2);

    // The bay above the slot where an ejected disc rests: a deep dark cradle.
    well (s, x0 + 12, y0 + 14, x1 - 12, slot - 10, 14, 1.6f, hex (0xff0d0f11));
    if (! isOut || out < 0.98f)
    {
        // Faint print in the empty bay.
        s.shade (x0 + 12, y0 + 14, x1 - 12, slot - 10, [&] (float x, float y) {
            const float d = std::fabs (std::hypot (x - cx, y - g.bayCy()) - R * 0.98f) - 0.6f;
            const float dash = std::fmod (std::atan2 (y - g.bayCy(), x - cx) * 40.0f + 100.0f, 2.0f) > 1.0f ? 1.0f : 0.0f;
            return kTeal.withAlpha (0.25f * cover (d) * dash);
        }, 2);
    }

    // Smoked window on the drive front.
    well (s, cx - winR, winCy - winR, cx + winR, winCy + winR, winR, 1.4f, hex (0xff0b0d0f));

    // The disc, clipped: above the slot fully visible, below it only through the window, dimmed.
    {
        int mx, my;
        const Mask sh = softMask (cx - R, discCy - R + 6, cx + R, discCy + R + 6, 12, 7,
                                  [&] (float x, float y) { return sdCircle (x, y, cx, discCy + 6, R); }, mx, my);
        // Shadow only inside the bay.
        for (int yy = 0; yy < sh.h; ++yy)
            for (int xx = 0; xx < sh.w; ++xx)
            {
                const float py = ((float) (my + yy) + 0.5f) / density();
                if (py < slot - 10) s.darken (mx + xx, my + yy, sh.at (xx, yy) * 0.6f);
            }
    }
    s.shade (cx - R - 2, discCy - R - 2, cx + R + 2, discCy + R + 2, [&] (float x, float y) {
        Col c = discColour (x, y, cx, discCy, R, spin);
        if (c.a <= 0) return c;
        if (y < slot - 1)
            return c;
        const float inWin = cover (std::hypot (x - cx, y - winCy) - (winR - 3));
        c = c * 0.42f;
        c = lerp (c, hex (0xff10151a), 0.25f);
        return c.withAlpha (c.a * inWin);
    }, 2);

    // Window glass: reflection streak.
    s.shade (cx - winR, winCy - winR, cx + winR, winCy + winR, [&] (float x, float y) {
        const float inside = cover (std::hypot (x - cx, y - winCy) - (winR - 3));
        const float band = std::exp (-std::pow (((x - cx) + (y - winCy)) / (winR * 0.35f) + 0.9f, 2.0f));
        return Col { 1, 1, 1, inside * (0.05f + 0.10f * band) };
    }, 1);

    // Slot: chrome lips around a black gap the disc passes through.
    s.shade (x0 + 8, slot - 12, x1 - 8, slot + 12, [&] (float x, float y) {
        const float lip = sdRoundRect (x, y, x0 + 10, slot - 9, x1 - 10, slot + 9, 8);
        const float gap = sdRoundRect (x, y, x0 + 22, slot - 3, x1 - 22, slot + 3, 3);
        const float c = cover (lip);
        if (c <= 0) return Col { 0, 0, 0, 0 };
        const float v = (y - (slot - 9)) / 18.0f;
        const float k = 0.55f - 0.3f * v + 0.15f * std::pow (1.0f - std::fabs (v - 0.2f) * 2, 3.0f);
        Col col { k, k * 1.01f, k * 1.04f, 1 };
        col = lerp (col, hex (0xff030405), cover (gap));
        return col.withAlpha (c);
    }, 3);
    // The disc in the slot, passing through.
    if (discCy - R < slot + 3 && discCy + R > slot - 3)
    {
        const float half = std::sqrt (std::max (0.0f, R * R - (slot - discCy) * (slot - discCy)));
        s.shade (cx - half, slot - 3, cx + half, slot + 3, [&] (float x, float y) {
            const float d = std::max (std::fabs (x - cx) - half, std::fabs (y - slot) - 1.4f);
            return Col { 0.75f, 0.77f, 0.8f, cover (d) };
        }, 2);
    }

    // Indicator LEDs and labels under the window.
    const float ly = y1 - 22;
    struct Led { float x; Col c; bool on; };
    const Led leds[] = { { x0 + 30, kTealLed, ! moving && ! isOut }, { x0 + 110, kAmber, moving }, { x0 + 192, kSunset[2], isOut } };
    for (const auto& l : leds)
    {
        if (l.on)
        {
            int mx, my;
            const Mask gl = softMask (l.x - 4, ly - 4, l.x + 4, ly + 4, 10, 5, [&] (float x, float y) { return sdCircle (x, y, l.x, ly, 3.5f); }, mx, my);
            s.glow (gl, mx, my, l.c, 0.7f);
        }
        s.shade (l.x - 6, ly - 6, l.x + 6, ly + 6, [&] (float x, float y) {
            const float d = sdCircle (x, y, l.x, ly, 3.5f);
            Col c = l.on ? lerp (Col { 1, 1, 0.95f, 1 }, l.c, clamp01 (std::hypot (x - l.x + 1, y - ly + 1) / 3.0f)) : l.c * 0.18f + hex (0xff0c0d0e) * 0.7f;
            return c.withAlpha (cover (d));
        }, 3);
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

// The background --------------------------------------------------------------------------------
PixelRect designRect (const std::string& name) { return place (control (name).where, 1920, 1080); }
PixelRect designRect (const Fractions& f) { return place (f, 1920, 1080); }

struct KnobPlacement
{
    float cx, cy;
    KnobStyle style;
    int ticks;
    std::string caption;
};

/** Knob centre, size and caption for each dial, in design coordinates. */
std::map<std::string, KnobPlacement> knobPlacements()
{
    std::map<std::string, KnobPlacement> m;
    auto centreOf = [] (const std::string& name, float dyTop, float& cx, float& cy) {
        const PixelRect r = designRect (name);
        cx = (float) r.x + (float) r.w * 0.5f;
        cy = (float) r.y + dyTop;
    };
    for (const char* name : { "macro 1", "macro 2", "macro 3" })
    {
        const PixelRect r = designRect (name);
        KnobPlacement p;
        p.cx = (float) r.x + (float) r.w * 0.5f;
        p.cy = (float) r.y + (float) r.h * 0.5f + 6;
        p.style = { 58.0f, 76.0f, 6.0f, kSunset[1] };
        p.ticks = 11;
        m[name] = p;
    }
    KnobPlacement small;
    small.style = { 31.0f, 0, 0, kSunset[1] };
    small.ticks = 11;
    for (const char* name : { "width", "tape", "wet" })
    {
        KnobPlacement p = small;
        centreOf (name, 54, p.cx, p.cy);
        p.caption = name;
        m[name] = p;
    }
    {
        KnobPlacement p = small;
        centreOf ("delay time", 52, p.cx, p.cy);
        p.caption = "time";
        m["delay time"] = p;
    }
    {
        KnobPlacement p = small;
        centreOf ("threshold", 50, p.cx, p.cy);
        p.caption = "threshold";
        m["threshold"] = p;
    }
    {
        KnobPlacement p = small;
        centreOf ("trim", 54, p.cx, p.cy);
        p.caption = "trim";
        m["trim"] = p;
    }
    return m;
}

void logo (Image& bg, float x, float baseline)
{
    // The sun: a disc with horizontal cuts, in the sunset ramp.
    Surface s { bg };
    const float sunR = 34, scx = x + 36, scy = baseline - 30;
    int mx, my;
    const Mask g = softMask (scx - sunR, scy - sunR, scx + sunR, scy + sunR, 26, 16, [&] (float px, float py) { return sdCircle (px, py, scx, scy, sunR); }, mx, my);
    s.glow (g, mx, my, kSunset[2], 0.22f);
    s.shade (scx - sunR - 2, scy - sunR - 2, scx + sunR + 2, scy + sunR + 2, [&] (float px, float py) {
        const float d = sdCircle (px, py, scx, scy, sunR);
        const float v = (py - (scy - sunR)) / (2 * sunR);
        float c = cover (d);
        if (v > 0.45f)
        {
            const float band = std::fmod ((v - 0.45f) * 2 * sunR, 9.0f);
            const float gapW = 1.0f + (v - 0.45f) * 9.0f;
            c *= cover (gapW * 0.5f - std::fabs (band - 4.5f)) < 0.5f ? 1.0f : 1.0f - cover (gapW * 0.5f - std::fabs (band - 4.5f));
        }
        return ramp (sunsetRamp(), v).withAlpha (c);
    }, 3);

    // The word.
    const TextLine line = renderText (*fonts.bold, "Lunavere", 66, 2.0f);
    int ox, oy;
    placeText (line, x + 86, baseline, Align::left, ox, oy);
    // Soft drop shadow, then sunset-graded letters with a light top edge.
    Mask shadowMask = line.mask;
    blur (shadowMask, 4 * density());
    s.shadow (shadowMask, ox + toPixels (1), oy + toPixels (4), 0.7f);
    const float top = baseline - 48, bottom = baseline;
    paintMask (bg, line.mask, ox, oy, [&] (float, float py) {
        return ramp ({ kSunset[0], kSunset[1], kSunset[2], kSunset[3] }, clamp01 ((py - top) / (bottom - top)));
    });
    label (bg, "stereo atmosphere console", x + 90, baseline + 26, Align::left, 14, kTeal * 0.95f);
}

Image renderBackground()
{
    Image bg (toPixels (1920), toPixels (1080), kBody);
    Surface s { bg };
    s.shade (0, 0, 1920, 1080, [&] (float x, float y) {
        Col c = brushed (kBody, x, y, 0.7f);
        const float vx = (x - 960) / 960, vy = (y - 540) / 540;
        return c * (1.0f - 0.18f * (vx * vx + vy * vy) * 0.5f);
    });

    // Aluminium top rail with a sunset pin-stripe under it.
    s.shade (0, 0, 1920, 46, [&] (float x, float y) {
        Col c = aluminium (x, y);
        c = c * (1.02f - 0.1f * y / 46);
        if (y > 43) c = c * 0.55f;
        if (y < 1.5f) c = c * 1.1f;
        return c;
    });
    s.shade (0, 46, 1920, 52, [&] (float x, float y) {
        const float v = (y - 46) / 6;
        return ramp ({ kSunset[1], kSunset[2], kSunset[3], kSunset[4] }, v) * 0.85f;
    });

    // Plates.
    plate (s, 4, 60, 294, 1016, 12, kPlate);                 // drive and left speaker
    plate (s, 302, 60, 716, 700, 12, kPlate);                // scene, compressor, scope, switches
    plate (s, 302, 708, 1090, 1016, 12, kPlate);             // macro deck
    plate (s, 722, 60, 1606, 710, 12, kPlateLight * 0.88f);  // logo, trim, meters, television
    plate (s, 1098, 718, 1606, 1016, 12, kPlate);            // delay and phaser
    plate (s, 1614, 60, 1916, 1016, 12, kPlate);             // right speaker

    for (auto [x, y] : std::vector<std::pair<float, float>> { { 18, 74 }, { 280, 74 }, { 18, 1002 }, { 280, 1002 }, { 316, 74 }, { 702, 74 },
                                                             { 311, 692 }, { 707, 692 }, { 316, 1002 }, { 1076, 1002 }, { 736, 74 }, { 1592, 74 },
                                                             { 1238, 1004 }, { 1592, 1002 }, { 1628, 74 }, { 1902, 74 }, { 1628, 1002 }, { 1902, 1002 } })
        screw (s, x, y, hash2 ((int) x, (int) y, 4) * 180.0f);

    // Bottom rail: aluminium like the top one, so that the dark tooltip toggle, its caption and
    // the resize grip in the corners read on it (the tooltip strip brings its own dark box).
    // A shadow line under the plates, a lit top edge, a darker bottom lip.
    s.shade (0, 1020, 1920, 1080, [&] (float x, float y) {
        Col c = aluminium (x, y);
        c = c * (0.98f - 0.08f * (y - 1020) / 60);
        if (y < 1021.5f) c = c * 0.45f;
        else if (y < 1023.0f) c = c * 1.12f;
        if (y > 1077) c = c * 0.6f;
        return c;
    });

    // Drive (frame 0 of the disc sheet sits here too).
    const PixelRect dr = designRect ("disc");
    DiscGeometry g { (float) dr.x, (float) dr.y };
    discDrive (s, g, 0.0f, 0.0f, false, false);
    driveLabels (bg, g);
    grille (s, 16, 728, 282, 980, 14);

    // Scene row: eject well, scene name display.
    const PixelRect ej = designRect ("eject");
    well (s, (float) ej.x + 3, (float) ej.y + 3, (float) (ej.x + ej.w) - 3, (float) (ej.y + ej.h) - 3, 30, 1.0f);
    const PixelRect sc = designRect (kSceneSelector);
    well (s, (float) sc.x - 2, (float) sc.y - 2, (float) (sc.x + sc.w) + 2, (float) (sc.y + sc.h) + 2, 7, 1.3f, hex (0xff0c100f));
    label (bg, "scene", (float) sc.x + 2, (float) sc.y - 7, Align::left, 12);
    label (bg, "eject", (float) ej.x + ej.w * 0.5f, (float) ej.y - 3, Align::centre, 11);

    // Compressor: gain-reduction meter and threshold.
    hairline (s, 312, 204, 706);
    label (bg, "compressor", 312, 222, Align::left, 14);
    const PixelRect cm = designRect ("gain reduction");
    well (s, (float) cm.x - 3, (float) cm.y - 3, (float) (cm.x + cm.w) + 3, (float) (cm.y + cm.h) + 3, 5, 1.0f, hex (0xff0c0d0f));
    label (bg, "GR", (float) cm.x + cm.w * 0.5f, (float) cm.y - 8, Align::centre, 11);
    for (int i = 0; i <= 3; ++i)
    {
        const float y = (float) cm.y + 8 + (float) (cm.h - 16) * (float) i / 3.0f;
        label (bg, i == 0 ? "0" : "-" + std::to_string (i * 5), (float) cm.x - 8, y + 4, Align::right, 11, kTeal * 0.9f);
        hairline (s, (float) cm.x - 6, y, (float) cm.x - 2);
    }

    // Vectorscope screen.
    const PixelRect vs = designRect (kVectorscope);
    label (bg, "stereo scope", (float) vs.x + vs.w * 0.5f, 222, Align::centre, 14);
    well (s, (float) vs.x - 5, (float) vs.y - 5, (float) (vs.x + vs.w) + 5, (float) (vs.y + vs.h) + 5, 12, 1.4f, hex (0xff0a0f0d));
    s.shade ((float) vs.x, (float) vs.y, (float) (vs.x + vs.w), (float) (vs.y + vs.h), [&] (float x, float y) {
        const float cx = (float) vs.x + vs.w * 0.5f, cy = (float) vs.y + vs.h * 0.5f;
        const float d = sdRoundRect (x, y, (float) vs.x, (float) vs.y, (float) (vs.x + vs.w), (float) (vs.y + vs.h), 9);
        const float c = cover (d);
        const float u = (x - cx) / (vs.w * 0.5f), v = (y - cy) / (vs.h * 0.5f);
        Col col = hex (0xff0f1915) * (1.15f - 0.35f * (u * u + v * v) * 0.5f);
        // Graticule: centre cross, diagonals (left / right channel axes), rings.
        float line = 0;
        line = std::max (line, 0.55f * cover (std::fabs (x - cx) - 0.5f));
        line = std::max (line, 0.55f * cover (std::fabs (y - cy) - 0.5f));
        const float diag1 = std::fabs ((x - cx) * 0.6f - (y - cy)) / std::hypot (0.6f, 1.0f);
        const float diag2 = std::fabs ((x - cx) * 0.6f + (y - cy)) / std::hypot (0.6f, 1.0f);
        line = std::max (line, 0.3f * cover (diag1 - 0.4f) * (std::fmod (x, 6.0f) < 3 ? 1.0f : 0.0f));
        line = std::max (line, 0.3f * cover (diag2 - 0.4f) * (std::fmod (x, 6.0f) < 3 ? 1.0f : 0.0f));
        for (float rr : { 0.33f, 0.66f })
            line = std::max (line, 0.25f * cover (std::fabs (std::hypot (x - cx, (y - cy) * 1.27f) - rr * vs.w * 0.5f) - 0.5f));
        col = lerp (col, kTeal * 0.55f, line);
        // Glass sheen.
        col = col * (1.0f + 0.12f * clamp01 (1.0f - std::hypot (u + 0.5f, v + 0.7f)));
        return col.withAlpha (c);
    }, 2);
    {
        const float lx = (float) vs.x + 9, rx = (float) (vs.x + vs.w) - 9, ty = (float) vs.y + 16;
        drawText (bg, *fonts.semibold, "L", 11, lx + 6, ty, Align::left, kTeal * 0.8f);
        drawText (bg, *fonts.semibold, "R", 11, rx - 6, ty, Align::right, kTeal * 0.8f);
        drawText (bg, *fonts.semibold, "M", 11, (float) vs.x + vs.w * 0.5f + 5, ty, Align::left, kTeal * 0.8f);
        drawText (bg, *fonts.semibold, "S", 11, rx - 2, (float) vs.y + vs.h * 0.5f - 5, Align::right, kTeal * 0.8f);
    }

    // Wells for every button.
    for (const auto& c : controls())
    {
        if (c.kind != Kind::button) continue;
        const PixelRect r = designRect (c.name);
        well (s, (float) r.x + 2, (float) r.y + 2, (float) (r.x + r.w) - 2, (float) (r.y + r.h) - 2, 8, 0.9f, hex (0xff111416));
    }
    // Bypass row captions.
    for (const char* name : { "reverb", "phaser", "delay", "compressor", "multiband" })
    {
        const PixelRect r = designRect (name);
        engraveText (bg, *fonts.semibold, name, 11.5f, (float) r.x + r.w * 0.5f, (float) r.y - 7, Align::centre, kTeal, 0.0f);
    }
    label (bg, "scope input", (float) designRect ("pre").x + 77, (float) designRect ("pre").y + 70, Align::centre, 12, kTeal * 0.85f);
    hairline (s, 312, 600, 706);

    // Macro deck: three big knobs and their name plates.
    label (bg, "scene macros", 700, 742, Align::centre, 14);
    hairline (s, 560, 736, 620);
    hairline (s, 780, 736, 840);
    for (const auto& f : kMacroLabels)
    {
        const PixelRect r = designRect (f);
        well (s, (float) r.x - 2, (float) r.y - 1, (float) (r.x + r.w) + 2, (float) (r.y + r.h) + 1, 8, 1.2f, hex (0xff0c100f));
    }

    // Dial scales and captions.
    for (const auto& [name, p] : knobPlacements())
    {
        Surface ss { bg };
        knobScale (ss, p.cx, p.cy, p.style.radius, p.ticks, p.style.arcRadius > 0, p.style.arcRadius, p.style.arcWidth);
        if (! p.caption.empty())
            label (bg, p.caption, p.cx, p.cy + p.style.radius + 26, Align::centre, 13);
        if (p.style.arcRadius <= 0)
        {
            drawText (bg, *fonts.semibold, "min", 9.5f, p.cx - p.style.radius - 4, p.cy + p.style.radius + 8, Align::centre, kTeal * 0.6f);
            drawText (bg, *fonts.semibold, "max", 9.5f, p.cx + p.style.radius + 4, p.cy + p.style.radius + 8, Align::centre, kTeal * 0.6f);
        }
    }

    // Television cabinet: logo, trim, output meters, the screen recess.
    logo (bg, 742, 146);
    const PixelRect tv = designRect (kTelevision);
    well (s, (float) tv.x - 6, (float) tv.y - 6, (float) (tv.x + tv.w) + 6, (float) (tv.y + tv.h) + 6, 22, 1.6f, hex (0xff060708));
    s.shade ((float) tv.x, (float) tv.y, (float) (tv.x + tv.w), (float) (tv.y + tv.h), [&] (float x, float y) {
        const float u = (x - tv.x) / tv.w - 0.5f, v = (y - tv.y) / tv.h - 0.5f;
        const float k = 0.10f - 0.08f * (u * u + v * v);
        return Col { k * 0.8f, k, k * 0.95f, cover (sdRoundRect (x, y, (float) tv.x, (float) tv.y, (float) (tv.x + tv.w), (float) (tv.y + tv.h), 18)) };
    });
    const PixelRect lm = designRect ("left"), rm = designRect ("right");
    well (s, (float) lm.x - 3, (float) lm.y - 3, (float) (lm.x + lm.w) + 3, (float) (rm.y + rm.h) + 3, 6, 1.0f, hex (0xff0c0d0f));
    label (bg, "output", (float) lm.x, (float) lm.y - 8, Align::left, 12);
    // dB marks over the segments (16 segments cover -60..0 dB).
    for (int db : { -48, -36, -24, -12, 0 })
    {
        const float t = (float) (db + 60) / 60.0f;
        const float x = (float) lm.x + 22 + t * (float) (lm.w - 26);
        drawText (bg, *fonts.semibold, std::to_string (db), 9.5f, x, (float) lm.y - 8, Align::centre, kTeal * 0.7f);
    }

    // Delay and phaser deck.
    const PixelRect p0 = designRect ("simple");
    label (bg, "delay", (float) p0.x + 2, 738, Align::left, 14);
    hairline (s, (float) p0.x + 52, 734, 1420);
    const char* patternNames[] = { "simple", "two-tap", "early", "pingpong" };
    int pi = 0;
    for (const char* name : { "simple", "two-tap", "early", "ping-pong" })
    {
        const PixelRect r = designRect (name);
        label (bg, patternNames[pi++], (float) r.x + r.w * 0.5f, (float) (r.y + r.h) + 17, Align::centre, 12);
    }
    const PixelRect ph = designRect ("phaser down");
    label (bg, "phaser", (float) ph.x + ph.w * 0.5f, 762, Align::centre, 14);

    // Right speaker column with the power lamp.
    {
        const float lx = 1765, ly = 108;
        int mx, my;
        const Mask gl = softMask (lx - 7, ly - 7, lx + 7, ly + 7, 16, 8, [&] (float x, float y) { return sdCircle (x, y, lx, ly, 6); }, mx, my);
        well (s, lx - 10, ly - 10, lx + 10, ly + 10, 10, 1.0f);
        s.glow (gl, mx, my, kAmber, 0.55f);
        s.shade (lx - 8, ly - 8, lx + 8, ly + 8, [&] (float x, float y) {
            return lerp (Col { 1, 0.97f, 0.85f, 1 }, kAmber, clamp01 (std::hypot (x - lx + 1.5f, y - ly + 1.5f) / 6)).withAlpha (cover (sdCircle (x, y, lx, ly, 6)));
        }, 3);
        label (bg, "power", lx, ly + 30, Align::centre, 12);
        label (bg, "LV-1", 1765, 170, Align::centre, 18, hex (0xffc9cfcc) * 0.8f, fonts.bold.get());
    }
    grille (s, 1630, 196, 1900, 980, 16);
    return bg;
}

// Sprite sheets ------------------------------------------------------------------------------------
constexpr int kMaxJpegHeight = 65500; // libjpeg's JPEG_MAX_DIMENSION

/** The file name of a picture at the current density: "name.ext" at the design size,
    "name@2x.ext" at double density, "name_sliceN@2x.ext" for slice N of a sheet cut in slices. */
std::string densityFileName (const std::string& file, int slice = 0)
{
    const auto dot = file.rfind ('.');
    std::string name = file.substr (0, dot);
    if (slice > 0) name += "_slice" + std::to_string (slice);
    if (density() != 1.0f) name += "@" + std::to_string ((int) density()) + "x";
    return name + file.substr (dot);
}

/** Renders one sheet's frames: for each a crop of the background under the control, resized to
    the frame size, with the control painted by paint(surface, frame index). */
std::vector<Image> framesFor (const Image& bg, const Control& c, const std::function<void (Surface&, int)>& paint)
{
    const PixelRect r = designRect (c.where);
    const int frameW = toPixels ((float) c.frameW), frameH = toPixels ((float) c.frameH);
    std::vector<Image> frames ((size_t) c.frames);
    auto work = [&] (int begin, int end) {
        for (int k = begin; k < end; ++k)
        {
            Image region = bg.crop (toPixels ((float) r.x), toPixels ((float) r.y), toPixels ((float) r.w), toPixels ((float) r.h));
            Surface s { region, r.x, r.y };
            paint (s, k);
            frames[(size_t) k] = (region.w == frameW && region.h == frameH) ? region : resize (region, frameW, frameH);
        }
    };
    std::thread t (work, 0, c.frames / 2);
    work (c.frames / 2, c.frames);
    t.join();
    return frames;
}

KeyStyle keyStyleFor (const std::string& name)
{
    if (name == "reverb" || name == "phaser" || name == "delay" || name == "compressor" || name == "multiband")
        return { "ON", Icon::none, true, "" };
    if (name == "auto") return { "AUTO", Icon::none, true, "" };
    if (name == "pre") return { "PRE", Icon::none, true, "" };
    if (name == "post") return { "POST", Icon::none, true, "" };
    if (name == "simple") return { "", Icon::patternSimple, true, "" };
    if (name == "two-tap") return { "", Icon::patternTwoTap, true, "" };
    if (name == "early") return { "", Icon::patternEarly, true, "" };
    if (name == "ping-pong") return { "", Icon::patternPingPong, true, "" };
    if (name == "sync") return { "SYNC", Icon::none, true, "" };
    if (name == "phaser up") return { "UP", Icon::none, false, "up" };
    if (name == "phaser down") return { "DOWN", Icon::none, false, "down" };
    if (name == "soft") return { "SOFT", Icon::none, true, "" };
    return {};
}

void writeSheets (const Image& bg, const std::string& dir)
{
    const auto knobs = knobPlacements();
    for (const auto& c : controls())
    {
        const auto started = std::chrono::steady_clock::now();
        const PixelRect r = designRect (c.where);
        std::vector<Image> frames;
        switch (c.kind)
        {
            case Kind::dial:
            {
                const KnobPlacement p = knobs.at (c.name);
                frames = framesFor (bg, c, [&] (Surface& s, int k) { knob (s, p.cx, p.cy, p.style, (float) k / (float) (c.frames - 1)); });
                break;
            }
            case Kind::button:
            {
                const KeyStyle st = keyStyleFor (c.name);
                frames = framesFor (bg, c, [&] (Surface& s, int k) {
                    // Frames: on, on + pressed, off + pressed, off.
                    const bool on = k <= 1, pressed = k == 1 || k == 2;
                    key (s, (float) r.x, (float) r.y, (float) (r.x + r.w), (float) (r.y + r.h), st, on, pressed);
                });
                break;
            }
            case Kind::eject:
                frames = framesFor (bg, c, [&] (Surface& s, int k) { ejectKey (s, (float) r.x, (float) r.y, (float) (r.x + r.w), (float) (r.y + r.h), k); });
                break;
            case Kind::meter:
            {
                const bool vertical = c.name == "gain reduction";
                frames = framesFor (bg, c, [&] (Surface& s, int k) {
                    if (vertical)
                    {
                        // Eleven LEDs from the top; frame k lights the first k.
                        const int count = 11;
                        const float pitch = (float) (r.h - 8) / (float) count;
                        for (int i = 0; i < count; ++i)
                        {
                            const float y0 = (float) r.y + 4 + pitch * (float) i + 1.5f;
                            ledRect (s, (float) r.x + 6, y0, (float) (r.x + r.w) - 6, y0 + pitch - 4, compressionLed (i, count), i < k);
                        }
                    }
                    else
                    {
                        // Sixteen segments after the channel letter; frame k lights the first k.
                        const int count = 16;
                        const float x0 = (float) r.x + 22, x1 = (float) (r.x + r.w) - 4;
                        const float pitch = (x1 - x0) / (float) count;
                        const float cy = (float) r.y + r.h * 0.5f;
                        drawText (s.img, *fonts.bold, c.name == "left" ? "L" : "R", 13, (float) r.x + 10 - (float) s.ox,
                                  cy + 4.6f - (float) s.oy, Align::centre, kTeal);
                        for (int i = 0; i < count; ++i)
                        {
                            const float sx = x0 + pitch * (float) i + 1.5f;
                            ledRect (s, sx, cy - 7, sx + pitch - 4, cy + 7, outputLed (i, count), i < k);
                        }
                    }
                });
                break;
            }
            case Kind::disc:
            {
                DiscGeometry g { (float) r.x, (float) r.y };
                frames = framesFor (bg, c, [&] (Surface& s, int k) {
                    // 1..29 slide out, 30..59 slide back in, 0 rests inside.
                    float e = k <= 29 ? (float) k / 29.0f : 1.0f - (float) (k - 29) / 30.0f;
                    const float out = e * e * (3 - 2 * e);
                    const float spin = (float) k * 0.21f;
                    discDrive (s, g, out, spin, k != 0 && k != 29, k == 29);
                });
                break;
            }
        }
        // A JPEG is at most 65500 pixels high: a taller sheet (the double-density disc) is written
        // as slices of whole frames, the fewest that fit, "name_slice1@2x.jpg" and on.
        const int frameH = frames.front().h;
        int slices = 1;
        while ((c.frames % slices) != 0 || (c.frames / slices) * frameH > kMaxJpegHeight)
            ++slices;
        const int perSlice = c.frames / slices;
        for (int slice = 0; slice < slices; ++slice)
        {
            const Image sheet = stack ({ frames.begin() + slice * perSlice, frames.begin() + (slice + 1) * perSlice });
            const std::string file = densityFileName (c.file, slices > 1 ? slice + 1 : 0);
            writeJpeg (dir + "/" + file, sheet, c.kind == Kind::disc ? 88 : 92);
            const double ms = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - started).count();
            std::printf ("  %-40s %4d x %5d  %6.0f ms\n", file.c_str(), sheet.w, sheet.h, ms);
        }
    }
}

// Overlay and cards -----------------------------------------------------------------------------
Image renderOverlay()
{
    const int W = 868, H = 513;
    Image img (toPixels (W), toPixels (H));
    const float r = 26;
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x)
        {
            const float px = ((float) x + 0.5f) / density(), py = ((float) y + 0.5f) / density();
            // Screen opening: a slightly pillowed rounded rectangle.
            const float u = px / W - 0.5f, v = py / H - 0.5f;
            const float bulge = 3.0f * (1.0f - 4.0f * v * v) * 0 + 0;
            const float d = sdRoundRect (px, py, 7 - bulge, 6, W - 7 + bulge, H - 6, r);
            // Bezel outside the opening, with a soft dark rim fading into the picture.
            float alpha = 0;
            Col c { 0, 0, 0, 0 };
            if (d > -0.5f)
            {
                const float lip = clamp01 (d / 3.0f);
                const float k = 0.05f + 0.10f * (1.0f - lip) * clamp01 (-v * 2.0f + 0.3f);
                c = { k, k * 1.05f, k * 1.1f, 1 };
                alpha = cover (-d - 0.5f) < 1 ? std::max (cover (-d), 0.0f) : 1.0f;
                alpha = clamp01 (0.5f + d * density());
            }
            // Inner shadow and vignette on the picture.
            const float inner = std::exp (-std::max (0.0f, -d) / 14.0f) * 0.75f;
            const float vignette = 0.28f * std::pow (clamp01 ((u * u * 1.2f + v * v * 1.6f) * 2.2f), 1.6f);
            float shadeA = std::max (inner, vignette);
            // Glass glare: broad soft highlight top-left and a thin curved reflection.
            const float glare = 0.10f * std::exp (-std::pow ((u + 0.28f) / 0.22f, 2.0f) - std::pow ((v + 0.30f) / 0.16f, 2.0f));
            const float arc = std::fabs (std::hypot (u * 1.0f + 0.9f, v * 1.7f + 1.3f) - 1.05f);
            const float streak = 0.06f * std::exp (-std::pow (arc / 0.012f, 2.0f)) * clamp01 (0.6f - u * 1.2f) * clamp01 (0.5f - v);
            // Combine: dark layer (shade) under a light layer (glare).
            const float light = glare + streak;
            Col out { 0.02f, 0.02f, 0.025f, shadeA };
            // Light over dark: premultiplied sum.
            const float a = clamp01 (shadeA + light - shadeA * light);
            Col mixC { (out.r * shadeA * (1 - light) + 1.0f * light) / std::max (a, 1e-6f),
                       (out.g * shadeA * (1 - light) + 1.0f * light) / std::max (a, 1e-6f),
                       (out.b * shadeA * (1 - light) + 0.97f * light) / std::max (a, 1e-6f), a };
            img.blend (x, y, mixC);
            if (alpha > 0) img.blend (x, y, c, alpha);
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
            const float gx = std::fabs (std::fmod ((x - W * 0.5f) / (0.3f + depth) + 1000.0f, 22.0f) - 11.0f);
            const float gy = std::fabs (std::fmod (std::sqrt (depth) * 40.0f, 6.0f) - 3.0f);
            const float line = std::max (cover (gx - 0.6f), cover (gy * 2.0f - 0.8f)) * depth;
            c = lerp (c, kSunset[4], 0.5f * line);
        }
        if (std::fabs (y - H * 0.72f) < 0.8f) c = lerp (c, kSunset[2], 0.8f);
        return c;
    });
    const float cx = W * 0.5f, cy = 70;
    if (discIcon)
    {
        s.shade (cx - 40, cy - 40, cx + 40, cy + 40, [&] (float x, float y) { return discColour (x, y, cx, cy, 34, 0.4f); }, 3);
        // Eject arrow above the disc.
        s.shade (cx + 40, cy - 34, cx + 76, cy + 2, [&] (float x, float y) {
            const float sx = (x - (cx + 58)) / 14, sy = (y - (cy - 18)) / 14;
            const float tri = std::max (std::fabs (sx) * 1.05f - (sy + 0.62f) * 1.1f, sy - 0.22f);
            const float bar = std::max (std::fabs (sx) - 0.78f, std::fabs (sy - 0.52f) - 0.13f);
            return kSunset[1].withAlpha (cover (std::min (tri, bar) * 14));
        }, 3);
    }
    else
    {
        // A ring of dots, one brighter: a spinner caught mid-turn.
        for (int i = 0; i < 12; ++i)
        {
            const float a = (float) i / 12.0f * 2 * kPi;
            const float px = cx + std::cos (a) * 26, py = cy + std::sin (a) * 26;
            const float bright = std::pow (std::fmod ((float) i / 12.0f + 0.25f, 1.0f), 2.0f);
            s.shade (px - 6, py - 6, px + 6, py + 6, [&] (float x, float y) {
                return lerp (kTeal * 0.5f, kSunset[1], bright).withAlpha (cover (sdCircle (x, y, px, py, 2.5f + 2.0f * bright)));
            }, 3);
        }
    }
    drawText (img, *fonts.bold, title, 22, cx, 140, Align::centre, hex (0xffe8ece9), 1.5f);
    drawText (img, *fonts.semibold, subtitle, 12, cx, 160, Align::centre, kTealLight * 0.9f, 0.5f);
    return img;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 3 || argc > 4)
    {
        std::fprintf (stderr, "usage: %s <assets folder> <Source Code Pro TTF folder> [1|2]\n", argv[0]);
        return 2;
    }
    const std::string out = argv[1], fontDir = argv[2];
    // Both sets unless one density is asked for.
    std::vector<float> densities { 1.0f, 2.0f };
    if (argc == 4)
        densities = { std::string (argv[3]) == "2" ? 2.0f : 1.0f };
    fonts.regular = std::make_unique<Font> (fontDir + "/SourceCodePro-Regular.ttf");
    fonts.semibold = std::make_unique<Font> (fontDir + "/SourceCodePro-Semibold.ttf");
    fonts.bold = std::make_unique<Font> (fontDir + "/SourceCodePro-Bold.ttf");
    fonts.light = std::make_unique<Font> (fontDir + "/SourceCodePro-Light.ttf");

    const auto started = std::chrono::steady_clock::now();
    try
    {
        for (const float pixelsPerDesignPixel : densities)
        {
            density() = pixelsPerDesignPixel;
            std::printf ("density %g:\n", (double) pixelsPerDesignPixel);
            const Image bg = renderBackground();
            writeJpeg (out + "/" + densityFileName ("background.jpg"), bg, 90);
            std::printf ("  %s\n", densityFileName ("background.jpg").c_str());
            writeSheets (bg, out);
            // The design-size overlay keeps 16 bits per channel; the decoder reads 8, so the double
            // -density one is stored with 8 (half the bytes, the same decoded picture).
            writePng (out + "/" + densityFileName ("screen_overlay.png"), renderOverlay(),
                      density() == 1.0f ? PngFormat::rgba16 : PngFormat::rgba8);
            writePng (out + "/" + densityFileName ("loading_screen.png"), card ("LOADING SCENE", "reading the disc...", false),
                      PngFormat::rgb8);
            writePng (out + "/" + densityFileName ("insert_disc.png"), card ("INSERT DISC", "choose a scene", true),
                      PngFormat::rgb8);
            std::printf ("  overlay and cards\n");
        }
    }
    catch (const std::exception& e)
    {
        std::fprintf (stderr, "render-artwork: %s\n", e.what());
        return 1;
    }
    std::printf ("done in %.1f s\n", std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count());
    return 0;
}
