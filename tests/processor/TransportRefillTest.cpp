// Host playback start to the compressor's history refill, end to end: the audio thread notices
// the transport, the editor's control timer hands the notification to the processor, and the next
// block's automatic threshold jumps to the level playing now instead of averaging four seconds of
// what came before. With no editor open nothing hands it on until a window opens.

#include <gtest/gtest.h>

#include "support/EditorHarness.h"
#include "support/TestSignals.h"

namespace
{
constexpr int kBlock = 512;
constexpr int kControl = AudioPluginAudioProcessorEditor::kControlTimer;

struct TransportRefill : ::testing::Test
{
    void SetUp() override
    {
        auto& processor = *harness.processor;
        processor.setPlayHead (&playHead);
        processor.setNonRealtime (true);
        processor.prepareToPlay (48000.0, kBlock);
        SetParameter (processor, "c_auto_threshold", 1.0f);

        // Four seconds and more of quiet material with the transport stopped: the threshold
        // settles on the quiet level.
        Play (400, 0.01f);
    }

    /** `blocks` blocks of noise at `amplitude`; returns the automatic threshold afterwards. */
    float Play (int blocks, float amplitude)
    {
        juce::AudioBuffer<float> buffer (2, kBlock);
        juce::MidiBuffer midi;
        for (int b = 0; b < blocks; ++b)
        {
            FillWithNoise (buffer, random, amplitude);
            harness.processor->processBlock (buffer, midi);
        }
        return Threshold();
    }

    float Threshold() { return harness.processor->audioGraph.GetCompressor().GetEffectiveThreshold(); }

    EditorHarness harness;
    TestPlayHead playHead;
    juce::Random random { 17 };
};

// The loud part is 34 dB above the quiet one; the threshold follows the level 1:1. Three blocks
// of averaging move it by well under 3 dB, a refill by far more than 10.
constexpr float kAveragedDrift = 3.0f;
constexpr float kRefillJump = 10.0f;
} // namespace

TEST_F (TransportRefill, WithTheEditorOpenTheNextBlockAfterTheTimerTickRefills)
{
    harness.Open();
    harness.Tick (kControl); // nothing queued yet
    const auto quiet = Threshold();

    playHead.playing = true;
    Play (1, 0.5f); // the start is noticed in this block
    harness.Tick (kControl);
    EXPECT_TRUE (harness.processor->audioGraph.GetCompressor().IsHistoryRefillPending());
    EXPECT_GT (Play (1, 0.5f) - quiet, kRefillJump);
    EXPECT_FALSE (harness.processor->audioGraph.GetCompressor().IsHistoryRefillPending());

    // Stopping and starting again refills again.
    playHead.playing = false;
    Play (1, 0.01f);
    harness.Tick (kControl);
    Play (400, 0.01f);
    const auto quietAgain = Threshold();
    playHead.playing = true;
    Play (1, 0.5f);
    harness.Tick (kControl);
    EXPECT_GT (Play (1, 0.5f) - quietAgain, kRefillJump);
}

TEST_F (TransportRefill, WithTheEditorClosedTheHistoryWaitsForTheNextWindow)
{
    const auto quiet = Threshold();
    playHead.playing = true;
    const auto averaged = Play (3, 0.5f);
    EXPECT_LT (averaged - quiet, kAveragedDrift) << "refilled without an editor to hand the start on";
    EXPECT_FALSE (harness.processor->audioGraph.GetCompressor().IsHistoryRefillPending());

    // The first control tick of a window that opens later delivers the start.
    harness.Open();
    harness.Tick (kControl);
    EXPECT_TRUE (harness.processor->audioGraph.GetCompressor().IsHistoryRefillPending());
    EXPECT_GT (Play (1, 0.5f) - averaged, kRefillJump - kAveragedDrift);
}
