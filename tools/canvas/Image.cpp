/*
 * Fills, samples, paints and resamples RGBA pictures. Pixels are stored premultiplied while a Col
 * is straight alpha, so colours are multiplied or divided by alpha whenever they cross between the
 * two. shade runs a colour function over a rectangle and composites through blend, while draw
 * mixes stored pixels directly. crop and resize take resampled colours from sample and premultiply
 * them again, and stack builds its sheet with draw.
 */
#include "Image.h"

#include <cmath>

namespace art
{
Image::Image (int width, int height, Col fill)
    : w (width),
      h (height),
      d ((size_t) width * (size_t) height * 4)
{
    for (size_t i = 0; i < d.size(); i += 4)
    {
        d[i] = fill.r * fill.a;
        d[i + 1] = fill.g * fill.a;
        d[i + 2] = fill.b * fill.a;
        d[i + 3] = fill.a;
    }
}

Col Image::sample (float x, float y) const
{
    // Pixel centres lie at half coordinates: x = 2.5 becomes 2.0 and yields column 2 alone, while
    // x = 3.0 becomes 2.5 and mixes columns 2 and 3 evenly.
    x -= 0.5f;
    y -= 0.5f;
    const int x0 = (int) std::floor (x), y0 = (int) std::floor (y);
    const float fx = x - (float) x0, fy = y - (float) y0;
    float out[4];
    for (int c = 0; c < 4; ++c)
    {
        auto g = [&] (int xx, int yy) { return px (std::clamp (xx, 0, w - 1), std::clamp (yy, 0, h - 1))[c]; };
        // Mixing premultiplied values keeps the colour of transparent neighbours out of the
        // result; alpha is divided out only afterwards.
        out[c] = mix (mix (g (x0, y0), g (x0 + 1, y0), fx), mix (g (x0, y0 + 1), g (x0 + 1, y0 + 1), fx), fy);
    }
    if (out[3] <= 0.0f)
        return { 0, 0, 0, 0 };
    return { out[0] / out[3], out[1] / out[3], out[2] / out[3], out[3] };
}

void Image::shade (int x0, int y0, int x1, int y1, const std::function<Col (float, float)>& f, int ss)
{
    // Clipping first keeps f from being called for pixels outside the image; x1 and y1 are
    // exclusive.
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
                    const Col c = f ((float) x + ((float) i + 0.5f) / (float) ss, (float) y + ((float) j + 0.5f) / (float) ss);
                    r += c.r * c.a;
                    g += c.g * c.a;
                    b += c.b * c.a;
                    a += c.a;
                }
            const float n = float (ss * ss);
            // Colour is averaged by alpha, coverage by sample count: with ss = 2, one opaque red
            // sample and three clear ones give pure red at alpha 0.25, not a darkened red.
            if (a > 0)
                blend (x, y, { r / a, g / a, b / a, a / n });
        }
}

void Image::draw (const Image& src, int ox, int oy, float opacity)
{
    for (int y = 0; y < src.h; ++y)
        for (int x = 0; x < src.w; ++x)
        {
            const int tx = x + ox, ty = y + oy;
            if (tx < 0 || ty < 0 || tx >= w || ty >= h)
                continue;
            const float* s = src.px (x, y);
            const float a = s[3] * opacity;
            if (a <= 0)
                continue;
            float* p = px (tx, ty);
            // The source is already premultiplied, so its colour is scaled by opacity alone;
            // multiplying by a would apply its alpha twice.
            p[0] = s[0] * opacity + p[0] * (1 - a);
            p[1] = s[1] * opacity + p[1] * (1 - a);
            p[2] = s[2] * opacity + p[2] * (1 - a);
            p[3] = a + p[3] * (1 - a);
        }
}

Image Image::crop (int x, int y, int cw, int ch, int outW, int outH) const
{
    if (outW <= 0)
        outW = cw;
    if (outH <= 0)
        outH = ch;
    Image out (outW, outH);
    for (int j = 0; j < outH; ++j)
        for (int i = 0; i < outW; ++i)
        {
            float* p = out.px (i, j);
            if (outW == cw && outH == ch)
            {
                // At equal size the stored values are copied exactly, and parts of the rectangle
                // outside the image repeat its edge pixels.
                const float* s = px (std::clamp (x + i, 0, w - 1), std::clamp (y + j, 0, h - 1));
                std::copy (s, s + 4, p);
            }
            else
            {
                // Output centres map to source positions: shrinking 100 columns to 50 puts column
                // 0 at x + 1.0, midway between the first two source centres.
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

Image stack (const std::vector<Image>& frames)
{
    // Needs at least one frame; the first one sets the cell size for them all.
    const int fw = frames.front().w, fh = frames.front().h;
    Image sheet (fw, fh * (int) frames.size());
    for (size_t i = 0; i < frames.size(); ++i)
        sheet.draw (frames[i], 0, fh * (int) i);
    return sheet;
}

Image resize (const Image& src, int w, int h)
{
    Image out (w, h);
    const float sx = (float) src.w / (float) w, sy = (float) src.h / (float) h;
    // Shrinking 300 columns to 100 takes three samples per pixel, at source offsets 0.5, 1.5 and
    // 2.5; enlarging takes one.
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
                    acc[0] += c.r * c.a;
                    acc[1] += c.g * c.a;
                    acc[2] += c.b * c.a;
                    acc[3] += c.a;
                }
            float* p = out.px (x, y);
            for (int c = 0; c < 4; ++c)
                p[c] = acc[c] / float (nx * ny);
        }
    return out;
}
} // namespace art
