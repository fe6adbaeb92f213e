// The scene change, driven tick by tick through the editor's timers: the scene menu opens, the
// disc ejects, a scene is picked, the disc goes back in while the television loads, and the
// vectorscope plays the logo for four seconds.

#include <gtest/gtest.h>

#include "support/EditorHarness.h"

namespace
{
constexpr int kDisc = AudioPluginAudioProcessorEditor::kDiscTimer;
constexpr int kControl = AudioPluginAudioProcessorEditor::kControlTimer;

struct SceneChange : ::testing::Test
{
    void SetUp() override
    {
        editor = &harness.Open();
        if (! harness.ShowOnDesktop()) // the scene menu is a real popup window
            GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    }

    juce::ComboBox& Combo() { return editor->GetSceneSelector().comboBox; }
    juce::Button& Eject() { return editor->GetButtons().GetButton (ToggleButtonComponent::kEjectButton); }
    DistortedTvRenderer& Tv() { return editor->GetTelevision().GetRenderer(); }
    DiskComponent& Disc() { return editor->GetDisc(); }

    /** Opens the menu with the eject button and lets the disc come out. */
    void OpenMenuWithEject()
    {
        Eject().onClick();
        harness.Tick (kControl); // the request opens the popup
        ASSERT_TRUE (Combo().isPopupActive());
        harness.Tick (kControl); // the open popup starts the eject
        ASSERT_TRUE (Disc().animating);
        harness.Tick (kDisc, 29);
    }

    /** Picks `itemId` in the open popup (as the popup's own callback does). */
    void Pick (int itemId)
    {
        Combo().hidePopup();
        Combo().setSelectedId (itemId);
        DeliverPendingMessages();
    }

    EditorHarness harness;
    AudioPluginAudioProcessorEditor* editor = nullptr;
};
} // namespace

TEST_F (SceneChange, EjectPickInsertAndLoad)
{
    ASSERT_EQ (harness.Parameter ("scene_select"), 0.0f);
    EXPECT_EQ (Tv().GetSceneIndex(), 0);
    EXPECT_FALSE (Tv().IsDiscEjected());

    // Opening: the request flag turns into the popup on the next tick ...
    Eject().onClick();
    harness.Tick (kControl);
    EXPECT_TRUE (Combo().isPopupActive());
    EXPECT_FALSE (Disc().animating);

    // ... and the open popup ejects the disc on the one after.
    harness.Tick (kControl);
    EXPECT_TRUE (Disc().animating);
    EXPECT_TRUE (Disc().ejecting);
    EXPECT_FALSE (Eject().isEnabled());
    EXPECT_TRUE (Tv().IsDiscEjected());
    bool self = true, children = true;
    Combo().getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self || children); // no clicks on the scene name while the disc moves

    for (int tick = 1; tick <= 29; ++tick)
    {
        harness.Tick (kDisc);
        EXPECT_EQ (Disc().frame, tick);
        EXPECT_EQ (Disc().animating, tick < 29) << tick;
    }
    EXPECT_TRUE (Eject().isEnabled());
    harness.Tick (kDisc, 5);
    EXPECT_EQ (Disc().frame, 29); // stays out

    // Picking "garden of eden" closes the popup; the choice reaches the parameter.
    Pick (2);
    EXPECT_EQ (harness.Parameter ("scene_select"), 1.0f);
    harness.Tick (kControl);
    EXPECT_TRUE (Disc().animating);
    EXPECT_FALSE (Disc().ejecting);
    EXPECT_FALSE (Tv().IsDiscEjected());
    EXPECT_TRUE (Tv().IsLoading());
    EXPECT_EQ (Tv().GetSceneIndex(), 1);
    EXPECT_TRUE (Tv().HasParametersChanged());
    EXPECT_TRUE (harness.processor->logoPlaying.load());
    EXPECT_FALSE (harness.processor->vectorscopeController.levelNormalisation);
    EXPECT_EQ (editor->GetDials().GetDial (1).getTooltip(), "Compressor sensitivity to kicks and bass with low-end width control");
    EXPECT_EQ (editor->GetMacroLabels().GetLabel (1).getText(), "deep love");

    // Going in: frames 30 to 59, then 0, in 31 ticks; then the loading card goes.
    for (int tick = 1; tick <= 31; ++tick)
    {
        harness.Tick (kDisc);
        EXPECT_EQ (Disc().frame, (29 + tick) % 60);
        EXPECT_EQ (Tv().IsLoading(), tick < 31) << tick;
    }
    EXPECT_FALSE (Disc().animating);
    EXPECT_TRUE (Eject().isEnabled());
    harness.Tick (kDisc, 3);
    EXPECT_EQ (Disc().frame, 0);
}

TEST_F (SceneChange, LogoPlaysForFortyOneTicksAndDoesNotRestart)
{
    OpenMenuWithEject();
    Pick (2);
    harness.Tick (kControl); // the scene change: the countdown's first tick
    ASSERT_TRUE (editor->IsLogoCountdownActive());
    harness.Tick (kDisc, 31);

    harness.Tick (kControl, 19); // 20 ticks so far

    // A second scene change while the logo still plays leaves the countdown running as it was.
    OpenMenuWithEject(); // two more control ticks: 22
    Pick (1);
    harness.Tick (kControl); // 23
    EXPECT_EQ (Tv().GetSceneIndex(), 0);
    EXPECT_EQ (editor->GetDials().GetDial (0).getTooltip(), "Reverb spaciousness with high-frequency dynamics control");
    harness.Tick (kDisc, 31);

    harness.Tick (kControl, 17); // 40
    EXPECT_TRUE (editor->IsLogoCountdownActive());
    EXPECT_TRUE (harness.processor->logoPlaying.load());
    harness.Tick (kControl); // 41
    EXPECT_FALSE (editor->IsLogoCountdownActive());
    EXPECT_FALSE (harness.processor->logoPlaying.load());
    EXPECT_TRUE (harness.processor->vectorscopeController.levelNormalisation);
    EXPECT_EQ (editor->GetLogoElapsedMs(), 0.0f);
}

TEST_F (SceneChange, ClosingTheEditorDuringTheLogoEndsIt)
{
    OpenMenuWithEject();
    Pick (2);
    harness.Tick (kControl);
    ASSERT_TRUE (harness.processor->logoPlaying.load());
    harness.Close();
    EXPECT_FALSE (harness.processor->logoPlaying.load());
    EXPECT_TRUE (harness.processor->vectorscopeController.levelNormalisation);
}

TEST_F (SceneChange, DismissingTheMenuRunsTheSequenceWithTheSameScene)
{
    OpenMenuWithEject();
    Eject().onClick(); // eject while the menu is open dismisses it
    harness.Tick (kControl);
    EXPECT_FALSE (Combo().isPopupActive());
    harness.Tick (kControl);
    EXPECT_TRUE (Disc().animating);
    EXPECT_FALSE (Disc().ejecting);
    EXPECT_EQ (Tv().GetSceneIndex(), 0);
    EXPECT_EQ (harness.Parameter ("scene_select"), 0.0f);
}

TEST_F (SceneChange, TwoEjectClicksBetweenTicksDoNothing)
{
    Eject().onClick();
    Eject().onClick();
    harness.Tick (kControl, 2);
    EXPECT_FALSE (Combo().isPopupActive());
    EXPECT_FALSE (Disc().animating);
}

TEST_F (SceneChange, MenuCannotBeReopenedWhileTheDiscMoves)
{
    Eject().onClick();
    harness.Tick (kControl, 2); // ejecting now
    ASSERT_TRUE (Disc().animating);
    Eject().onClick(); // the button is disabled in a real window; even a request waits
    harness.Tick (kControl);
    EXPECT_TRUE (Combo().isPopupActive()); // nothing dismissed while animating
    harness.Tick (kDisc, 29);
    harness.Tick (kControl); // now the pending request dismisses the menu
    EXPECT_FALSE (Combo().isPopupActive());
}

TEST_F (SceneChange, TheChoiceCountsEvenBeforeItsNotificationReachesTheParameter)
{
    OpenMenuWithEject();
    // The popup's own callback selects with an asynchronous notification; the control timer may
    // tick before the message loop delivers it.
    Combo().hidePopup();
    Combo().setSelectedId (2, juce::sendNotificationAsync);
    harness.Tick (kControl);
    EXPECT_EQ (Tv().GetSceneIndex(), 1);
    EXPECT_EQ (editor->GetDials().GetDial (1).getTooltip(), "Compressor sensitivity to kicks and bass with low-end width control");

    DeliverPendingMessages(); // the audio side follows the same choice
    EXPECT_EQ (harness.Parameter ("scene_select"), 1.0f);
    harness.Tick (kControl);
    EXPECT_EQ (Tv().GetSceneIndex(), 1);
    EXPECT_EQ (editor->GetMacroLabels().GetLabel (1).getText(), "deep love");
}
