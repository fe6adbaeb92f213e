// The 1920 x 1080 background: the panels with a recess for every control, the printed scales
// and captions, the logo, the speakers and the television's cabinet.
#pragma once

#include "Canvas.h"

namespace art
{
/** The background at the current density. */
Image renderBackground();
} // namespace art
