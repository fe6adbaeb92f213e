// The scale at which the painter works: shapes, text and blurs are described in design pixels
// and turned into output pixels here.
#pragma once

#include <cmath>

#include "Maths.h"

namespace art
{
/** Output pixels per design pixel of the picture being painted: 1 for the design size, 2 for
    the double-density set. Shapes, text and blurs are described in design pixels and scaled by
    this through the canvas, so the double-density picture is drawn, not resampled. */
inline float& density()
{
    static float pixelsPerDesignPixel = 1.0f;
    return pixelsPerDesignPixel;
}
/** Output pixels for a length in design pixels. */
inline int toPixels (float designPixels)
{
    return (int) std::lround (designPixels * density());
}

/** Coverage of a pixel by a shape whose signed distance (design pixels, negative inside) is d:
    the edge is one output pixel wide at any density. */
inline float cover (float d)
{
    return clamp01 (0.5f - d * density());
}
} // namespace art
