// A small software painter for the picture tools: floating-point RGBA images, signed-distance
// shapes with analytic anti-aliasing, blurs, noise, and JPEG/PNG input and output (FreeType text
// in Text.h). Used by the artwork renderer, the scene-picture generator and the preview tool,
// which link it as the library lunavere_canvas (scripts/render-artwork.sh compiles its sources
// into the renderer). This header brings in all of it but the text.
#pragma once

#include "Col.h"
#include "Density.h"
#include "Distance.h"
#include "Image.h"
#include "ImageFiles.h"
#include "Mask.h"
#include "Maths.h"
#include "Noise.h"
#include "OutputFile.h"
