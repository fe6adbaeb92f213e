// The meters: LED segments of the compression meter and of the two output meters.
#pragma once

#include "Canvas.h"
#include "Layout.h"
#include "Surface.h"

namespace art
{
/** One LED segment with its glow when lit. */
void ledRect (Surface& s, float x0, float y0, float x1, float y1, Col litCol, bool lit);

/** LED colour for the compression meter: warm yellow for a little reduction, red for a lot. */
Col compressionLed (int i, int count);

/** Output meter segment colour: teal, then amber near the top, red at the top. */
Col outputLed (int i, int count);

/** Frame k of a meter's sheet: the compression meter ("gain reduction", eleven LEDs from the
    top) or an output meter ("left", "right": sixteen segments after the channel letter), the
    first k lit. */
void meterFrame (Surface& s, const Control& c, int k);
} // namespace art
