/*
 * Chooses a sprite frame from the button's state and draws it, with a focus ring on top when the
 * button has keyboard focus.
 */
#include "ToggleButtonLookAndFeel.h"

#include "CustomLookAndFeel.h"

ToggleButtonLookAndFeel::ToggleButtonLookAndFeel (EmbeddedPicture sheet, int width, int height, bool isMomentary, bool isInverted)
    : frameWidth (width),
      frameHeight (height),
      momentary (isMomentary),
      inverted (isInverted),
      frames (sheet, isMomentary ? 3 : 4, width, height)
{
}

int ToggleButtonLookAndFeel::FrameFor (bool toggleState, bool highlighted, bool down) const noexcept
{
    // Pressed wins over hovered.
    if (momentary)
        return down ? 2 : (highlighted ? 1 : 0);

    // Works as an exclusive or: an inverted button with its toggle off gives false != true, so it
    // counts as on and shows frame 0, or 1 while pressed. Hovering has no frame here.
    const auto on = toggleState != inverted;
    if (on)
        return down ? 1 : 0;
    return down ? 2 : 3;
}

void ToggleButtonLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool shouldDrawButtonAsHighlighted,
                                                bool shouldDrawButtonAsDown)
{
    frames.Draw (g, FrameFor (button.getToggleState(), shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown), button.getLocalBounds());
    if (button.hasKeyboardFocus (false))
        CustomLookAndFeel::DrawFocusRing (g, button.getLocalBounds().toFloat(), false);
}
