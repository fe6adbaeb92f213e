#include "SpriteSheet.h"

SpriteSheet::SpriteSheet (const void* data, int numBytes, int count, int width, int height)
    : sheet (juce::ImageFileFormat::loadFrom (data, static_cast<size_t> (numBytes))),
      frameCount (count),
      frameWidth (width),
      frameHeight (height)
{
    if (! sheet.isValid())
        return;

    frames.reserve (static_cast<size_t> (frameCount));
    for (int k = 0; k < frameCount; ++k)
        frames.push_back (sheet.getClippedImage ({ 0, k * frameHeight, frameWidth, frameHeight }));
}

void SpriteSheet::Draw (juce::Graphics& g, int index, juce::Rectangle<int> area) const
{
    if (frames.empty() || area.isEmpty())
        return;

    const auto k = static_cast<size_t> (juce::jlimit (0, static_cast<int> (frames.size()) - 1, index));
    if (area.getWidth() == scaledWidth && area.getHeight() == scaledHeight && k < scaledFrames.size())
    {
        g.drawImageAt (scaledFrames[k], area.getX(), area.getY());
        return;
    }

    const auto& frame = frames[k];
    g.drawImage (frame, area.getX(), area.getY(), area.getWidth(), area.getHeight(), 0, 0, frame.getWidth(),
                 frame.getHeight());
}

void SpriteSheet::PrepareSize (int width, int height)
{
    if (width == scaledWidth && height == scaledHeight && scaledFrames.size() == frames.size())
        return;

    scaledFrames.clear();
    scaledWidth = width;
    scaledHeight = height;
    if (width <= 0 || height <= 0)
        return;

    scaledFrames.reserve (frames.size());
    for (const auto& frame : frames)
    {
        // Drawn the way Graphics::drawImage would stretch it, into an image of the final size.
        juce::Image scaled (juce::Image::RGB, width, height, false, juce::SoftwareImageType());
        {
            juce::Graphics g (scaled);
            g.drawImage (frame, 0, 0, width, height, 0, 0, frame.getWidth(), frame.getHeight());
        }
        scaledFrames.push_back (std::move (scaled));
    }
}
