// The television's pictures: the glass overlay over the scene picture and the two cards it shows
// while a scene loads and while the disc is out.
#pragma once

#include <string>

#include "Canvas.h"

namespace art
{
/** The 868 x 513 overlay: bezel, inner shadow, vignette and glare, transparent over the picture. */
Image renderOverlay();

/** A 360 x 203 card with a title and subtitle over a disc and eject icon or a spinner. */
Image card (const std::string& title, const std::string& subtitle, bool discIcon);
} // namespace art
