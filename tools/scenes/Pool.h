// The scene "okinawa sunset" (a rooftop pool at sunset by the sea): its layers, painted once,
// and its picture for each position of the three macros (ScenePictures.cpp says what they do).
#pragma once

#include <vector>

#include "Painting.h"

namespace scenes
{
class Pool
{
public:
    static constexpr float horizon = H * 0.47f;
    static constexpr float edge = H * 0.60f; // infinity edge of the pool
    static constexpr float sunX = W * 0.64f;

    /** Paints the layers that every picture shares or picks one of. */
    Pool();

    /** Paints the picture for the file indices A, B, C (0 .. N - 1) into pic. */
    void render (int A, int B, int C, Picture& pic) const;

private:
    Field clouds, cloudDetail, waves, ripples, caustics, stars, deck, vignette;
    Field palm[N], glow[N], bokeh[N];

    static float sunGlow (float x, float y, float a);

    static float deckMask (float x, float y);

    /** Draws a thick segment into a coverage field (only its bounding box is visited). */
    static void stroke (Field& f, float ax, float ay, float bx, float by, float w, float fringe = 0.0f);

    /** Two palms on the right and one on the left; the crowns bend further with energy. */
    static Field palmLayer (float b);

    /** Festoon lights across the top: little warm points that bloom with etherealness. */
    static Field bokehLayer (float a);
};
} // namespace scenes
