#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include "support/BareXServer.h"

// Starts JUCE's message system once for the whole run, as a host would before loading us.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    CreateWindowManagerAtoms(); // before anything opens the display: windows under a bare Xvfb
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
