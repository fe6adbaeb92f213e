// The editor driven as a user drives it: real mouse events through the window's peer, on every
// button, every dial and the resize handle. Each must change its parameter (or the window size)
// the way the control promises, with a gesture around the change so the host can record it as
// one automation move.

#include <gtest/gtest.h>

#include <map>

#include "support/EditorHarness.h"

namespace
{
/** What a host's wrapper hears from the processor: values and gesture begin/end per parameter. */
struct HostEars : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { ++changes[index]; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { ++begins[index]; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ++ends[index]; }

    void Clear()
    {
        changes.clear();
        begins.clear();
        ends.clear();
    }

    std::map<int, int> changes, begins, ends;
};

struct EditorMouse : ::testing::Test
{
    void SetUp() override
    {
        editor = &harness.Open();
        if (! harness.ShowOnDesktop())
            GTEST_SKIP() << "needs an X display (run under xvfb-run)";
        harness.processor->addListener (&ears);
    }

    void TearDown() override
    {
        if (harness.processor != nullptr)
            harness.processor->removeListener (&ears);
    }

    /** One mouse event at `point` (editor coordinates) with the left button held or not. Only
        the window hears it: the X pointer stays where it is, so tests running beside this one
        on the same display are not disturbed (presses and drags need no real pointer). */
    void Send (juce::Point<int> point, bool buttonDown)
    {
        editor->getPeer()->handleMouseEvent (
            juce::MouseInputSource::InputSourceType::mouse, point.toFloat(),
            buttonDown ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys(),
            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    }

    void Click (juce::Component& control)
    {
        const auto centre = editor->getLocalArea (&control, control.getLocalBounds()).getCentre();
        Send (centre, false);
        Send (centre, true);
        Send (centre, false);
        DeliverPendingMessages();
    }

    /** Presses at `from`, moves in ten steps by `delta`, releases. */
    void Drag (juce::Point<int> from, juce::Point<int> delta)
    {
        Send (from, false);
        Send (from, true);
        for (int step = 1; step <= 10; ++step)
            Send (from + delta * step / 10, true);
        Send (from + delta, false);
        DeliverPendingMessages();
    }

    int IndexOf (const juce::String& id) { return harness.FindParameter (id).getParameterIndex(); }

    /** One completed gesture around the change of `id`, and no gesture on any other parameter. */
    void ExpectOneGesture (const juce::String& id, const juce::String& control)
    {
        const auto index = IndexOf (id);
        EXPECT_EQ (ears.begins[index], 1) << control;
        EXPECT_EQ (ears.ends[index], 1) << control;
        EXPECT_GE (ears.changes[index], 1) << control;
        for (const auto& [other, count] : ears.begins)
            EXPECT_TRUE (other == index || count == 0) << control << " also moved parameter " << other;
    }

    EditorHarness harness;
    AudioPluginAudioProcessorEditor* editor = nullptr;
    HostEars ears;
};
} // namespace

TEST_F (EditorMouse, EveryButtonClickSetsItsParameterWithAGesture)
{
    struct Case
    {
        int button;
        const char* parameter;
        float after; // in the parameter's own units
    };
    // From the defaults, in this order: bypasses (on = the effect runs, so a click bypasses it),
    // switches, then the radio groups, ending on a button other than the default.
    // clang-format off
    const Case cases[] = {
        { 0, "r_bypass", 1.0f },        { 1, "p_bypass", 1.0f },       { 2, "d_bypass", 1.0f },
        { 3, "c_bypass", 1.0f },        { 4, "mc_bypass", 1.0f },      { 0, "r_bypass", 0.0f },
        { 5, "c_auto_threshold", 1.0f }, { 16, "soft_mode", 1.0f },   { 12, "d_bpm_sync", 0.0f },
        { 11, "d_mode", 3.0f },         { 9, "d_mode", 1.0f },         { 10, "d_mode", 2.0f },
        { 8, "d_mode", 0.0f },          { 14, "p_mode", 1.0f },        { 13, "p_mode", 0.0f },
        { 6, "v_processing_parameter", 0.0f }, { 7, "v_processing_parameter", 1.0f },
    };
    // clang-format on
    for (const auto& c : cases)
    {
        ears.Clear();
        Click (editor->GetButtons().GetButton (c.button));
        const auto control = "button " + juce::String (c.button);
        EXPECT_EQ (harness.Parameter (c.parameter), c.after) << control << " -> " << c.parameter;
        ExpectOneGesture (c.parameter, control);
    }
}

TEST_F (EditorMouse, DraggingEachDialUpRaisesItsParameterAndDownLowersIt)
{
    struct Case
    {
        int dial;
        const char* parameter;
        int pixelsForWholeRange; // the dial's drag sensitivity
    };
    // Dial 3 is the delay length; with BPM sync on (the default) it moves the synced length.
    // clang-format off
    const Case cases[] = {
        { 0, "main_1", 400 }, { 1, "main_2", 400 }, { 2, "main_3", 400 },
        { 3, "d_length_synced", 350 }, { 4, "d_stereo_width", 350 }, { 5, "d_high_pass_cutoff", 350 },
        { 6, "c_threshold", 350 }, { 7, "trim", 350 }, { 8, "d_wet_level", 350 },
    };
    // clang-format on
    for (const auto& c : cases)
    {
        auto& dial = editor->GetDials().GetDial (c.dial);
        auto& parameter = harness.FindParameter (c.parameter);
        const auto centre = editor->getLocalArea (&dial, dial.getLocalBounds()).getCentre();
        const auto control = "dial " + juce::String (c.dial);

        // Start from the middle of the range so both directions have room.
        parameter.setValueNotifyingHost (0.5f);
        DeliverPendingMessages();
        constexpr int pixels = 70;
        for (const int direction : { -1, +1 }) // screen y grows downwards: -1 drags up
        {
            const auto before = parameter.getValue();
            ears.Clear();
            Drag (centre, { 0, direction * pixels });
            const auto moved = parameter.getValue() - before;
            const auto expected = -static_cast<float> (direction * pixels) / static_cast<float> (c.pixelsForWholeRange);
            // The synced length moves in eighths of its range: a whole number of steps.
            EXPECT_NEAR (moved, expected, c.dial == 3 ? 1.0f / 14.0f : 0.02f) << control << (direction < 0 ? " up" : " down");
            EXPECT_EQ (moved > 0.0f, direction < 0) << control;
            ExpectOneGesture (c.parameter, control);
        }
    }
}

TEST_F (EditorMouse, DraggingTheResizeHandleStepsTheWindowSize)
{
    const std::pair<int, int> sizes[] = { { 864, 486 }, { 1080, 608 }, { 1348, 758 } };
    auto& handle = editor->GetResizeHandle();
    const auto grab = [&] { return editor->getLocalArea (&handle, handle.getLocalBounds()).getCentre(); };

    editor->setSize (sizes[1].first, sizes[1].second);
    DeliverPendingMessages();

    Drag (grab(), { 300, 170 }); // towards the large size
    EXPECT_EQ (editor->getWidth(), sizes[2].first);
    EXPECT_EQ (editor->getHeight(), sizes[2].second);

    Drag (grab(), { -500, -280 }); // back past the medium size
    EXPECT_EQ (editor->getWidth(), sizes[0].first);
    EXPECT_EQ (editor->getHeight(), sizes[0].second);
    EXPECT_EQ (static_cast<int> (harness.processor->GetEditorPreference ("editor_width")), sizes[0].first);
}
