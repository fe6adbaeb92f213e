// Every field the macros, the scene and the host controls set in the five settings records, for
// both scenes, with each macro at 0, 0.5 and 1 in turn (never two macros at the same value, so a
// field wired to the wrong macro fails as surely as one wired to P instead of 1 - P). The
// expected values are the mapping tables written out: R (a, b; x) = a + (b - a) x, and the skewed
// Rs (a, b, k; x) = a + (b - a) x^(1/k).

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "processor/PluginProcessor.h"
#include "support/ProcessorHarness.h"

namespace
{
// One set of control values in the parameters' own units. The test's cases fill it by position, so
// reordering the members would silently give values to the wrong controls.
struct Inputs
{
    double p1, p2, p3, amount;
    int delayMode;
    int phaserMode;
    bool bpmSync;
    double syncedLength, unsyncedLength, tone, wet, width;
    bool autoThreshold;
};

// Passing 1 - P as x makes a field fall as its macro rises: R (1.2, 18, 1 - P) runs from 18 at P =
// 0 down to 1.2 at P = 1.
double R (double a, double b, double x)
{
    return a + (b - a) * x;
}
// With k below 1 the curve stays near a for longer. For the attack, Rs (0.4, 30, 0.37231588, 0.5)
// raises 0.5 to the power 2.686, about 0.155, which gives 5 where the straight line would give
// 15.2. At x = 0 it returns exactly a without calling pow.
double Rs (double a, double b, double k, double x)
{
    return x > 0.0 ? a + (b - a) * std::pow (x, 1.0 / k) : a;
}

// The delay's mode table: cycle bars and cycle scale per mode.
double CycleBars (int mode)
{
    // Indices 1 and 3 are "Two-Tap" and "Ping-Pong" in the choice list of d_mode; the two simple
    // modes take one bar.
    return mode == 1 || mode == 3 ? 2.0 : 1.0;
}
double CycleScale (int mode)
{
    // Index 2, "Simple (early)", is the one mode whose cycle is shortened, to seven eighths.
    return mode == 2 ? 0.875 : 1.0;
}

using Actual = std::function<double (const AudioGraph&)>;
using Expected = std::function<double (const Inputs&)>;

// One row of the table: how to read the field from the live graph, and what it should be as a
// function of the inputs. The sunset column belongs to scene 0 and the garden column to scene 1.
struct Field
{
    const char* name;
    Actual actual;
    Expected sunset;
    Expected garden;
};

// For fields that must not follow any control: the inputs are ignored, so a field wired to a macro
// by mistake fails in the cases where that macro moves it off the constant. The value is captured
// by copy, since the function outlives this call.
Expected Constant (double value)
{
    return [value] (const Inputs&) { return value; };
}

// The argument is a member path, so nested fields such as low.threshold work too. The cast to
// double lets flags, modes and levels share one comparison.
#define CMP(f) [] (const AudioGraph& g) { return static_cast<double> (g.GetCompressorParameters().f); }
#define DLY(f) [] (const AudioGraph& g) { return static_cast<double> (g.GetDelayParameters().f); }
#define MBD(f) [] (const AudioGraph& g) { return static_cast<double> (g.GetMultibandCompressorParameters().f); }
#define PHS(f) [] (const AudioGraph& g) { return static_cast<double> (g.GetPhaserParameters().f); }
#define RVB(f) [] (const AudioGraph& g) { return static_cast<double> (g.GetReverbParameters().f); }
// The expression refers to the lambda's parameter by the name in. Its commas have to sit inside
// parentheses, as in R (0, 40, in.amount), or the preprocessor would split it into several
// arguments.
#define IN(expression) [] (const Inputs& in) { return static_cast<double> (expression); }

// A field is checked only if it has a row here, so a new field in a settings record needs one,
// with an expectation for both scenes. Take the first case, with P1 = 0 and an amount of 0.25: the
// compressor threshold is -R (0, 40, 0.25) = -10, and the high band's threshold is R (-40, -24, 1)
// = -24, which falls to -40 as P1 rises to 1. Where the two columns differ, the row also shows
// that switching the scene reaches that field.
const Field kFields[] = {
    // Compressor
    { "compressor threshold", CMP (threshold), IN (-R (0, 40, in.amount)), IN (-R (0, 40, in.amount)) },
    { "compressor ratio", CMP (ratio), Constant (4.734), Constant (3.298) },
    { "compressor attack", CMP (attack), IN (Rs (0.4, 30, 0.37231588, 1 - in.p2)), Constant (21.37) },
    { "compressor release", CMP (release), Constant (200), Constant (200) },
    { "compressor makeup", CMP (makeupGain), Constant (8), Constant (8) },
    { "compressor balance", CMP (stereoBalance), Constant (0.5), Constant (0.5) },
    { "side-chain quality", CMP (sideChainQuality), Constant (0.636), IN (R (0.05, 0.94, in.p2)) },
    { "side-chain frequency", CMP (sideChainFrequency), Constant (56.1), IN (R (50, 470, 1 - in.p2)) },
    { "compressor mix", CMP (mix), IN (R (0.5, 1, in.p2)), Constant (1) },
    { "auto threshold", CMP (autoThreshold), IN (in.autoThreshold), IN (in.autoThreshold) },
    { "detector", CMP (detector), Constant (0), Constant (0) },
    // Delay
    { "delay mode", DLY (mode), IN (in.delayMode), IN (in.delayMode) },
    { "tempo sync", DLY (tempoSync), IN (in.bpmSync), IN (in.bpmSync) },
    { "synced length", DLY (syncedLength), IN (in.syncedLength), IN (in.syncedLength) },
    { "unsynced length", DLY (unsyncedLength), IN (in.unsyncedLength), IN (in.unsyncedLength) },
    { "cycle scale", DLY (cycleScale), IN (CycleScale (in.delayMode)), IN (CycleScale (in.delayMode)) },
    { "cycle bars", DLY (cycleBars), IN (CycleBars (in.delayMode)), IN (CycleBars (in.delayMode)) },
    { "delay feedback", DLY (feedback), Constant (0.4821), Constant (0.8309) },
    { "modulation depth", DLY (modulationDepth), Constant (0), Constant (0) },
    { "modulation rate factor", DLY (modulationRateFactor), Constant (0), Constant (0) },
    { "delay tone", DLY (tone), IN (in.tone), IN (in.tone) },
    { "delay wet level", DLY (wetLevel), IN (in.wet), IN (in.wet) },
    { "delay stereo width", DLY (stereoWidth), IN (in.width), IN (in.width) },
    // Multiband compressor
    { "low/mid crossover", MBD (lowMidCrossover), Constant (150.53), Constant (150.53) },
    { "mid/high crossover", MBD (midHighCrossover), Constant (500), Constant (500) },
    { "low threshold", MBD (low.threshold), Constant (-28.94), Constant (-33.19) },
    { "low ratio", MBD (low.ratio), Constant (4.06), Constant (4.06) },
    { "low attack", MBD (low.attack), IN (R (1.2, 18, 1 - in.p2)), IN (R (1.2, 18, 1 - in.p2)) },
    { "low release", MBD (low.release), Constant (208.1), Constant (208.1) },
    { "low makeup", MBD (low.makeupGain), Constant (0), Constant (0) },
    { "low balance", MBD (low.stereoBalance), Constant (1), IN (R (0.5, 1, in.p2)) },
    { "mid threshold", MBD (mid.threshold), Constant (-23.4), Constant (-21.49) },
    { "mid ratio", MBD (mid.ratio), Constant (3), Constant (3) },
    { "mid attack", MBD (mid.attack), Constant (11.3), Constant (11.3) },
    { "mid release", MBD (mid.release), Constant (317.6), Constant (317.6) },
    { "mid makeup", MBD (mid.makeupGain), Constant (0), Constant (0) },
    { "mid balance", MBD (mid.stereoBalance), Constant (0.5), Constant (0.5) },
    { "high threshold", MBD (high.threshold), IN (R (-40, -24, 1 - in.p1)), IN (R (-40, -24, 1 - in.p1)) },
    { "high ratio", MBD (high.ratio), Constant (1.574), Constant (1.574) },
    { "high attack", MBD (high.attack), Constant (15.69), Constant (15.69) },
    { "high release", MBD (high.release), Constant (200), Constant (200) },
    { "high makeup", MBD (high.makeupGain), Constant (0), Constant (0) },
    { "high balance", MBD (high.stereoBalance), Constant (0.5), Constant (0.5) },
    // Phaser
    { "phaser direction", PHS (direction), IN (in.phaserMode), IN (in.phaserMode) },
    { "phaser rate", PHS (rate), Constant (0.1), Constant (0.1) },
    { "notch count", PHS (notchCount), Constant (4), Constant (4) },
    { "phaser mix", PHS (mix), Constant (0.5), IN (R (0, 0.5, in.p1)) },
    { "lower frequency", PHS (lowerFrequency), Constant (100), IN (R (50, 200, in.p2)) },
    { "upper frequency", PHS (upperFrequency), Constant (18000), Constant (18000) },
    { "stereo spread", PHS (stereoSpread), Constant (0), Constant (0) },
    { "phaser feedback", PHS (feedback), Constant (0), IN (R (0.38, 0.68, in.p1)) },
    // Reverb
    { "network feedback", RVB (networkFeedbackGain), IN (R (0.45, 0.8, in.p1)), IN (R (0.86, 0.92, 1 - in.p1)) },
    { "network size", RVB (networkSizeTarget), IN (R (0.5, 1, in.p1)), Constant (1) },
    { "diffusion size", RVB (diffusionSizeTarget), IN (R (0.6, 1, in.p1)), IN (R (0.6, 1, 1 - in.p1)) },
    { "reverb mix", RVB (mix), Constant (0.4255), IN (R (0.3, 0.5, 1 - in.p1)) },
    { "modulation depth target", RVB (networkModulationDepthTarget), Constant (0.702), IN (R (0.2, 0.6, in.p3)) },
    { "modulation rate", RVB (networkModulationRate), Constant (0.247), IN (R (0.2, 0.6, in.p3)) },
    { "early gain", RVB (earlyGain), IN (in.p3), IN (in.p3) },
    { "network low-pass quality", RVB (networkLowPassQuality), Constant (0.7), Constant (0.7) },
    { "network low-pass frequency", RVB (networkLowPassFrequency), Constant (18000), IN (R (8400, 12800, 1 - in.p1)) },
    { "network high-pass quality", RVB (networkHighPassQuality), IN (R (0.05, 0.7, 1 - in.p3)), Constant (0.7) },
    { "network high-pass frequency", RVB (networkHighPassFrequency), Constant (244.7), IN (R (190, 500, in.p2)) },
    { "early high-pass quality", RVB (earlyHighPassQuality), Constant (0.234), Constant (0.2367) },
};

#undef CMP
#undef DLY
#undef MBD
#undef PHS
#undef RVB
#undef IN
} // namespace

// Sets the controls from outside, runs one block so that the settings are rebuilt, then compares
// the records held by the graph with the table. Two scenes by four cases make eight passes over
// all the rows.
TEST (SettingsMapping, EveryFieldFollowsItsTableInBothScenes)
{
    // Each macro is 0, 0.5 and 1 in turn, never equal to another one; the host controls differ
    // from their defaults and from each other, and every delay mode appears once.
    const Inputs cases[] = {
        { 0.0, 0.5, 1.0, 0.25, 0, 1, true, 0.25, 0.75, 0.3, 0.6, 0.4, true },
        { 1.0, 0.0, 0.5, 0.75, 1, 0, false, 0.875, 0.375, 0.9, 0.2, 0.8, false },
        { 0.5, 1.0, 0.0, 1.0, 2, 1, true, 0.625, 0.125, 0.1, 0.95, 0.2, true },
        { 0.0, 1.0, 0.5, 0.0, 3, 0, false, 1.0, 1.0, 0.7, 0.35, 1.0, false },
    };

    for (const int scene : { 0, 1 })
    {
        // At 0.5 a macro and its reverse give the same result, so it is the cases at 0 and 1 that
        // tell P from 1 - P. Keep both ends for each macro when editing the cases.
        for (const auto& in : cases)
        {
            // A new instance for each pass, so that no setting carries over and hides a control
            // that has no effect.
            AudioPluginAudioProcessor processor;
            processor.prepareToPlay (48000.0, 256);
            // Values are handed over in the parameters' own units, so a choice is passed as its
            // index, up to 3 for d_mode, and not as a fraction.
            SetParameter (processor, "scene_select", static_cast<float> (scene));
            SetParameter (processor, "main_1", static_cast<float> (in.p1));
            SetParameter (processor, "main_2", static_cast<float> (in.p2));
            SetParameter (processor, "main_3", static_cast<float> (in.p3));
            // Despite its id this is an amount from 0 to 1, not a level: the table turns 0.75 into
            // a threshold of -30.
            SetParameter (processor, "c_threshold", static_cast<float> (in.amount));
            SetParameter (processor, "c_auto_threshold", in.autoThreshold ? 1.0f : 0.0f);
            SetParameter (processor, "d_mode", static_cast<float> (in.delayMode));
            SetParameter (processor, "p_mode", static_cast<float> (in.phaserMode));
            SetParameter (processor, "d_bpm_sync", in.bpmSync ? 1.0f : 0.0f);
            // The synced lengths in the cases are multiples of 0.125, and the other lengths and
            // widths lie within their ranges. A value that was snapped or clamped on the way in
            // would no longer match the input the table expects.
            SetParameter (processor, "d_length_synced", static_cast<float> (in.syncedLength));
            SetParameter (processor, "d_length_unsynced", static_cast<float> (in.unsyncedLength));
            // This control arrives in the delay's record as tone, unchanged, so the number
            // compared is the control's own value and not a frequency.
            SetParameter (processor, "d_high_pass_cutoff", static_cast<float> (in.tone));
            SetParameter (processor, "d_wet_level", static_cast<float> (in.wet));
            SetParameter (processor, "d_stereo_width", static_cast<float> (in.width));

            juce::AudioBuffer<float> buffer (2, 256);
            // A new AudioBuffer has undefined contents, so it is silenced before it is processed.
            buffer.clear();
            juce::MidiBuffer midi;
            processor.processBlock (buffer, midi); // the records are built at the start of a block

            for (const auto& field : kFields)
            {
                const auto expected = (scene == 0 ? field.sunset : field.garden) (in);
                // Read only after the block has run; before that the records would not yet reflect
                // the values set above.
                const auto actual = field.actual (processor.audioGraph);
                // The tolerance grows with the value: 1e-5 up to a magnitude of 1, but 0.18 at
                // 18000, where neighbouring floats are already about 0.002 apart. EXPECT rather
                // than ASSERT lets one run report every field that is off.
                EXPECT_NEAR (actual, expected, 1e-5 * std::max (1.0, std::abs (expected)))
                    << field.name << ", scene " << scene << ", P = " << in.p1 << " " << in.p2 << " " << in.p3 << ", amount " << in.amount
                    << ", delay mode " << in.delayMode;
            }
        }
    }
}
