#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Makes a toggle button invisible, so that only its child components (icon, caption) show. */
class TooltipToggleLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;
};
