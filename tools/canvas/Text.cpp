/*
 * Turns a line of text into a coverage mask with FreeType and blends it onto an image. renderText
 * measures the pen's travel, sizes the mask from it and rasterises; placeText converts a design
 * position into the mask's top-left pixel; paintMask does the blending. drawText and engraveText
 * run these steps in that order. Positions and sizes come in as design pixels while masks and
 * offsets are output pixels, so density() must stay the same from renderText to the last blend.
 */
#include "Text.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <stdexcept>

#include "Density.h"

namespace art
{
TextLine renderText (Font& font, const std::string& text, float designSizePx, float designTracking)
{
    const float sizePx = designSizePx * density(), tracking = designTracking * density();
    // FreeType faces are not thread-safe; frames may be painted on two threads.
    static std::mutex freetype;
    // Held until return: size, transform and glyph slot all live in the face, and another caller
    // would overwrite them between steps.
    const std::lock_guard<std::mutex> lock (freetype);
    // The size is in 1/64 point, and at 72 dpi a point is a pixel: 13.5 px gives 864.
    FT_Set_Char_Size (font.face, 0, (FT_F26Dot6) std::lround (sizePx * 64.0f), 72, 72);
    const int ascent = (int) std::ceil (font.face->size->metrics.ascender / 64.0) + 2;
    // FreeType's descender is negative below the baseline, hence the sign: -250 gives ceil(3.9) +
    // 2 = 6 rows.
    const int descent = (int) std::ceil (-font.face->size->metrics.descender / 64.0) + 2;
    // Side room for glyphs that reach beyond the pen's travel; 20 px text gets 8 columns at each
    // end.
    const int pad = (int) std::ceil (sizePx * 0.3f) + 2;

    // First pass: advance.
    float pen = 0;
    for (unsigned char ch : text)
    {
        // Measured as it is drawn below (unhinted): hinted advances are narrower, and the mask
        // cut off the end of longer lines.
        FT_Load_Char (font.face, ch, FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_HINTING);
        pen += (float) font.face->glyph->advance.x / 64.0f + tracking;
    }
    // Tracking belongs between letters, so the last one is taken back; empty text has none to take
    // back.
    if (! text.empty())
        pen -= tracking;

    TextLine line;
    line.origin = pad;
    line.baseline = ascent;
    line.advance = pen / density();
    line.mask = Mask ((int) std::ceil (pen) + pad * 2, ascent + descent);

    pen = 0;
    float lost = 0;
    for (unsigned char ch : text)
    {
        // Fractional pen positions: shift the outline before rendering.
        const float fx = pen - std::floor (pen);
        // A pen at 10.25 shifts the outline by 16/64 and leaves column 10 for gx, so spacing is
        // not rounded to whole pixels.
        FT_Vector delta { (FT_Pos) std::lround (fx * 64.0f), 0 };
        FT_Set_Transform (font.face, nullptr, &delta);
        FT_Load_Char (font.face, ch, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_HINTING);
        const FT_GlyphSlot g = font.face->glyph;
        const int gx = line.origin + (int) std::floor (pen) + g->bitmap_left;
        const int gy = line.baseline - g->bitmap_top;
        for (unsigned row = 0; row < g->bitmap.rows; ++row)
            for (unsigned col = 0; col < g->bitmap.width; ++col)
            {
                const int x = gx + (int) col, y = gy + (int) row;
                const float coverage = g->bitmap.buffer[row * (unsigned) g->bitmap.pitch + col] / 255.0f;
                if (x < 0 || y < 0 || x >= line.mask.w || y >= line.mask.h)
                {
                    // Sums ink, not pixels: blank bitmap cells outside the mask do not cause the
                    // throw below.
                    lost += coverage;
                    continue;
                }
                float& m = line.mask.at (x, y);
                // Neighbouring letters may overlap; 0.7 and 0.5 give full coverage, not 1.2.
                m = std::min (1.0f, m + coverage);
            }
        pen += (float) g->advance.x / 64.0f + tracking;
    }
    // The face keeps its transform after this call, so it is cleared before the throw as well as
    // before the return.
    FT_Set_Transform (font.face, nullptr, nullptr);
    if (lost > 0.0f)
        throw std::runtime_error ("text \"" + text + "\" does not fit its mask at " + std::to_string (sizePx) + " px");
    return line;
}

void placeText (const TextLine& line, float x, float y, Align align, int& ox, int& oy)
{
    float start = x;
    if (align == Align::centre)
        start = x - line.advance * 0.5f;
    if (align == Align::right)
        start = x - line.advance;
    // Puts the pen start, not the padded edge, on the position: start 80 at density 2 with origin
    // 8 gives 152.
    ox = (int) std::lround (start * density()) - line.origin;
    oy = (int) std::lround (y * density()) - line.baseline;
}

void paintMask (Image& img, const Mask& m, int ox, int oy, const std::function<Col (float, float)>& colour, float opacity)
{
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x)
        {
            const float a = m.at (x, y) * opacity;
            if (a <= 0.0f)
                continue;
            const int tx = ox + x, ty = oy + y;
            // Colour is sampled at the pixel's centre: column 9 at density 2 asks for design x
            // 4.75.
            img.blend (tx, ty, colour (((float) tx + 0.5f) / density(), ((float) ty + 0.5f) / density()), a);
        }
}

void drawText (Image& img, Font& font, const std::string& text, float sizePx, float x, float y, Align align, Col colour, float tracking)
{
    const TextLine line = renderText (font, text, sizePx, tracking);
    int ox, oy;
    placeText (line, x, y, align, ox, oy);
    paintMask (img, line.mask, ox, oy, [&] (float, float) { return colour; });
}

void engraveText (Image& img, Font& font, const std::string& text, float sizePx, float x, float y, Align align, Col paint, float tracking)
{
    const TextLine line = renderText (font, text, sizePx, tracking);
    int ox, oy;
    placeText (line, x, y, align, ox, oy);
    const int lip = toPixels (1.0f);
    for (int j = 0; j < line.mask.h; ++j)
        for (int i = 0; i < line.mask.w; ++i)
        {
            const float a = line.mask.at (i, j);
            // Looks for ink below and to the lower right, which places this pixel just outside a
            // top or left edge. The factor 1 - a keeps the lip out of the letter: 0.55 on bare
            // panel, 0 under full ink.
            const float up = line.mask.get (i, j + lip), left = line.mask.get (i + lip, j + lip);
            img.darken (ox + i, oy + j, 0.55f * std::max (up, left) * (1.0f - a));
            const float below = line.mask.get (i - lip, j - lip);
            img.add (ox + i, oy + j, { 1, 1, 1, 1 }, 0.07f * below * (1.0f - a));
        }
    paintMask (img, line.mask, ox, oy, [&] (float, float) { return paint; });
}
} // namespace art
