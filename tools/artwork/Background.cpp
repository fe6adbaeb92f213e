/*
 * Paints the console picture back to front into one image: body, rails, plates and screws, then
 * recesses, screens, scales and text. A Surface wrapped around the image and the text calls that
 * take the image itself write to the same pixels, so statement order decides what covers what.
 * Coordinates are design pixels of a 1920 by 1080 layout, and density() must hold its final value
 * before renderBackground starts. Control positions come from designRect by name, while plates,
 * rails and many captions have fixed coordinates that must be kept in step by hand.
 */
#include "Background.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "Disc.h"
#include "Fonts.h"
#include "Knob.h"
#include "Layout.h"
#include "Materials.h"
#include "Palette.h"
#include "Panel.h"
#include "Surface.h"
#include "Text.h"

namespace art
{
namespace
{
// x is the left edge of the whole mark and baseline the foot of the word. With x 742 and baseline
// 146 the sun is centred at (778, 116) and spans y 82 to 150.
void logo (Image& bg, float x, float baseline)
{
    // The sun: a disc with horizontal cuts, in the sunset ramp.
    Surface s { bg };
    const float sunR = 34, scx = x + 36, scy = baseline - 30;
    int mx, my;
    // softMask fills in mx and my, which place the mask for glow. The glow goes down first so that
    // the sharp disc is painted over its middle.
    const Mask g = softMask (
        scx - sunR, scy - sunR, scx + sunR, scy + sunR, 26, 16, [&] (float px, float py) { return sdCircle (px, py, scx, scy, sunR); }, mx,
        my);
    s.glow (g, mx, my, kSunset[2], 0.22f);
    s.shade (
        scx - sunR - 2, scy - sunR - 2, scx + sunR + 2, scy + sunR + 2,
        [&] (float px, float py) {
            const float d = sdCircle (px, py, scx, scy, sunR);
            const float v = (py - (scy - sunR)) / (2 * sunR);
            float c = cover (d);
            if (v > 0.45f)
            {
                // Multiplying by the diameter turns the fraction back into design pixels below the
                // 45 % line, so the pattern repeats every 9 of them: a little over four times in
                // the remaining 37.4.
                const float band = std::fmod ((v - 0.45f) * 2 * sunR, 9.0f);
                const float gapW = 1.0f + (v - 0.45f) * 9.0f;
                c *= cover (gapW * 0.5f - std::fabs (band - 4.5f)) < 0.5f ? 1.0f : 1.0f - cover (gapW * 0.5f - std::fabs (band - 4.5f));
            }
            return ramp (sunsetRamp(), v).withAlpha (c);
        },
        3);

    // The word.
    const TextLine line = renderText (*fonts.bold, "Lunavere", 66, 2.0f);
    int ox, oy;
    placeText (line, x + 86, baseline, Align::left, ox, oy);
    // Soft drop shadow, then sunset-graded letters with a light top edge.
    Mask shadowMask = line.mask;
    // blur works in output pixels, hence the factor density(): 4 at the design size, 8 at double.
    // It runs on a copy because the letters below still need the sharp mask.
    blur (shadowMask, 4 * density());
    s.shadow (shadowMask, ox + toPixels (1), oy + toPixels (4), 0.7f);
    const float top = baseline - 48, bottom = baseline;
    paintMask (bg, line.mask, ox, oy, [&] (float, float py) {
        // The gradient covers the 48 design pixels above the baseline. With baseline 146, y 122
        // gives 0.5, halfway between the second and third of the four stops; anything below the
        // baseline keeps the last stop.
        return ramp ({ kSunset[0], kSunset[1], kSunset[2], kSunset[3] }, clamp01 ((py - top) / (bottom - top)));
    });
    label (bg, "stereo atmosphere console", x + 90, baseline + 26, Align::left, 14, kTeal * 0.95f);
}
} // namespace

Image renderBackground()
{
    Image bg (toPixels (1920), toPixels (1080), kBody);
    Surface s { bg };
    s.shade (0, 0, 1920, 1080, [&] (float x, float y) {
        Col c = brushed (kBody, x, y, 0.7f);
        // vx and vy run from -1 to 1 across the picture, so the vignette factor is 1 in the
        // centre, 0.91 in the middle of an edge and 0.82 in the corners.
        const float vx = (x - 960) / 960, vy = (y - 540) / 540;
        return c * (1.0f - 0.18f * (vx * vx + vy * vy) * 0.5f);
    });

    // Aluminium top rail with a sunset pin-stripe under it.
    s.shade (0, 0, 1920, 46, [&] (float x, float y) {
        Col c = aluminium (x, y);
        c = c * (1.02f - 0.1f * y / 46);
        if (y > 43)
            c = c * 0.55f;
        if (y < 1.5f)
            c = c * 1.1f;
        return c;
    });
    s.shade (0, 46, 1920, 52, [&] (float, float y) {
        const float v = (y - 46) / 6;
        return ramp ({ kSunset[1], kSunset[2], kSunset[3], kSunset[4] }, v) * 0.85f;
    });

    // Plates.
    plate (s, 4, 60, 294, 1016, 12, kPlate);                // drive and left speaker
    plate (s, 302, 60, 716, 700, 12, kPlate);               // scene, compressor, scope, switches
    plate (s, 302, 708, 1090, 1016, 12, kPlate);            // macro deck
    plate (s, 722, 60, 1606, 710, 12, kPlateLight * 0.88f); // logo, trim, meters, television
    plate (s, 1098, 718, 1606, 1016, 12, kPlate);           // delay and phaser
    plate (s, 1614, 60, 1916, 1016, 12, kPlate);            // right speaker

    // clang-format off
    for (auto [x, y] : std::vector<std::pair<float, float>> { { 18, 74 }, { 280, 74 }, { 18, 1002 }, { 280, 1002 }, { 316, 74 }, { 702, 74 },
                                                             { 311, 692 }, { 707, 692 }, { 316, 1002 }, { 1076, 1002 }, { 736, 74 }, { 1592, 74 },
                                                             { 1238, 1004 }, { 1592, 1002 }, { 1628, 74 }, { 1902, 74 }, { 1628, 1002 }, { 1902, 1002 } })
        screw (s, x, y, hash2 ((int) x, (int) y, 4) * 180.0f);
    // clang-format on

    // Bottom rail: aluminium like the top one, so that the dark tooltip toggle, its caption and
    // the resize grip in the corners read on it (the tooltip strip brings its own dark box).
    // A shadow line under the plates, a lit top edge, a darker bottom lip.
    s.shade (0, 1020, 1920, 1080, [&] (float x, float y) {
        Col c = aluminium (x, y);
        c = c * (0.98f - 0.08f * (y - 1020) / 60);
        // The first 1.5 pixels are the shadow and the next 1.5 the lit edge; the else keeps a
        // shadow pixel from being brightened again.
        if (y < 1021.5f)
            c = c * 0.45f;
        else if (y < 1023.0f)
            c = c * 1.12f;
        if (y > 1077)
            c = c * 0.6f;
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
        // Four marks share the meter's height less 8 pixels at each end. For a height of 166 that
        // leaves 150, so 0, -5, -10 and -15 come 50 pixels apart.
        const float y = (float) cm.y + 8 + (float) (cm.h - 16) * (float) i / 3.0f;
        label (bg, i == 0 ? "0" : "-" + std::to_string (i * 5), (float) cm.x - 8, y + 4, Align::right, 11, kTeal * 0.9f);
        hairline (s, (float) cm.x - 6, y, (float) cm.x - 2);
    }

    // Vectorscope screen.
    const PixelRect vs = designRect (kVectorscope);
    label (bg, "stereo scope", (float) vs.x + vs.w * 0.5f, 222, Align::centre, 14);
    well (s, (float) vs.x - 5, (float) vs.y - 5, (float) (vs.x + vs.w) + 5, (float) (vs.y + vs.h) + 5, 12, 1.4f, hex (0xff0a0f0d));
    s.shade ((float) vs.x, (float) vs.y, (float) (vs.x + vs.w), (float) (vs.y + vs.h),
             [&] (float x, float y) {
                 const float cx = (float) vs.x + vs.w * 0.5f, cy = (float) vs.y + vs.h * 0.5f;
                 const float d = sdRoundRect (x, y, (float) vs.x, (float) vs.y, (float) (vs.x + vs.w), (float) (vs.y + vs.h), 9);
                 const float c = cover (d);
                 // u and v run from -1 to 1 across the screen. They shade the base colour from
                 // 1.15 in the centre to 0.80 in the corners and place the sheen, which peaks at u
                 // -0.5, v -0.7.
                 const float u = (x - cx) / (vs.w * 0.5f), v = (y - cy) / (vs.h * 0.5f);
                 Col col = hex (0xff0f1915) * (1.15f - 0.35f * (u * u + v * v) * 0.5f);
                 // Graticule: centre cross, diagonals (left / right channel axes), rings.
                 float line = 0;
                 line = std::max (line, 0.55f * cover (std::fabs (x - cx) - 0.5f));
                 line = std::max (line, 0.55f * cover (std::fabs (y - cy) - 0.5f));
                 // Dividing by the hypotenuse turns the offset from the line y = 0.6 x into a
                 // perpendicular distance, which gives an even width. A point 10 right and 6 down
                 // is on the line; one 10 right and 0 down is 5.1 away.
                 const float diag1 = std::fabs ((x - cx) * 0.6f - (y - cy)) / std::hypot (0.6f, 1.0f);
                 const float diag2 = std::fabs ((x - cx) * 0.6f + (y - cy)) / std::hypot (0.6f, 1.0f);
                 line = std::max (line, 0.3f * cover (diag1 - 0.4f) * (std::fmod (x, 6.0f) < 3 ? 1.0f : 0.0f));
                 line = std::max (line, 0.3f * cover (diag2 - 0.4f) * (std::fmod (x, 6.0f) < 3 ? 1.0f : 0.0f));
                 // Stretching y by 1.27 before measuring flattens the rings to ellipses. On a
                 // screen 200 wide the inner one reaches 33 pixels sideways and 26 up or down.
                 for (float rr : { 0.33f, 0.66f })
                     line = std::max (line, 0.25f * cover (std::fabs (std::hypot (x - cx, (y - cy) * 1.27f) - rr * vs.w * 0.5f) - 0.5f));
                 col = lerp (col, kTeal * 0.55f, line);
                 // Glass sheen.
                 col = col * (1.0f + 0.12f * clamp01 (1.0f - std::hypot (u + 0.5f, v + 0.7f)));
                 return col.withAlpha (c);
             },
             2);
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
        if (c.kind != Kind::button)
            continue;
        const PixelRect r = designRect (c.name);
        well (s, (float) r.x + 2, (float) r.y + 2, (float) (r.x + r.w) - 2, (float) (r.y + r.h) - 2, 8, 0.9f, hex (0xff111416));
    }
    // Bypass row captions.
    for (const char* name : { "reverb", "phaser", "delay", "compressor", "multiband" })
    {
        // The same string is the layout key and the printed caption, so renaming one of these
        // controls changes both.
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
        // An arc radius of 0 or less means a dial without an arc: the flag passed here is then
        // false, and min and max are printed below.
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
        return Col { k * 0.8f, k, k * 0.95f,
                     cover (sdRoundRect (x, y, (float) tv.x, (float) tv.y, (float) (tv.x + tv.w), (float) (tv.y + tv.h), 18)) };
    });
    const PixelRect lm = designRect ("left"), rm = designRect ("right");
    // One well holds both meters. It runs from the top of the left one to the bottom of the right
    // one and takes its width from the left, so right has to lie below left.
    well (s, (float) lm.x - 3, (float) lm.y - 3, (float) (lm.x + lm.w) + 3, (float) (rm.y + rm.h) + 3, 6, 1.0f, hex (0xff0c0d0f));
    label (bg, "output", (float) lm.x, (float) lm.y - 8, Align::left, 12);
    // dB marks over the segments (16 segments cover -60..0 dB).
    for (int db : { -48, -36, -24, -12, 0 })
    {
        const float t = (float) (db + 60) / 60.0f;
        // The scale starts 22 pixels in and stops 4 before the right edge. With a width of 326,
        // -12 dB has t = 0.8 and stands at 22 + 0.8 * 300 = 262 from the meter's left edge.
        const float x = (float) lm.x + 22 + t * (float) (lm.w - 26);
        drawText (bg, *fonts.semibold, std::to_string (db), 9.5f, x, (float) lm.y - 8, Align::centre, kTeal * 0.7f);
    }

    // Delay and phaser deck.
    const PixelRect p0 = designRect ("simple");
    label (bg, "delay", (float) p0.x + 2, 738, Align::left, 14);
    hairline (s, (float) p0.x + 52, 734, 1420);
    // Printed names are kept apart from the layout names because ping-pong is printed without its
    // hyphen. pi steps through this array in time with the loop, so both lists need the same order
    // and length.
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
        const Mask gl = softMask (
            lx - 7, ly - 7, lx + 7, ly + 7, 16, 8, [&] (float x, float y) { return sdCircle (x, y, lx, ly, 6); }, mx, my);
        // The order matters: the recess first, then the light spilling over it, then the lamp
        // itself.
        well (s, lx - 10, ly - 10, lx + 10, ly + 10, 10, 1.0f);
        s.glow (gl, mx, my, kAmber, 0.55f);
        s.shade (
            lx - 8, ly - 8, lx + 8, ly + 8,
            [&] (float x, float y) {
                return lerp (Col { 1, 0.97f, 0.85f, 1 }, kAmber, clamp01 (std::hypot (x - lx + 1.5f, y - ly + 1.5f) / 6))
                    .withAlpha (cover (sdCircle (x, y, lx, ly, 6)));
            },
            3);
        label (bg, "power", lx, ly + 30, Align::centre, 12);
        label (bg, "LV-1", 1765, 170, Align::centre, 18, hex (0xffc9cfcc) * 0.8f, fonts.bold.get());
    }
    grille (s, 1630, 196, 1900, 980, 16);
    return bg;
}
} // namespace art
