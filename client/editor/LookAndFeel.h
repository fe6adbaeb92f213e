#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The look of whatever is not drawn from the artwork: framework components that have no look of
    their own, such as the Standalone app's options menu and audio settings.

    It has to be the framework's default look, not one set on the editor: the framework finds the
    typeface of every font without a name through the default look, whichever look draws the
    text, so being the default is what puts the embedded Source Code Pro into all the window's
    text, the tooltip strip and the popup menus that other looks draw included. The default is
    process-wide and shared by every instance of the plug-in in the host, so it must not die with
    one window: the processor owns it, and each createEditor installs it again.
    Message thread only. */
class LookAndFeel : public juce::LookAndFeel_V4
{
public:
    /** Our own colour ids (the plain rotary slider draws with two of them). The framework's ids
        start at 0x1000000, so these small numbers never collide with them. */
    enum ColourIds
    {
        kPrimaryColourId = 0,
        kForegroundColourId = 1,
        kMutedColourId = 2,
        kBlackColourId = 3,
        kTranslucentWhiteColourId = 4
    };

    // Gaps for flex layouts; the combo box keeps its chevron a double gap from its right edge.
    static const juce::FlexItem kFlexSpacer;
    static const juce::FlexItem kDoubleFlexSpacer;

    LookAndFeel();

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour, bool shouldDrawButtonAsHighlighted,
                               bool shouldDrawButtonAsDown) override;
    void drawBubble (juce::Graphics&, juce::BubbleComponent&, const juce::Point<float>& tip, const juce::Rectangle<float>& body) override;
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight, int& idealWidth,
                                    int& idealHeight) override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW, int buttonH,
                       juce::ComboBox&) override;
    juce::Label* createComboBoxTextBox (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional, float rotaryStartAngle,
                           float rotaryEndAngle, juce::Slider&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookAndFeel)
};
