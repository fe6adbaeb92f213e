#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The plug-in's default look. The processor owns one instance and makes it the framework's
    default right before it creates an editor, so every component without a look of its own draws
    with it and every font without a typeface name uses the embedded Source Code Pro.
    Message thread only. */
class LookAndFeel : public juce::LookAndFeel_V4
{
public:
    /** Our own colour ids (the framework's ids start far above these). */
    enum ColourIds
    {
        kPrimaryColourId = 0,
        kForegroundColourId = 1,
        kMutedColourId = 2,
        kBlackColourId = 3,
        kTranslucentWhiteColourId = 4
    };

    static const juce::FlexItem kFlexSpacer;
    static const juce::FlexItem kDoubleFlexSpacer;

    LookAndFeel();

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawBubble (juce::Graphics&, juce::BubbleComponent&, const juce::Point<float>& tip,
                     const juce::Rectangle<float>& body) override;
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Label* createComboBoxTextBox (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                           juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookAndFeel)
};
