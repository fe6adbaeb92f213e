#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "SpriteSheet.h"

/** One of the window's whole pictures (the background, the glass over the television) scaled
    evenly to fill the component, drawn with one image pixel to each physical pixel from the design-size or the
    double-density picture (see SpriteSheet). An image component to the framework and to screen
    readers; its own image stays empty, the picture is drawn from the prepared copy. Message
    thread, or the OpenGL thread with the message thread locked where the framework paints the
    television's children. */
class PictureComponent : public juce::ImageComponent
{
public:
    /** `width` x `height`: the design-size picture's size. */
    PictureComponent (EmbeddedPicture picture, int width, int height);

    void paint (juce::Graphics&) override;

    const SpriteSheet& GetPicture() const noexcept { return picture; }

private:
    SpriteSheet picture;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PictureComponent)
};
