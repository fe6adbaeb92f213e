/*
 * Draws the push buttons of the artwork, in design units, on a Surface. keyStyleFor translates a
 * control's name into a KeyStyle, and key paints that style as a shadow, a metal cap, an LED and
 * finally an icon or a word in the space the LED leaves free. drawIcon supplies the pattern icons
 * as rows of bars. ejectKey is independent of KeyStyle and builds its round cap in a single
 * shading pass. Lettering uses the shared bold font, which has to be loaded first.
 */
#include "Key.h"

#include <algorithm>
#include <cmath>

#include "Fonts.h"
#include "Materials.h"
#include "Palette.h"
#include "Text.h"

namespace art
{
// Names are matched exactly, and an unknown one yields a blank cap that still has an LED. The
// braces fill KeyStyle by position (text, icon, led, arrow), so reordering its fields would change
// these entries. An entry sets either a word or an icon, since key centres both on the same spot.
KeyStyle keyStyleFor (const std::string& name)
{
    if (name == "reverb" || name == "phaser" || name == "delay" || name == "compressor" || name == "multiband")
        return { "ON", Icon::none, true, "" };
    // clang-format off
    if (name == "auto") return { "AUTO", Icon::none, true, "" };
    if (name == "pre") return { "PRE", Icon::none, true, "" };
    if (name == "post") return { "POST", Icon::none, true, "" };
    if (name == "simple") return { "", Icon::patternSimple, true, "" };
    if (name == "two-tap") return { "", Icon::patternTwoTap, true, "" };
    if (name == "early") return { "", Icon::patternEarly, true, "" };
    if (name == "ping-pong") return { "", Icon::patternPingPong, true, "" };
    if (name == "sync") return { "SYNC", Icon::none, true, "" };
    // The two arrow keys have no LED; key shows their on state by colouring the arrow instead.
    if (name == "phaser up") return { "UP", Icon::none, false, "up" };
    if (name == "phaser down") return { "DOWN", Icon::none, false, "down" };
    if (name == "soft") return { "SOFT", Icon::none, true, "" };
    // clang-format on
    return {};
}

// Bar height stands for loudness and horizontal distance for time. Icons without a case here draw
// nothing.
void drawIcon (Surface& s, Icon icon, float cx, float cy, float size, Col col)
{
    // By default a bar stands on the icon's bottom edge, cy + size / 2, and grows upward by h;
    // with down set it starts at cy and grows downward. The shaded box is wider than the bar to
    // leave room for its soft edges.
    auto bar = [&] (float x, float h, float w, bool down = false) {
        const float y0 = down ? cy : cy + size * 0.5f - h;
        const float y1 = down ? cy + h : cy + size * 0.5f;
        s.shade (
            x - w, y0 - 1, x + w, y1 + 1,
            [&] (float px, float py) { return col.withAlpha (cover (sdRoundRect (px, py, x - w * 0.5f, y0, x + w * 0.5f, y1, w * 0.3f))); },
            3);
    };
    const float half = size * 0.5f;
    switch (icon)
    {
        case Icon::patternSimple: // the note, then one echo a beat later
            bar (cx - half * 0.8f, size * 0.9f, 3.0f);
            bar (cx + half * 0.6f, size * 0.5f, 3.0f);
            break;
        case Icon::patternTwoTap: // two echoes
            bar (cx - half * 0.9f, size * 0.9f, 3.0f);
            bar (cx, size * 0.6f, 3.0f);
            bar (cx + half * 0.9f, size * 0.38f, 3.0f);
            break;
        case Icon::patternEarly: // the echo comes early
            bar (cx - half * 0.8f, size * 0.9f, 3.0f);
            bar (cx + half * 0.3f, size * 0.5f, 3.0f);
            s.shade (
                cx + half * 0.3f, cy + half - 1.5f, cx + half * 0.9f, cy + half + 1,
                [&] (float px, float py) {
                    // The fmod term dots the line: 1.4 units drawn out of every 3. It works on the
                    // absolute x, so the dots' phase depends on where the key sits.
                    return col.withAlpha (0.5f * cover (std::fabs (py - (cy + half - 0.3f)) - 0.6f) * cover (std::fmod (px, 3.0f) - 1.4f));
                },
                2);
            break;
        case Icon::patternPingPong: // echoes alternate left and right (up and down)
            s.shade (cx - half - 2, cy - 1, cx + half + 2, cy + 1,
                     [&] (float, float py) { return col.withAlpha (0.45f * cover (std::fabs (py - cy) - 0.5f)); });
            bar (cx - half * 0.9f, size * 0.48f, 3.0f);
            bar (cx - half * 0.3f, size * 0.38f, 3.0f, true);
            bar (cx + half * 0.3f, size * 0.3f, 3.0f);
            bar (cx + half * 0.9f, size * 0.22f, 3.0f, true);
            break;
        default: break;
    }
}

void key (Surface& s, float x0, float y0, float x1, float y1, const KeyStyle& st, bool on, bool pressed)
{
    const float travel = pressed ? 2.0f : 0.0f;
    const float inset = 5.0f;
    // The cap is 10 units smaller than its cell and rides 1 unit above centre, or 1 below when
    // pressed. A cell 40 high gives a cap 30 high.
    const float kx0 = x0 + inset, ky0 = y0 + inset - 1 + travel, kx1 = x1 - inset, ky1 = y1 - inset - 1 + travel;
    const float r = std::min (6.0f, (ky1 - ky0) * 0.25f);
    auto sd = [=] (float x, float y) { return sdRoundRect (x, y, kx0, ky0, kx1, ky1, r); };

    {
        int mx, my;
        // A pressed cap sits closer to the panel, so its shadow is both shorter and sharper.
        const float drop = pressed ? 1.0f : 3.0f;
        const Mask sh = softMask (
            kx0, ky0 + drop, kx1, ky1 + drop, 6, pressed ? 2.0f : 3.5f, [&] (float x, float y) { return sd (x, y - drop); }, mx, my);
        s.shadow (sh, mx, my, 0.8f);
    }
    const float h = ky1 - ky0;
    s.shade (
        kx0 - 1, ky0 - 1, kx1 + 1, ky1 + 1,
        [&] (float x, float y) {
            const float d = sd (x, y);
            const float c = cover (d);
            if (c <= 0)
                return Col { 0, 0, 0, 0 };
            const float v = (y - ky0) / h;
            Col col = lerp (hex (0xff454c54), hex (0xff2d3238), v);
            col = brushed (col, x, y, 0.5f);
            if (pressed)
                col = col * 0.86f;
            // Edge bevel: the factor is full at the outline and gone 2.5 units inside, brightening
            // sides that face up and darkening those that face down.
            if (d > -2.5f)
            {
                float nx, ny;
                normalOf (sd, x, y, nx, ny);
                const float lit = -0.3f * nx - 0.95f * ny;
                col = col * (1.0f + 0.45f * lit * (1.0f - clamp01 (-d / 2.5f)));
            }
            return col.withAlpha (c);
        },
        2);

    // Short keys carry their LED on the left, tall ones at the top of the cap.
    float contentTop = ky0 + 3;
    float contentLeft = kx0;
    // Caps under 34 high, so cells under 44, have no room for an LED above the word. The LED code
    // then moves contentLeft or contentTop, and everything printed later is centred in what
    // remains.
    const bool ledLeft = st.led && (ky1 - ky0) < 34.0f;
    if (ledLeft)
    {
        // The height is capped at 14 and otherwise leaves 6 units free above and below: a cap 20
        // high gets an LED 8 high. Caps need to be taller than 12 for this to stay positive.
        const float lw = 4.0f, lh = std::min (14.0f, (ky1 - ky0) - 12.0f);
        const float lx0 = kx0 + 9.0f, lcy = (ky0 + ky1) * 0.5f;
        if (on)
        {
            int mx, my;
            const Mask g = softMask (
                lx0, lcy - lh * 0.5f, lx0 + lw, lcy + lh * 0.5f, 10, 5,
                [&] (float x, float y) { return sdRoundRect (x, y, lx0, lcy - lh * 0.5f, lx0 + lw, lcy + lh * 0.5f, 2); }, mx, my);
            // The glow goes down before the LED body so that the body keeps a crisp edge on top of
            // it.
            s.glow (g, mx, my, kTealLed, 0.55f);
        }
        s.shade (
            lx0 - 2, lcy - lh, lx0 + lw + 2, lcy + lh,
            [&] (float x, float y) {
                const float d = sdRoundRect (x, y, lx0, lcy - lh * 0.5f, lx0 + lw, lcy + lh * 0.5f, 2);
                // A lit LED is 40% nearer to white at its left edge and reaches its plain colour
                // at the right.
                Col col = on ? lerp (kTealLed, Col { 0.92f, 1, 0.97f, 1 }, 0.4f * (1.0f - clamp01 ((x - lx0) / lw))) : hex (0xff17211d);
                return col.withAlpha (cover (d));
            },
            3);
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
            const Mask g = softMask (
                lcx - lw * 0.5f, ly0, lcx + lw * 0.5f, ly0 + lh, 10, 5,
                [&] (float x, float y) { return sdRoundRect (x, y, lcx - lw * 0.5f, ly0, lcx + lw * 0.5f, ly0 + lh, 2); }, mx, my);
            s.glow (g, mx, my, lit, 0.55f);
        }
        s.shade (
            lcx - lw, ly0 - 2, lcx + lw, ly0 + lh + 2,
            [&] (float x, float y) {
                const float d = sdRoundRect (x, y, lcx - lw * 0.5f, ly0, lcx + lw * 0.5f, ly0 + lh, 2);
                const float c = cover (d);
                Col col = on ? lerp (lit, Col { 0.92f, 1, 0.97f, 1 }, 0.4f * (1.0f - clamp01 ((y - ly0) / lh))) : hex (0xff17211d);
                return col.withAlpha (c);
            },
            3);
        // The LED occupies ky0 + 5 to ky0 + 9, so content now starts at ky0 + 11 instead of ky0 +
        // 3.
        contentTop = ly0 + lh + 2;
    }

    const float cx = (contentLeft + kx1) * 0.5f;
    const float contentMid = (contentTop + ky1) * 0.5f;
    const Col ink = on ? hex (0xffe9ece6) : hex (0xffaab2b5);
    if (st.icon != Icon::none)
        drawIcon (s, st.icon, cx, contentMid, std::min (18.0f, ky1 - contentTop - 5), ink);
    if (! st.text.empty())
    {
        // For a cap 20 high with the LED at the left, 17 units remain and the text is 9.9 high;
        // from about 29 units of cap height the limit of 15 applies.
        const float size = std::min (15.0f, (ky1 - contentTop) * (ledLeft ? 0.58f : 0.62f));
        float tx = cx;
        if (! st.arrow.empty())
        {
            // A small triangle before the word.
            const float tw = size * 0.42f;
            // Rendered here just to learn its width. Size and spacing must equal those of the
            // final rendering below, or triangle and word would no longer be centred as a pair.
            const TextLine line = renderText (*fonts.bold, st.text, size, size * 0.08f);
            const float total = line.advance + tw * 2 + 5;
            const float ax = cx - total * 0.5f + tw;
            // Triangle, gap of 5 and word are centred together. At size 15 with a word 30 wide, tw
            // is 6.3 and the total 47.6, so the triangle's centre lies 17.5 left of cx and the
            // word's 8.8 right of it.
            tx = ax + tw + 5 + line.advance * 0.5f;
            const bool up = st.arrow == "up";
            const Col arrowCol = on ? kSunset[1] : ink * 0.85f;
            s.shade (
                ax - tw - 1, contentMid - tw - 1, ax + tw + 1, contentMid + tw + 1,
                [&] (float x, float y) {
                    // Flipping yy turns the same triangle upside down, with its apex at -0.75 tw
                    // and its base at 0.6 tw. An arrow string other than "up" points down.
                    const float yy = up ? (y - contentMid) : (contentMid - y);
                    // Triangle: |x - ax| <= (yy + tw * 0.7) * 0.8
                    const float d = std::max (std::fabs (x - ax) - (yy + tw * 0.75f) * 0.75f,
                                              std::max (-(yy + tw * 0.75f), yy - tw * 0.6f));
                    return arrowCol.withAlpha (cover (d));
                },
                3);
        }
        const TextLine line = renderText (*fonts.bold, st.text, size, size * 0.08f);
        int ox, oy;
        placeText (line, tx, contentMid + size * 0.36f, Align::centre, ox, oy);
        // paintMask writes straight into the image, so the surface's own origin has to be
        // subtracted here, in pixels.
        paintMask (s.img, line.mask, ox - toPixels ((float) s.ox), oy - toPixels ((float) s.oy), [&] (float, float) { return ink; });
    }
}

// State 0 is normal, 1 hovered and 2 pressed. Pressing moves the cap down 1.5 while its shadow
// draws in from 3 units to 1, which together read as depth.
void ejectKey (Surface& s, float x0, float y0, float x1, float y1, int state)
{
    const float cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f;
    const float R = std::min (x1 - x0, y1 - y0) * 0.5f - 7.0f;
    const float travel = state == 2 ? 1.5f : 0.0f;
    {
        int mx, my;
        const Mask sh = softMask (
            cx - R, cy - R + 3, cx + R, cy + R + 3, 8, state == 2 ? 2.0f : 4.0f,
            [&] (float x, float y) { return sdCircle (x, y, cx, cy + (state == 2 ? 1.0f : 3.0f), R); }, mx, my);
        s.shadow (sh, mx, my, 0.8f);
    }
    const float ccy = cy + travel;
    if (state == 1)
    {
        int mx, my;
        const Mask g = softMask (
            cx - R, ccy - R, cx + R, ccy + R, 10, 6, [&] (float x, float y) { return sdCircle (x, y, cx, ccy, R * 0.55f); }, mx, my);
        // Painted before the cap, which then covers the middle of the glow.
        s.glow (g, mx, my, kSunset[1], 0.25f);
    }
    s.shade (
        cx - R - 2, ccy - R - 2, cx + R + 2, ccy + R + 2,
        [&] (float x, float y) {
            const float dx = x - cx, dy = y - ccy;
            const float r = std::hypot (dx, dy);
            const float c = cover (r - R);
            if (c <= 0)
                return Col { 0, 0, 0, 0 };
            const float u = dx / R, v = dy / R;
            Col col;
            if (r > R - 3.5f)
            {
                // Dividing by the length leaves pure direction, so brightness varies around the
                // rim and not across it: k is 0.69 at the top and 0.15 at the bottom.
                const float lit = -(u * 0.4f + v * 0.9f) / std::max (0.001f, std::hypot (u, v));
                const float k = 0.42f + 0.3f * lit;
                col = { k, k * 1.01f, k * 1.03f, 1 };
            }
            else
            {
                float k = 0.30f - 0.07f * v + 0.05f * std::pow (clamp01 (1.0f - std::hypot (u + 0.3f, v + 0.45f)), 2.0f);
                if (state == 2)
                    k *= 0.85f;
                col = brushed ({ k, k * 1.02f, k * 1.05f, 1 }, x, y, 0.4f);
            }
            // Eject symbol: triangle over a bar.
            const float sx = (x - cx) / (R * 0.62f), sy = (y - ccy) / (R * 0.62f);
            // In symbol units the triangle runs from its apex at -0.62 to its base at 0.22, and
            // the bar from 0.39 to 0.65.
            const float tri = std::max (std::fabs (sx) * 1.05f - (sy + 0.62f) * 1.1f, sy - 0.22f);
            const float barD = std::max (std::fabs (sx) - 0.78f, std::fabs (sy - 0.52f) - 0.13f);
            // min joins the two shapes, and multiplying by R * 0.62 turns the distance back into
            // design units, so the edge softness does not grow or shrink with the key.
            const float symbol = cover (std::min (tri, barD) * R * 0.62f);
            const Col ink = state == 1 ? kSunset[1] : (state == 2 ? hex (0xffc9d0cc) : hex (0xffb7c0bd));
            col = lerp (col, ink, symbol);
            return col.withAlpha (c);
        },
        3);
}
} // namespace art
