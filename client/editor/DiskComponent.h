#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "SpriteSheet.h"

/** The scene disc: draws frame `frame` of the 60-frame disc sheet. The editor's 25 ms timer
    advances the frame and sets the flags; this component never changes them. Takes no clicks.
    Message thread only. */
class DiskComponent : public juce::Component
{
public:
    static constexpr int kFrameCount = 60;
    static constexpr int kEjectedFrame = 29;

    DiskComponent (juce::Button* ejectButton, juce::Component* television);

    void paint (juce::Graphics&) override;
    // A picture to a screen reader: named, described, with nothing to press or set.
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override
    {
        return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::image);
    }

    SpriteSheet sheet;
    juce::Button* ejectButton;
    juce::Component* television;
    int frame = 0;
    bool animating = false;
    bool ejecting = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DiskComponent)
};
