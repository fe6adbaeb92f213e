// The window without a mouse: every control through the accessibility interface a screen reader
// uses (its title, role, value text, and the set-value and press actions), and from the keyboard
// (Tab order, arrows and pages on the dials, Return and Space on the buttons, Return on the scene).

#include <gtest/gtest.h>

#include "support/EditorHarness.h"

namespace
{
struct EditorAccess : ::testing::Test
{
    void SetUp() override
    {
        editor = &harness.Open();
        if (! harness.ShowOnDesktop())
            GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    }

    juce::AccessibilityHandler& HandlerOf (juce::Component& c)
    {
        auto* handler = c.getAccessibilityHandler();
        if (handler == nullptr)
            throw std::runtime_error ("no accessibility handler for " + c.getTitle().toStdString());
        return *handler;
    }

    // A key goes to the component with keyboard focus. The window keeps that only while it holds
    // the display's input focus, which the windows of other tests on the same display take too,
    // and when the window has the display's focus back, its component's focus returns with a later
    // message. So before the key, take back both: the display's focus and the component's.
    void Key (const juce::KeyPress& key)
    {
        FollowFocus();
        auto* peer = editor->getPeer();
        const auto ready = [&] { return peer->isFocused() && (keyTarget == nullptr || keyTarget->hasKeyboardFocus (false)); };
        for (int attempt = 0; attempt < 300 && ! ready(); ++attempt)
        {
            if (! peer->isFocused())
                peer->grabFocus();
            DeliverPendingMessages();
            if (keyTarget != nullptr && peer->isFocused() && ! keyTarget->hasKeyboardFocus (false))
                keyTarget->grabKeyboardFocus();
            DeliverPendingMessages();
            if (! ready())
                juce::Thread::sleep (10);
        }
        peer->handleKeyPress (key);
        FollowFocus();            // where the key moved the focus, before a message can take it away
        DeliverPendingMessages(); // buttons click asynchronously
        FollowFocus();
    }

    // The control in this window that has the keyboard focus, or had it last when the window lost
    // the focus since: where the last key left it, and where the next one goes.
    juce::Component* FocusedControl() const noexcept { return keyTarget; }

    // The component the next key is for: the one in this window that has the focus now, or the
    // one that had it last when the focus is elsewhere. The window itself only counts where the
    // test gave it the focus: when the window gets the display's focus back, the framework may
    // hand its component the focus before the control that had it, and a key then would be lost.
    void FollowFocus()
    {
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        if (focused != nullptr && (editor->isParentOf (focused) || (focused == editor && keyTarget == nullptr)))
            keyTarget = focused;
    }

    // Keyboard focus for c. A component only takes it while its window has the display's input
    // focus, and the windows of other tests running at the same time on the same display take
    // that too: ask again until c has it.
    void Focus (juce::Component& c)
    {
        for (int attempt = 0; attempt < 300 && ! c.hasKeyboardFocus (false); ++attempt)
        {
            if (auto* peer = c.getPeer(); peer != nullptr && ! peer->isFocused())
                peer->grabFocus();
            c.grabKeyboardFocus();
            DeliverPendingMessages();
            if (! c.hasKeyboardFocus (false))
                juce::Thread::sleep (10);
        }
        ASSERT_TRUE (c.hasKeyboardFocus (false)) << "no keyboard focus for " << c.getTitle();
        keyTarget = &c;
    }

    juce::Slider& Dial (int i) { return editor->GetDials().GetDial (i); }
    juce::Button& Button (int i) { return editor->GetButtons().GetButton (i); }

    EditorHarness harness;
    AudioPluginAudioProcessorEditor* editor = nullptr;
    juce::Component* keyTarget = nullptr;
};
} // namespace

TEST_F (EditorAccess, EveryDialIsASliderWithItsTitleAndTheWindowsValueText)
{
    struct Case
    {
        int dial;
        const char* parameter;
        float value; // in the parameter's own units
        const char* title;
        const char* text;
    };
    SetParameter (*harness.processor, "d_bpm_sync", 1.0f);
    const Case cases[] = {
        { 0, "main_1", 0.25f, "etherealness", "25.0 %" },
        { 1, "main_2", 0.5f, "energy", "50.0 %" },
        { 2, "main_3", 1.0f, "atmosphere", "100.0 %" },
        { 3, "d_length_synced", 0.375f, "delay time", "1/4 note (dotted)" },
        { 4, "d_stereo_width", 0.6f, "delay width", "60.0 %" },
        { 5, "d_high_pass_cutoff", 0.3f, "delay tape", "30.0 %" },
        { 6, "c_threshold", 0.75f, "compressor threshold", "75.0 %" },
        { 7, "trim", -6.0f, "output trim", "-6.0 dB" },
        { 8, "d_wet_level", 0.4f, "delay wet", "40.0 %" },
    };
    for (const auto& c : cases)
    {
        SetParameter (*harness.processor, c.parameter, c.value);
        DeliverPendingMessages();
        auto& handler = HandlerOf (Dial (c.dial));
        EXPECT_EQ (handler.getRole(), juce::AccessibilityRole::slider) << c.title;
        EXPECT_EQ (handler.getTitle(), c.title);
        EXPECT_EQ (handler.getDescription(), Dial (c.dial).getTooltip()) << c.title;
        ASSERT_NE (handler.getValueInterface(), nullptr) << c.title;
        EXPECT_EQ (handler.getValueInterface()->getCurrentValueAsString(), c.text) << c.title;
    }

    // Setting a value as a screen reader does reaches the parameter, in the dial's own units.
    HandlerOf (Dial (7)).getValueInterface()->setValue (3.0);
    EXPECT_FLOAT_EQ (harness.Parameter ("trim"), 3.0f);
    HandlerOf (Dial (8)).getValueInterface()->setValue (0.9);
    EXPECT_FLOAT_EQ (harness.Parameter ("d_wet_level"), 0.9f);

    // The unsynced delay length speaks milliseconds; the macros speak the second scene's words.
    SetParameter (*harness.processor, "d_bpm_sync", 0.0f);
    SetParameter (*harness.processor, "d_length_unsynced", 0.25f);
    harness.Tick (AudioPluginAudioProcessorEditor::kControlTimer);
    DeliverPendingMessages();
    EXPECT_EQ (HandlerOf (Dial (3)).getValueInterface()->getCurrentValueAsString(), "500 ms");
    editor->GetDials().UpdateMainParamTooltips (true);
    EXPECT_EQ (HandlerOf (Dial (0)).getTitle(), "dreamstate");
    EXPECT_EQ (HandlerOf (Dial (1)).getTitle(), "deep love");
    EXPECT_EQ (HandlerOf (Dial (2)).getTitle(), "beauty");
}

TEST_F (EditorAccess, EveryButtonIsATitledToggleThatPressingSets)
{
    struct Case
    {
        int button;
        const char* title;
        juce::AccessibilityRole role;
        const char* parameter; // nullptr: the eject button
        float afterPress;
    };
    using Role = juce::AccessibilityRole;
    const Case cases[] = {
        { 0, "reverb bypass", Role::toggleButton, "r_bypass", 1.0f },
        { 1, "phaser bypass", Role::toggleButton, "p_bypass", 1.0f },
        { 2, "delay bypass", Role::toggleButton, "d_bypass", 1.0f },
        { 3, "compressor bypass", Role::toggleButton, "c_bypass", 1.0f },
        { 4, "multiband compressor bypass", Role::toggleButton, "mc_bypass", 1.0f },
        { 5, "auto threshold", Role::toggleButton, "c_auto_threshold", 1.0f },
        { 6, "scope dry input", Role::radioButton, "v_processing_parameter", 0.0f },
        { 7, "scope processed output", Role::radioButton, "v_processing_parameter", 1.0f },
        { 9, "two-tap delay", Role::radioButton, "d_mode", 1.0f },
        { 10, "off-beat delay", Role::radioButton, "d_mode", 2.0f },
        { 11, "ping-pong delay", Role::radioButton, "d_mode", 3.0f },
        { 8, "simple delay", Role::radioButton, "d_mode", 0.0f },
        { 12, "delay tempo sync", Role::toggleButton, "d_bpm_sync", 0.0f },
        { 14, "phaser down", Role::radioButton, "p_mode", 1.0f },
        { 13, "phaser up", Role::radioButton, "p_mode", 0.0f },
        { 16, "soft mode", Role::toggleButton, "soft_mode", 1.0f },
        { 15, "eject scene disc", Role::toggleButton, nullptr, 0.0f },
    };
    static_assert (std::size (cases) == ToggleButtonComponent::kNumButtons);
    for (const auto& c : cases)
    {
        auto& handler = HandlerOf (Button (c.button));
        EXPECT_EQ (handler.getTitle(), c.title);
        EXPECT_EQ (handler.getRole(), c.role) << c.title;
        EXPECT_EQ (handler.getDescription(), Button (c.button).getTooltip()) << c.title;
        ASSERT_TRUE (handler.getActions().contains (juce::AccessibilityActionType::press)) << c.title;
        if (c.parameter == nullptr)
            continue; // pressing eject opens the scene menu; the scene tests cover that
        handler.getActions().invoke (juce::AccessibilityActionType::press);
        DeliverPendingMessages();
        EXPECT_EQ (harness.Parameter (c.parameter), c.afterPress) << c.title;
        EXPECT_EQ (handler.getCurrentState().isChecked(), Button (c.button).getToggleState()) << c.title;
    }
}

TEST_F (EditorAccess, TheSceneIsAComboBoxAndThePicturesAreImages)
{
    auto& scene = HandlerOf (editor->GetSceneSelector().comboBox);
    EXPECT_EQ (scene.getRole(), juce::AccessibilityRole::comboBox);
    EXPECT_EQ (scene.getTitle(), "scene");

    const std::pair<juce::Component*, const char*> pictures[] = {
        { &editor->GetTelevision(), "television" },
        { &editor->GetDisc(), "scene disc" },
        { &editor->GetVectorscope(), "vectorscope" },
    };
    for (const auto& [component, title] : pictures)
    {
        auto& handler = HandlerOf (*component);
        EXPECT_EQ (handler.getRole(), juce::AccessibilityRole::image) << title;
        EXPECT_EQ (handler.getTitle(), title);
        EXPECT_TRUE (handler.getDescription().isNotEmpty()) << title;
    }

    // A screen reader meets everything in the window's reading order.
    const auto order = editor->ReadingOrder();
    const auto children = HandlerOf (*editor).getChildren();
    std::vector<juce::Component*> read;
    for (auto* child : children)
        read.push_back (&child->getComponent());
    EXPECT_EQ (read, order);
}

TEST_F (EditorAccess, TabWalksEveryControlInReadingOrderAndShiftTabWalksBack)
{
    std::vector<juce::Component*> expected;
    for (auto* c : editor->ReadingOrder())
        if (c->getWantsKeyboardFocus())
            expected.push_back (c);
    ASSERT_EQ (expected.size(), 9u + 17u + 2u); // the dials, the buttons, the scene and the tooltip switch

    Focus (*editor);
    std::vector<juce::Component*> visited;
    for (size_t i = 0; i < expected.size(); ++i)
    {
        Key (juce::KeyPress (juce::KeyPress::tabKey));
        visited.push_back (FocusedControl());
    }
    EXPECT_EQ (visited, expected);
    Key (juce::KeyPress (juce::KeyPress::tabKey)); // round again
    EXPECT_EQ (FocusedControl(), expected.front());

    Key (juce::KeyPress (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0));
    EXPECT_EQ (FocusedControl(), expected.back());
    Key (juce::KeyPress (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0));
    EXPECT_EQ (FocusedControl(), expected[expected.size() - 2]);
}

TEST_F (EditorAccess, KeysMoveDialsPressButtonsAndOpenTheSceneMenu)
{
    // Dials: an arrow is a hundredth of a continuous range, a page a tenth.
    SetParameter (*harness.processor, "d_wet_level", 0.5f);
    DeliverPendingMessages();
    Focus (Dial (8));
    Key (juce::KeyPress (juce::KeyPress::upKey));
    EXPECT_NEAR (harness.Parameter ("d_wet_level"), 0.51f, 1e-6f);
    Key (juce::KeyPress (juce::KeyPress::pageDownKey));
    EXPECT_NEAR (harness.Parameter ("d_wet_level"), 0.41f, 1e-6f);
    Focus (Dial (7));
    Key (juce::KeyPress (juce::KeyPress::pageUpKey)); // the trim: a tenth of 24 dB
    EXPECT_NEAR (harness.Parameter ("trim"), 2.4f, 1e-5f);
    // A stepped range moves by its step: eighths of a bar on the synced length.
    SetParameter (*harness.processor, "d_length_synced", 0.5f);
    DeliverPendingMessages();
    Focus (Dial (3));
    Key (juce::KeyPress (juce::KeyPress::downKey));
    EXPECT_FLOAT_EQ (harness.Parameter ("d_length_synced"), 0.375f);
    Key (juce::KeyPress (juce::KeyPress::pageUpKey));
    EXPECT_FLOAT_EQ (harness.Parameter ("d_length_synced"), 0.5f);

    // Buttons: Return and Space both press.
    Focus (Button (0));
    Key (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (harness.Parameter ("r_bypass"), 1.0f);
    Key (juce::KeyPress (juce::KeyPress::spaceKey));
    EXPECT_EQ (harness.Parameter ("r_bypass"), 0.0f);
    Focus (Button (11));
    Key (juce::KeyPress (juce::KeyPress::spaceKey));
    EXPECT_EQ (harness.Parameter ("d_mode"), 3.0f);

    // The scene: arrows do not switch it behind the disc's back; Return opens the menu, and the
    // next control tick ejects the disc as a click would.
    auto& combo = editor->GetSceneSelector().comboBox;
    Focus (combo);
    Key (juce::KeyPress (juce::KeyPress::downKey));
    EXPECT_EQ (harness.Parameter ("scene_select"), 0.0f);
    Key (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (combo.isPopupActive());
    harness.Tick (AudioPluginAudioProcessorEditor::kControlTimer);
    EXPECT_TRUE (editor->GetTelevision().GetRenderer().IsDiscEjected());
    combo.hidePopup();
}
