/*
 * The empty body replaces the base class's tick box and text.
 */
#include "TooltipToggleLookAndFeel.h"

void TooltipToggleLookAndFeel::drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool, bool)
{
}
