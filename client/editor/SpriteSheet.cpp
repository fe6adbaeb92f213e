#include "SpriteSheet.h"

namespace
{
/** A frame of its own (not sharing the decoded sheet's pixels) of `width` x `height` pixels, the
    picture placed in it by `placement`. */
juce::Image ScaledCopy (const juce::Image& frame, int width, int height, juce::RectanglePlacement placement)
{
    if (frame.getWidth() == width && frame.getHeight() == height)
        return frame.createCopy();

    juce::Image scaled (frame.getFormat(), width, height, true, juce::SoftwareImageType());
    juce::Graphics g (scaled);
    g.drawImage (frame, juce::Rectangle<int> (width, height).toFloat(), placement);
    return scaled;
}
} // namespace

SpriteSheet::SpriteSheet (EmbeddedPicture embedded, int count, int width, int height, juce::RectanglePlacement fit)
    : frameCount (count),
      frameWidth (width),
      frameHeight (height),
      picture (embedded),
      placement (fit)
{
}

float SpriteSheet::PhysicalScale (const juce::Graphics& g)
{
    return g.getInternalContext().getPhysicalPixelScaleFactor();
}

void SpriteSheet::Draw (juce::Graphics& g, int index, juce::Rectangle<int> area)
{
    if (area.isEmpty())
        return;

    const auto scale = PhysicalScale (g);
    if (area.getWidth() != preparedWidth || area.getHeight() != preparedHeight || ! juce::exactlyEqual (scale, preparedScale))
        Prepare (area.getWidth(), area.getHeight(), scale);
    if (frames.empty())
        return;

    const auto& frame = frames[static_cast<size_t> (juce::jlimit (0, static_cast<int> (frames.size()) - 1, index))];
    if (juce::exactlyEqual (scale, 1.0f))
    {
        g.drawImageAt (frame, area.getX(), area.getY());
        return;
    }

    // The frame is the area's size in physical pixels: undoing the context's scale puts each of
    // its pixels on one physical pixel. Where a scale such as 1.5 puts the area's corner between
    // two physical pixels, the frame is placed on the nearer one rather than resampled.
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImageTransformed (
        frame, juce::AffineTransform::scale (1.0f / scale).translated (static_cast<float> (area.getX()), static_cast<float> (area.getY())));
}

void SpriteSheet::Prepare (int width, int height, float scale)
{
    frames.clear(); // the old frames go before the new ones are made
    preparedWidth = width;
    preparedHeight = height;
    preparedScale = scale;
    preparedDensity = 0;
    if (width <= 0 || height <= 0 || scale <= 0.0f || frameCount <= 0)
        return;

    const auto physicalWidth = std::max (1, juce::roundToInt (static_cast<float> (width) * scale));
    const auto physicalHeight = std::max (1, juce::roundToInt (static_cast<float> (height) * scale));
    const bool designSizeIsEnough = physicalWidth <= frameWidth && physicalHeight <= frameHeight;
    const bool hasDoubleDensity = picture.doubleDensity[0].data != nullptr;
    const int density = designSizeIsEnough || ! hasDoubleDensity ? 1 : 2;

    if (MakeFrames (density, physicalWidth, physicalHeight))
        preparedDensity = density;
    else if (density == 2 && MakeFrames (1, physicalWidth, physicalHeight))
        preparedDensity = 1; // the double-density picture did not decode: a softer window, not an empty one
}

bool SpriteSheet::MakeFrames (int density, int physicalWidth, int physicalHeight)
{
    const int sourceWidth = frameWidth * density, sourceHeight = frameHeight * density;
    const EmbeddedPicture::Bytes designSize[] = { picture.designSize };
    const auto slices = density == 1 ? juce::Span<const EmbeddedPicture::Bytes> (designSize)
                                     : juce::Span<const EmbeddedPicture::Bytes> (picture.doubleDensity);

    frames.reserve (static_cast<size_t> (frameCount));
    for (const auto& slice : slices)
    {
        if (slice.data == nullptr)
            continue;
        // Decoded one slice at a time and let go as soon as its frames are cut out and scaled.
        const auto sheet = juce::ImageFileFormat::loadFrom (slice.data, static_cast<size_t> (*slice.size));
        if (! sheet.isValid() || sheet.getWidth() < sourceWidth)
        {
            frames.clear();
            return false;
        }
        for (int top = 0; top + sourceHeight <= sheet.getHeight() && static_cast<int> (frames.size()) < frameCount; top += sourceHeight)
            frames.push_back (
                ScaledCopy (sheet.getClippedImage ({ 0, top, sourceWidth, sourceHeight }), physicalWidth, physicalHeight, placement));
    }
    return ! frames.empty();
}

size_t SpriteSheet::GetPreparedBytes() const noexcept
{
    size_t bytes = 0;
    for (const auto& frame : frames)
    {
        const juce::Image::BitmapData pixels (frame, juce::Image::BitmapData::readOnly);
        bytes += static_cast<size_t> (pixels.lineStride) * static_cast<size_t> (pixels.height);
    }
    return bytes;
}
