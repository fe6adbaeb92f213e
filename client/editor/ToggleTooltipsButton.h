#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "IconComponent.h"
#include "TooltipToggleLookAndFeel.h"

/** The info icon in the editor's bottom-left corner that switches the tooltip strip on and off.
    The button itself is invisible; its icon darkens when on, and the caption "Toggle tooltips"
    shows while the pointer is over it. Message thread only. */
class ToggleTooltipsButton : public juce::ToggleButton
{
public:
    ToggleTooltipsButton();
    ~ToggleTooltipsButton() override;

    /** Sets the icon's colour from the toggle state and the pointer, and repaints it. */
    void UpdateColour();

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void resized() override;

    TooltipToggleLookAndFeel lookAndFeel;
    IconComponent icon;
    juce::Label caption;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToggleTooltipsButton)
};
