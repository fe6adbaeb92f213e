// A small software painter for the artwork tools: floating-point RGBA images, signed-distance
// shapes with analytic anti-aliasing, blurs, noise, FreeType text, and JPEG/PNG input and output.
// Shared by the artwork renderer, the scene-picture generator and the preview tool; header-only.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace art
{
constexpr float kPi = 3.14159265358979f;

inline float clamp01 (float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
inline float mix (float a, float b, float t) { return a + (b - a) * t; }
// Eases from 0 at e0 to 1 at e1 with zero slope at both ends. The two must differ, since their
// difference is the divisor. smooth (2, 6, 3) has t = 0.25 and gives 0.156.
inline float smooth (float e0, float e1, float x)
{
    const float t = clamp01 ((x - e0) / (e1 - e0));
    return t * t * (3.0f - 2.0f * t);
}
/** Output pixels per design pixel of the picture being painted: 1 for the design size, 2 for
    the double-density set. Shapes, text and blurs are described in design pixels and scaled by
    this through the canvas, so the double-density picture is drawn, not resampled. */
inline float& density()
{
    // One value shared by the whole program, handed out by reference so that a tool can assign to
    // it. Change it between pictures, not during one: toPixels and cover read it on each call, and
    // shapes painted at different values would not line up.
    static float pixelsPerDesignPixel = 1.0f;
    return pixelsPerDesignPixel;
}
/** Output pixels for a length in design pixels. */
inline int toPixels (float designPixels) { return (int) std::lround (designPixels * density()); }

/** Coverage of a pixel by a shape whose signed distance (design pixels, negative inside) is d:
    the edge is one output pixel wide at any density. */
inline float cover (float d) { return clamp01 (0.5f - d * density()); }

//==============================================================================
struct Col
{
    // Straight alpha, with no clamping: scaling can push a channel above 1, and the file writers
    // limit it at the end. The arithmetic operators leave alpha alone, and a sum keeps the left
    // operand's alpha.
    float r = 0, g = 0, b = 0, a = 1;

    Col operator* (float k) const { return { r * k, g * k, b * k, a }; }
    Col operator+ (const Col& o) const { return { r + o.r, g + o.g, b + o.b, a }; }
    Col withAlpha (float alpha) const { return { r, g, b, alpha }; }
    Col brighter (float k) const { return { r * k, g * k, b * k, a }; }
};

/** 0xAARRGGBB as used everywhere in the product. */
inline Col hex (uint32_t argb)
{
    // 0xff0c100f gives alpha 1, red 12/255, green 16/255 and blue 15/255.
    return { ((argb >> 16) & 0xff) / 255.0f, ((argb >> 8) & 0xff) / 255.0f, (argb & 0xff) / 255.0f,
             ((argb >> 24) & 0xff) / 255.0f };
}
inline Col lerp (const Col& a, const Col& b, float t)
{
    return { mix (a.r, b.r, t), mix (a.g, b.g, t), mix (a.b, b.b, t), mix (a.a, b.a, t) };
}
/** Piecewise-linear colour ramp over evenly spaced stops. */
inline Col ramp (const std::vector<Col>& stops, float t)
{
    // Needs at least two stops, because two neighbours are read. Four stops and t 0.5 give 1.5,
    // halfway between the second and third.
    t = clamp01 (t) * float (stops.size() - 1);
    // At t = 1 the integer part is the last stop, which has no right neighbour; stepping back by
    // one makes the fraction 1 and yields the last stop.
    const int i = std::min (int (t), int (stops.size()) - 2);
    return lerp (stops[(size_t) i], stops[(size_t) i + 1], t - float (i));
}

//==============================================================================
/** Single-channel float picture: coverage masks, height fields. */
struct Mask
{
    // Values lie row by row, so (x, y) is at y * w + x. at does no range check; use get where
    // coordinates may leave the mask.
    int w = 0, h = 0;
    std::vector<float> v;

    Mask() = default;
    Mask (int width, int height, float fill = 0.0f) : w (width), h (height), v ((size_t) width * (size_t) height, fill) {}
    float& at (int x, int y) { return v[(size_t) y * (size_t) w + (size_t) x]; }
    float at (int x, int y) const { return v[(size_t) y * (size_t) w + (size_t) x]; }
    // Coordinates outside the mask read the nearest edge pixel, which lets the blurs run their
    // windows past the border. The mask must have at least one pixel.
    float get (int x, int y) const
    {
        x = std::clamp (x, 0, w - 1);
        y = std::clamp (y, 0, h - 1);
        return at (x, y);
    }
    // Bilinear, with pixel centres at half coordinates: (0.5, 0.5) is pixel (0, 0) itself, and
    // (1.0, 0.5) is the mean of pixels 0 and 1 in the first row.
    float sample (float x, float y) const
    {
        x -= 0.5f;
        y -= 0.5f;
        const int x0 = (int) std::floor (x), y0 = (int) std::floor (y);
        const float fx = x - (float) x0, fy = y - (float) y0;
        return mix (mix (get (x0, y0), get (x0 + 1, y0), fx), mix (get (x0, y0 + 1), get (x0 + 1, y0 + 1), fx), fy);
    }
};

/** Three box blurs approximate a Gaussian of standard deviation about radius / 1.7. */
inline void boxBlurH (Mask& m, int r)
{
    // A running sum makes the cost per pixel independent of r. Results go to row first because the
    // sum still reads unblurred neighbours from the mask. With r = 1 the row 0 0 9 0 0 becomes 0 3
    // 3 3 0.
    if (r < 1) return;
    std::vector<float> row ((size_t) m.w);
    for (int y = 0; y < m.h; ++y)
    {
        float acc = 0;
        for (int x = -r; x <= r; ++x) acc += m.get (x, y);
        for (int x = 0; x < m.w; ++x)
        {
            row[(size_t) x] = acc / float (2 * r + 1);
            // Moves the window one pixel right: the value entering is added, the one leaving is
            // taken off.
            acc += m.get (x + r + 1, y) - m.get (x - r, y);
        }
        std::copy (row.begin(), row.end(), m.v.begin() + (ptrdiff_t) y * m.w);
    }
}
inline void boxBlurV (Mask& m, int r)
{
    if (r < 1) return;
    std::vector<float> col ((size_t) m.h);
    for (int x = 0; x < m.w; ++x)
    {
        float acc = 0;
        for (int y = -r; y <= r; ++y) acc += m.get (x, y);
        for (int y = 0; y < m.h; ++y)
        {
            col[(size_t) y] = acc / float (2 * r + 1);
            acc += m.get (x, y + r + 1) - m.get (x, y - r);
        }
        for (int y = 0; y < m.h; ++y) m.at (x, y) = col[(size_t) y];
    }
}
// radius is in output pixels. A radius of 4 gives boxes reaching 2 pixels to each side, and a
// radius of 0 still blurs by 1. The mask does not grow, so it needs an empty margin around the
// shape for the blur to spread into.
inline void blur (Mask& m, float radius)
{
    const int r = std::max (1, (int) std::lround (radius / 1.7f));
    for (int i = 0; i < 3; ++i)
    {
        boxBlurH (m, r);
        boxBlurV (m, r);
    }
}

//==============================================================================
/** RGBA picture, premultiplied alpha, values 0..1 (sRGB-encoded, no gamma handling). */
struct Image
{
    // Four floats per pixel, row by row, with colour already multiplied by alpha. Methods that
    // take or return a Col convert from or to straight alpha; px and draw work on the stored
    // values directly.
    int w = 0, h = 0;
    std::vector<float> d;

    Image() = default;
    Image (int width, int height, Col fill = { 0, 0, 0, 0 }) : w (width), h (height), d ((size_t) width * (size_t) height * 4)
    {
        for (size_t i = 0; i < d.size(); i += 4)
        {
            d[i] = fill.r * fill.a;
            d[i + 1] = fill.g * fill.a;
            d[i + 2] = fill.b * fill.a;
            d[i + 3] = fill.a;
        }
    }
    float* px (int x, int y) { return &d[((size_t) y * (size_t) w + (size_t) x) * 4]; }
    const float* px (int x, int y) const { return &d[((size_t) y * (size_t) w + (size_t) x) * 4]; }

    /** Straight-alpha colour of a pixel (clamped coordinates). */
    Col get (int x, int y) const
    {
        x = std::clamp (x, 0, w - 1);
        y = std::clamp (y, 0, h - 1);
        const float* p = px (x, y);
        if (p[3] <= 0.0f) return { 0, 0, 0, 0 };
        return { p[0] / p[3], p[1] / p[3], p[2] / p[3], p[3] };
    }
    // Interpolates the stored premultiplied values and divides by alpha afterwards, so transparent
    // neighbours do not tint the result. Halfway between opaque white and a clear pixel, the mix
    // is 0.5 with alpha 0.5, which comes back as white at half alpha.
    Col sample (float x, float y) const
    {
        x -= 0.5f;
        y -= 0.5f;
        const int x0 = (int) std::floor (x), y0 = (int) std::floor (y);
        const float fx = x - (float) x0, fy = y - (float) y0;
        float out[4];
        for (int c = 0; c < 4; ++c)
        {
            auto g = [&] (int xx, int yy) { return px (std::clamp (xx, 0, w - 1), std::clamp (yy, 0, h - 1))[c]; };
            out[c] = mix (mix (g (x0, y0), g (x0 + 1, y0), fx), mix (g (x0, y0 + 1), g (x0 + 1, y0 + 1), fx), fy);
        }
        if (out[3] <= 0.0f) return { 0, 0, 0, 0 };
        return { out[0] / out[3], out[1] / out[3], out[2] / out[3], out[3] };
    }

    /** Source-over of a straight-alpha colour with extra coverage. */
    void blend (int x, int y, const Col& c, float coverage = 1.0f)
    {
        if (x < 0 || y < 0 || x >= w || y >= h) return;
        // Only alpha is limited here; colour above 1 goes into the picture as it is. White at
        // coverage 0.25 over opaque black gives 0.25 per channel and leaves alpha at 1.
        const float a = clamp01 (c.a * coverage);
        if (a <= 0.0f) return;
        float* p = px (x, y);
        p[0] = c.r * a + p[0] * (1 - a);
        p[1] = c.g * a + p[1] * (1 - a);
        p[2] = c.b * a + p[2] * (1 - a);
        p[3] = a + p[3] * (1 - a);
    }
    /** Adds light (screen-like, clamped). */
    void add (int x, int y, const Col& c, float amount)
    {
        if (x < 0 || y < 0 || x >= w || y >= h || amount <= 0.0f) return;
        float* p = px (x, y);
        // c.a is ignored and the pixel's alpha stays as it was, so light shows where something has
        // already been painted.
        p[0] = std::min (1.0f, p[0] + c.r * amount);
        p[1] = std::min (1.0f, p[1] + c.g * amount);
        p[2] = std::min (1.0f, p[2] + c.b * amount);
    }
    /** Multiplies the colour (shadows); amount 0 leaves it, 1 makes it black. */
    void darken (int x, int y, float amount)
    {
        if (x < 0 || y < 0 || x >= w || y >= h) return;
        // Alpha is not touched, so a shadow darkens what is there without making it more opaque.
        const float k = 1.0f - clamp01 (amount);
        float* p = px (x, y);
        p[0] *= k;
        p[1] *= k;
        p[2] *= k;
    }

    /** Runs f(x + 0.5, y + 0.5) -> straight-alpha colour over the rectangle, with ss x ss
        supersampling, and composites the result. */
    void shade (int x0, int y0, int x1, int y1, const std::function<Col (float, float)>& f, int ss = 1)
    {
        // Coordinates here are output pixels. Clipping first means f is not called for pixels
        // outside the picture, and an empty rectangle paints nothing.
        x0 = std::max (0, x0);
        y0 = std::max (0, y0);
        x1 = std::min (w, x1);
        y1 = std::min (h, y1);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
            {
                if (ss <= 1)
                {
                    blend (x, y, f ((float) x + 0.5f, (float) y + 0.5f));
                    continue;
                }
                float r = 0, g = 0, b = 0, a = 0;
                for (int j = 0; j < ss; ++j)
                    for (int i = 0; i < ss; ++i)
                    {
                        // Samples sit at the centres of a grid inside the pixel: at 1/6, 1/2 and
                        // 5/6 for ss = 3, which costs nine calls of f per pixel.
                        const Col c = f ((float) x + ((float) i + 0.5f) / (float) ss, (float) y + ((float) j + 0.5f) / (float) ss);
                        r += c.r * c.a;
                        g += c.g * c.a;
                        b += c.b * c.a;
                        a += c.a;
                    }
                const float n = float (ss * ss);
                // The sums are weighted by alpha, so dividing by a gives the mean colour of the
                // covered samples, and a / n the mean alpha. One opaque red sample in four becomes
                // red at alpha 0.25, with no dark fringe from the empty ones.
                if (a > 0) blend (x, y, { r / a, g / a, b / a, a / n });
            }
    }

    /** Composites another image with its top-left corner at (ox, oy). */
    void draw (const Image& src, int ox, int oy, float opacity = 1.0f)
    {
        for (int y = 0; y < src.h; ++y)
            for (int x = 0; x < src.w; ++x)
            {
                const int tx = x + ox, ty = y + oy;
                if (tx < 0 || ty < 0 || tx >= w || ty >= h) continue;
                const float* s = src.px (x, y);
                const float a = s[3] * opacity;
                if (a <= 0) continue;
                float* p = px (tx, ty);
                // The source is premultiplied already, so it is scaled by opacity alone;
                // multiplying by a would apply its alpha twice.
                p[0] = s[0] * opacity + p[0] * (1 - a);
                p[1] = s[1] * opacity + p[1] * (1 - a);
                p[2] = s[2] * opacity + p[2] * (1 - a);
                p[3] = a + p[3] * (1 - a);
            }
    }

    /** Copy of a rectangle, resampled to (outW x outH) when the sizes differ. */
    Image crop (int x, int y, int cw, int ch, int outW = 0, int outH = 0) const
    {
        // Leaving out the output size, or passing 0 or less, keeps the size of the rectangle, and
        // pixels are then copied exactly. A rectangle that sticks out of the picture repeats the
        // edge pixels.
        if (outW <= 0) outW = cw;
        if (outH <= 0) outH = ch;
        Image out (outW, outH);
        for (int j = 0; j < outH; ++j)
            for (int i = 0; i < outW; ++i)
            {
                float* p = out.px (i, j);
                if (outW == cw && outH == ch)
                {
                    const float* s = px (std::clamp (x + i, 0, w - 1), std::clamp (y + j, 0, h - 1));
                    std::copy (s, s + 4, p);
                }
                else
                {
                    const Col c = sample ((float) x + ((float) i + 0.5f) * (float) cw / (float) outW,
                                          (float) y + ((float) j + 0.5f) * (float) ch / (float) outH);
                    p[0] = c.r * c.a;
                    p[1] = c.g * c.a;
                    p[2] = c.b * c.a;
                    p[3] = c.a;
                }
            }
        return out;
    }
};

//==============================================================================
// Signed distances in pixels (negative inside).
inline float sdCircle (float x, float y, float cx, float cy, float r) { return std::hypot (x - cx, y - cy) - r; }
// Measures to an inner box shrunk by r on each side, then subtracts r, which rounds the corners.
// For a rectangle from (0, 0) to (20, 10) with r = 2, the point (23, 5) gives 5 - 2 = 3 and the
// centre -3 - 2 = -5. r should not exceed half the shorter side.
inline float sdRoundRect (float x, float y, float x0, float y0, float x1, float y1, float r)
{
    const float cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f;
    const float hx = (x1 - x0) * 0.5f - r, hy = (y1 - y0) * 0.5f - r;
    const float qx = std::fabs (x - cx) - hx, qy = std::fabs (y - cy) - hy;
    return std::hypot (std::max (qx, 0.0f), std::max (qy, 0.0f)) + std::min (std::max (qx, qy), 0.0f) - r;
}
inline float sdSegment (float x, float y, float ax, float ay, float bx, float by)
{
    const float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
    // h is the position of the nearest point along the segment, held between its ends. The lower
    // bound on the divisor lets a segment of zero length act as a point. The result is never
    // negative; subtract half a line width to get a stroke.
    const float h = clamp01 ((px * dx + py * dy) / std::max (1e-9f, dx * dx + dy * dy));
    return std::hypot (px - dx * h, py - dy * h);
}

//==============================================================================
// Noise.
inline uint32_t hash32 (uint32_t x)
{
    // Unsigned arithmetic wraps, so the result is the same on each run and the textures are
    // repeatable. 0 maps to 0.
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}
inline float hash2 (int x, int y, uint32_t seed = 0)
{
    // Keeps 24 bits, which a float holds exactly, so the result covers 0 to 1 with both ends
    // possible. Negative coordinates wrap through the cast and are valid input.
    return float (hash32 ((uint32_t) x * 0x9E3779B1U ^ hash32 ((uint32_t) y + seed * 0x85EBCA77U)) & 0xffffff) / float (0xffffff);
}
/** Smooth value noise, 0..1. */
inline float vnoise (float x, float y, uint32_t seed = 0)
{
    // Random values sit on whole-number coordinates and are blended between, so callers scale x
    // and y to set the grain size. Easing fx and fy removes creases at the lattice lines.
    const int x0 = (int) std::floor (x), y0 = (int) std::floor (y);
    float fx = x - (float) x0, fy = y - (float) y0;
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    return mix (mix (hash2 (x0, y0, seed), hash2 (x0 + 1, y0, seed), fx),
                mix (hash2 (x0, y0 + 1, seed), hash2 (x0 + 1, y0 + 1, seed), fx), fy);
}
// Adds octaves of vnoise, each about twice as fine and half as strong as the one before, and
// divides by the total weight to stay in 0 to 1. Three octaves weigh 0.5 + 0.25 + 0.125 = 0.875.
// At least one octave is needed, or the division is 0 by 0.
inline float fbm (float x, float y, int octaves, uint32_t seed = 0)
{
    float sum = 0, amp = 0.5f, norm = 0;
    for (int i = 0; i < octaves; ++i)
    {
        sum += vnoise (x, y, seed + (uint32_t) i * 17) * amp;
        norm += amp;
        x = x * 2.03f + 1.7f;
        y = y * 2.03f - 0.9f;
        amp *= 0.5f;
    }
    return sum / norm;
}

//==============================================================================
// Output.
inline void writeJpeg (const std::string& path, const Image& img, int quality, bool fullChroma = false)
{
    FILE* f = std::fopen (path.c_str(), "wb");
    if (! f) throw std::runtime_error ("cannot write " + path);
    jpeg_compress_struct cinfo {};
    jpeg_error_mgr jerr {};
    cinfo.err = jpeg_std_error (&jerr);
    jpeg_create_compress (&cinfo);
    jpeg_stdio_dest (&cinfo, f);
    cinfo.image_width = (JDIMENSION) img.w;
    cinfo.image_height = (JDIMENSION) img.h;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults (&cinfo);
    jpeg_set_quality (&cinfo, quality, TRUE);
    cinfo.optimize_coding = TRUE;
    // By default libjpeg stores colour at half resolution in both directions. Factors of 1 for all
    // three components keep it full; they must be set after jpeg_set_defaults, which fills
    // comp_info, and before jpeg_start_compress.
    if (fullChroma)
        for (int c = 0; c < 3; ++c)
            cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
    jpeg_start_compress (&cinfo, TRUE);
    std::vector<unsigned char> row ((size_t) img.w * 3);
    while (cinfo.next_scanline < cinfo.image_height)
    {
        const int y = (int) cinfo.next_scanline;
        for (int x = 0; x < img.w; ++x)
        {
            const float* p = img.px (x, y);
            // Flatten onto black (everything written as JPEG is opaque anyway).
            for (int c = 0; c < 3; ++c)
                row[(size_t) x * 3 + (size_t) c] = (unsigned char) std::lround (clamp01 (p[c]) * 255.0f);
        }
        JSAMPROW rows[1] = { row.data() };
        jpeg_write_scanlines (&cinfo, rows, 1);
    }
    jpeg_finish_compress (&cinfo);
    jpeg_destroy_compress (&cinfo);
    std::fclose (f);
}

// rgb8 drops alpha and writes the premultiplied colour, which amounts to the picture over black;
// the RGBA formats divide the alpha out again.
enum class PngFormat { rgb8, rgba8, rgba16 };

/** PNG, 8-bit RGB, or RGBA (straight alpha) with 8 or 16 bits per channel. */
inline void writePng (const std::string& path, const Image& img, PngFormat format)
{
    const bool alpha = format != PngFormat::rgb8, rgba16 = format == PngFormat::rgba16;
    FILE* f = std::fopen (path.c_str(), "wb");
    if (! f) throw std::runtime_error ("cannot write " + path);
    png_structp png = png_create_write_struct (PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct (png);
    if (setjmp (png_jmpbuf (png))) throw std::runtime_error ("png error " + path);
    png_init_io (png, f);
    png_set_compression_level (png, 9);
    png_set_IHDR (png, info, (png_uint_32) img.w, (png_uint_32) img.h, rgba16 ? 16 : 8,
                  alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                  PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info (png, info);
    std::vector<unsigned char> row ((size_t) img.w * (rgba16 ? 8 : (alpha ? 4 : 3)));
    for (int y = 0; y < img.h; ++y)
    {
        for (int x = 0; x < img.w; ++x)
        {
            const float* p = img.px (x, y);
            const float a = p[3];
            if (rgba16)
            {
                for (int c = 0; c < 4; ++c)
                {
                    const float v = c == 3 ? a : (a > 0 ? p[c] / a : 0.0f);
                    const auto q = (uint16_t) std::lround (clamp01 (v) * 65535.0f);
                    // PNG stores 16-bit samples high byte first: 0.5 becomes 32768, written as
                    // 0x80 0x00.
                    row[(size_t) x * 8 + (size_t) c * 2] = (unsigned char) (q >> 8);
                    row[(size_t) x * 8 + (size_t) c * 2 + 1] = (unsigned char) (q & 0xff);
                }
            }
            else if (alpha)
            {
                for (int c = 0; c < 4; ++c)
                {
                    const float v = c == 3 ? a : (a > 0 ? p[c] / a : 0.0f);
                    row[(size_t) x * 4 + (size_t) c] = (unsigned char) std::lround (clamp01 (v) * 255.0f);
                }
            }
            else
            {
                for (int c = 0; c < 3; ++c)
                    row[(size_t) x * 3 + (size_t) c] = (unsigned char) std::lround (clamp01 (p[c]) * 255.0f);
            }
        }
        png_write_row (png, row.data());
    }
    png_write_end (png, nullptr);
    png_destroy_write_struct (&png, &info);
    std::fclose (f);
}

/** Reads a JPEG or PNG (by signature) into an opaque or straight-alpha image. */
inline Image readImage (const std::string& path)
{
    FILE* f = std::fopen (path.c_str(), "rb");
    if (! f) throw std::runtime_error ("cannot read " + path);
    unsigned char sig[8] = {};
    const size_t n = std::fread (sig, 1, 8, f);
    // The test consumed the signature bytes, and both decoders expect to start at the beginning.
    std::rewind (f);
    Image img;
    // png_sig_cmp returns 0 on a match. Anything else, including a file under 8 bytes, goes to the
    // JPEG decoder.
    if (n == 8 && png_sig_cmp (sig, 0, 8) == 0)
    {
        png_structp png = png_create_read_struct (PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct (png);
        if (setjmp (png_jmpbuf (png))) throw std::runtime_error ("png error " + path);
        png_init_io (png, f);
        png_read_info (png, info);
        // These four bring the different kinds of PNG to 8-bit RGBA: palettes and low bit depths
        // are expanded, 16 bits cut to 8, grey turned into RGB, and a missing alpha filled with
        // 255. The row buffer of 4 bytes per pixel relies on it, and png_read_update_info has to
        // follow them.
        png_set_expand (png);
        png_set_strip_16 (png);
        png_set_gray_to_rgb (png);
        png_set_add_alpha (png, 0xff, PNG_FILLER_AFTER);
        png_read_update_info (png, info);
        const int w = (int) png_get_image_width (png, info), h = (int) png_get_image_height (png, info);
        img = Image (w, h);
        std::vector<unsigned char> row ((size_t) w * 4);
        for (int y = 0; y < h; ++y)
        {
            png_read_row (png, row.data(), nullptr);
            for (int x = 0; x < w; ++x)
            {
                float* p = img.px (x, y);
                const float a = row[(size_t) x * 4 + 3] / 255.0f;
                for (int c = 0; c < 3; ++c) p[c] = row[(size_t) x * 4 + (size_t) c] / 255.0f * a;
                p[3] = a;
            }
        }
        png_destroy_read_struct (&png, &info, nullptr);
    }
    else
    {
        jpeg_decompress_struct cinfo {};
        jpeg_error_mgr jerr {};
        cinfo.err = jpeg_std_error (&jerr);
        jpeg_create_decompress (&cinfo);
        jpeg_stdio_src (&cinfo, f);
        jpeg_read_header (&cinfo, TRUE);
        // Has to be set after jpeg_read_header, which picks a default, and before
        // jpeg_start_decompress, which also settles the output size read below.
        cinfo.out_color_space = JCS_RGB;
        jpeg_start_decompress (&cinfo);
        img = Image ((int) cinfo.output_width, (int) cinfo.output_height);
        std::vector<unsigned char> row ((size_t) img.w * 3);
        while (cinfo.output_scanline < cinfo.output_height)
        {
            const int y = (int) cinfo.output_scanline;
            JSAMPROW rows[1] = { row.data() };
            jpeg_read_scanlines (&cinfo, rows, 1);
            for (int x = 0; x < img.w; ++x)
            {
                float* p = img.px (x, y);
                for (int c = 0; c < 3; ++c) p[c] = row[(size_t) x * 3 + (size_t) c] / 255.0f;
                p[3] = 1;
            }
        }
        jpeg_finish_decompress (&cinfo);
        jpeg_destroy_decompress (&cinfo);
    }
    std::fclose (f);
    return img;
}

/** Writes an opaque image as 8-bit RGB PNG (previews). */
inline void writePreview (const std::string& path, const Image& img) { writePng (path, img, PngFormat::rgb8); }

/** A column of frames stacked top to bottom (sprite sheet). */
inline Image stack (const std::vector<Image>& frames)
{
    // Needs at least one frame, and the first sets the cell size for the rest. With frames 100
    // high, frame 3 starts at row 300.
    const int fw = frames.front().w, fh = frames.front().h;
    Image sheet (fw, fh * (int) frames.size());
    for (size_t i = 0; i < frames.size(); ++i) sheet.draw (frames[i], 0, fh * (int) i);
    return sheet;
}

/** Resamples a whole image to a new size (area average when shrinking, bilinear otherwise). */
inline Image resize (const Image& src, int w, int h)
{
    Image out (w, h);
    const float sx = (float) src.w / (float) w, sy = (float) src.h / (float) h;
    // Samples per output pixel in each direction. Shrinking 300 to 100 gives 3, which fall on the
    // centres of the 3 source pixels; enlarging gives 1, a plain bilinear read.
    const int nx = std::max (1, (int) std::ceil (sx)), ny = std::max (1, (int) std::ceil (sy));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            float acc[4] = {};
            for (int j = 0; j < ny; ++j)
                for (int i = 0; i < nx; ++i)
                {
                    const Col c = src.sample ((float) x * sx + ((float) i + 0.5f) * sx / (float) nx,
                                              (float) y * sy + ((float) j + 0.5f) * sy / (float) ny);
                    // Summed premultiplied, as in shade, so clear pixels add no colour.
                    acc[0] += c.r * c.a;
                    acc[1] += c.g * c.a;
                    acc[2] += c.b * c.a;
                    acc[3] += c.a;
                }
            float* p = out.px (x, y);
            for (int c = 0; c < 4; ++c) p[c] = acc[c] / float (nx * ny);
        }
    return out;
}
} // namespace art
