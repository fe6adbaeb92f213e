// The sprite sheets of every control in Layout.h: each frame is the background under the
// control with the control painted on top, the frames stacked in a column.
#pragma once

#include <string>

#include "Canvas.h"

namespace art
{
/** The file name of a picture at the current density: "name.ext" at the design size,
    "name@2x.ext" at double density, "name_sliceN@2x.ext" for slice N of a sheet cut in slices. */
std::string densityFileName (const std::string& file, int slice = 0);

/** Paints and writes every sheet into dir at the current density, over the background bg. */
void writeSheets (const Image& bg, const std::string& dir);
} // namespace art
