#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include "support/BareXServer.h"
#include "support/GlDriverPin.h"

namespace
{
// After every test: a test that made an OpenGL context has loaded the driver by then.
struct PinGlDriversAfterEachTest final : testing::EmptyTestEventListener
{
    void OnTestEnd (const testing::TestInfo&) override { PinLoadedGlDrivers(); }
};
} // namespace

// Starts JUCE's message system once for the whole run, as a host would before loading us.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    CreateWindowManagerAtoms();        // before anything opens the display: windows under a bare Xvfb
    LoadAndPinGlDriverForLeakChecks(); // before the first TV's probe can load and unload it
    juce::ScopedJuceInitialiser_GUI juce;
    testing::UnitTest::GetInstance()->listeners().Append (new PinGlDriversAfterEachTest); // owned by gtest
    return RUN_ALL_TESTS();
}
