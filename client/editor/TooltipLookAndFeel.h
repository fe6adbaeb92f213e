#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Turns the tooltip window's drawing into a text update of the editor's tooltip strip, and draws
    that strip: white 14 px text centred on a half-transparent black box. The tooltip window
    itself draws nothing. Message thread only. */
class TooltipLookAndFeel : public juce::LookAndFeel_V4
{
public:
    /** `statusLabel` is the editor's tooltip strip; it must outlive this look-and-feel's use. */
    explicit TooltipLookAndFeel (juce::Label* statusLabel);

    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;

private:
    juce::Label* statusLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TooltipLookAndFeel)
};
