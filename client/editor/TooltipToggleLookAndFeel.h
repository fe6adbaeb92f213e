#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Draws nothing for a toggle button, so that only its children (icon, caption) show. The
    tooltip switch is an info icon, not a tick box, but stays a real toggle button underneath:
    it keeps the framework's clicking, keyboard focus and screen-reader role for free. */
class TooltipToggleLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
};
