#pragma once

#include <map>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "SpriteSheet.h"

/** The look of the sprite-sheet dials, their value bubbles, the scene combo box with its popup
    menu and the macro labels: the controls that sit on the artwork and must not draw frames or
    boxes of their own over it. Each container that needs it owns an instance beside its
    controls, so the look outlives them without any bookkeeping; only the dials' instance carries
    a sprite table (filled by ImageSliderComponent). Message thread only. */
class CustomLookAndFeel : public juce::LookAndFeel_V4
{
public:
    CustomLookAndFeel() = default;

    /** Registers dial `index` under the slider component name `name`. */
    void RegisterDial (const juce::String& name, int index);

    /** Sets the sprite sheet of dial `index` (the table grows as needed). */
    void SetDialSheet (int index, SpriteSheet sheet);

    void drawBubble (juce::Graphics&, juce::BubbleComponent&, const juce::Point<float>& tip, const juce::Rectangle<float>& body) override;
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive, bool isHighlighted,
                            bool isTicked, bool hasSubMenu, const juce::String& text, const juce::String& shortcutKeyText,
                            const juce::Drawable* icon, const juce::Colour* textColour) override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight, int& idealWidth,
                                    int& idealHeight) override;
    /** The keyboard focus, drawn over a control in the labels' green: a ring round a dial, a
        rounded frame round a button or the scene name. */
    static void DrawFocusRing (juce::Graphics&, juce::Rectangle<float> area, bool round);

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW, int buttonH,
                       juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional, float rotaryStartAngle,
                           float rotaryEndAngle, juce::Slider&) override;
    int getSliderPopupPlacement (juce::Slider&) override;

    // The dial sprite table, indexed by dial.
    std::vector<int> frameCounts;
    std::vector<SpriteSheet> sheets;
    std::vector<int> frameWidths;
    std::vector<int> frameHeights;
    std::map<juce::String, int> dialIndexByName;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomLookAndFeel)
};
