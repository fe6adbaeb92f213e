// The dials: brushed-metal knobs with a knurled skirt, their value arcs and the printed scales
// around them, and where each dial's knob sits.
#pragma once

#include <map>
#include <string>

#include "Canvas.h"
#include "Palette.h"
#include "Surface.h"

namespace art
{
struct KnobStyle
{
    float radius;        // outer radius of the knurled skirt
    float arcRadius = 0; // value arc radius (0: none)
    float arcWidth = 5;
    Col pointer = kSunset[1];
};

/** Angle in radians, clockwise from straight up, for a value 0..1. */
float knobAngle (float t);

/** The static scale around a knob (background): dots at eleven positions, bigger at the ends. */
void knobScale (Surface& s, float cx, float cy, float radius, int ticks, bool showArcTrack, float arcRadius, float arcWidth);

/** A brushed-metal knob with a knurled skirt, turned to value t (0..1). */
void knob (Surface& s, float cx, float cy, const KnobStyle& st, float t);

struct KnobPlacement
{
    float cx, cy;
    KnobStyle style;
    int ticks;
    std::string caption;
};

/** Knob centre, size and caption for each dial, in design coordinates. */
std::map<std::string, KnobPlacement> knobPlacements();
} // namespace art
