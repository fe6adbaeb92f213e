/*
 * Draws rotary knobs and works out where they go. knobAngle maps a value to an angle, and the
 * scale dots, the lit arc, the pointer and the skirt ridges all derive from it, which keeps them
 * aligned. knobScale changes pixels that are already there to cut its groove, so the panel has to
 * be painted before it, and knob adds the value-dependent arc, shadow and body. knobPlacements
 * takes positions from the layout rectangles and pairs them with sizes, tick counts and captions.
 */
#include "Knob.h"

#include <cmath>

#include "Layout.h"

namespace art
{
namespace
{
constexpr float kSweep = 135.0f; // degrees either side of straight up
} // namespace

// Returns radians clockwise from straight up: 0 gives -135 degrees, 0.25 gives -67.5, 0.5 gives 0
// and 1 gives 135. The value is not clamped, so callers keep it within 0 to 1.
float knobAngle (float t)
{
    return (-kSweep + 2.0f * kSweep * t) * kPi / 180.0f;
}

// ticks must be at least 2, because positions are divided by ticks - 1.
void knobScale (Surface& s, float cx, float cy, float radius, int ticks, bool showArcTrack, float arcRadius, float arcWidth)
{
    if (showArcTrack)
    {
        // Groove in which the value arc lights up.
        s.modify (cx - arcRadius - arcWidth - 4, cy - arcRadius - arcWidth - 4, cx + arcRadius + arcWidth + 4,
                  cy + arcRadius + arcWidth + 4, [&] (float x, float y, Col c) {
                      // Swapping the arguments measures the angle from straight up, as knobAngle
                      // does. The jump between pi and -pi then falls straight down, in the 90
                      // degree gap no value reaches.
                      const float dx = x - cx, dy = y - cy;
                      const float ang = std::atan2 (dx, -dy);
                      if (std::fabs (ang) > kSweep * kPi / 180.0f + 0.03f)
                          return c;
                      // The groove is 1 unit wider than the arc on both sides, so a dark margin
                      // stays visible around the lit part.
                      const float d = std::fabs (std::hypot (dx, dy) - arcRadius) - arcWidth * 0.5f - 1.0f;
                      const float cov = cover (d);
                      const float lower = clamp01 ((std::hypot (dx, dy) - arcRadius) / (arcWidth * 0.5f + 1.0f));
                      return lerp (c, hex (0xff0e1012) * (1.0f + 0.6f * lower * lower), cov * 0.95f);
                  });
    }
    // The dots clear whatever is outermost: 86 for an arc of radius 76 and width 6, 39 for a bare
    // knob of radius 31.
    const float tr = showArcTrack ? arcRadius + arcWidth * 0.5f + 7.0f : radius + 8.0f;
    for (int i = 0; i < ticks; ++i)
    {
        const float t = (float) i / (float) (ticks - 1);
        const float a = knobAngle (t);
        const float px = cx + std::sin (a) * tr, py = cy - std::cos (a) * tr;
        // First, last and middle dots are larger: 0, 5 and 10 of 11.
        const bool major = i == 0 || i == ticks - 1 || i == ticks / 2;
        const float dotR = major ? 2.1f : 1.4f;
        s.shade (
            px - 4, py - 4, px + 4, py + 4,
            [&] (float x, float y) {
                const float c = cover (sdCircle (x, y, px, py, dotR));
                return kTeal.withAlpha (c * (major ? 0.95f : 0.7f));
            },
            3);
    }
}

// An arcRadius of 0 leaves the arc out. The rest is shaded per pixel, with t entering through the
// angle of the pointer, notch and ridges.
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
        Mask g = softMask (
            cx - ar - 20, cy - ar - 20, cx + ar + 20, cy + ar + 20, 0, 7,
            [&] (float x, float y) {
                const float dx = x - cx, dy = y - cy;
                const float a = std::atan2 (dx, -dy);
                // A distance of 10 counts as well outside the shape, which confines the glow to
                // the lit angles.
                if (a < start || a > ang)
                    return 10.0f;
                return std::fabs (std::hypot (dx, dy) - ar) - aw * 0.5f;
            },
            mx, my);
        s.glow (g, mx, my, kSunset[2], t > 0 ? 0.35f : 0.0f);
        s.shade (
            cx - ar - aw, cy - ar - aw, cx + ar + aw, cy + ar + aw,
            [&] (float x, float y) {
                const float dx = x - cx, dy = y - cy;
                const float a = std::atan2 (dx, -dy);
                const float dist = std::hypot (dx, dy);
                const float radial = std::fabs (dist - ar) - aw * 0.5f;
                // Round caps at both ends of the lit arc.
                const float ex = cx + std::sin (ang) * ar, ey = cy - std::cos (ang) * ar;
                const float sx = cx + std::sin (start) * ar, sy = cy - std::cos (start) * ar;
                // Outside the lit angles the band is pushed out of reach, so that the two round
                // caps, joined by min, are what remains there.
                float d = (a >= start && a <= ang) ? radial : 1e9f;
                d = std::min (d, std::hypot (x - ex, y - ey) - aw * 0.5f);
                d = std::min (d, std::hypot (x - sx, y - sy) - aw * 0.5f);
                // At zero the arc shrinks to its starting cap, drawn at 55% opacity, as a resting
                // mark.
                if (t <= 0.0f)
                    d = std::hypot (x - sx, y - sy) - aw * 0.5f;
                const float c = cover (d);
                if (c <= 0)
                    return Col { 0, 0, 0, 0 };
                // Measured against the whole sweep, not the lit part, so a colour keeps its place
                // on the scale: at t = 0.5 the arc ends halfway through the ramp.
                const float along = (a - start) / (2.0f * kSweep * kPi / 180.0f);
                Col col = ramp ({ kSunset[0], kSunset[1], kSunset[2], kSunset[3] }, clamp01 (along));
                const float core = 1.0f - clamp01 (std::fabs (dist - ar) / (aw * 0.5f));
                col = lerp (col, Col { 1, 0.96f, 0.9f, 1 }, 0.35f * core * core);
                return col.withAlpha (c * (t <= 0 ? 0.55f : 1.0f));
            },
            3);
    }

    // Shadow under the knob.
    {
        int mx, my;
        const Mask sh = softMask (
            cx - R, cy - R, cx + R, cy + R + R * 0.18f, R * 0.35f, R * 0.22f,
            [&] (float x, float y) { return sdCircle (x, y, cx, cy + R * 0.14f, R * 1.0f); }, mx, my);
        s.shadow (sh, mx, my, 0.75f);
    }

    const float lightAng = std::atan2 (-0.55f, -0.85f); // light from the upper left
    s.shade (
        cx - R - 2, cy - R - 2, cx + R + 2, cy + R + 2,
        [&] (float x, float y) {
            const float dx = x - cx, dy = y - cy;
            const float r = std::hypot (dx, dy);
            const float c = cover (r - R);
            if (c <= 0)
                return Col { 0, 0, 0, 0 };
            const float theta = std::atan2 (dy, dx);
            const float u = dx / R, v = dy / R;
            Col col;
            // Three zones by radius: for R = 58 the face ends at 40.6, the chamfer at 46.4, and
            // the skirt fills the rest.
            const float face = 0.70f * R, chamferOut = 0.80f * R;
            if (r > chamferOut)
            {
                // Knurled skirt: ridges that turn with the knob.
                const float rel = std::atan2 (dx * cosA + dy * sinA, -(dy * cosA) + dx * sinA);
                // The ridge count has to be a whole number, or a broken ridge would show opposite
                // the pointer, where rel wraps.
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
                // fabs brightens the side opposite the light too, and the high power keeps that
                // streak narrow.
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
            // Distance to a segment minus lineW gives a bar with round ends, lineW being half its
            // thickness: 3.2 for R = 58, and 1.7 for R = 31.
            const float dl = sdSegment (x, y, px0, py0, px1, py1) - lineW;
            const float groove = cover (dl - 1.0f);
            // Darkening 1 unit beyond the paint, before it goes on, leaves a thin shadow line
            // around the pointer.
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
        },
        3);
}

// The keys are the control names that designRect looks up, so a renamed control must change in
// both places.
std::map<std::string, KnobPlacement> knobPlacements()
{
    std::map<std::string, KnobPlacement> m;
    // Centres the knob across its control but sets its height from the top edge.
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
        // The arc's inner edge lies at 73, which leaves 15 units between it and the knob.
        p.style = { 58.0f, 76.0f, 6.0f, kSunset[1] };
        p.ticks = 11;
        m[name] = p;
    }
    // A template without an arc, copied for the remaining knobs so that setting a position or
    // caption on one leaves the others alone.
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
} // namespace art
