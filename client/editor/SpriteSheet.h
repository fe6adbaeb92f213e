#pragma once

#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

/** A decoded sprite sheet: one column of equal frames, frame 0 at the top. The frames are cut out
    once when the sheet is loaded (they share the sheet's pixels), so drawing a frame makes no new
    image objects. */
struct SpriteSheet
{
    SpriteSheet() = default;

    /** Decodes `data` and cuts it into `frameCount` frames of `width` x `height` pixels. */
    SpriteSheet (const void* data, int numBytes, int frameCount, int width, int height);

    /** Draws frame `index` (clamped to the valid frames) stretched into `area`. */
    void Draw (juce::Graphics&, int index, juce::Rectangle<int> area) const;

    /** Scales every frame to `width` x `height` ahead of painting (call from resized()), so that
        drawing at that size is a plain copy: no scaling work and no allocation while painting. */
    void PrepareSize (int width, int height);

    juce::Image sheet;
    int frameCount = 0;
    int frameWidth = 0;
    int frameHeight = 0;
    std::vector<juce::Image> frames;
    std::vector<juce::Image> scaledFrames;
    int scaledWidth = 0;
    int scaledHeight = 0;
};
