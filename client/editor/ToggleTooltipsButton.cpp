/*
 * Sets up an icon and a caption as children of a toggle button that paints nothing itself. The
 * icon's colour is recomputed when UpdateColour runs, so a new toggle state shows at its next
 * call.
 */
#include "ToggleTooltipsButton.h"

#include "BoxIcons.h"

ToggleTooltipsButton::ToggleTooltipsButton()
{
    addAndMakeVisible (icon);
    addChildComponent (caption);
    // The pointer passes through to the button, which would otherwise lose its clicks over the
    // icon.
    icon.setInterceptsMouseClicks (false, false);

    icon.glyph = BoxIcons::kBxInfoCircle;
    setTitle ("tooltips");
    setDescription ("Toggle tooltips");
    UpdateColour();

    setLookAndFeel (&lookAndFeel);

    caption.setText ("Toggle tooltips", juce::dontSendNotification);
    caption.setColour (juce::Label::textColourId, juce::Colour (0xff000000));
    caption.setInterceptsMouseClicks (false, false);
}

ToggleTooltipsButton::~ToggleTooltipsButton()
{
    // The base class outlives the lookAndFeel member, so it must let go of the pointer first.
    setLookAndFeel (nullptr);
}

void ToggleTooltipsButton::UpdateColour()
{
    // On wins over hover: about 50 % black when on, else 35 % under the pointer and 20 % at rest.
    juce::uint32 argb = 0x80000000;
    if (! getToggleState())
        argb = isMouseOverOrDragging() ? 0x59000000 : 0x33000000;

    icon.colour = juce::Colour (argb);
    icon.repaint();
}

void ToggleTooltipsButton::mouseEnter (const juce::MouseEvent&)
{
    UpdateColour();
    caption.setVisible (true);
}

void ToggleTooltipsButton::mouseExit (const juce::MouseEvent&)
{
    UpdateColour();
    caption.setVisible (false);
}

void ToggleTooltipsButton::resized()
{
    icon.setBounds (0, 0, 20, getHeight());
    caption.setBounds (getWidth() - 100, 0, 100, getHeight());
}
