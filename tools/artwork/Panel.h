// Panel furniture: plates, wells, screws, the speaker grilles, engraved captions and hairlines.
#pragma once

#include <string>

#include "Canvas.h"
#include "Fonts.h"
#include "Palette.h"
#include "Surface.h"
#include "Text.h"

namespace art
{
/** Raised plate with a bevelled edge and a soft shadow. */
void plate (Surface& s, float x0, float y0, float x1, float y1, float r, const Col& base);

/** A well sunk into the panel: dark floor, inner shadow under the top lip, light on the bottom lip. */
void well (Surface& s, float x0, float y0, float x1, float y1, float r, float depth = 1.0f, Col floor = hex (0xff15181b));

/** A slotted screw head turned by angleDeg, with its shadow. */
void screw (Surface& s, float cx, float cy, float angleDeg);

/** Perforated speaker grille. */
void grille (Surface& s, float x0, float y0, float x1, float y1, float r);

/** An engraved caption (semibold unless another font is given). */
void label (Image& bg, const std::string& text, float x, float y, Align align = Align::centre, float size = 13.0f, Col colour = kTeal,
            Font* font = nullptr);

/** Engraved hairline (section separators). */
void hairline (Surface& s, float x0, float y, float x1);
} // namespace art
