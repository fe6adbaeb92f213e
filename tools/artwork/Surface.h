// Drawing onto a window-sized picture or onto a crop of it, in design coordinates, and the soft
// shape masks (shadows, glows) drawn through it.
#pragma once

#include <cmath>
#include <functional>

#include "Canvas.h"

namespace art
{
/** A picture that covers the design rectangle starting at (ox, oy): design coordinates in, its
    own pixels out (density() of them per design pixel). */
struct Surface
{
    Image& img;
    int ox = 0, oy = 0;

    /** The picture's pixel column / row for a design coordinate (its left or top edge). */
    int column (float x) const { return (int) std::floor ((x - (float) ox) * density()); }
    int row (float y) const { return (int) std::floor ((y - (float) oy) * density()); }
    int columnEnd (float x) const { return (int) std::ceil ((x - (float) ox) * density()); }
    int rowEnd (float y) const { return (int) std::ceil ((y - (float) oy) * density()); }
    /** Design coordinate of a pixel position of the picture. */
    float designX (float px) const { return (float) ox + px / density(); }
    float designY (float py) const { return (float) oy + py / density(); }

    /** Image::shade over a design rectangle, f taking design coordinates. */
    void shade (float x0, float y0, float x1, float y1, const std::function<Col (float, float)>& f, int ss = 1);
    /** Changes pixels by a function of their current colour. */
    void modify (float x0, float y0, float x1, float y1, const std::function<Col (float, float, Col)>& f);
    /** Darkens one pixel given in window pixels (the design position times the density). */
    void darken (int wx, int wy, float amount) { img.darken (wx - toPixels ((float) ox), wy - toPixels ((float) oy), amount); }
    /** Darkens through a blurred mask (soft shadows); the mask's top-left is window pixel (mx, my). */
    void shadow (const Mask& m, int mx, int my, float strength);
    /** Adds light through a blurred mask (glows); the mask's top-left is window pixel (mx, my). */
    void glow (const Mask& m, int mx, int my, const Col& c, float strength);
};

/** A blurred shape mask covering the shape's bounds plus margin (design pixels), in window
    pixels with its top-left at (mx, my). */
Mask softMask (float x0, float y0, float x1, float y1, float margin, float blurRadius, const std::function<float (float, float)>& sd,
               int& mx, int& my);

/** Outward normal of a signed distance field, by central differences. */
void normalOf (const std::function<float (float, float)>& sd, float x, float y, float& nx, float& ny);
} // namespace art
