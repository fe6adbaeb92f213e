// FreeType text for the painter: a line of text becomes a coverage mask that the painter then
// colours, engraves or lights.
#pragma once

#include <functional>
#include <string>

#include "Col.h"
#include "Font.h"
#include "Image.h"
#include "Mask.h"

namespace art
{
/** A rendered line: mask (output pixels) with the baseline at row `baseline` and the pen start at
    column `origin`; `advance` is the pen's travel in design pixels. */
struct TextLine
{
    Mask mask;
    int baseline = 0;
    int origin = 0;
    float advance = 0;
};

/** Renders UTF-8 text (ASCII is enough here) at a size in design pixels, with extra spacing per
    letter, rasterised at the current density(). Throws if any letter would not fit in the mask
    (a cut-off letter is a fault of the measurement, not of the picture). */
TextLine renderText (Font& font, const std::string& text, float designSizePx, float designTracking = 0.0f);

enum class Align
{
    left,
    centre,
    right
};

/** Top-left corner (output pixels) of the mask when the text's pen starts (left), centres
    (centre) or ends (right) at x, with the baseline at y (design pixels). */
void placeText (const TextLine& line, float x, float y, Align align, int& ox, int& oy);

/** Paints the mask (top-left at output pixel ox, oy) with a colour function of the image's
    design coordinates. */
void paintMask (Image& img, const Mask& m, int ox, int oy, const std::function<Col (float, float)>& colour, float opacity = 1.0f);

/** Text in design pixels (size, position, tracking) on an image whose origin is design (0, 0). */
void drawText (Image& img, Font& font, const std::string& text, float sizePx, float x, float y, Align align, Col colour,
               float tracking = 0.0f);

/** Letters cut into the panel and filled with paint: a dark lip along their top-left edges,
    a faint light lip along their bottom-right edges (each one design pixel wide), then the
    paint. */
void engraveText (Image& img, Font& font, const std::string& text, float sizePx, float x, float y, Align align, Col paint,
                  float tracking = 0.0f);
} // namespace art
