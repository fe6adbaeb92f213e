#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Shows tooltips in the strip along the editor's bottom edge instead of as popups, which would
    cover the very controls (and the artwork) they describe.

    The framework's tooltip window still does the work of noticing which control is under the
    pointer, when to show and when to hide; only its drawing is taken over: drawTooltip is where
    it hands over the text, so it becomes a text update of the strip, and the window itself stays
    transparent. The strip's text is a fixed 14 px at every window size, to stay readable in the
    smallest one, on a half-transparent box that lets the artwork show through.
    Message thread only. */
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
