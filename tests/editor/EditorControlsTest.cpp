// The sprite-sheet controls: value texts, the frame each control draws, the radio groups and the
// delay-length dial that follows "Dly: BPM Sync".

#include <gtest/gtest.h>

#include <limits>

#include "EmbeddedResources.h"
#include "editor/ImageMeterComponent.h"
#include "editor/ToggleButtonLookAndFeel.h"
#include "support/EditorHarness.h"

namespace
{
juce::Image DecodeSheet (const unsigned char* data, int size)
{
    // The image format is recognised from the bytes themselves, so the sheet needs no file name or
    // type passed in with it.
    return juce::ImageFileFormat::loadFrom (data, static_cast<size_t> (size));
}

/** Frame k of a sheet, as its own RGB image. */
juce::Image FrameOf (const juce::Image& sheet, int k, int width, int height)
{
    // Frames are stacked top to bottom, so frame k begins at row k * height: frame 24 of a sheet
    // with 193-pixel frames begins at row 4632. The RGB format matches what DrawAtFrameSize draws
    // into, so the two compare like for like.
    return sheet.getClippedImage ({ 0, k * height, width, height }).convertedToFormat (juce::Image::RGB);
}

/** Largest per-channel difference between two equally sized images. */
int MaxDifference (const juce::Image& a, const juce::Image& b)
{
    // The size is taken from a alone, so b has to be at least as large. Alpha is not compared.
    int worst = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y);
            const auto q = b.getPixelAt (x, y);
            // The channels are bytes but are subtracted as ints, so a darker first pixel does not
            // wrap round: 10 - 250 is -240 and counts as 240.
            worst = std::max ({ worst, std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                std::abs (p.getBlue() - q.getBlue()) });
        }
    return worst;
}

/** The frame among `count` that `drawn` shows (the closest one). */
int WhichFrame (const juce::Image& drawn, const juce::Image& sheet, int count, int width, int height)
{
    // 256 is more than two byte channels can differ by (255), so frame 0 is taken as the first
    // candidate whatever it looks like. On a tie the lower frame stays, since only a strictly
    // smaller difference replaces it.
    int best = -1, bestDifference = 256;
    for (int k = 0; k < count; ++k)
    {
        const auto difference = MaxDifference (drawn, FrameOf (sheet, k, width, height));
        if (difference < bestDifference)
        {
            best = k;
            bestDifference = difference;
        }
    }
    // Being the closest is not enough: every channel of every pixel has to be within 2 levels of
    // the frame. Anything else gives -1, which equals no expected frame, so a blank or wrongly
    // scaled drawing fails the test instead of passing as its nearest neighbour.
    return bestDifference <= 2 ? best : -1;
}

/** Draws a component at its sheet's frame size, so the drawn pixels can be compared with a frame. */
template <typename DrawFunction>
juce::Image DrawAtFrameSize (int width, int height, DrawFunction draw)
{
    // The software image type keeps the pixels in ordinary memory, where getPixelAt can read them
    // back, and the image starts out cleared, so whatever draw leaves unpainted has a known
    // colour.
    juce::Image image (juce::Image::RGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    draw (g);
    return image;
}
} // namespace

TEST (EditorControls, ValueTextsFollowTheDocumentedFormats)
{
    struct Case
    {
        juce::String (*format) (double);
        double value;
        const char* text;
    };
    // The milliseconds are the value times 2000, so 0.25 reads 500 and 0.00025 gives 0.5, which
    // rounds up to 1. Decibels carry a plus sign only above zero. A note value that is not one of
    // the eighths, such as 0.3, falls back to "whole note".
    const Case cases[] = {
        { &ImageSliderComponent::PercentText, 0.5, "50.0 %" },
        { &ImageSliderComponent::PercentText, 0.333, "33.3 %" },
        { &ImageSliderComponent::PercentText, 0.0, "0.0 %" },
        { &ImageSliderComponent::DecibelText, 2.0, "+2.0 dB" },
        { &ImageSliderComponent::DecibelText, 0.5, "+0.5 dB" },
        { &ImageSliderComponent::DecibelText, 0.0, "0.0 dB" },
        { &ImageSliderComponent::DecibelText, -3.0, "-3.0 dB" },
        { &ImageSliderComponent::DecibelText, -12.0, "-12.0 dB" },
        { &ImageSliderComponent::MillisecondText, 0.25, "500 ms" },
        { &ImageSliderComponent::MillisecondText, 0.1, "200 ms" },
        { &ImageSliderComponent::MillisecondText, 0.00025, "1 ms" }, // half away from zero
        { &ImageSliderComponent::NoteText, 0.125, "1/8 note" },
        { &ImageSliderComponent::NoteText, 0.25, "1/4 note" },
        { &ImageSliderComponent::NoteText, 0.375, "1/4 note (dotted)" },
        { &ImageSliderComponent::NoteText, 0.5, "1/2 note" },
        { &ImageSliderComponent::NoteText, 0.625, "5/8 note" },
        { &ImageSliderComponent::NoteText, 0.75, "3/4 note" },
        { &ImageSliderComponent::NoteText, 0.875, "7/8 note" },
        { &ImageSliderComponent::NoteText, 1.0, "whole note" },
        { &ImageSliderComponent::NoteText, 0.3, "whole note" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.format (c.value), juce::String (c.text)) << c.value;
}

// The formats themselves are checked above; this checks that each dial of an open editor has been
// given the right one: decibels for the trim, percent for the wet level and the first macro.
// Asking for a text does not move the dial.
TEST (EditorControls, DialsShowTheirValueTextsThroughTheEditor)
{
    EditorHarness harness;
    auto& dials = harness.Open().GetDials();

    auto& trim = dials.GetDial (ImageSliderComponent::kTrimDial);
    EXPECT_EQ (trim.getTextFromValue (0.5), "+0.5 dB");
    EXPECT_EQ (trim.getTextFromValue (-12.0), "-12.0 dB");
    EXPECT_EQ (dials.GetDial (8).getTextFromValue (0.333), "33.3 %");
    EXPECT_EQ (dials.GetDial (0).getTextFromValue (0.5), "50.0 %");
}

TEST (EditorControls, MacroDialDrawsFramesZeroMiddleAndLast)
{
    EditorHarness harness;
    auto& dials = harness.Open().GetDials();
    auto& dial = dials.GetDial (0);
    const auto sheet = DecodeSheet (assets_dial_1_spritesheet_jpg, assets_dial_1_spritesheet_jpg_size);

    // The sheet has 50 frames, numbered 0 to 49. The middle of the range lies between two of them
    // (0.5 * 49 = 24.5) and has to show the lower one.
    const std::pair<double, int> cases[] = { { 0.0, 0 }, { 0.5, 24 }, { 1.0, 49 } };
    for (const auto& [proportionOfRange, frame] : cases)
    {
        const auto proportion = static_cast<float> (proportionOfRange);
        // The look and feel is called directly with the position, so this part does not depend on
        // the dial's own value. 263 by 193 is the size of one frame, which keeps scaling out of
        // the pixel comparison.
        const auto drawn = DrawAtFrameSize (263, 193, [&] (juce::Graphics& g) {
            dials.GetLookAndFeel().drawRotarySlider (g, 0, 0, 263, 193, proportion, 0.0f, 1.0f, dial);
        });
        EXPECT_EQ (WhichFrame (drawn, sheet, 50, 263, 193), frame) << proportion;
    }

    // Through the slider: its value at the parameter's maximum is the last frame.
    dial.setValue (dial.getMaximum());
    // The editor's layout gave the dial another size; it has to fill the image exactly, or the
    // drawn frame would be scaled and match nothing.
    dial.setBounds (0, 0, 263, 193);
    const auto atSize = DrawAtFrameSize (263, 193, [&] (juce::Graphics& g) { dial.paintEntireComponent (g, false); });
    EXPECT_EQ (WhichFrame (atSize, sheet, 50, 263, 193), 49);
}

TEST (EditorControls, ButtonFramesFollowModeStateAndPress)
{
    struct Case
    {
        // The first two are fixed when the look and feel is built, the other three are passed on
        // each call to FrameFor.
        bool momentary, inverted, toggle, highlighted, down;
        int frame;
    };
    // A plain toggle shows 0 when on, 1 when on and held, 2 when off and held, 3 when off.
    // Inverted swaps on and off, so off shows 0 and on shows 3. A momentary button ignores its
    // toggle state: 0 at rest, 1 under the mouse, 2 while held, and held wins over the mouse.
    const Case cases[] = {
        { false, false, true, false, false, 0 }, { false, false, true, false, true, 1 },
        { false, false, false, false, true, 2 }, { false, false, false, false, false, 3 },
        { false, false, false, true, false, 3 }, { false, false, true, true, false, 0 }, // mouse-over ignored
        { false, true, false, false, false, 0 }, { false, true, true, false, false, 3 },
        { false, true, false, false, true, 1 },  { true, false, false, false, false, 0 },
        { true, false, true, true, false, 1 },   { true, false, false, true, false, 1 },
        { true, false, true, false, true, 2 },   { true, false, false, true, true, 2 },
    };
    for (const auto& c : cases)
    {
        ToggleButtonLookAndFeel lookAndFeel ({}, 10, 10, c.momentary, c.inverted);
        EXPECT_EQ (lookAndFeel.FrameFor (c.toggle, c.highlighted, c.down), c.frame)
            << c.momentary << c.inverted << c.toggle << c.highlighted << c.down;
    }
}

// A bypass button's toggle state is on when the effect is off, so its picture has to be the
// inverted one: parameter 0 shows the lit frame 0, parameter 1 shows frame 3.
TEST (EditorControls, BypassButtonsShowOnWhileTheirEffectRuns)
{
    EditorHarness harness;
    auto& buttons = harness.Open().GetButtons();
    auto& reverbBypass = buttons.GetButton (0);
    reverbBypass.setBounds (0, 0, 71, 59);
    const auto sheet = DecodeSheet (assets_button_1_spritesheet_jpg, assets_button_1_spritesheet_jpg_size);
    // Draws the button anew on each call, so the result reflects its state at that moment.
    const auto frameShown = [&] {
        return WhichFrame (DrawAtFrameSize (71, 59, [&] (juce::Graphics& g) { reverbBypass.paintEntireComponent (g, false); }), sheet, 4,
                           71, 59);
    };

    SetParameter (*harness.processor, "r_bypass", 0.0f);
    EXPECT_FALSE (reverbBypass.getToggleState());
    EXPECT_EQ (frameShown(), 0);
    SetParameter (*harness.processor, "r_bypass", 1.0f);
    EXPECT_TRUE (reverbBypass.getToggleState());
    EXPECT_EQ (frameShown(), 3);
}

namespace
{
/** Counts the gestures and value changes a parameter reports to its host. */
struct ParameterSpy : juce::AudioProcessorParameter::Listener
{
    // The parameter keeps a pointer to this listener until the destructor takes it off again, so
    // the parameter has to outlive the spy.
    explicit ParameterSpy (juce::AudioProcessorParameter& p)
        : parameter (p)
    {
        parameter.addListener (this);
    }
    ~ParameterSpy() override { parameter.removeListener (this); }
    void parameterValueChanged (int, float) override { ++changes; }
    // Only the start of a gesture is counted; its end adds nothing, so one complete click counts
    // as 1.
    void parameterGestureChanged (int, bool starting) override { gestures += starting ? 1 : 0; }

    juce::AudioProcessorParameter& parameter;
    int changes = 0, gestures = 0;
};
} // namespace

TEST (EditorControls, RadioGroupsFollowClicksAndHostChangesWithoutEcho)
{
    EditorHarness harness;
    auto& buttons = harness.Open().GetButtons();
    auto& mode = harness.FindParameter ("d_mode");

    {
        // Each block has a spy of its own, so its counts start from zero and leave out the changes
        // made by the blocks before it.
        ParameterSpy spy (mode);
        buttons.GetButton (10).setToggleState (true, juce::sendNotificationSync); // as a click does
        EXPECT_EQ (harness.Parameter ("d_mode"), 2.0f);
        // The click has to reach the host as a single gesture. Switching the other buttons of the
        // group off must not open more of them.
        EXPECT_EQ (spy.gestures, 1);
        for (int i : { 8, 9, 11 })
            EXPECT_FALSE (buttons.GetButton (i).getToggleState()) << i;
        EXPECT_EQ (buttons.GetButton (8).getComponentID(), "delay_pattern");
    }
    {
        ParameterSpy spy (mode);
        SetParameter (*harness.processor, "d_mode", 3.0f); // from the host
        EXPECT_EQ (spy.changes, 1);                        // only the host's own change
        // The buttons follow the host's change silently. If they wrote the value back, the host
        // would see a gesture, and a second change, that no user made.
        EXPECT_EQ (spy.gestures, 0);
        EXPECT_TRUE (buttons.GetButton (11).getToggleState());
        for (int i : { 8, 9, 10 })
            EXPECT_FALSE (buttons.GetButton (i).getToggleState()) << i;
    }
    {
        // Clicking the active button keeps it on and the value unchanged.
        ParameterSpy spy (mode);
        // triggerClick only posts the click, so the messages have to be delivered before the state
        // is read.
        buttons.GetButton (11).triggerClick();
        DeliverPendingMessages();
        EXPECT_TRUE (buttons.GetButton (11).getToggleState());
        EXPECT_EQ (harness.Parameter ("d_mode"), 3.0f);
    }

    // The two-button groups in both directions.
    buttons.GetButton (7).setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (harness.Parameter ("v_processing_parameter"), 1.0f);
    // Now the host moves the group back, and the button that was on has to go off without being
    // clicked.
    SetParameter (*harness.processor, "v_processing_parameter", 0.0f);
    EXPECT_TRUE (buttons.GetButton (6).getToggleState());
    EXPECT_FALSE (buttons.GetButton (7).getToggleState());

    buttons.GetButton (14).setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (harness.Parameter ("p_mode"), 1.0f);
    SetParameter (*harness.processor, "p_mode", 0.0f);
    EXPECT_TRUE (buttons.GetButton (13).getToggleState());
}

TEST (EditorControls, CompressionMeterMapsGainReductionToLeds)
{
    std::atomic<float> level { 0.0f };
    ImageMeterComponent meter ({}, false, true);
    // Twelve frames cover -15 to 0 dB, and the meter runs backwards: no reduction is frame 0 and
    // the full 15 dB is frame 11.
    meter.Configure (&level, 37, 176, 12, -15.0f, 0.0f);

    // Half the range, -7.5 dB, gives frame 6. Levels beyond either end stay on the end frames: -20
    // dB still shows 11, and +3 dB shows 0.
    const std::pair<float, int> cases[] = { { 0.0f, 0 }, { -7.5f, 6 },  { -15.0f, 11 }, { -20.0f, 11 },
                                            { 3.0f, 0 }, { -1.36f, 1 }, { -4.09f, 3 } };
    for (const auto& [db, frame] : cases)
    {
        // The meter holds a pointer to this atomic and reads it on each NextFrame, so storing a
        // value is enough. The atomic is declared before the meter and therefore outlives it.
        level = db;
        EXPECT_EQ (meter.NextFrame(), frame) << db;
    }
}

TEST (EditorControls, NonFiniteLevelsShowTheMeterAtRestAndTheMeterRecovers)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();

    // The compression meter rests with no LED lit (no reduction).
    std::atomic<float> reduction { 0.0f };
    ImageMeterComponent compression ({}, false, true);
    compression.Configure (&reduction, 37, 176, 12, -15.0f, 0.0f);
    for (const auto bad : { nan, inf, -inf })
    {
        reduction = bad;
        EXPECT_EQ (compression.NextFrame(), 0) << bad;
        // A good level after each bad one shows that nothing of the bad value was kept.
        reduction = -7.5f;
        EXPECT_EQ (compression.NextFrame(), 6) << bad;
    }

    // The output meter falls towards silence as it does when the sound stops, and a glide that
    // caught a NaN starts again from the bottom.
    std::atomic<float> level { -15.0f };
    ImageMeterComponent output ({}, true, false);
    output.Configure (&level, 244, 30, 17, -60.0f, 0.0f);
    // -15 dB is three quarters of the way from -60 to 0, which is frame 12 of 0 to 16.
    EXPECT_EQ (output.NextFrame(), 12);
    for (const auto bad : { nan, inf, -inf })
    {
        level = bad;
        // The output meter glides, so the exact frame depends on how far it has already fallen in
        // earlier rounds. What holds for all three values is that it never rises above the 12 it
        // started from, not even for positive infinity.
        const auto frame = output.NextFrame();
        EXPECT_GE (frame, 0) << bad;
        EXPECT_LE (frame, 12) << bad;
    }
    // Puts the NaN straight into the glide's own state. Every comparison with NaN is false, so a
    // glide that merely compared and stepped down could stay stuck there; the next finite level
    // has to bring it back.
    output.displayedLevel = nan;
    level = -60.0f;
    EXPECT_EQ (output.NextFrame(), 0);
    level = -15.0f;
    EXPECT_EQ (output.NextFrame(), 12);
}

TEST (EditorControls, OutputMeterFallsHalfADecibelPerPaintAndRisesAtOnce)
{
    std::atomic<float> level { 0.0f };
    ImageMeterComponent meter ({}, true, false);
    meter.Configure (&level, 244, 30, 17, -60.0f, 0.0f);

    // The first paint jumps straight to the top frame, which puts the displayed level at 0 dB for
    // the fall that follows.
    EXPECT_EQ (meter.NextFrame(), 16);
    level = -60.0f;
    int paints = 0;
    // The limit of 1000 paints ends the loop if the meter stops falling, so that a fault shows as
    // a failed count and not as a hang.
    while (meter.displayedLevel > -60.0f && paints < 1000)
    {
        const auto before = meter.displayedLevel;
        meter.NextFrame();
        EXPECT_NEAR (before - meter.displayedLevel, 0.5f, 1e-4f);
        ++paints;
    }
    // 60 dB at half a decibel per paint takes 60 / 0.5 = 120 paints.
    EXPECT_EQ (paints, 120); // 3 s at 40 paints a second
    EXPECT_EQ (meter.NextFrame(), 0);

    level = -15.0f; // a rise is shown at once
    EXPECT_EQ (meter.NextFrame(), 12);
}

TEST (EditorControls, DelayLengthDialRebindsWithBpmSync)
{
    EditorHarness harness;
    // Set before the editor opens, so that the dial is bound to the unsynced length from the
    // start, without a control tick.
    SetParameter (*harness.processor, "d_bpm_sync", 0.0f);
    auto& editor = harness.Open();
    auto& dial = editor.GetDials().GetDial (ImageSliderComponent::kDelayLengthDial);

    const auto moveDialTo = [&] (double proportion) {
        // Goes through the dial's own range, whichever parameter it is bound to at the time. The
        // synchronous notification means the parameter has its new value when this returns.
        dial.setValue (dial.proportionOfLengthToValue (proportion), juce::sendNotificationSync);
    };

    // Unsynced: the dial drives "d_length_unsynced" and speaks milliseconds.
    EXPECT_EQ (dial.getTextFromValue (0.1), "200 ms");
    // Both lengths are remembered, because moving the dial may change only the parameter it is
    // bound to at that moment.
    const auto syncedBefore = harness.Parameter ("d_length_synced");
    moveDialTo (0.2);
    EXPECT_EQ (harness.Parameter ("d_length_synced"), syncedBefore);
    const auto unsyncedValue = harness.Parameter ("d_length_unsynced");
    // 0.125 + 0.2 * 0.875 = 0.3.
    EXPECT_NEAR (unsyncedValue, 0.125 + 0.2 * (1.0 - 0.125), 1e-6); // a fifth of the way along 0.125 .. 1

    // The first control tick binds it again (the remembered state starts as synced).
    harness.Tick (AudioPluginAudioProcessorEditor::kControlTimer);
    EXPECT_EQ (dial.getTextFromValue (0.1), "200 ms");

    SetParameter (*harness.processor, "d_bpm_sync", 1.0f);
    // The dial changes over on the control tick, so the tick has to come before its texts and
    // range are checked.
    harness.Tick (AudioPluginAudioProcessorEditor::kControlTimer);
    EXPECT_EQ (dial.getTextFromValue (0.375), "1/4 note (dotted)");
    EXPECT_EQ (dial.getTextFromValue (1.0), "whole note");
    moveDialTo (0.9);
    // 0.125 + 0.9 * 0.875 = 0.9125, which is 7.3 eighths; the nearest step is 7 eighths, 0.875.
    EXPECT_EQ (harness.Parameter ("d_length_synced"), 0.875f); // 0.9125, snapped to eighths
    EXPECT_EQ (harness.Parameter ("d_length_unsynced"), unsyncedValue);

    SetParameter (*harness.processor, "d_bpm_sync", 0.0f);
    harness.Tick (AudioPluginAudioProcessorEditor::kControlTimer);
    EXPECT_EQ (dial.getTextFromValue (0.25), "500 ms");
}

TEST (EditorControls, EveryControlCarriesItsTooltip)
{
    EditorHarness harness;
    auto& editor = harness.Open();

    // Indexed by dial number. The first three are the macros, whose tips depend on the scene and
    // come from macroTips, so their empty entries here are never read.
    const char* const dialTips[] = { nullptr,
                                     nullptr,
                                     nullptr,
                                     "Delay length",
                                     "Width of stereo delay patterns",
                                     "Tape delay emulation that degrades sound quality over time",
                                     "Absolute/relative compressor threshold and mix",
                                     "Output gain trim",
                                     "Wet delay level" };
    // Indexed by scene, then by macro dial.
    const char* const macroTips[2][3] = {
        { "Reverb spaciousness with high-frequency dynamics control", "Compressor responsiveness and strength",
          "Reverb roominess with low-frequency compensation" },
        { "Reverb intimacy and phaser strength", "Compressor sensitivity to kicks and bass with low-end width control",
          "Reverb evolution over time" },
    };
    // Indexed by button number, so the order has to follow the buttons' own.
    const char* const buttonTips[] = {
        "Reverb bypass",
        "Phaser bypass",
        "Delay bypass",
        "Compressor bypass",
        "Multiband compressor bypass",
        "Automatically set compressor threshold using current input level",
        "Visualise dry input audio",
        "Visualise processed output audio",
        "Simple delay",
        "Two-tap stereo delay",
        "Shortened delay for making complex, off-beat rhythms",
        "Ping-pong stereo delay",
        "Synchronise delay to project BPM",
        "8-pole phaser that sweeps upwards infinitely",
        "8-pole phaser that sweeps downwards infinitely",
        "Eject current scene disc",
        "Reduce high-frequency content",
    };
    // Adding a control without adding its tip here stops the build, and the loops below cannot run
    // past the tables.
    static_assert (std::size (buttonTips) == ToggleButtonComponent::kNumButtons);
    static_assert (std::size (dialTips) == ImageSliderComponent::kNumDials);

    for (int i = 0; i < ToggleButtonComponent::kNumButtons; ++i)
        EXPECT_EQ (editor.GetButtons().GetButton (i).getTooltip(), buttonTips[i]) << "button " << i;
    for (int scene : { 0, 1 })
    {
        // Switches the macro tips to the scene before they are read. The other six dials are
        // checked in both scenes too, since the switch must leave them alone.
        editor.GetDials().UpdateMainParamTooltips (scene == 1);
        for (int i = 0; i < ImageSliderComponent::kNumDials; ++i)
            EXPECT_EQ (editor.GetDials().GetDial (i).getTooltip(), i < 3 ? macroTips[scene][i] : dialTips[i])
                << "dial " << i << ", scene " << scene;
    }
}
