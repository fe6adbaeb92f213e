/*
 * Paints a sunset over sea and pool in two stages. The constructor evaluates the costly noise,
 * glow and silhouette layers once: some are shared by the pictures, others exist in N variants
 * chosen by A or B. The render step then composes a picture pixel by pixel from back to front:
 * sky, sea or pool, deck, lights, palms, haze and final grading. It reads the layers and writes
 * just the caller's picture, so several threads can render from one finished object if each has
 * its own picture.
 */
#include "Pool.h"

#include <algorithm>
#include <cmath>

namespace scenes
{
Pool::Pool()
{
    clouds = field ([] (float x, float y) { return fbm (x * 0.018f, y * 0.075f, 5, 11); });
    cloudDetail = field ([] (float x, float y) { return fbm (x * 0.06f, y * 0.2f, 3, 12); });
    // Sea waves in perspective: finer and flatter toward the horizon.
    waves = field ([] (float x, float y) {
        // The reciprocal of the distance below the horizon gives the perspective. The floor of 0.6
        // matters because the layer also covers rows at and above the horizon, where the divisor
        // would be zero or negative.
        const float z = 1.0f / std::max (0.6f, y - horizon);
        const float u = (x - W * 0.5f) * z * 3.0f, v = z * 60.0f;
        return fbm (u * 0.9f, v * 1.6f, 3, 13);
    });
    ripples = field ([] (float x, float y) {
        // The offset of 6 makes the first pool rows start at a moderate scale instead of the
        // extreme squeeze the sea has at its horizon.
        const float z = 1.0f / std::max (1.0f, y - edge + 6);
        return fbm ((x - W * 0.5f) * z * 1.4f, z * 80.0f + y * 0.02f, 3, 14);
    });
    caustics = field ([] (float x, float y) {
        const float n = fbm (x * 0.08f, y * 0.22f, 3, 15);
        // Turns the noise into thin bright lines where n crosses 0.5: n = 0.5 gives 1, while n =
        // 0.6 gives 0.8 to the sixth power, about 0.26.
        return std::pow (1.0f - std::fabs (n * 2 - 1), 6.0f);
    });
    stars = field ([] (float x, float y) {
        const float h = hash2 ((int) x, (int) y, 16);
        // Keeps just the hash values above 0.994 and stretches them to a brightness, so 0.997
        // becomes 0.5. The second factor fades stars out at 80 % of the way down to the horizon.
        return h > 0.994f ? (h - 0.994f) / 0.006f * clamp01 (1.0f - y / (horizon * 0.8f)) : 0.0f;
    });
    deck = field ([] (float x, float y) { return deckMask (x, y); });
    vignette = field ([] (float x, float y) {
        const float vx = x / W - 0.5f, vy = y / H - 0.5f;
        return 1.0f - 0.45f * (vx * vx + vy * vy);
    });
    // These variants must use the same t (i) as the render step, which picks palms by B and glow
    // and bokeh by A. C needs no layers of its own, as it acts through the colours and row tables.
    for (int i = 0; i < N; ++i)
    {
        palm[i] = palmLayer (t (i));
        glow[i] = field ([i] (float x, float y) { return sunGlow (x, y, t (i)); });
        bokeh[i] = bokehLayer (t (i));
    }
}

// A, B and C index arrays of N entries without a check, so they must lie in 0 .. N - 1, and pic
// must have its full W * H pixels.
void Pool::render (int A, int B, int C, Picture& pic) const
{
    const float a = t (A), b = t (B), c = t (C);
    const Field& g = glow[A];
    const Field& palmM = palm[B];
    const Field& bk = bokeh[A];

    // Sky colours: deep at the top, burning at the horizon. Etherealness lifts and softens.
    const RGB zenith = mix (hex (0x1b1640), hex (0x4a3f86), a * 0.8f);
    const RGB mid = mix (hex (0x7a3c73), hex (0xc77aa6), a * 0.7f);
    const RGB low = mix (hex (0xf27a4c), hex (0xffb38a), a * 0.6f);
    const RGB horizonCol = mix (hex (0xffc46b), hex (0xffe2a8), a * 0.6f);
    const RGB hazeCol = mix (hex (0xe59a92), hex (0xf3c3b4), a);
    const float cloudCover = mix (0.68f, 0.44f, c); // threshold: lower means more cloud
    const float waveAmp = mix (0.05f, 0.75f, b);
    const float rippleAmp = mix (0.03f, 0.35f, b);
    // Stars need both a dark and a clear sky: the amount is 0.8 at a = c = 0 and reaches zero when
    // either is 1.
    const float starAmount = (1.0f - a) * (1.0f - c) * 0.8f;

    // Per-row tables: sky gradient and cloud band, haze, mist, the pool's edge line.
    float skyRowV[H], hazeRow[H], mistRow[H], edgeRow[H], cloudBand[H];
    RGB skyRow[H];
    for (int y = 0; y < H; ++y)
    {
        const float fy = (float) y + 0.5f;
        const float v = clamp01 (fy / horizon);
        skyRowV[y] = v;
        // Each blend ends on the colour the next one starts from, at v = 0.55 and 0.88, so the
        // gradient has no visible step. Moving one limit means moving its partner too.
        skyRow[y] = v < 0.55f ? mix (zenith, mid, smooth (0.0f, 0.55f, v))
                              : (v < 0.88f ? mix (mid, low, smooth (0.55f, 0.88f, v)) : mix (low, horizonCol, smooth (0.88f, 1.0f, v)));
        cloudBand[y] = smooth (0.1f, 0.5f, v) * (1.0f - smooth (0.9f, 1.0f, v));
        const float toHorizon = 1.0f - std::fabs (fy - horizon) / (float) H;
        // Haze is a constant 0.05 at c = 0. At c = 1 it peaks near 0.47 on the horizon and falls
        // off with the square of the closeness.
        hazeRow[y] = clamp01 (c * (0.10f + 0.32f * toHorizon * toHorizon) + 0.05f);
        // A bell curve centred five rows below the horizon; C widens it from 4 to 10 rows and also
        // scales its strength, so there is no mist at c = 0.
        mistRow[y] = std::exp (-std::pow ((fy - horizon - 5.0f) / (4.0f + 6.0f * c), 2.0f)) * c * 0.4f;
        edgeRow[y] = std::exp (-std::pow ((fy - edge) / 1.2f, 2.0f)) * 0.6f;
    }
    // Per-column tables: the sun's glitter paths on the sea and in the pool.
    float seaGlitter[W], poolGlint[W];
    for (int x = 0; x < W; ++x)
    {
        const float dx = (float) x + 0.5f - sunX;
        // Half-widths of the two light paths: the sea's grows from 8 to 44 pixels with A and B,
        // the pool's from 10 to 40 with B.
        const float s0 = dx / (8.0f + 26.0f * b + 10.0f * a), p0 = dx / (10.0f + 30.0f * b);
        seaGlitter[x] = std::exp (-s0 * s0);
        poolGlint[x] = std::exp (-p0 * p0);
    }

    // Colour of the sky without the sun's glow, which callers add themselves. The row selects the
    // row tables and idx the pixel layers, so both must name the same pixel; reflections pass a
    // mirrored pair.
    auto skyAt = [&] (int row, size_t idx) {
        RGB s = skyRow[row];
        // Clouds: bands lit from below by the sun.
        const float cl = smooth (cloudCover, cloudCover + 0.18f, clouds[idx] * 0.8f + cloudDetail[idx] * 0.2f) * cloudBand[row];
        if (cl > 0)
        {
            // Clouds turn from violet to orange toward the horizon and near the sun, then C pulls
            // them toward the haze colour.
            const RGB cloudCol = mix (mix (hex (0x3d2650), hex (0xff8f6b), smooth (0.3f, 1.0f, skyRowV[row]) * (0.6f + 0.4f * g[idx])),
                                      hazeCol, c * 0.35f);
            s = mix (s, cloudCol, cl * 0.9f);
        }
        if (stars[idx] > 0)
            s = s + RGB { 1, 1, 1 } * (stars[idx] * starAmount);
        return s;
    };

    for (int y = 0; y < H; ++y)
    {
        const float fy = (float) y + 0.5f;
        // Reflects the row about the horizon at 84.6: fy = 107.5 gives 61.7, so row 61. Rows below
        // 169.2 would mirror to above the picture and are held at row 0.
        const int my = std::clamp ((int) (2 * horizon - fy), 0, (int) horizon - 1); // mirrored sky row
        const float depth = smooth (edge, (float) H, fy);
        for (int x = 0; x < W; ++x)
        {
            const size_t i = (size_t) y * W + (size_t) x;
            const size_t mi = (size_t) my * W + (size_t) x;
            RGB col;
            if (fy < horizon)
            {
                col = screen (skyAt (y, i), hex (0xffd08a) * (g[i] * (0.75f + 0.25f * a)));
            }
            else if (fy < edge)
            {
                // The sea: deep blue-violet with the sky mirrored in it, waves catching the sun.
                const float w = waves[i];
                RGB sea = mix (skyAt (my, mi) * 0.7f, hex (0x232a63), 0.45f);
                // Waves brighten above w = 0.5 and darken below it: with b = 1 and w = 0.7 the
                // factor is 1 + 0.2 * 0.75 * 1.8 = 1.27.
                sea = sea * (1.0f + (w - 0.5f) * waveAmp * 1.8f);
                // The hash breaks the smooth path into sparks. It depends on the pixel and a fixed
                // seed, not on the macros, so sparks hold their place between neighbouring
                // pictures. B lowers the threshold and adds more jitter.
                const float glitter = seaGlitter[x] * smooth (0.48f - 0.12f * b, 0.78f, w + (hash2 (x, y, 17) - 0.5f) * (0.15f + 0.3f * b));
                sea = screen (sea, hex (0xffc070) * (glitter * (0.6f + 0.4f * a)));
                // The glow layer is zero from the horizon down, so the sun's reflection has to be
                // read at the mirrored pixel.
                sea = screen (sea, hex (0xffd08a) * (g[mi] * 0.35f));
                col = sea;
            }
            else
            {
                // Pool water: turquoise under the warm sky, rippling.
                const float r = ripples[i];
                RGB water = mix (hex (0x2b8c9a), hex (0x134e66), depth);
                // Ripples shift the mirrored row by up to about 7 rows at b = 1 for r in 0..1. The
                // second clamp keeps the shifted row in the sky, and the pixel index is rebuilt
                // from it to match.
                const int ry = std::clamp ((int) ((float) my + (r - 0.5f) * rippleAmp * 40.0f), 0, (int) horizon - 1);
                // The reflection weakens from 45 % at the far edge to 18 % at the front, where the
                // water's own colour and the caustics take over.
                water = mix (water, skyAt (ry, (size_t) ry * W + (size_t) x), 0.45f * (1.0f - depth * 0.6f));
                water = water * (1.0f + (r - 0.5f) * rippleAmp * 1.4f);
                water = screen (water, hex (0x9ff4e4) * (caustics[i] * (0.08f + 0.25f * b) * depth));
                const float glint = poolGlint[x] * smooth (0.55f, 0.75f, r + (hash2 (x, y, 18) - 0.5f) * 0.3f * b);
                water = screen (water, hex (0xffcf8a) * (glint * 0.7f + edgeRow[y]));
                col = water;
            }
            // Deck stones in the corners.
            const float dk = deck[i];
            if (dk > 0)
            {
                const float sheen = (1.0f - std::fabs ((float) x - W * 0.5f) / (W * 0.5f)) * 0.2f;
                // Integer division gives a block of 9 x 5 pixels one hash value, so stones differ
                // in shade without pixel noise.
                col = mix (col, mix (hex (0x4a3a3c), hex (0x8a6552), sheen + 0.15f * hash2 (x / 9, y / 5, 19)), dk);
            }
            // String lights: bokeh that grows with etherealness.
            if (bk[i] > 0)
                col = screen (col, hex (0xffc27a) * bk[i]);
            // Palm silhouettes, rim-lit near the sun.
            const float pm = palmM[i];
            // Palms come after the lights so that their silhouettes cover the bulbs, and before
            // the haze so that they sink into it.
            if (pm > 0)
                col = mix (col, mix (hex (0x140b1c), hex (0x3a1a2c), g[i]), pm);

            // Atmosphere: haze thickening toward the horizon, mist on the water.
            col = mix (col, hazeCol, hazeRow[y]);
            if (mistRow[y] > 0.002f)
                col = screen (col, hazeCol * (mistRow[y] * (0.7f + 0.3f * cloudDetail[i])));

            // Energy: punch. Etherealness: a soft, luminous lift.
            col = saturate (col, 0.85f + 0.45f * b - 0.2f * a);
            // Squaring times 1.25 leaves 0.8 unchanged, darkens lower values and lifts higher
            // ones. At b = 1, 0.4 becomes 0.35, which adds contrast.
            col = mix (col, col * col * 1.25f, 0.25f * b);
            col = screen (col, RGB { 1.0f, 0.88f, 0.75f } * (0.06f * a));
            col = col * vignette[i];
            // Channels can leave 0..1 here, as grading doesn't clamp; the picture writer clamps
            // when it quantises.
            pic.px[i] = col;
        }
    }
}

// Brightness of the sun at one point, held to 0..1 because the render step screens it over the
// sky, and zero from the horizon down.
float Pool::sunGlow (float x, float y, float a)
{
    const float sy = horizon - 6.0f;
    // Stretching dy by 1.3 flattens the glow: the disc's radius of 9 covers about 7 rows upward.
    const float dx = x - sunX, dy = (y - sy) * 1.3f;
    const float d = std::hypot (dx, dy);
    float g = 0;
    g += clamp01 (1.0f - (d - 9.0f));                               // disc
    g += 0.55f * std::exp (-d / (10.0f + 18.0f * a));               // halo
    g += (0.15f + 0.45f * a) * std::exp (-d / (45.0f + 80.0f * a)); // wide glow
    // Rays fanning up from the sun, only with etherealness.
    const float ang = std::atan2 (dx, -(y - sy));
    const float rays = std::pow (0.5f + 0.5f * std::cos (ang * 14.0f + 0.7f), 6.0f) * std::exp (-d / 110.0f) * (y < sy ? 1.0f : 0.0f);
    g += rays * a * 0.35f;
    return clamp01 (g * (y < horizon ? 1.0f : 0.0f) + (y >= horizon ? 0.0f : 0.0f));
}

float Pool::deckMask (float x, float y)
{
    // Stone deck: a strip along the bottom and a wedge at the left front.
    const float bottom = smooth (H - 16.0f, H - 15.0f, y);
    // The wedge's border runs diagonally: it meets the bottom at x = 64 and the left side near y =
    // 127.
    const float wedge = smooth (0.0f, 1.0f, (W * 0.20f - x) - (H - y) * 1.2f) * (y > edge + 4 ? 1.0f : 0.0f);
    // Tile joints.
    float m = std::max (bottom, wedge);
    // Joints lower the coverage to 85 % instead of drawing a colour, so a little of the water
    // behind tints them. One set slants with y, the other follows rows 8 apart.
    if (m > 0 && (std::fmod (x + y * 0.6f, 22.0f) < 0.8f || std::fmod (y, 8.0f) < 0.6f))
        m *= 0.85f;
    return clamp01 (m);
}

// Here w is half the thickness, since it is subtracted from the distance to the centre line.
void Pool::stroke (Field& f, float ax, float ay, float bx, float by, float w, float fringe)
{
    // The box must reach past the fringe and the soft edge, or strokes would be cut off straight.
    const float pad = w + fringe + 2.0f;
    for (int y = std::max (0, (int) (std::min (ay, by) - pad)); y < std::min (H, (int) (std::max (ay, by) + pad) + 1); ++y)
        for (int x = std::max (0, (int) (std::min (ax, bx) - pad)); x < std::min (W, (int) (std::max (ax, bx) + pad) + 1); ++x)
        {
            const float px = (float) x + 0.5f, py = (float) y + 0.5f;
            float d = sdSegment (px, py, ax, ay, bx, by) - w;
            // Leaflets: a saw-tooth fringe along fronds.
            if (fringe > 0)
                d -= fringe * (0.5f + 0.5f * std::sin ((px + py) * 1.7f));
            float& v = f[(size_t) y * W + (size_t) x];
            // Coverage falls from 1 to 0 across one pixel around the outline. Taking the maximum
            // keeps overlapping strokes from adding up, so joints between segments don't show.
            v = std::max (v, clamp01 (0.5f - d));
        }
}

// Draws each trunk from the ground up, then hangs nine fronds on the point where it ended.
Field Pool::palmLayer (float b)
{
    Field f ((size_t) W * H, 0.0f);
    struct Palm
    {
        float baseX, baseY, height, lean, size;
    };
    const Palm palms[] = { { W * 0.90f, H + 4.0f, 150, -0.22f, 1.0f },
                           { W * 0.80f, H + 4.0f, 112, -0.10f, 0.75f },
                           { W * 0.06f, H + 4.0f, 132, 0.18f, 0.9f } };
    for (const Palm& p : palms)
    {
        const float dir = p.lean < 0 ? 1.0f : -1.0f; // downwind side
        // B pushes the trunk further the way it already leans: the tallest palm goes from -0.24 to
        // -0.36, which moves its top from about x = 238 to 212.
        const float lean = p.lean - dir * (0.02f + 0.12f * b);
        float tx = p.baseX, ty = p.baseY;
        const int segs = 10;
        for (int s = 0; s < segs; ++s)
        {
            const float t0 = (float) s / segs, t1 = (float) (s + 1) / segs;
            // The mostly quadratic offset keeps the foot steep and bends the upper part. Both ends
            // use the same formula, so segments meet exactly.
            const float x0 = p.baseX + lean * p.height * (t0 * t0 * 1.2f + 0.2f * t0);
            const float x1 = p.baseX + lean * p.height * (t1 * t1 * 1.2f + 0.2f * t1);
            const float y0 = p.baseY - p.height * t0, y1 = p.baseY - p.height * t1;
            stroke (f, x0, y0, x1, y1, mix (3.2f, 1.6f, t0) * p.size);
            tx = x1;
            ty = y1;
        }
        const int fronds = 9;
        for (int k = 0; k < fronds; ++k)
        {
            // Spreads the fronds over 2.9 radians around straight up, which is minus a quarter
            // turn because y grows downward; k = 4 is the middle one.
            const float base = -kPi * 0.5f + ((float) k / (fronds - 1) - 0.5f) * 2.9f;
            const float wind = (0.15f + 0.55f * b) * dir;
            float px = tx, py = ty;
            const float len = (46.0f + 10.0f * std::sin ((float) k * 2.3f)) * p.size;
            const int steps = 8;
            for (int s = 1; s <= steps; ++s)
            {
                const float u = (float) s / steps;
                // The turn grows along the frond, so tips swing most while the root stays in
                // place.
                const float ang = base + wind * u;
                const float nx = tx + std::cos (ang) * len * u;
                // The quadratic term makes tips droop, by 23.4 pixels times size at b = 0 and 30 %
                // less at b = 1.
                const float ny = ty + std::sin (ang) * len * u * 0.55f + u * u * 0.9f * 26.0f * p.size * (1.0f - 0.3f * b);
                stroke (f, px, py, nx, ny, (1.0f - u) * 3.2f * p.size + 0.6f, 1.6f * p.size * (1.0f - u * 0.5f));
                px = nx;
                py = ny;
            }
        }
    }
    return f;
}

Field Pool::bokehLayer (float a)
{
    Field f ((size_t) W * H, 0.0f);
    const int bulbs = 16;
    for (int k = 0; k < bulbs; ++k)
    {
        const float u = ((float) k + 0.5f) / bulbs;
        const float bx = u * W;
        const float by = 10.0f + 22.0f * (1.0f - std::pow (2 * u - 1, 2.0f)); // sagging string
        // As bulbs grow from radius 0.8 to 6.3 they dim from 0.9 to 0.45, spreading their light.
        // The radius stays above zero, which the division d / r needs.
        const float r = 0.8f + 5.5f * a;
        const float bright = 0.9f - 0.45f * a;
        for (int y = std::max (0, (int) (by - r - 3)); y < std::min (H, (int) (by + r + 4)); ++y)
            for (int x = std::max (0, (int) (bx - r - 3)); x < std::min (W, (int) (bx + r + 4)); ++x)
            {
                const float d = std::hypot ((float) x + 0.5f - bx, (float) y + 0.5f - by);
                // Discs are brighter at the rim than in the middle, like out-of-focus lights.
                f[(size_t) y * W + (size_t) x] = std::max (f[(size_t) y * W + (size_t) x],
                                                           bright * clamp01 (r + 0.5f - d) * (0.7f + 0.3f * clamp01 (d / r)));
            }
    }
    // The string itself.
    for (int x = 0; x < W; ++x)
    {
        const float u = ((float) x + 0.5f) / W;
        // Must stay the same curve as the bulbs' height, or they would hang off the string.
        const int y = (int) (10.0f + 22.0f * (1.0f - std::pow (2 * u - 1, 2.0f)));
        if (y >= 0 && y < H)
            f[(size_t) y * W + (size_t) x] = std::max (f[(size_t) y * W + (size_t) x], 0.15f);
    }
    // The blur works in place, so it needs a copy: the sum below combines the sharp and the soft
    // layer.
    Field soft = f;
    blurField (soft, 2 + (int) (a * 3));
    for (size_t i = 0; i < f.size(); ++i)
        f[i] = clamp01 (f[i] * 0.8f + soft[i] * (0.6f + 1.2f * a));
    return f;
}
} // namespace scenes
