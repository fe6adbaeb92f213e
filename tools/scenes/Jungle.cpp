/*
 * Paints a jungle view from procedural layers. The constructor computes whatever doesn't depend on
 * the chosen levels once, as row-major fields of W x H floats indexed y * W + x, and scatters
 * blossoms and motes over them. render then blends those fields from back to front into a Picture
 * for one set of three levels, changing nothing in the object. Construction order matters: the
 * bushes read the water field, and the blossoms read bushes, leaves and water. Placement uses
 * hash2 with fixed arguments, not a running generator.
 */
#include "Jungle.h"

#include <algorithm>
#include <cmath>

namespace scenes
{
Jungle::Jungle()
{
    // Backlight: a bright hazy opening behind the trees.
    backlight = field ([] (float x, float y) {
        // Distance in picture widths, with the vertical part shrunk by 0.8 so the glow is
        // stretched upright. Brightness is 1 at the light and about 0.17 at d = 0.5.
        const float d = std::hypot ((x - lightX) / W, (y - lightY) / H * 0.8f);
        return std::exp (-d * d * 7.0f);
    });
    canopy = field ([] (float x, float y) {
        // Dark leaf mass along the top with holes the light comes through.
        const float n = fbm (x * 0.035f, y * 0.05f, 5, 41);
        // Noise above the threshold is leaf. Directly over the light it rises from 0.22 at the top
        // to 0.77 at half height, so the canopy thins downward; away from the light it drops,
        // closing the leaves toward the sides.
        const float threshold = 0.22f + 0.55f * (y / (H * 0.5f)) - 0.30f * std::fabs (x - lightX) / W;
        return smooth (threshold - 0.04f, threshold + 0.04f, n);
    });
    // Nearer rows have fewer, thicker trunks that end lower; the nearest run past the bottom edge
    // at 1.05 H.
    treesFar = trees (8, 51, 2.0f, 3.5f, H * 0.70f);
    treesMid = trees (6, 52, 3.5f, 6.0f, H * 0.78f);
    treesNear = trees (3, 53, 8.0f, 13.0f, H * 1.05f);
    water = field ([] (float x, float y) {
        // An ellipse with half-axes of 95 by 16 pixels, centred 10 below waterY and cut flat at
        // that line. The factor 8 makes coverage full up to d = 0.875 and fades it over the
        // remaining rim.
        const float d = std::hypot ((x - W * 0.52f) / 95.0f, (y - (waterY + 10.0f)) / 16.0f);
        return clamp01 ((1.0f - d) * 8.0f) * (y > waterY ? 1.0f : 0.0f);
    });
    bushes = field ([this] (float x, float y) {
        // The noise varies with x alone, giving one skyline height per column. y grows downward,
        // so subtracting raises the bank: the factor goes from 0.6 in the middle to 1.0 at the
        // sides.
        const float top = waterY - 8.0f - 26.0f * fbm (x * 0.025f, 0.5f, 4, 54) * (0.6f + 0.8f * std::fabs (x - W * 0.5f) / W);
        const float gap = std::exp (-std::pow ((x - W * 0.52f) / 55.0f, 2.0f)) * 14.0f; // the view to the water
        // Needs the finished water field. The clamps keep the truncated coordinates inside it.
        const float wt = water[(size_t) std::clamp ((int) y, 0, H - 1) * W + (size_t) std::clamp ((int) x, 0, W - 1)];
        return smooth (top + gap - 2.0f, top + gap + 2.0f, y) * (1.0f - wt);
    });
    leaves = field ([] (float x, float y) { return nearLeaves (x, y); });
    veins = field ([] (float x, float y) { return fbm (x * 0.06f, y * 0.07f, 3, 44); });
    mist = field ([] (float x, float y) { return fbm (x * 0.018f + y * 0.01f, y * 0.035f, 4, 46); });
    // Noise up to 0.52 gives nothing and 0.77 gives full light; squaring tightens the spots.
    dapple = field ([] (float x, float y) { return std::pow (clamp01 ((fbm (x * 0.08f, y * 0.08f, 3, 47) - 0.52f) * 4.0f), 2.0f); });
    // The shape of the shafts changes with depth, so each of the N levels gets its own field.
    // render picks one with B, which must therefore lie in 0..N-1.
    for (int i = 0; i < N; ++i)
        shafts[i] = field ([i] (float x, float y) { return shaftField (x, y, t (i)); });

    // Blossoms in the bushes and on the big leaves; each opens past its own warmth threshold.
    for (int k = 0; k < 400 && blossoms.size() < 60; ++k)
    {
        // Up to 400 candidate spots are tried for at most 60 blossoms, so there may be fewer. The
        // second argument of hash2 separates the draws for one k.
        const float x = hash2 (k, 1, 48) * W, y = H * (0.45f + 0.55f * hash2 (k, 2, 48));
        const size_t i = (size_t) std::clamp ((int) y, 0, H - 1) * W + (size_t) std::clamp ((int) x, 0, W - 1);
        if (bushes[i] < 0.9f && leaves[i] < 0.9f)
            continue;
        // A big leaf can hang over the water, so passing the leaf test is not enough.
        if (water[i] > 0.1f)
            continue;
        blossoms.push_back ({ x, y, 2.6f + 2.6f * hash2 (k, 3, 48), hash2 (k, 4, 48), hash2 (k, 5, 48) });
    }
    for (int k = 0; k < 140; ++k)
        motes.push_back ({ hash2 (k, 1, 49) * W, H * (0.15f + 0.75f * hash2 (k, 2, 49)), 0.7f + 1.2f * hash2 (k, 3, 49), hash2 (k, 4, 49),
                           hash2 (k, 5, 49) > 0.5f });
}

// Blends each layer over the ones behind it, using its field as the weight, while `screen` adds
// light. Blossoms, motes and the vignette are separate passes over the finished pixels, so
// blossoms and motes escape the mist and the colour grade but are still darkened at the edges.
// `pic` must already have room for W x H pixels.
void Jungle::render (int A, int B, int C, Picture& pic) const
{
    const float warm = 1.0f - t (A);  // deep love
    const float depth = t (B);        // 1 - dreamstate: vast, bright distance
    const float close = 1.0f - depth; // dreamstate: intimate, shimmering
    const float life = t (C);         // beauty
    const Field& shaft = shafts[B];

    const RGB lightCol = mix (hex (0xe9f7d0), hex (0xffd2a6), warm);
    const RGB hazeCol = mix (mix (hex (0x5f8f76), hex (0xbfe3c6), depth), hex (0xf0b7a4), warm * 0.45f);
    const RGB shadowCol = mix (hex (0x0b1d14), hex (0x163424), depth * 0.5f);
    const RGB farCol = mix (hazeCol * 0.8f, hazeCol, depth);
    const RGB midCol = mix (hex (0x23483a), hazeCol * 0.75f, depth * 0.6f);
    const RGB nearCol = mix (hex (0x0d2217), hex (0x1e3d2b), depth * 0.4f);
    const RGB leafCol = mix (hex (0x123b1f), hex (0x2f6b33), 0.5f + 0.3f * warm * 0.0f);
    const float glowStrength = 0.45f + 0.55f * depth;
    const float mistAmount = 0.10f + 0.30f * life + 0.20f * depth;

    for (int y = 0; y < H; ++y)
    {
        const float fy = (float) y + 0.5f;
        // No mist above 20% of the height, the full amount below 75%.
        const float rowMist = smooth (H * 0.2f, H * 0.75f, fy) * mistAmount;
        for (int x = 0; x < W; ++x)
        {
            const size_t i = (size_t) y * W + (size_t) x;
            const float fx = (float) x + 0.5f;
            // Distance: haze lit by the opening.
            RGB col = mix (shadowCol * 1.4f, hazeCol * 0.8f, 0.15f + 0.45f * depth);
            col = screen (col, lightCol * (backlight[i] * glowStrength));
            // Far, middle and near trunks, each less fogged.
            col = mix (col, mix (farCol, col, 0.45f), treesFar[i] * (0.5f + 0.3f * close));
            col = mix (col, midCol, treesMid[i] * (0.75f + 0.2f * close));
            // Light shafts fall between the trunks.
            col = screen (col, lightCol * (shaft[i] * (0.35f + 0.45f * depth)));
            // Drawn after the shafts, so the nearest trunks stand dark in front of the light.
            col = mix (col, nearCol, treesNear[i]);
            // Canopy overhead.
            col = mix (col, shadowCol * (1.0f + 0.6f * backlight[i]), canopy[i] * (0.7f + 0.3f * close));
            // Water reflecting the opening.
            const float wt = water[i];
            if (wt > 0)
            {
                // Mirrors the row about the waterline: 10 pixels below it reads the backlight 10
                // pixels above. The clamp holds the mirrored row inside the picture.
                const int my = std::clamp ((int) (2.0f * waterY - fy), 0, H - 1);
                RGB refl = mix (shadowCol * 1.6f, hazeCol, 0.35f + 0.5f * depth);
                refl = screen (refl, lightCol * (backlight[(size_t) my * W + (size_t) x] * glowStrength * 0.8f));
                // Ripples scale the brightness between 0.65 and 0.95; the vein noise shifts their
                // phase so they don't form straight bars.
                refl = refl * (0.8f + 0.15f * std::sin (fy * 2.2f + veins[i] * 4.0f));
                col = mix (col, refl, wt);
            }
            // Bushes on the banks, rim-lit.
            const float bu = bushes[i];
            if (bu > 0)
            {
                RGB bush = mix (hex (0x10281a), hex (0x2c5a32), veins[i] * 0.8f);
                bush = screen (bush, lightCol * (dapple[i] * (0.1f + 0.3f * life)));
                col = mix (col, bush, bu);
            }
            // Large leaves framing the view: dark, translucent where the light is behind them.
            const float lf = leaves[i] * (0.75f + 0.25f * close);
            if (lf > 0)
            {
                RGB leaf = mix (leafCol * 0.55f, leafCol * 1.3f, veins[i]);
                leaf = screen (leaf, hex (0x9fe07a) * (backlight[i] * 0.35f * depth));
                leaf = screen (leaf, lightCol * (dapple[i] * (0.08f + 0.3f * life)));
                // Phaser shimmer: colour bands sweeping across the leaves when dreaming close.
                const float band = 0.5f + 0.5f * std::sin ((fx * 0.8f + fy * 0.45f) * 0.16f + veins[i] * 7.0f);
                const RGB irid = mix (hex (0x4fd1c5), hex (0xc27be0), band);
                // Squaring `close` holds the shimmer back until the view is intimate: at 0.5 it
                // has a quarter of its full weight.
                leaf = mix (leaf, irid * 0.75f, close * close * 0.5f * (0.4f + 0.6f * veins[i]));
                col = mix (col, leaf, clamp01 (lf));
            }
            // Mist drifting through.
            col = mix (col, hazeCol * 1.2f, clamp01 (rowMist * smooth (0.35f, 0.8f, mist[i])));
            // Warmth: a rose-gold grade; beauty: richer colour.
            col = col * mix (RGB { 1, 1, 1 }, RGB { 1.14f, 0.97f, 0.92f }, warm * 0.8f);
            col = saturate (col, 0.9f + 0.3f * life);
            pic.px[i] = col;
        }
    }

    // Blossoms open with warmth.
    for (const Blossom& b : blossoms)
    {
        // The 1.2 matches the width of the opening ramp: a blossom with threshold 1 needs 1.2 to
        // open fully, which it gets at warm = 1.
        const float open = smooth (b.threshold, b.threshold + 0.2f, warm * 1.2f);
        if (open <= 0)
            continue;
        const float r = b.r * (0.35f + 0.65f * open);
        const RGB petal = mix (hex (0xff5f8a), hex (0xffa05a), b.hue * 0.7f);
        // Visits just the box around the blossom, clipped to the picture, since blossoms may sit
        // at an edge.
        for (int y = std::max (0, (int) (b.y - r - 2)); y < std::min (H, (int) (b.y + r + 3)); ++y)
            for (int x = std::max (0, (int) (b.x - r - 2)); x < std::min (W, (int) (b.x + r + 3)); ++x)
            {
                const float dx = (float) x + 0.5f - b.x, dy = (float) y + 0.5f - b.y;
                const float d = std::hypot (dx, dy);
                // The cosine of five times the angle makes five petals, with a radius swinging
                // between 0.44 r and r; the hue also turns the flower.
                const float petals = r * (0.72f + 0.28f * std::cos (std::atan2 (dy, dx) * 5.0f + b.hue * 6.0f));
                const float cov = clamp01 (petals - d + 0.5f) * open;
                if (cov <= 0)
                    continue;
                RGB& p = pic.at (x, y);
                p = mix (p, mix (petal, hex (0xfff0b0), clamp01 (1.0f - d / (r * 0.35f))), cov);
            }
    }
    // Fireflies and pollen multiply with beauty.
    for (const Mote& mo : motes)
    {
        // As with the blossoms, 1.1 lets a threshold of 1 plus its 0.1 ramp complete at life = 1.
        const float on = smooth (mo.threshold, mo.threshold + 0.1f, life * 1.1f);
        if (on <= 0)
            continue;
        const float r = mo.r * (mo.firefly ? 2.0f : 1.0f);
        const RGB c = mo.firefly ? mix (hex (0xd9ff7a), hex (0xffcf70), warm) : hex (0xfff6d8);
        for (int y = std::max (0, (int) (mo.y - r * 2)); y < std::min (H, (int) (mo.y + r * 2 + 1)); ++y)
            for (int x = std::max (0, (int) (mo.x - r * 2)); x < std::min (W, (int) (mo.x + r * 2 + 1)); ++x)
            {
                // The glow falls to exp(-8), about 0.0003, at the 2r limit of the box, so the
                // cut-off doesn't show.
                const float d2 = std::pow ((float) x + 0.5f - mo.x, 2.0f) + std::pow ((float) y + 0.5f - mo.y, 2.0f);
                RGB& p = pic.at (x, y);
                p = screen (p, c * (std::exp (-d2 / (r * r * 0.5f)) * on * (mo.firefly ? 0.95f : 0.55f)));
            }
    }
    // Vignette: tighter when intimate.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
        {
            // Runs last so that it covers blossoms and motes too. In the corners the brightness
            // drops to about 0.33 at depth 0 and 0.63 at depth 1.
            const float vx = ((float) x + 0.5f) / W - 0.5f, vy = ((float) y + 0.5f) / H - 0.5f;
            pic.at (x, y) = pic.at (x, y) * (1.0f - (0.9f - 0.4f * depth) * (vx * vx + vy * vy) * 1.5f);
        }
}

// Returns a coverage field of trunks and vines, the trunks ending at row `bottom`. minW and maxW
// are half-widths, since they are compared with the distance from the trunk's centre line.
Field Jungle::trees (int count, unsigned seed, float minW, float maxW, float bottom)
{
    Field f ((size_t) W * H, 0.0f);
    for (int k = 0; k < count; ++k)
    {
        // Each trunk stays within the middle 60% of its own slot, which spreads the trees without
        // a visible grid.
        const float bx = W * (((float) k + 0.2f + 0.6f * hash2 (k, 1, seed)) / (float) count);
        // The limit on maxW confines this to treesNear, whose maximum is 13; treesMid, at exactly
        // 6, is not affected. Skipping the trunk skips its vine as well.
        if (std::fabs (bx - lightX) < 18.0f && maxW > 6.0f)
            continue; // keep the opening clear of the nearest trunks
        const float w0 = mix (minW, maxW, hash2 (k, 2, seed));
        const float bend = (hash2 (k, 3, seed) - 0.5f) * 24.0f;
        for (int y = 0; y < H; ++y)
        {
            const float v = (float) y / bottom;
            if (v > 1.0f)
                continue;
            // The bend grows with the square of the height fraction, so the top stays at bx and
            // the foot moves by up to 12 pixels, while the trunk widens from 0.7 to 1.2 of w0.
            const float cx = bx + bend * v * v;
            const float w = w0 * (0.7f + 0.5f * v);
            for (int x = std::max (0, (int) (cx - w - 2)); x < std::min (W, (int) (cx + w + 2)); ++x)
            {
                const float c = clamp01 (w - std::fabs ((float) x + 0.5f - cx) + 0.5f);
                float& p = f[(size_t) y * W + (size_t) x];
                // Taking the maximum keeps overlapping trunks within 0..1, where a sum would
                // exceed it.
                p = std::max (p, c);
            }
        }
        // Vines hanging from the canopy next to the trunk.
        const float vx = bx + (hash2 (k, 4, seed) - 0.5f) * 30.0f;
        // Vines reach 25% to 60% of the height regardless of `bottom`.
        const float len = H * (0.25f + 0.35f * hash2 (k, 5, seed));
        for (int y = 0; y < (int) len; ++y)
        {
            const float cx = vx + 3.0f * std::sin ((float) y * 0.08f + (float) k);
            for (int x = std::max (0, (int) cx - 2); x < std::min (W, (int) cx + 3); ++x)
            {
                float& p = f[(size_t) y * W + (size_t) x];
                p = std::max (p, clamp01 (0.9f - std::fabs ((float) x + 0.5f - cx)) * 0.9f);
            }
        }
    }
    return f;
}

// Coverage of the large framing leaves at one point, the maximum over a fixed list. Each entry
// gives the base point, the direction in radians, the length and the full width.
float Jungle::nearLeaves (float x, float y)
{
    float m = 0;
    struct Leaf
    {
        float x, y, angle, len, width;
    };
    const Leaf list[] = {
        { -12, 30, 0.30f, 100, 34 },  { -16, 118, -0.20f, 112, 40 }, { 10, 190, -0.75f, 95, 34 },  { 332, 24, 2.75f, 104, 36 },
        { 336, 122, 3.35f, 108, 38 }, { 306, 192, -2.25f, 92, 32 },  { 150, 192, -1.45f, 55, 22 },
    };
    for (const Leaf& l : list)
    {
        const float ca = std::cos (l.angle), sa = std::sin (l.angle);
        // Rotates the point into the leaf's axes: u runs along the midrib from the base, v across
        // it.
        const float u = (x - l.x) * ca + (y - l.y) * sa;
        const float v = -(x - l.x) * sa + (y - l.y) * ca;
        if (u < 0 || u > l.len)
            continue;
        const float s = u / l.len;
        // Zero at base and tip, and widest about 40% of the way along, where s to the power 0.75
        // is 0.5. A width of 34 gives at most 17 on each side.
        const float halfW = l.width * std::sin (kPi * std::pow (s, 0.75f)) * 0.5f;
        float cov = clamp01 (halfW - std::fabs (v) + 0.5f);
        // Monstera splits from the edge toward the midrib.
        const float slit = std::fabs (std::fmod (u + std::fabs (v) * 0.9f + 100.0f, 13.0f) - 6.5f);
        // Cuts about 1.8 pixels wide repeat every 13 along the leaf, slanted by the |v| term. The
        // inner 40% of the half-width stays whole, so the pieces remain joined.
        if (std::fabs (v) > halfW * 0.4f && slit < 0.9f)
            cov = 0.0f;
        // Midrib.
        if (std::fabs (v) < 0.7f)
            cov *= 0.75f;
        m = std::max (m, cov);
    }
    return m;
}

// Light fanning out from a point above the top edge. The angle is measured from straight down, and
// high powers of two sines narrow their peaks into separate beams. Greater depth widens the fan
// from 0.3 to 0.6 radians and lengthens the fade from 50 to 220 pixels.
float Jungle::shaftField (float x, float y, float depth)
{
    const float ox = lightX + 20.0f, oy = -30.0f;
    const float dx = x - ox, dy = y - oy;
    const float ang = std::atan2 (dx, dy);
    const float beams = std::pow (0.5f + 0.5f * std::sin (ang * 21.0f + 1.3f), 4.0f) * 0.7f
                        + std::pow (0.5f + 0.5f * std::sin (ang * 8.0f - 0.4f), 5.0f) * 0.5f;
    const float fan = std::exp (-std::pow ((ang + 0.1f) / (0.30f + 0.30f * depth), 2.0f));
    const float reach = std::exp (-std::hypot (dx, dy) / (50.0f + 170.0f * depth));
    return clamp01 (beams * fan * reach * 1.8f);
}
} // namespace scenes
