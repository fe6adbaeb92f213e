// The scene disc's drive: the bay an ejected disc rests in, the slot, the smoked window, the
// indicator LEDs, and the disc itself in every frame of its slide out and back in.
#pragma once

#include "Canvas.h"
#include "Surface.h"

namespace art
{
struct DiscGeometry
{
    float x0, y0; // design position of the drive (top-left of frame)
    float w = 275, h = 594;
    float slotY() const { return y0 + 300; }
    float bayCy() const { return y0 + 156; }
    float homeCy() const { return y0 + 452; }
    float cx() const { return x0 + w * 0.5f; }
    float discR = 116;
};

/** Colour of the disc at a point, or transparent outside it. spin: label rotation in radians. */
Col discColour (float x, float y, float cx, float cy, float R, float spin);

/** The drive with the disc out by `out` (0 in, 1 fully out), its label turned by spin. */
void discDrive (Surface& s, const DiscGeometry& g, float out, float spin, bool moving, bool isOut);

/** The captions under the drive's LEDs and window (background). */
void driveLabels (Image& bg, const DiscGeometry& g);

/** Frame k of the disc sheet: 1..29 slide out, 30..59 slide back in, 0 rests inside. */
void discFrame (Surface& s, const DiscGeometry& g, int k);
} // namespace art
