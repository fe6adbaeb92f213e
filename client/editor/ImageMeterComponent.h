#pragma once

#include <atomic>

#include <juce_gui_basics/juce_gui_basics.h>

#include "SpriteSheet.h"

/** A level meter drawn as one frame of a sprite sheet, the frame chosen from a level that the
    audio thread publishes. With smoothing, falls linearly across the whole range in 3 seconds
    (at 40 paints a second) and follows rises at once; inverted meters map the maximum to frame 0
    (the gain-reduction LEDs). The editor sets source, geometry and range after construction and
    repaints it on its 25 ms timer. Message thread only; takes no clicks. */
class ImageMeterComponent : public juce::Component
{
public:
    ImageMeterComponent (EmbeddedPicture sheet, bool smoothing, bool inverted);

    /** Sets the level source, frame geometry and level range. */
    void Configure (const std::atomic<float>* source, int frameWidth, int frameHeight, int frameCount, float minimum, float maximum);

    void paint (juce::Graphics&) override;

    /** Advances the smoothing by one paint and returns the frame to draw (paint does this). */
    int NextFrame() noexcept;

    const SpriteSheet& GetSprites() const noexcept { return frames; }

    const std::atomic<float>* levelSource = nullptr;
    EmbeddedPicture sheet;
    int paintRate = 40;
    int frameWidth = 0;
    int frameHeight = 0;
    int frameCount = 0;
    float minimum = -60.0f;
    float maximum = 0.0f;
    bool smoothing = false;
    bool inverted = false;
    float displayedLevel = -60.0f;

private:
    SpriteSheet frames;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageMeterComponent)
};
