/*
 * Connects nine rotary sliders to plug-in parameters and to the sprite sheets that picture them.
 * The constructor attaches every dial but the delay length, fills the look's sheet table and
 * registers each dial by its index as text. Two steps are left to the owner:
 * ChangeDelayTimeAttachment gives the delay-length dial its parameter, and UpdateMainParamTooltips
 * gives the macro dials their tooltips and titles. Both can be called again whenever the sync
 * setting or the scene changes.
 */
#include "ImageSliderComponent.h"

#include "LabelComponent.h"

#include <cfloat>
#include <cmath>

#include "EmbeddedResources.h"
#include "processor/PluginProcessor.h"

namespace
{
// Frame sizes are in pixels, while x, y, width and height are fractions of this component: in an
// editor 1000 wide, dial 0 starts near x 167. A row's place in the table is its dial index.
struct DialArt
{
    EmbeddedPicture sheet;
    int frames, frameWidth, frameHeight;
    double x, y, width, height;
};

// clang-format off
const DialArt kDials[ImageSliderComponent::kNumDials] = {
    { Picture (assets_dial_1_spritesheet_jpg, &assets_dial_1_spritesheet_jpg_size, assets_dial_1_spritesheet_2x_jpg,
               &assets_dial_1_spritesheet_2x_jpg_size), 50, 263, 193,
      0.166900903, 0.706346929, 0.137199014, 0.178187907 },
    { Picture (assets_dial_2_spritesheet_jpg, &assets_dial_2_spritesheet_jpg_size, assets_dial_2_spritesheet_2x_jpg,
               &assets_dial_2_spritesheet_2x_jpg_size), 50, 249, 200,
      0.299827933, 0.699823022, 0.129600883, 0.184711814 },
    { Picture (assets_dial_3_spritesheet_jpg, &assets_dial_3_spritesheet_jpg_size, assets_dial_3_spritesheet_2x_jpg,
               &assets_dial_3_spritesheet_2x_jpg_size), 50, 251, 198,
      0.430044472, 0.701199472, 0.130832255, 0.183335364 },
    { Picture (assets_dial_4_spritesheet_jpg, &assets_dial_4_spritesheet_jpg_size, assets_dial_4_spritesheet_2x_jpg,
               &assets_dial_4_spritesheet_2x_jpg_size), 25, 111, 117,
      0.574843764, 0.783405557, 0.057510376, 0.109153584 },
    { Picture (assets_dial_5_spritesheet_jpg, &assets_dial_5_spritesheet_jpg_size, assets_dial_5_spritesheet_2x_jpg,
               &assets_dial_5_spritesheet_2x_jpg_size), 25, 103, 143,
      0.643201232, 0.783405572, 0.053621769, 0.133107297 },
    { Picture (assets_dial_6_spritesheet_jpg, &assets_dial_6_spritesheet_jpg_size, assets_dial_6_spritesheet_2x_jpg,
               &assets_dial_6_spritesheet_2x_jpg_size), 25, 101, 143,
      0.710125923, 0.783405572, 0.0525984168, 0.133107305 },
    { Picture (assets_dial_7_spritesheet_jpg, &assets_dial_7_spritesheet_jpg_size, assets_dial_7_spritesheet_2x_jpg,
               &assets_dial_7_spritesheet_2x_jpg_size), 25, 135, 118,
      0.149858832, 0.396602154, 0.070223242, 0.109177828 },
    { Picture (assets_dial_8_spritesheet_jpg, &assets_dial_8_spritesheet_jpg_size, assets_dial_8_spritesheet_2x_jpg,
               &assets_dial_8_spritesheet_2x_jpg_size), 25, 134, 137,
      0.622854948, 0.0556044579, 0.0693974495, 0.127315879 },
    { Picture (assets_dial_9_spritesheet_jpg, &assets_dial_9_spritesheet_jpg_size, assets_dial_9_spritesheet_2x_jpg,
               &assets_dial_9_spritesheet_2x_jpg_size), 25, 108, 143,
      0.771729469, 0.783405572, 0.0561672449, 0.133107305 },
};
// clang-format on

// Tooltips of dials 3 to 8; the macro dials take theirs from the scene.
const char* const kDialTooltips[] = { "Delay length",
                                      "Width of stereo delay patterns",
                                      "Tape delay emulation that degrades sound quality over time",
                                      "Absolute/relative compressor threshold and mix",
                                      "Output gain trim",
                                      "Wet delay level" };

// The first index is the scene, the second the macro dial.
const char* const kMacroTooltips[2][3] = {
    { "Reverb spaciousness with high-frequency dynamics control", "Compressor responsiveness and strength",
      "Reverb roominess with low-frequency compensation" },
    { "Reverb intimacy and phaser strength", "Compressor sensitivity to kicks and bass with low-end width control",
      "Reverb evolution over time" },
};

} // namespace

// clang-format off
const char* const ImageSliderComponent::kDialTitles[kNumDials] = {
    nullptr, nullptr, nullptr, // the macros: their scene's words (UpdateMainParamTooltips)
    "delay time", "delay width", "delay tape", "compressor threshold", "output trim", "delay wet",
};
// clang-format on

namespace
{
const char* const kNoteNames[] = { "1/8 note", "1/4 note", "1/4 note (dotted)", "1/2 note", "5/8 note", "3/4 note", "7/8 note" };

constexpr int kMacroDragDistance = 400;
constexpr int kDialDragDistance = 350;
constexpr int kPopupHoverTimeoutMs = 2000;

// Relative comparison: the tolerance grows with the larger operand, so rounding in the last bits
// is forgiven. The DBL_MIN test covers values at or next to zero.
bool NearlyEqual (double a, double b)
{
    const auto difference = std::abs (a - b);
    return difference <= DBL_MIN || difference <= std::max (std::abs (a), std::abs (b)) * DBL_EPSILON;
}
} // namespace

juce::String ImageSliderComponent::PercentText (double value)
{
    return juce::String (value * 100.0, 1) + " %";
}

juce::String ImageSliderComponent::DecibelText (double value)
{
    return (value > 0.0 ? "+" : "") + juce::String (value, 1) + " dB";
}

// A value of 1 stands for 2000 ms, so 0.25 reads "500 ms".
juce::String ImageSliderComponent::MillisecondText (double value)
{
    return juce::String (static_cast<long long> (std::round (value * 2000.0))) + " ms";
}

// The value is a fraction of a whole note: 0.375 is 3 eighths and picks entry 2, "1/4 note
// (dotted)". Whatever is not 1 to 7 eighths, 1.0 included, reads "whole note".
juce::String ImageSliderComponent::NoteText (double value)
{
    const auto eighths = value * 8.0;
    for (int k = 1; k <= 7; ++k)
        if (NearlyEqual (eighths, static_cast<double> (k)))
            return kNoteNames[k - 1];
    return "whole note";
}

ImageSliderComponent::ImageSliderComponent (AudioPluginAudioProcessor& p)
    : processor (p)
{
    auto& tree = processor.parameterTree;

    juce::RangedAudioParameter* macros[] = { tree.main1, tree.main2, tree.main3 };
    for (size_t i = 0; i < macroAttachments.size(); ++i)
        macroAttachments[i] = std::make_unique<juce::SliderParameterAttachment> (*macros[i], dials[i]);

    // The order is fixed by the dials: entry i drives dial i + 4, so delayHighPassCutoff moves
    // dial 5, the one whose tooltip speaks of tape. Dial 3 is left out because its parameter
    // changes with the sync setting.
    juce::RangedAudioParameter* others[] = { tree.delayStereoWidth, tree.delayHighPassCutoff, tree.compressorThreshold, tree.trim,
                                             tree.delayWetLevel };
    for (size_t i = 0; i < otherAttachments.size(); ++i)
        otherAttachments[i] = std::make_unique<juce::SliderParameterAttachment> (*others[i], dials[i + 4]);

    for (int i = 0; i < kNumDials; ++i)
        lookAndFeel.SetDialSheet (i, SpriteSheet (kDials[i].sheet, kDials[i].frames, kDials[i].frameWidth, kDials[i].frameHeight));

    for (int i = 0; i < kNumDials; ++i)
    {
        auto& dial = GetDial (i);
        const auto name = juce::String (i);
        dial.setName (name);
        // The look finds a dial's sheet by component name, so this must be the same string that
        // setName received.
        lookAndFeel.RegisterDial (name, i);
        dial.setLookAndFeel (&lookAndFeel);
        dial.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        dial.setTextBoxStyle (juce::Slider::NoTextBox, false, 60, 20);
        // A slider attachment installs its own text function when it is built, so this has to come
        // after the attachments above. Dial 3 gets its final text function in
        // ChangeDelayTimeAttachment.
        dial.textFromValueFunction = i == kTrimDial ? &DecibelText : &PercentText;
        dial.setColour (juce::TooltipWindow::textColourId, juce::Colour (0xffc8c8c8));
        // Pixels of drag for the full range; a larger number makes the dial finer.
        dial.setMouseDragSensitivity (i < 3 ? kMacroDragDistance : kDialDragDistance);
        // The macro dials get no value bubble, since the labels under them show the value.
        if (i >= 3)
            dial.setPopupDisplayEnabled (true, true, nullptr, kPopupHoverTimeoutMs);
        dial.setWantsKeyboardFocus (true);
        // Key listeners are asked before the slider itself, which lets keyPressed claim the page
        // keys and pass the rest on.
        dial.addKeyListener (this);
        if (kDialTitles[i] != nullptr)
            dial.setTitle (kDialTitles[i]);
        addAndMakeVisible (dial);
    }

    for (size_t i = 0; i < fractions.size(); ++i)
        fractions[i] = { kDials[i].x, kDials[i].y, kDials[i].width, kDials[i].height };
    for (int i = 3; i < kNumDials; ++i)
    {
        GetDial (i).setTooltip (kDialTooltips[i - 3]);
        GetDial (i).setDescription (kDialTooltips[i - 3]);
    }

    // Clicks between the dials fall through to whatever lies behind, while the dials still receive
    // theirs.
    setInterceptsMouseClicks (false, true);
}

// Members are destroyed in reverse order, so lookAndFeel goes before the dials, which are declared
// first. The dials must let go of it here, or they would still refer to a look that is gone.
ImageSliderComponent::~ImageSliderComponent()
{
    for (auto& dial : dials)
    {
        dial.removeKeyListener (this);
        dial.setLookAndFeel (nullptr);
    }

    // Attachments unregister from their slider when destroyed, so they have to be released while
    // the dials exist.
    for (auto& attachment : otherAttachments)
        attachment.reset();
    unsyncedLengthAttachment.reset();
    syncedLengthAttachment.reset();
    for (auto& attachment : macroAttachments)
        attachment.reset();
}

void ImageSliderComponent::resized()
{
    for (size_t i = 0; i < dials.size(); ++i)
        dials[i].setBounds (fractions[i].In (getWidth(), getHeight()));
}

// Swaps the parameter behind one dial, together with the text format that suits its unit.
void ImageSliderComponent::ChangeDelayTimeAttachment (bool synced)
{
    auto& dial = GetDial (kDelayLengthDial);
    auto& tree = processor.parameterTree;

    if (synced)
    {
        // Both attachments go before the new one is built. Building it sets the dial's range and
        // value, and an old attachment still listening would write that value into the other
        // parameter.
        unsyncedLengthAttachment.reset();
        syncedLengthAttachment.reset();
        syncedLengthAttachment = std::make_unique<juce::SliderParameterAttachment> (*tree.delayLengthSynced, dial);
        // Set after the attachment, which would otherwise replace it with its own text function.
        dial.textFromValueFunction = &NoteText;
    }
    else
    {
        syncedLengthAttachment.reset();
        unsyncedLengthAttachment.reset();
        unsyncedLengthAttachment = std::make_unique<juce::SliderParameterAttachment> (*tree.delayLengthUnsynced, dial);
        dial.textFromValueFunction = &MillisecondText;
    }
}

void ImageSliderComponent::UpdateMainParamTooltips (bool secondScene)
{
    for (int i = 0; i < 3; ++i)
    {
        auto& dial = GetDial (i);
        dial.setTooltip (kMacroTooltips[secondScene ? 1 : 0][i]);
        dial.setDescription (kMacroTooltips[secondScene ? 1 : 0][i]);
        // A screen reader names a macro by the word under it.
        dial.setTitle (LabelComponent::WordFor (secondScene ? 1 : 0, i));
    }
}

bool ImageSliderComponent::keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent)
{
    // The slider moves itself by a step on the arrow keys; a page is a tenth of the range (or one
    // step where steps are coarser, as on the synced delay length).
    const auto page = key == juce::KeyPress::pageUpKey ? 1 : key == juce::KeyPress::pageDownKey ? -1 : 0;
    auto* dial = dynamic_cast<juce::Slider*> (originatingComponent);
    // Returning false hands the key on, so arrows, and page keys held with a modifier, keep their
    // usual handling.
    if (page == 0 || dial == nullptr || key.getModifiers().isAnyModifierKeyDown())
        return false;

    const auto range = dial->getRange();
    // A range of 0 to 1 without an interval moves by 0.1; with an interval of 0.125 it moves by
    // 0.125, because a smaller step could snap back to the old value.
    const auto step = std::max (dial->getInterval(), range.getLength() / 10.0);
    // The slider clamps the result to its range. The synchronous notification lets the attachment
    // pass the new value to the parameter before this returns.
    dial->setValue (dial->getValue() + page * step, juce::sendNotificationSync);
    return true;
}
