/*
 * Builds the editor's layer of sprite buttons from a table and ties them to the processor's
 * parameters. A button's row number in kButtons is its identity: the same index picks its title,
 * its entry and its place in the constructor's bindings and radio groups, so moving a row means
 * changing all of these together. The constructor binds parameters first, then gives the buttons
 * their art, radio groups and accessible texts. After that a click, or Space through keyPressed,
 * flips a button and its attachment writes the parameter.
 */
#include "ToggleButtonComponent.h"

#include "EmbeddedResources.h"
#include "processor/PluginProcessor.h"

namespace
{
// One row of the button table: the art, how its frames are chosen, where it sits and what it tells
// the user.
struct ButtonArt
{
    EmbeddedPicture sheet;
    // Size of one frame in the design-size sheet. The double-density sheet is cut at twice this,
    // so 71 x 59 becomes 142 x 118 there.
    int frameWidth, frameHeight;
    // An inverted button shows its "on" frames while its toggle state is off. A momentary one has
    // three frames instead of four and ignores the toggle state.
    bool inverted, momentary;
    // Fractions of the editor's size. Row 0 at 1920 x 1080: x 319.74, y 629.52, width 70.38 and
    // height 59.34 round to 320, 630, 70 and 59, so its 71-pixel frame is squeezed by one pixel.
    double x, y, width, height;
    // Also serves as the accessible description.
    const char* tooltip;
};

// Positions are fractions of the editor; on the 1920 x 1080 background they land on the recesses.
// clang-format off
const ButtonArt kButtons[ToggleButtonComponent::kNumButtons] = {
    { Picture (assets_button_1_spritesheet_jpg, &assets_button_1_spritesheet_jpg_size,
               assets_button_1_spritesheet_2x_jpg, &assets_button_1_spritesheet_2x_jpg_size), 71, 59, true, false,
      0.166531309, 0.582892388, 0.0366563648, 0.0549453795, "Reverb bypass" },
    { Picture (assets_button_2_spritesheet_jpg, &assets_button_2_spritesheet_jpg_size,
               assets_button_2_spritesheet_2x_jpg, &assets_button_2_spritesheet_2x_jpg_size), 77, 59, true, false,
      0.203334659, 0.582892388, 0.0400994569, 0.0549453795, "Phaser bypass" },
    { Picture (assets_button_3_spritesheet_jpg, &assets_button_3_spritesheet_jpg_size,
               assets_button_3_spritesheet_2x_jpg, &assets_button_3_spritesheet_2x_jpg_size), 75, 59, true, false,
      0.243644059, 0.582892388, 0.0390497446, 0.0549453795, "Delay bypass" },
    { Picture (assets_button_4_spritesheet_jpg, &assets_button_4_spritesheet_jpg_size,
               assets_button_4_spritesheet_2x_jpg, &assets_button_4_spritesheet_2x_jpg_size), 76, 59, true, false,
      0.283743382, 0.582892388, 0.0396795869, 0.0549453795, "Compressor bypass" },
    { Picture (assets_button_5_spritesheet_jpg, &assets_button_5_spritesheet_jpg_size,
               assets_button_5_spritesheet_2x_jpg, &assets_button_5_spritesheet_2x_jpg_size), 77, 59, true, false,
      0.324472666, 0.582892388, 0.0398895144, 0.0549453795, "Multiband compressor bypass" },
    { Picture (assets_button_6_spritesheet_jpg, &assets_button_6_spritesheet_jpg_size,
               assets_button_6_spritesheet_2x_jpg, &assets_button_6_spritesheet_2x_jpg_size), 114, 39, false, false,
      0.163467228, 0.508467257, 0.0593018383, 0.036521554,
      "Automatically set compressor threshold using current input level" },
    { Picture (assets_button_7_spritesheet_jpg, &assets_button_7_spritesheet_jpg_size,
               assets_button_7_spritesheet_2x_jpg, &assets_button_7_spritesheet_2x_jpg_size), 75, 55, false, false,
      0.256987274, 0.451439798, 0.0388552547, 0.0506842136, "Visualise dry input audio" },
    { Picture (assets_button_8_spritesheet_jpg, &assets_button_8_spritesheet_jpg_size,
               assets_button_8_spritesheet_2x_jpg, &assets_button_8_spritesheet_2x_jpg_size), 75, 55, false, false,
      0.297887504, 0.451439798, 0.0389755666, 0.0506842136, "Visualise processed output audio" },
    { Picture (assets_button_9_spritesheet_jpg, &assets_button_9_spritesheet_jpg_size,
               assets_button_9_spritesheet_2x_jpg, &assets_button_9_spritesheet_2x_jpg_size), 72, 38, false, false,
      0.578492641, 0.694172233, 0.0374929309, 0.0350253284, "Simple delay" },
    { Picture (assets_button_10_spritesheet_jpg, &assets_button_10_spritesheet_jpg_size,
               assets_button_10_spritesheet_2x_jpg, &assets_button_10_spritesheet_2x_jpg_size), 69, 38, false, false,
      0.61928308, 0.694172233, 0.036418438, 0.0350253284, "Two-tap stereo delay" },
    { Picture (assets_button_11_spritesheet_jpg, &assets_button_11_spritesheet_jpg_size,
               assets_button_11_spritesheet_2x_jpg, &assets_button_11_spritesheet_2x_jpg_size), 71, 38, false, false,
      0.659432709, 0.694172233, 0.0370152593, 0.0350253284, "Shortened delay for making complex, off-beat rhythms" },
    { Picture (assets_button_12_spritesheet_jpg, &assets_button_12_spritesheet_jpg_size,
               assets_button_12_spritesheet_2x_jpg, &assets_button_12_spritesheet_2x_jpg_size), 71, 38, false, false,
      0.699806213, 0.694172233, 0.0369406939, 0.0350253284, "Ping-pong stereo delay" },
    { Picture (assets_button_13_spritesheet_jpg, &assets_button_13_spritesheet_jpg_size,
               assets_button_13_spritesheet_2x_jpg, &assets_button_13_spritesheet_2x_jpg_size), 111, 38, false, false,
      0.574891806, 0.893678069, 0.0576453209, 0.0353493243, "Synchronise delay to project BPM" },
    { Picture (assets_button_14_spritesheet_jpg, &assets_button_14_spritesheet_jpg_size,
               assets_button_14_spritesheet_2x_jpg, &assets_button_14_spritesheet_2x_jpg_size), 91, 35, false, false,
      0.77500391, 0.716397822, 0.047686398, 0.0320184529, "8-pole phaser that sweeps upwards infinitely" },
    { Picture (assets_button_15_spritesheet_jpg, &assets_button_15_spritesheet_jpg_size,
               assets_button_15_spritesheet_2x_jpg, &assets_button_15_spritesheet_2x_jpg_size), 119, 34, false, false,
      0.760472894, 0.747074306, 0.0622173548, 0.0307541192, "8-pole phaser that sweeps downwards infinitely" },
    { Picture (assets_button_17_spritesheet_jpg, &assets_button_17_spritesheet_jpg_size,
               assets_button_17_spritesheet_2x_jpg, &assets_button_17_spritesheet_2x_jpg_size), 72, 67, false, true,
      0.170572907, 0.107529938, 0.0375651866, 0.0620002151, "Eject current scene disc" },
    { Picture (assets_button_18_spritesheet_jpg, &assets_button_18_spritesheet_jpg_size,
               assets_button_18_spritesheet_2x_jpg, &assets_button_18_spritesheet_2x_jpg_size), 108, 33, false, false,
      0.16134201, 0.673231989, 0.0558815598, 0.0313946903, "Reduce high-frequency content" },
};
// clang-format on

// What a screen reader calls each button: the words of its tooltip a user would say.
const char* const kButtonTitles[ToggleButtonComponent::kNumButtons] = {
    "reverb bypass",    "phaser bypass",   "delay bypass",           "compressor bypass", "multiband compressor bypass",
    "auto threshold",   "scope dry input", "scope processed output", "simple delay",      "two-tap delay",
    "off-beat delay",   "ping-pong delay", "delay tempo sync",       "phaser up",         "phaser down",
    "eject scene disc", "soft mode",
};
} // namespace

ToggleButtonComponent::ToggleButtonComponent (AudioPluginAudioProcessor& p)
    : processor (p)
{
    // The first six rows are plain on/off switches, and the list below follows the same order:
    // entry 5, the automatic threshold, drives button 5. It must stay as long as
    // switchAttachments.
    auto& tree = processor.parameterTree;

    // clang-format off
    juce::RangedAudioParameter* switches[] = { tree.reverbBypass, tree.phaserBypass, tree.delayBypass,
                                               tree.compressorBypass, tree.multibandCompressorBypass,
                                               tree.compressorAutoThreshold };
    // clang-format on
    for (size_t i = 0; i < switchAttachments.size(); ++i)
        switchAttachments[i] = std::make_unique<juce::ButtonParameterAttachment> (*switches[i], GetButton (static_cast<int> (i)));

    // The position in the list is the parameter's choice, not the button number: choice 0 is
    // button 6 and choice 1 is button 7.
    scopeSourceGroup = std::make_unique<RadioGroupAttachment> (
        *tree.vectorscopeProcessing, std::vector<std::reference_wrapper<juce::Button>> { GetButton (6), GetButton (7) },
        "vectorscope_processing");
    // Choices 0 to 3 map to buttons 8 to 11, so choice 2 turns on button 10, the shortened delay.
    delayPatternGroup = std::make_unique<RadioGroupAttachment> (
        *tree.delayMode, std::vector<std::reference_wrapper<juce::Button>> { GetButton (8), GetButton (9), GetButton (10), GetButton (11) },
        "delay_pattern");
    syncAttachment = std::make_unique<juce::ButtonParameterAttachment> (*tree.delayBpmSync, GetButton (12));
    phaserPatternGroup = std::make_unique<RadioGroupAttachment> (
        *tree.phaserMode, std::vector<std::reference_wrapper<juce::Button>> { GetButton (13), GetButton (14) }, "phaser_pattern");
    // Index 16 and not 15, because row 15 is the momentary eject button and has no parameter.
    softModeAttachment = std::make_unique<juce::ButtonParameterAttachment> (*tree.softMode, GetButton (16));

    // The look-and-feels have to exist before the next loop hands their raw pointers to the
    // buttons.
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const auto& button = kButtons[i];
        auto& entry = entries[i];
        entry.bounds = { button.x, button.y, button.width, button.height };
        entry.lookAndFeel = std::make_unique<ToggleButtonLookAndFeel> (button.sheet, button.frameWidth, button.frameHeight,
                                                                       button.momentary, button.inverted);
    }

    for (auto& entry : entries)
    {
        entry.button.setLookAndFeel (entry.lookAndFeel.get());
        // The eject button flips its state on a click as well, but its momentary frames are picked
        // without looking at it.
        entry.button.setClickingTogglesState (true);
        addAndMakeVisible (entry.button);
    }

    // Radio groups work among children of one parent, and all the buttons share this one, so each
    // group needs its own id. The ids are set after the buttons are added and the attachments have
    // applied the current choices. They make turning one button on turn its neighbours off, which
    // RadioGroupAttachment does not do itself.
    for (int i : { 6, 7 })
        GetButton (i).setRadioGroupId (1, juce::sendNotification);
    for (int i : { 8, 9, 10, 11 })
        GetButton (i).setRadioGroupId (2, juce::sendNotification);
    for (int i : { 13, 14 })
        GetButton (i).setRadioGroupId (3, juce::sendNotification);

    // This component covers the whole editor: clicks between the buttons must pass to what lies
    // behind it, while the buttons still receive theirs.
    setInterceptsMouseClicks (false, true);
    for (size_t i = 0; i < entries.size(); ++i)
    {
        auto& button = entries[i].button;
        button.setTooltip (kButtons[i].tooltip);
        button.setTitle (kButtonTitles[i]);
        button.setDescription (kButtons[i].tooltip);
        // Routes key presses on a focused button to keyPressed below.
        button.addKeyListener (this);
    }
}

// Returning false leaves the key to the button and then to its parents; returning true consumes
// it.
bool ToggleButtonComponent::keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent)
{
    auto* button = dynamic_cast<juce::Button*> (originatingComponent);
    // Comparing with a bare key code also requires that no modifier is held, so Shift+Space is
    // passed on.
    if (button == nullptr || ! button->isEnabled() || key != juce::KeyPress::spaceKey)
        return false;
    // Takes the ordinary click route, so the toggle state, the radio group and the attached
    // parameter follow as they do for the mouse.
    button->triggerClick();
    return true;
}

ToggleButtonComponent::~ToggleButtonComponent()
{
    for (auto& entry : entries)
    {
        entry.button.removeKeyListener (this);
        // In Entry the look-and-feel is declared after the button and so is destroyed before it.
        // The button must drop its pointer first.
        entry.button.setLookAndFeel (nullptr);
    }

    // The attachments listen to the buttons and refer to them, so they are released while the
    // buttons still exist.
    softModeAttachment.reset();
    phaserPatternGroup.reset();
    syncAttachment.reset();
    delayPatternGroup.reset();
    scopeSourceGroup.reset();
    for (auto& attachment : switchAttachments)
        attachment.reset();
}

void ToggleButtonComponent::resized()
{
    // Computed from the stored fractions every time, so rounding errors do not build up over
    // repeated resizes.
    for (auto& entry : entries)
        entry.button.setBounds (entry.bounds.In (getWidth(), getHeight()));
}
