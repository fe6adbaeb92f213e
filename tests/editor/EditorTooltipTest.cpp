// The tooltip strip and its switch, and the macro labels that show either the scene's words or
// the value of the macro dial under the pointer.

#include <gtest/gtest.h>

#include "support/EditorHarness.h"

namespace
{
// The tests pass this timer id to harness.Tick and step the timer by hand, so each change that
// waits for a tick happens at a known place in the test.
constexpr int kControl = AudioPluginAudioProcessorEditor::kControlTimer;

/** Paints the tooltip window the way the framework does when it shows a tip. */
void ShowTip (AudioPluginAudioProcessorEditor& editor, const juce::String& tip)
{
    auto& window = editor.GetTooltipWindow();
    // displayTip expects a screen position, hence the conversion from the editor's own
    // coordinates.
    window.displayTip (editor.localPointToGlobal (juce::Point<int> (100, 100)), tip);
    window.setVisible (true);
    // The snapshot covers the window's local bounds, so a fixed non-empty size makes sure there is
    // an area to paint whatever size displayTip chose for the text.
    window.setSize (200, 30);
    (void) window.createComponentSnapshot (window.getLocalBounds());
}
} // namespace

TEST (EditorTooltips, FirstOpenTurnsTooltipsOnAndWritesTheState)
{
    EditorHarness harness;
    auto& state = harness.processor->valueTreeState.state;
    // The property has to be missing before Open(), or the true value read afterwards might be an
    // old one and not the one the opening wrote.
    ASSERT_FALSE (state.hasProperty ("tooltips_enabled"));
    auto& editor = harness.Open();
    // A missing property reads as a void var, which casts to false, so this line checks both that
    // the property exists and that it is true.
    EXPECT_TRUE (static_cast<bool> (state.getProperty ("tooltips_enabled")));
    EXPECT_TRUE (editor.GetTooltipToggle().getToggleState());
    EXPECT_TRUE (editor.GetTooltipStatusLabel().isVisible());
}

TEST (EditorTooltips, SwitchingOffIsSavedAndRestored)
{
    // Declared outside the block because these bytes are all that passes from the first processor
    // to the second; the first harness is destroyed before the second is built.
    juce::MemoryBlock saved;
    {
        EditorHarness harness;
        auto& editor = harness.Open();
        auto& toggle = editor.GetTooltipToggle();
        // The synchronous notification runs the toggle's listeners before returning, so the label
        // and icon can be checked without pumping messages.
        toggle.setToggleState (false, juce::sendNotificationSync); // a click, as the button sends it
        EXPECT_FALSE (editor.GetTooltipStatusLabel().isVisible());
        EXPECT_EQ (toggle.icon.colour, juce::Colour (0x33000000));
        // The state is read after the editor has closed, so the choice must already be held by the
        // processor.
        harness.Close();
        harness.processor->getStateInformation (saved);
    }

    EditorHarness restored;
    // Restoring has to come before Open(): with no saved property the opening switches tooltips
    // on, as the first test shows.
    restored.processor->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    auto& editor = restored.Open();
    EXPECT_FALSE (editor.GetTooltipToggle().getToggleState());
    EXPECT_FALSE (editor.GetTooltipStatusLabel().isVisible());
    // Opening must leave a saved false alone; the default applies only when the property is
    // missing.
    EXPECT_FALSE (static_cast<bool> (restored.processor->valueTreeState.state.getProperty ("tooltips_enabled")));

    editor.GetTooltipToggle().setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (editor.GetTooltipStatusLabel().isVisible());
    EXPECT_EQ (editor.GetTooltipToggle().icon.colour, juce::Colour (0x80000000));
    EXPECT_TRUE (static_cast<bool> (restored.processor->valueTreeState.state.getProperty ("tooltips_enabled")));
}

TEST (EditorTooltips, ShownTipFillsTheStripAndTheNextTickClearsIt)
{
    EditorHarness harness;
    auto& editor = harness.Open();
    auto& strip = editor.GetTooltipStatusLabel();

    ShowTip (editor, "Output gain trim");
    EXPECT_EQ (strip.getText(), "Output gain trim");
    harness.Tick (kControl);
    EXPECT_EQ (strip.getText(), "Output gain trim"); // still showing

    editor.GetTooltipWindow().hideTip();
    // Hiding the window is followed by a control tick before the strip is read, because it is the
    // tick that clears the text.
    harness.Tick (kControl);
    EXPECT_EQ (strip.getText(), "");

    // Switched off: the hidden strip still follows, but shows nothing.
    editor.GetTooltipToggle().setToggleState (false, juce::sendNotificationSync);
    ShowTip (editor, "Wet delay level");
    EXPECT_EQ (strip.getText(), "Wet delay level");
    EXPECT_FALSE (strip.isVisible());
}

TEST (EditorTooltips, ToggleCaptionAndIconFollowThePointer)
{
    EditorHarness harness;
    auto& editor = harness.Open();
    if (! harness.ShowOnDesktop())
        GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    auto& toggle = editor.GetTooltipToggle();

    EXPECT_FALSE (toggle.caption.isVisible());
    harness.MoveMouseTo (toggle.getBounds().getCentre());
    EXPECT_TRUE (toggle.caption.isVisible());
    EXPECT_EQ (toggle.caption.getText(), "Toggle tooltips");
    EXPECT_EQ (toggle.icon.colour, juce::Colour (0x80000000)); // on: the same, hovered or not

    // The pointer still rests on the toggle here, so the icon takes its hovered shade. Alpha tells
    // the states apart: 0x80 (128/255, about 50 %) when on, 0x59 (about 35 %) when off and
    // hovered, 0x33 (20 %) when off and not hovered.
    toggle.setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (toggle.icon.colour, juce::Colour (0x59000000)); // off and hovered
    // This point has to lie outside the toggle, or the caption would stay visible.
    harness.MoveMouseTo ({ 600, 300 });
    EXPECT_FALSE (toggle.caption.isVisible());
    EXPECT_EQ (toggle.icon.colour, juce::Colour (0x33000000));

    auto& handle = editor.GetResizeHandle();
    EXPECT_EQ (handle.GetIcon().colour, juce::Colour (0x66000000));
    harness.MoveMouseTo (handle.getBounds().getCentre());
    EXPECT_EQ (handle.GetIcon().colour, juce::Colour (0xcc000000));
    EXPECT_TRUE (handle.GetIcon().flip);
}

TEST (EditorMacroLabels, ShowTheSceneWordsOrTheHoveredDialsValue)
{
    EditorHarness harness;
    // Set before the editor opens, so dial 1 starts at a quarter of its range and its label can
    // later read "25.0 %".
    SetParameter (*harness.processor, "main_2", 0.25f);
    auto& editor = harness.Open();
    auto& labels = editor.GetMacroLabels();
    // These checks come before the display guard, so the scene's words are tested even where the
    // hover part is skipped.
    EXPECT_EQ (labels.GetLabel (0).getText(), "etherealness");
    EXPECT_EQ (labels.GetLabel (1).getText(), "energy");
    EXPECT_EQ (labels.GetLabel (2).getText(), "atmosphere");

    if (! harness.ShowOnDesktop())
        GTEST_SKIP() << "needs an X display (run under xvfb-run)";

    editor.GetTooltipWindow().hideTip(); // as its own first check does
    auto& dial = editor.GetDials().GetDial (1);
    harness.MoveMouseTo (dial.getBounds().getCentre());
    // Without a registered hover the label would keep the scene's word, so the test stops here
    // instead of reporting a misleading text mismatch below.
    ASSERT_TRUE (dial.isMouseOver());
    harness.Tick (kControl);
    EXPECT_EQ (labels.GetLabel (1).getText(), "25.0 %");
    EXPECT_EQ (labels.GetLabel (0).getText(), "etherealness");

    // Turning the hovered dial updates its label at once.
    dial.setValue (0.5, juce::sendNotificationSync);
    // There is no tick between setValue and this check: the dial's own change notification has to
    // refresh the label, while entering and leaving the dial are followed by a tick.
    EXPECT_EQ (labels.GetLabel (1).getText(), "50.0 %");

    harness.MoveMouseTo ({ 10, 10 });
    harness.Tick (kControl);
    EXPECT_EQ (labels.GetLabel (1).getText(), "energy");

    // The scene is changed through the parameter alone, without the menu or the disc, and one
    // control tick is enough for all three labels to follow.
    SetParameter (*harness.processor, "scene_select", 1.0f);
    harness.Tick (kControl);
    EXPECT_EQ (labels.GetLabel (0).getText(), "dreamstate");
    EXPECT_EQ (labels.GetLabel (1).getText(), "deep love");
    EXPECT_EQ (labels.GetLabel (2).getText(), "beauty");
}

TEST (EditorMacroLabels, MacroTooltipsFollowTheSceneTheEditorOpensOn)
{
    // Indexed by scene first, then by macro dial.
    const char* const expected[2][3] = {
        { "Reverb spaciousness with high-frequency dynamics control", "Compressor responsiveness and strength",
          "Reverb roominess with low-frequency compensation" },
        { "Reverb intimacy and phaser strength", "Compressor sensitivity to kicks and bass with low-end width control",
          "Reverb evolution over time" },
    };
    for (int scene = 0; scene < 2; ++scene)
    {
        // A fresh processor and editor for each scene, with the parameter set before Open() and no
        // tick afterwards, so the tooltips must be right from the opening itself and not from a
        // later scene change.
        EditorHarness harness;
        SetParameter (*harness.processor, "scene_select", static_cast<float> (scene));
        auto& editor = harness.Open();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (editor.GetDials().GetDial (i).getTooltip(), juce::String (expected[scene][i]));
        EXPECT_EQ (editor.GetTelevision().GetRenderer().GetSceneIndex(), scene);
    }
}
