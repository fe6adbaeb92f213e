#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "SpriteSheet.h"

/** Draws a toggle button as one frame of its sprite sheet. Two-state sheets: 0 on, 1 on and
    pressed, 2 off and pressed, 3 off (inverted buttons swap on and off, so a bypass button looks
    "on" while its effect runs). Momentary sheets: 0 normal, 1 hovered, 2 pressed. */
class ToggleButtonLookAndFeel : public juce::LookAndFeel_V4
{
public:
    ToggleButtonLookAndFeel (EmbeddedPicture sheet, int frameWidth, int frameHeight, bool momentary, bool inverted);

    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    /** The frame for a button state (what drawToggleButton draws). */
    int FrameFor (bool toggleState, bool highlighted, bool down) const noexcept;

    const SpriteSheet& GetSprites() const noexcept { return frames; }

    int frameWidth;
    int frameHeight;
    bool momentary;
    bool inverted;

private:
    SpriteSheet frames;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToggleButtonLookAndFeel)
};
