#pragma once

#include <array>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

/** Where a picture of the window is embedded: at the size of the 1920 x 1080 design, and drawn
    again with twice the pixels in each direction for high-density screens. The double-density
    picture may come in slices, each a column of whole frames, top to bottom. The sizes are
    pointers because the `_size` constants live in another translation unit. */
struct EmbeddedPicture
{
    struct Bytes
    {
        const unsigned char* data = nullptr;
        const int* size = nullptr;
    };

    Bytes designSize;
    std::array<Bytes, 2> doubleDensity {};
};

/** A picture whose double-density rendering is one file. */
constexpr EmbeddedPicture Picture (const unsigned char* data, const int* size, const unsigned char* doubleDensityData,
                                   const int* doubleDensitySize) noexcept
{
    return { { data, size }, { { { doubleDensityData, doubleDensitySize }, {} } } };
}

/** A sprite sheet (one column of equal frames, frame 0 at the top; a single picture is a sheet of
    one frame) drawn with one image pixel to each physical pixel.

    The frames are made ahead of drawing for the size of the area and the physical scale of the
    screen (2 where the framework draws two physical pixels per logical pixel): from the design-
    size picture while it is at least that large, otherwise from the double-density one, so that
    a frame is only ever scaled down. Making them decodes the embedded picture, cuts and scales
    every frame and lets the decoded picture go again, so an open window holds only frames of
    the size it shows. Drawing then copies one frame; the first draw at a new size or scale makes
    the frames for it. Message thread only. */
class SpriteSheet
{
public:
    SpriteSheet() = default;
    /** Frames are stretched over the area they are drawn into: a control's bounds are rounded
        fractions of the window and may differ from the frame's aspect by a pixel, and the frame
        must still cover them exactly to line up with the background. A whole picture may instead
        be scaled evenly to fill it (`juce::RectanglePlacement::fillDestination`, cropping the
        fraction of a pixel by which the window's aspect differs). */
    SpriteSheet (EmbeddedPicture picture, int frameCount, int frameWidth, int frameHeight,
                 juce::RectanglePlacement placement = juce::RectanglePlacement::stretchToFit);

    /** Draws frame `index` (clamped to the valid frames) into `area`, at the physical scale of
        `g`'s transform. */
    void Draw (juce::Graphics&, int index, juce::Rectangle<int> area);

    /** Makes the frames for an area of `width` x `height` logical pixels shown at `scale`
        physical pixels per logical pixel. A picture that fails to decode leaves no frames, and
        Draw then draws nothing. */
    void Prepare (int width, int height, float scale);

    /** Physical pixels per logical pixel of what `g` draws on. */
    static float PhysicalScale (const juce::Graphics& g);

    /** Which picture the current frames were made from: 1 (design size), 2 (double density), or
        0 when there are none. */
    int GetPreparedDensity() const noexcept { return preparedDensity; }
    /** Bytes of pixel data the frames hold. */
    size_t GetPreparedBytes() const noexcept;

    int frameCount = 0;
    int frameWidth = 0;
    int frameHeight = 0;

private:
    bool MakeFrames (int density, int physicalWidth, int physicalHeight);

    EmbeddedPicture picture;
    juce::RectanglePlacement placement { juce::RectanglePlacement::stretchToFit };
    std::vector<juce::Image> frames;
    int preparedWidth = 0;
    int preparedHeight = 0;
    float preparedScale = 0.0f;
    int preparedDensity = 0;
};
