// The surfaces the window is made of, as colour functions of a design position.
#pragma once

#include "Canvas.h"

namespace art
{
/** Dark brushed graphite: horizontal grain, faint noise. */
Col brushed (const Col& base, float x, float y, float strength = 1.0f);

/** Brushed aluminium (top rail, knob faces). */
Col aluminium (float x, float y);
} // namespace art
