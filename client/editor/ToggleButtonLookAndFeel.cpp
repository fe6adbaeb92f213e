#include "ToggleButtonLookAndFeel.h"

#include "CustomLookAndFeel.h"

ToggleButtonLookAndFeel::ToggleButtonLookAndFeel (juce::Image image, int width, int height, bool isMomentary,
                                                  bool isInverted)
    : sheet (std::move (image)),
      frameWidth (width),
      frameHeight (height),
      momentary (isMomentary),
      inverted (isInverted)
{
    frames.sheet = sheet;
    frames.frameWidth = width;
    frames.frameHeight = height;
    frames.frameCount = height > 0 && sheet.isValid() ? sheet.getHeight() / height : 0;
    for (int k = 0; k < frames.frameCount; ++k)
        frames.frames.push_back (sheet.getClippedImage ({ 0, k * height, width, height }));
}

int ToggleButtonLookAndFeel::FrameFor (bool toggleState, bool highlighted, bool down) const noexcept
{
    if (momentary)
        return down ? 2 : (highlighted ? 1 : 0);

    const auto on = toggleState != inverted;
    if (on)
        return down ? 1 : 0;
    return down ? 2 : 3;
}

void ToggleButtonLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                                                bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    frames.Draw (g, FrameFor (button.getToggleState(), shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown),
                 button.getLocalBounds());
    if (button.hasKeyboardFocus (false))
        CustomLookAndFeel::DrawFocusRing (g, button.getLocalBounds().toFloat(), false);
}
