// The scene "garden of eden" (a jungle garden with light through the leaves): its layers,
// painted once, and its picture for each position of the three macros (ScenePictures.cpp says
// what they do).
#pragma once

#include <vector>

#include "Painting.h"

namespace scenes
{
class Jungle
{
public:
    static constexpr float lightX = W * 0.62f, lightY = H * 0.30f; // the bright gap in the garden
    static constexpr float waterY = H * 0.74f;

    struct Blossom
    {
        float x, y, r, threshold, hue;
    };
    struct Mote
    {
        float x, y, r, threshold;
        bool firefly;
    };

    /** Paints the layers that every picture shares or picks one of. */
    Jungle();

    /** Paints the picture for the file indices A, B, C (0 .. N - 1) into pic. */
    void render (int A, int B, int C, Picture& pic) const;

private:
    Field backlight, canopy, treesFar, treesMid, treesNear, bushes, water, leaves, veins, mist, dapple;
    Field shafts[N];
    std::vector<Blossom> blossoms;
    std::vector<Mote> motes;

    /** A row of slightly bent, tapering trunks with a few hanging vines. */
    static Field trees (int count, unsigned seed, float minW, float maxW, float bottom);

    /** Large monstera and banana leaves entering from the edges. */
    static float nearLeaves (float x, float y);

    /** Light shafts from the opening: longer, brighter and wider with depth. */
    static float shaftField (float x, float y, float depth);
};
} // namespace scenes
