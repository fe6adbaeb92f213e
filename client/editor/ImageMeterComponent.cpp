#include "ImageMeterComponent.h"

ImageMeterComponent::ImageMeterComponent (EmbeddedPicture picture, bool smooth, bool invert)
    : sheet (picture),
      smoothing (smooth),
      inverted (invert)
{
    setInterceptsMouseClicks (false, false);
    setOpaque (true); // every frame covers the whole meter
}

void ImageMeterComponent::Configure (const std::atomic<float>* source, int width, int height, int count, float min, float max)
{
    levelSource = source;
    frameWidth = width;
    frameHeight = height;
    frameCount = count;
    minimum = min;
    maximum = max;

    frames = SpriteSheet (sheet, count, width, height);
}

int ImageMeterComponent::NextFrame() noexcept
{
    auto level = levelSource != nullptr ? levelSource->load() : minimum;
    // A non-finite level shows the meter at rest (silence, or no gain reduction on an inverted
    // meter), and a glide that caught one starts again from there; neither may reach the integer
    // frame index below.
    const auto rest = inverted ? maximum : minimum;
    if (! std::isfinite (level))
        level = rest;
    if (! std::isfinite (displayedLevel))
        displayedLevel = rest;

    if (smoothing)
    {
        if (! (level > displayedLevel))
            level = displayedLevel - (maximum - minimum) / (3.0f * static_cast<float> (paintRate));
        displayedLevel = level;
    }

    level = juce::jlimit (minimum, maximum, level);

    const auto steps = static_cast<float> (frameCount - 1);
    const auto position = inverted ? (-level - maximum) * steps / (-minimum - maximum) : (level - minimum) * steps / (maximum - minimum);
    return static_cast<int> (std::nearbyint (position)); // ties to even
}

void ImageMeterComponent::paint (juce::Graphics& g)
{
    frames.Draw (g, NextFrame(), getLocalBounds());
}
