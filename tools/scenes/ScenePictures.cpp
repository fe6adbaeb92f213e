// Paints the television's scene pictures: one JPEG per position of the three macro controls
// (25 steps each) for both scenes.
//
//   lunavere-scenes <output folder> [--threads N] [--scene pool|jungle] [--only A,B,C]
//
// writes <output>/frames_pool/pool_A_B_C.jpg and <output>/frames_jungle/jungle_A_B_C.jpg for
// A, B, C in 0..24. The pictures follow what the macros do to the sound:
//
// "okinawa sunset" (a rooftop pool at sunset by the sea), file indices A = main_1, B = main_2,
// C = main_3:
//   A etherealness (reverb size and feedback): space and light - the sun's glow and halo
//     widen, the sky opens up and turns luminous and pastel, light rays and bokeh appear.
//   B energy (compressor speed and strength): motion - waves rise on the sea, the pool ripples
//     and glitters, the palms bend in the wind, colours gain punch.
//   C atmosphere (early reflections, room): haze - clouds gather, mist lies on the sea and the
//     air thickens into a soft glow.
//
// "garden of eden" (a jungle garden with light through the leaves), file indices
// A = 1 - main_2, B = 1 - main_1, C = main_3:
//   B (1 - dreamstate; dreamstate makes the reverb intimate and the phaser strong): depth -
//     high B opens the view into a deep, bright, misty garden with long light shafts; low B
//     closes in on dark nearby foliage that shimmers in phaser-like colour bands.
//   A (1 - deep love; deep love makes the compressor follow kicks and bass): warmth - low A
//     fills the garden with warm rose-gold light and open blossoms, high A is cool and green.
//   C beauty (reverb modulation, evolution over time): life - fireflies, drifting pollen and
//     dappled light multiply.
//
// Neighbouring indices differ only a little: every quantity is a smooth function of the index.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Distance.h"
#include "ImageFiles.h"
#include "Maths.h"
#include "Noise.h"

namespace fs = std::filesystem;

namespace
{
using art::clamp01;
using art::fbm;
using art::hash2;
using art::kPi;
using art::mix;
using art::sdSegment;
using art::smooth;

constexpr int W = 320, H = 180, N = 25;          // painting resolution
constexpr int OutW = 288, OutH = 162;            // stored: exactly a third of the TV picture (864 x 486)
constexpr int kQuality = 74;   // both sets stay well under 300 MB

struct RGB
{
    float r, g, b;
    RGB operator* (float k) const { return { r * k, g * k, b * k }; }
    RGB operator+ (const RGB& o) const { return { r + o.r, g + o.g, b + o.b }; }
    RGB operator* (const RGB& o) const { return { r * o.r, g * o.g, b * o.b }; }
};
inline RGB mix (const RGB& a, const RGB& b, float t) { return { mix (a.r, b.r, t), mix (a.g, b.g, t), mix (a.b, b.b, t) }; }
/** 0xRRGGBB. */
inline RGB hex (uint32_t rgb)
{
    const art::Col c = art::hex (0xff000000U | rgb);
    return { c.r, c.g, c.b };
}
inline RGB screen (const RGB& a, const RGB& b) { return { 1 - (1 - a.r) * (1 - b.r), 1 - (1 - a.g) * (1 - b.g), 1 - (1 - a.b) * (1 - b.b) }; }
inline float luma (const RGB& c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b; }
inline RGB saturate (const RGB& c, float k)
{
    const float l = luma (c);
    return { l + (c.r - l) * k, l + (c.g - l) * k, l + (c.b - l) * k };
}

using Field = std::vector<float>;
Field field (const std::function<float (float, float)>& f)
{
    Field out ((size_t) W * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            out[(size_t) y * W + (size_t) x] = f ((float) x + 0.5f, (float) y + 0.5f);
    return out;
}

/** Separable box blur, three passes (soft glows of precomputed layers). */
void blurField (Field& f, int r)
{
    std::vector<float> tmp ((size_t) std::max (W, H));
    for (int pass = 0; pass < 3; ++pass)
    {
        for (int y = 0; y < H; ++y)
        {
            for (int x = 0; x < W; ++x)
            {
                float acc = 0;
                for (int k = -r; k <= r; ++k) acc += f[(size_t) y * W + (size_t) std::clamp (x + k, 0, W - 1)];
                tmp[(size_t) x] = acc / float (2 * r + 1);
            }
            for (int x = 0; x < W; ++x) f[(size_t) y * W + (size_t) x] = tmp[(size_t) x];
        }
        for (int x = 0; x < W; ++x)
        {
            for (int y = 0; y < H; ++y)
            {
                float acc = 0;
                for (int k = -r; k <= r; ++k) acc += f[(size_t) std::clamp (y + k, 0, H - 1) * W + (size_t) x];
                tmp[(size_t) y] = acc / float (2 * r + 1);
            }
            for (int y = 0; y < H; ++y) f[(size_t) y * W + (size_t) x] = tmp[(size_t) y];
        }
    }
}

struct Picture
{
    std::vector<RGB> px = std::vector<RGB> ((size_t) W * H);
    RGB& at (int x, int y) { return px[(size_t) y * W + (size_t) x]; }
};

/** Area-averages the painting down to the stored size, quantises it and writes it as a JPEG,
    through a temporary file so that an interrupted run leaves no half-written picture. */
void writePicture (const std::string& path, const Picture& pic)
{
    std::vector<unsigned char> rgb ((size_t) OutW * OutH * 3);
    const float sx = (float) W / OutW, sy = (float) H / OutH;
    for (int oy = 0; oy < OutH; ++oy)
        for (int ox = 0; ox < OutW; ++ox)
        {
            const float x0 = (float) ox * sx, x1 = x0 + sx, y0 = (float) oy * sy, y1 = y0 + sy;
            RGB acc { 0, 0, 0 };
            float wsum = 0;
            for (int y = (int) y0; y < std::min (H, (int) std::ceil (y1)); ++y)
                for (int x = (int) x0; x < std::min (W, (int) std::ceil (x1)); ++x)
                {
                    const float wx = std::min ((float) x + 1, x1) - std::max ((float) x, x0);
                    const float wy = std::min ((float) y + 1, y1) - std::max ((float) y, y0);
                    const float w = wx * wy;
                    acc = acc + pic.px[(size_t) y * W + (size_t) x] * w;
                    wsum += w;
                }
            const RGB c = acc * (1.0f / wsum);
            // A faint 2 x 2 ordered dither keeps smooth skies from banding without adding the
            // per-pixel noise that JPEG would spend bytes on.
            static const float bayer[4] = { -0.375f, 0.125f, 0.375f, -0.125f };
            const float d = bayer[ox % 2 + 2 * (oy % 2)] / 255.0f;
            const size_t i = (size_t) oy * OutW + (size_t) ox;
            rgb[i * 3] = (unsigned char) std::lround (clamp01 (c.r + d) * 255);
            rgb[i * 3 + 1] = (unsigned char) std::lround (clamp01 (c.g + d) * 255);
            rgb[i * 3 + 2] = (unsigned char) std::lround (clamp01 (c.b + d) * 255);
        }
    const std::string tmp = path + ".tmp";
    try
    {
        art::writeJpeg (tmp, rgb, OutW, OutH, kQuality);
        fs::rename (tmp, path);
    }
    catch (...)
    {
        std::error_code ignored;
        if (fs::is_regular_file (tmp, ignored)) fs::remove (tmp, ignored);
        throw;
    }
}

inline float t (int index) { return (float) index / (float) (N - 1); }

//==============================================================================
// "okinawa sunset"
class Pool
{
public:
    static constexpr float horizon = H * 0.47f;
    static constexpr float edge = H * 0.60f;     // infinity edge of the pool
    static constexpr float sunX = W * 0.64f;

    Pool()
    {
        clouds = field ([] (float x, float y) { return fbm (x * 0.018f, y * 0.075f, 5, 11); });
        cloudDetail = field ([] (float x, float y) { return fbm (x * 0.06f, y * 0.2f, 3, 12); });
        // Sea waves in perspective: finer and flatter toward the horizon.
        waves = field ([] (float x, float y) {
            const float z = 1.0f / std::max (0.6f, y - horizon);
            const float u = (x - W * 0.5f) * z * 3.0f, v = z * 60.0f;
            return fbm (u * 0.9f, v * 1.6f, 3, 13);
        });
        ripples = field ([] (float x, float y) {
            const float z = 1.0f / std::max (1.0f, y - edge + 6);
            return fbm ((x - W * 0.5f) * z * 1.4f, z * 80.0f + y * 0.02f, 3, 14);
        });
        caustics = field ([] (float x, float y) {
            const float n = fbm (x * 0.08f, y * 0.22f, 3, 15);
            return std::pow (1.0f - std::fabs (n * 2 - 1), 6.0f);
        });
        stars = field ([] (float x, float y) {
            const float h = hash2 ((int) x, (int) y, 16);
            return h > 0.994f ? (h - 0.994f) / 0.006f * clamp01 (1.0f - y / (horizon * 0.8f)) : 0.0f;
        });
        deck = field ([] (float x, float y) { return deckMask (x, y); });
        vignette = field ([] (float x, float y) {
            const float vx = x / W - 0.5f, vy = y / H - 0.5f;
            return 1.0f - 0.45f * (vx * vx + vy * vy);
        });
        for (int i = 0; i < N; ++i)
        {
            palm[i] = palmLayer (t (i));
            glow[i] = field ([i] (float x, float y) { return sunGlow (x, y, t (i)); });
            bokeh[i] = bokehLayer (t (i));
        }
    }

    void render (int A, int B, int C, Picture& pic) const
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
        const float cloudCover = mix (0.68f, 0.44f, c);   // threshold: lower means more cloud
        const float waveAmp = mix (0.05f, 0.75f, b);
        const float rippleAmp = mix (0.03f, 0.35f, b);
        const float starAmount = (1.0f - a) * (1.0f - c) * 0.8f;

        // Per-row tables: sky gradient and cloud band, haze, mist, the pool's edge line.
        float skyRowV[H], hazeRow[H], mistRow[H], edgeRow[H], cloudBand[H];
        RGB skyRow[H];
        for (int y = 0; y < H; ++y)
        {
            const float fy = (float) y + 0.5f;
            const float v = clamp01 (fy / horizon);
            skyRowV[y] = v;
            skyRow[y] = v < 0.55f ? mix (zenith, mid, smooth (0.0f, 0.55f, v))
                                  : (v < 0.88f ? mix (mid, low, smooth (0.55f, 0.88f, v)) : mix (low, horizonCol, smooth (0.88f, 1.0f, v)));
            cloudBand[y] = smooth (0.1f, 0.5f, v) * (1.0f - smooth (0.9f, 1.0f, v));
            const float toHorizon = 1.0f - std::fabs (fy - horizon) / (float) H;
            hazeRow[y] = clamp01 (c * (0.10f + 0.32f * toHorizon * toHorizon) + 0.05f);
            mistRow[y] = std::exp (-std::pow ((fy - horizon - 5.0f) / (4.0f + 6.0f * c), 2.0f)) * c * 0.4f;
            edgeRow[y] = std::exp (-std::pow ((fy - edge) / 1.2f, 2.0f)) * 0.6f;
        }
        // Per-column tables: the sun's glitter paths on the sea and in the pool.
        float seaGlitter[W], poolGlint[W];
        for (int x = 0; x < W; ++x)
        {
            const float dx = (float) x + 0.5f - sunX;
            const float s0 = dx / (8.0f + 26.0f * b + 10.0f * a), p0 = dx / (10.0f + 30.0f * b);
            seaGlitter[x] = std::exp (-s0 * s0);
            poolGlint[x] = std::exp (-p0 * p0);
        }

        auto skyAt = [&] (int row, size_t idx) {
            RGB s = skyRow[row];
            // Clouds: bands lit from below by the sun.
            const float cl = smooth (cloudCover, cloudCover + 0.18f, clouds[idx] * 0.8f + cloudDetail[idx] * 0.2f) * cloudBand[row];
            if (cl > 0)
            {
                const RGB cloudCol = mix (mix (hex (0x3d2650), hex (0xff8f6b), smooth (0.3f, 1.0f, skyRowV[row]) * (0.6f + 0.4f * g[idx])), hazeCol, c * 0.35f);
                s = mix (s, cloudCol, cl * 0.9f);
            }
            if (stars[idx] > 0) s = s + RGB { 1, 1, 1 } * (stars[idx] * starAmount);
            return s;
        };

        for (int y = 0; y < H; ++y)
        {
            const float fy = (float) y + 0.5f;
            const int my = std::clamp ((int) (2 * horizon - fy), 0, (int) horizon - 1);   // mirrored sky row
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
                    sea = sea * (1.0f + (w - 0.5f) * waveAmp * 1.8f);
                    const float glitter = seaGlitter[x] * smooth (0.48f - 0.12f * b, 0.78f, w + (hash2 (x, y, 17) - 0.5f) * (0.15f + 0.3f * b));
                    sea = screen (sea, hex (0xffc070) * (glitter * (0.6f + 0.4f * a)));
                    sea = screen (sea, hex (0xffd08a) * (g[mi] * 0.35f));
                    col = sea;
                }
                else
                {
                    // Pool water: turquoise under the warm sky, rippling.
                    const float r = ripples[i];
                    RGB water = mix (hex (0x2b8c9a), hex (0x134e66), depth);
                    const int ry = std::clamp ((int) ((float) my + (r - 0.5f) * rippleAmp * 40.0f), 0, (int) horizon - 1);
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
                    col = mix (col, mix (hex (0x4a3a3c), hex (0x8a6552), sheen + 0.15f * hash2 (x / 9, y / 5, 19)), dk);
                }
                // String lights: bokeh that grows with etherealness.
                if (bk[i] > 0) col = screen (col, hex (0xffc27a) * bk[i]);
                // Palm silhouettes, rim-lit near the sun.
                const float pm = palmM[i];
                if (pm > 0) col = mix (col, mix (hex (0x140b1c), hex (0x3a1a2c), g[i]), pm);

                // Atmosphere: haze thickening toward the horizon, mist on the water.
                col = mix (col, hazeCol, hazeRow[y]);
                if (mistRow[y] > 0.002f) col = screen (col, hazeCol * (mistRow[y] * (0.7f + 0.3f * cloudDetail[i])));

                // Energy: punch. Etherealness: a soft, luminous lift.
                col = saturate (col, 0.85f + 0.45f * b - 0.2f * a);
                col = mix (col, col * col * 1.25f, 0.25f * b);
                col = screen (col, RGB { 1.0f, 0.88f, 0.75f } * (0.06f * a));
                col = col * vignette[i];
                pic.px[i] = col;
            }
        }
    }

private:
    Field clouds, cloudDetail, waves, ripples, caustics, stars, deck, vignette;
    Field palm[N], glow[N], bokeh[N];

    static float sunGlow (float x, float y, float a)
    {
        const float sy = horizon - 6.0f;
        const float dx = x - sunX, dy = (y - sy) * 1.3f;
        const float d = std::hypot (dx, dy);
        float g = 0;
        g += clamp01 (1.0f - (d - 9.0f)) ;                                 // disc
        g += 0.55f * std::exp (-d / (10.0f + 18.0f * a));                   // halo
        g += (0.15f + 0.45f * a) * std::exp (-d / (45.0f + 80.0f * a));    // wide glow
        // Rays fanning up from the sun, only with etherealness.
        const float ang = std::atan2 (dx, -(y - sy));
        const float rays = std::pow (0.5f + 0.5f * std::cos (ang * 14.0f + 0.7f), 6.0f) * std::exp (-d / 110.0f) * (y < sy ? 1.0f : 0.0f);
        g += rays * a * 0.35f;
        return clamp01 (g * (y < horizon ? 1.0f : 0.0f) + (y >= horizon ? 0.0f : 0.0f));
    }

    static float deckMask (float x, float y)
    {
        // Stone deck: a strip along the bottom and a wedge at the left front.
        const float bottom = smooth (H - 16.0f, H - 15.0f, y);
        const float wedge = smooth (0.0f, 1.0f, (W * 0.20f - x) - (H - y) * 1.2f) * (y > edge + 4 ? 1.0f : 0.0f);
        // Tile joints.
        float m = std::max (bottom, wedge);
        if (m > 0 && (std::fmod (x + y * 0.6f, 22.0f) < 0.8f || std::fmod (y, 8.0f) < 0.6f)) m *= 0.85f;
        return clamp01 (m);
    }

    /** Draws a thick segment into a coverage field (only its bounding box is visited). */
    static void stroke (Field& f, float ax, float ay, float bx, float by, float w, float fringe = 0.0f)
    {
        const float pad = w + fringe + 2.0f;
        for (int y = std::max (0, (int) (std::min (ay, by) - pad)); y < std::min (H, (int) (std::max (ay, by) + pad) + 1); ++y)
            for (int x = std::max (0, (int) (std::min (ax, bx) - pad)); x < std::min (W, (int) (std::max (ax, bx) + pad) + 1); ++x)
            {
                const float px = (float) x + 0.5f, py = (float) y + 0.5f;
                float d = sdSegment (px, py, ax, ay, bx, by) - w;
                // Leaflets: a saw-tooth fringe along fronds.
                if (fringe > 0) d -= fringe * (0.5f + 0.5f * std::sin ((px + py) * 1.7f));
                float& v = f[(size_t) y * W + (size_t) x];
                v = std::max (v, clamp01 (0.5f - d));
            }
    }

    /** Two palms on the right and one on the left; the crowns bend further with energy. */
    static Field palmLayer (float b)
    {
        Field f ((size_t) W * H, 0.0f);
        struct Palm { float baseX, baseY, height, lean, size; };
        const Palm palms[] = { { W * 0.90f, H + 4.0f, 150, -0.22f, 1.0f }, { W * 0.80f, H + 4.0f, 112, -0.10f, 0.75f }, { W * 0.06f, H + 4.0f, 132, 0.18f, 0.9f } };
        for (const Palm& p : palms)
        {
            const float dir = p.lean < 0 ? 1.0f : -1.0f;          // downwind side
            const float lean = p.lean - dir * (0.02f + 0.12f * b);
            float tx = p.baseX, ty = p.baseY;
            const int segs = 10;
            for (int s = 0; s < segs; ++s)
            {
                const float t0 = (float) s / segs, t1 = (float) (s + 1) / segs;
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
                const float base = -kPi * 0.5f + ((float) k / (fronds - 1) - 0.5f) * 2.9f;
                const float wind = (0.15f + 0.55f * b) * dir;
                float px = tx, py = ty;
                const float len = (46.0f + 10.0f * std::sin ((float) k * 2.3f)) * p.size;
                const int steps = 8;
                for (int s = 1; s <= steps; ++s)
                {
                    const float u = (float) s / steps;
                    const float ang = base + wind * u;
                    const float nx = tx + std::cos (ang) * len * u;
                    const float ny = ty + std::sin (ang) * len * u * 0.55f + u * u * 0.9f * 26.0f * p.size * (1.0f - 0.3f * b);
                    stroke (f, px, py, nx, ny, (1.0f - u) * 3.2f * p.size + 0.6f, 1.6f * p.size * (1.0f - u * 0.5f));
                    px = nx;
                    py = ny;
                }
            }
        }
        return f;
    }

    /** Festoon lights across the top: little warm points that bloom with etherealness. */
    static Field bokehLayer (float a)
    {
        Field f ((size_t) W * H, 0.0f);
        const int bulbs = 16;
        for (int k = 0; k < bulbs; ++k)
        {
            const float u = ((float) k + 0.5f) / bulbs;
            const float bx = u * W;
            const float by = 10.0f + 22.0f * (1.0f - std::pow (2 * u - 1, 2.0f));   // sagging string
            const float r = 0.8f + 5.5f * a;
            const float bright = 0.9f - 0.45f * a;
            for (int y = std::max (0, (int) (by - r - 3)); y < std::min (H, (int) (by + r + 4)); ++y)
                for (int x = std::max (0, (int) (bx - r - 3)); x < std::min (W, (int) (bx + r + 4)); ++x)
                {
                    const float d = std::hypot ((float) x + 0.5f - bx, (float) y + 0.5f - by);
                    f[(size_t) y * W + (size_t) x] = std::max (f[(size_t) y * W + (size_t) x], bright * clamp01 (r + 0.5f - d) * (0.7f + 0.3f * clamp01 (d / r)));
                }
        }
        // The string itself.
        for (int x = 0; x < W; ++x)
        {
            const float u = ((float) x + 0.5f) / W;
            const int y = (int) (10.0f + 22.0f * (1.0f - std::pow (2 * u - 1, 2.0f)));
            if (y >= 0 && y < H) f[(size_t) y * W + (size_t) x] = std::max (f[(size_t) y * W + (size_t) x], 0.15f);
        }
        Field soft = f;
        blurField (soft, 2 + (int) (a * 3));
        for (size_t i = 0; i < f.size(); ++i) f[i] = clamp01 (f[i] * 0.8f + soft[i] * (0.6f + 1.2f * a));
        return f;
    }
};

//==============================================================================
// "garden of eden"
class Jungle
{
public:
    static constexpr float lightX = W * 0.62f, lightY = H * 0.30f;   // the bright gap in the garden
    static constexpr float waterY = H * 0.74f;

    struct Blossom
    {
        float x, y, r, threshold, hue;
    };
    struct Mote
    {
        float x, y, r, threshold;
        bool firefly;
    };

    Jungle()
    {
        // Backlight: a bright hazy opening behind the trees.
        backlight = field ([] (float x, float y) {
            const float d = std::hypot ((x - lightX) / W, (y - lightY) / H * 0.8f);
            return std::exp (-d * d * 7.0f);
        });
        canopy = field ([] (float x, float y) {
            // Dark leaf mass along the top with holes the light comes through.
            const float n = fbm (x * 0.035f, y * 0.05f, 5, 41);
            const float threshold = 0.22f + 0.55f * (y / (H * 0.5f)) - 0.30f * std::fabs (x - lightX) / W;
            return smooth (threshold - 0.04f, threshold + 0.04f, n);
        });
        treesFar = trees (8, 51, 2.0f, 3.5f, H * 0.70f);
        treesMid = trees (6, 52, 3.5f, 6.0f, H * 0.78f);
        treesNear = trees (3, 53, 8.0f, 13.0f, H * 1.05f);
        water = field ([] (float x, float y) {
            const float d = std::hypot ((x - W * 0.52f) / 95.0f, (y - (waterY + 10.0f)) / 16.0f);
            return clamp01 ((1.0f - d) * 8.0f) * (y > waterY ? 1.0f : 0.0f);
        });
        bushes = field ([this] (float x, float y) {
            const float top = waterY - 8.0f - 26.0f * fbm (x * 0.025f, 0.5f, 4, 54) * (0.6f + 0.8f * std::fabs (x - W * 0.5f) / W);
            const float gap = std::exp (-std::pow ((x - W * 0.52f) / 55.0f, 2.0f)) * 14.0f;   // the view to the water
            const float wt = water[(size_t) std::clamp ((int) y, 0, H - 1) * W + (size_t) std::clamp ((int) x, 0, W - 1)];
            return smooth (top + gap - 2.0f, top + gap + 2.0f, y) * (1.0f - wt);
        });
        leaves = field ([] (float x, float y) { return nearLeaves (x, y); });
        veins = field ([] (float x, float y) { return fbm (x * 0.06f, y * 0.07f, 3, 44); });
        mist = field ([] (float x, float y) { return fbm (x * 0.018f + y * 0.01f, y * 0.035f, 4, 46); });
        dapple = field ([] (float x, float y) { return std::pow (clamp01 ((fbm (x * 0.08f, y * 0.08f, 3, 47) - 0.52f) * 4.0f), 2.0f); });
        for (int i = 0; i < N; ++i) shafts[i] = field ([i] (float x, float y) { return shaftField (x, y, t (i)); });

        // Blossoms in the bushes and on the big leaves; each opens past its own warmth threshold.
        for (int k = 0; k < 400 && blossoms.size() < 60; ++k)
        {
            const float x = hash2 (k, 1, 48) * W, y = H * (0.45f + 0.55f * hash2 (k, 2, 48));
            const size_t i = (size_t) std::clamp ((int) y, 0, H - 1) * W + (size_t) std::clamp ((int) x, 0, W - 1);
            if (bushes[i] < 0.9f && leaves[i] < 0.9f) continue;
            if (water[i] > 0.1f) continue;
            blossoms.push_back ({ x, y, 2.6f + 2.6f * hash2 (k, 3, 48), hash2 (k, 4, 48), hash2 (k, 5, 48) });
        }
        for (int k = 0; k < 140; ++k)
            motes.push_back ({ hash2 (k, 1, 49) * W, H * (0.15f + 0.75f * hash2 (k, 2, 49)), 0.7f + 1.2f * hash2 (k, 3, 49), hash2 (k, 4, 49),
                               hash2 (k, 5, 49) > 0.5f });
    }

    void render (int A, int B, int C, Picture& pic) const
    {
        const float warm = 1.0f - t (A);    // deep love
        const float depth = t (B);          // 1 - dreamstate: vast, bright distance
        const float close = 1.0f - depth;   // dreamstate: intimate, shimmering
        const float life = t (C);           // beauty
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
                col = mix (col, nearCol, treesNear[i]);
                // Canopy overhead.
                col = mix (col, shadowCol * (1.0f + 0.6f * backlight[i]), canopy[i] * (0.7f + 0.3f * close));
                // Water reflecting the opening.
                const float wt = water[i];
                if (wt > 0)
                {
                    const int my = std::clamp ((int) (2.0f * waterY - fy), 0, H - 1);
                    RGB refl = mix (shadowCol * 1.6f, hazeCol, 0.35f + 0.5f * depth);
                    refl = screen (refl, lightCol * (backlight[(size_t) my * W + (size_t) x] * glowStrength * 0.8f));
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
            const float open = smooth (b.threshold, b.threshold + 0.2f, warm * 1.2f);
            if (open <= 0) continue;
            const float r = b.r * (0.35f + 0.65f * open);
            const RGB petal = mix (hex (0xff5f8a), hex (0xffa05a), b.hue * 0.7f);
            for (int y = std::max (0, (int) (b.y - r - 2)); y < std::min (H, (int) (b.y + r + 3)); ++y)
                for (int x = std::max (0, (int) (b.x - r - 2)); x < std::min (W, (int) (b.x + r + 3)); ++x)
                {
                    const float dx = (float) x + 0.5f - b.x, dy = (float) y + 0.5f - b.y;
                    const float d = std::hypot (dx, dy);
                    const float petals = r * (0.72f + 0.28f * std::cos (std::atan2 (dy, dx) * 5.0f + b.hue * 6.0f));
                    const float cov = clamp01 (petals - d + 0.5f) * open;
                    if (cov <= 0) continue;
                    RGB& p = pic.at (x, y);
                    p = mix (p, mix (petal, hex (0xfff0b0), clamp01 (1.0f - d / (r * 0.35f))), cov);
                }
        }
        // Fireflies and pollen multiply with beauty.
        for (const Mote& mo : motes)
        {
            const float on = smooth (mo.threshold, mo.threshold + 0.1f, life * 1.1f);
            if (on <= 0) continue;
            const float r = mo.r * (mo.firefly ? 2.0f : 1.0f);
            const RGB c = mo.firefly ? mix (hex (0xd9ff7a), hex (0xffcf70), warm) : hex (0xfff6d8);
            for (int y = std::max (0, (int) (mo.y - r * 2)); y < std::min (H, (int) (mo.y + r * 2 + 1)); ++y)
                for (int x = std::max (0, (int) (mo.x - r * 2)); x < std::min (W, (int) (mo.x + r * 2 + 1)); ++x)
                {
                    const float d2 = std::pow ((float) x + 0.5f - mo.x, 2.0f) + std::pow ((float) y + 0.5f - mo.y, 2.0f);
                    RGB& p = pic.at (x, y);
                    p = screen (p, c * (std::exp (-d2 / (r * r * 0.5f)) * on * (mo.firefly ? 0.95f : 0.55f)));
                }
        }
        // Vignette: tighter when intimate.
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
            {
                const float vx = ((float) x + 0.5f) / W - 0.5f, vy = ((float) y + 0.5f) / H - 0.5f;
                pic.at (x, y) = pic.at (x, y) * (1.0f - (0.9f - 0.4f * depth) * (vx * vx + vy * vy) * 1.5f);
            }
    }

private:
    Field backlight, canopy, treesFar, treesMid, treesNear, bushes, water, leaves, veins, mist, dapple;
    Field shafts[N];
    std::vector<Blossom> blossoms;
    std::vector<Mote> motes;

    /** A row of slightly bent, tapering trunks with a few hanging vines. */
    static Field trees (int count, unsigned seed, float minW, float maxW, float bottom)
    {
        Field f ((size_t) W * H, 0.0f);
        for (int k = 0; k < count; ++k)
        {
            const float bx = W * (((float) k + 0.2f + 0.6f * hash2 (k, 1, seed)) / (float) count);
            if (std::fabs (bx - lightX) < 18.0f && maxW > 6.0f) continue;   // keep the opening clear of the nearest trunks
            const float w0 = mix (minW, maxW, hash2 (k, 2, seed));
            const float bend = (hash2 (k, 3, seed) - 0.5f) * 24.0f;
            for (int y = 0; y < H; ++y)
            {
                const float v = (float) y / bottom;
                if (v > 1.0f) continue;
                const float cx = bx + bend * v * v;
                const float w = w0 * (0.7f + 0.5f * v);
                for (int x = std::max (0, (int) (cx - w - 2)); x < std::min (W, (int) (cx + w + 2)); ++x)
                {
                    const float c = clamp01 (w - std::fabs ((float) x + 0.5f - cx) + 0.5f);
                    float& p = f[(size_t) y * W + (size_t) x];
                    p = std::max (p, c);
                }
            }
            // Vines hanging from the canopy next to the trunk.
            const float vx = bx + (hash2 (k, 4, seed) - 0.5f) * 30.0f;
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

    /** Large monstera and banana leaves entering from the edges. */
    static float nearLeaves (float x, float y)
    {
        float m = 0;
        struct Leaf { float x, y, angle, len, width; };
        const Leaf list[] = {
            { -12, 30, 0.30f, 100, 34 }, { -16, 118, -0.20f, 112, 40 }, { 10, 190, -0.75f, 95, 34 }, { 332, 24, 2.75f, 104, 36 },
            { 336, 122, 3.35f, 108, 38 }, { 306, 192, -2.25f, 92, 32 }, { 150, 192, -1.45f, 55, 22 },
        };
        for (const Leaf& l : list)
        {
            const float ca = std::cos (l.angle), sa = std::sin (l.angle);
            const float u = (x - l.x) * ca + (y - l.y) * sa;
            const float v = -(x - l.x) * sa + (y - l.y) * ca;
            if (u < 0 || u > l.len) continue;
            const float s = u / l.len;
            const float halfW = l.width * std::sin (kPi * std::pow (s, 0.75f)) * 0.5f;
            float cov = clamp01 (halfW - std::fabs (v) + 0.5f);
            // Monstera splits from the edge toward the midrib.
            const float slit = std::fabs (std::fmod (u + std::fabs (v) * 0.9f + 100.0f, 13.0f) - 6.5f);
            if (std::fabs (v) > halfW * 0.4f && slit < 0.9f) cov = 0.0f;
            // Midrib.
            if (std::fabs (v) < 0.7f) cov *= 0.75f;
            m = std::max (m, cov);
        }
        return m;
    }

    /** Light shafts from the opening: longer, brighter and wider with depth. */
    static float shaftField (float x, float y, float depth)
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
};

struct Job
{
    int scene, a, b, c;
};
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: %s <output folder> [--threads N] [--scene pool|jungle] [--only A,B,C] [--limit N]\n", argv[0]);
        return 2;
    }
    const std::string out = argv[1];
    int threads = 2;
    int onlyScene = -1;
    size_t limit = 0;
    int only[3] = { -1, -1, -1 };
    for (int i = 2; i + 1 < argc; i += 2)
    {
        const std::string key = argv[i], value = argv[i + 1];
        if (key == "--threads") threads = std::max (1, std::atoi (value.c_str()));
        else if (key == "--scene") onlyScene = value == "pool" ? 0 : 1;
        else if (key == "--only") std::sscanf (value.c_str(), "%d,%d,%d", &only[0], &only[1], &only[2]);
        else if (key == "--limit") limit = (size_t) std::atol (value.c_str());
    }

    const auto started = std::chrono::steady_clock::now();
    const std::string folders[2] = { out + "/frames_pool", out + "/frames_jungle" };
    const std::string prefixes[2] = { "pool_", "jungle_" };
    std::vector<Job> jobs;
    for (int s = 0; s < 2; ++s)
    {
        if (onlyScene >= 0 && s != onlyScene) continue;
        for (int a = 0; a < N; ++a)
            for (int b = 0; b < N; ++b)
                for (int c = 0; c < N; ++c)
                {
                    if (only[0] >= 0 && (a != only[0] || b != only[1] || c != only[2])) continue;
                    jobs.push_back ({ s, a, b, c });
                }
    }

    if (limit > 0 && jobs.size() > limit) jobs.resize (limit); // for timing runs

    // A picture that cannot be written stops the run with its name and a failing exit code: the
    // build must not go on with an incomplete set.
    std::atomic<bool> failed { false };
    auto fail = [&] (const std::exception& e) {
        if (! failed.exchange (true)) std::fprintf (stderr, "lunavere-scenes: %s\n", e.what());
    };
    try
    {
        fs::create_directories (folders[0]);
        fs::create_directories (folders[1]);
    }
    catch (const std::exception& e)
    {
        fail (e);
        return 1;
    }

    // The layer tables of both scenes are built once, in parallel.
    std::unique_ptr<Pool> pool;
    std::unique_ptr<Jungle> jungle;
    {
        std::thread t1 ([&] { pool = std::make_unique<Pool>(); });
        jungle = std::make_unique<Jungle>();
        t1.join();
    }

    std::atomic<size_t> next { 0 };
    auto worker = [&] {
        Picture pic;
        for (size_t k = next++; k < jobs.size() && ! failed; k = next++)
        {
            const Job& j = jobs[k];
            if (j.scene == 0) pool->render (j.a, j.b, j.c, pic);
            else jungle->render (j.a, j.b, j.c, pic);
            const std::string name = folders[j.scene] + "/" + prefixes[j.scene] + std::to_string (j.a) + "_" + std::to_string (j.b) + "_"
                                     + std::to_string (j.c) + ".jpg";
            try
            {
                writePicture (name, pic);
            }
            catch (const std::exception& e)
            {
                fail (e);
            }
        }
    };
    std::vector<std::thread> pool_threads;
    for (int i = 1; i < threads; ++i) pool_threads.emplace_back (worker);
    worker();
    for (auto& t : pool_threads) t.join();
    if (failed) return 1;

    const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    std::printf ("lunavere-scenes: %zu pictures (%dx%d) in %.1f s with %d threads\n", jobs.size(), OutW, OutH, seconds, threads);
    return 0;
}
