/*
 * Feeds generated audio through the meter and checks the level it reports: sines for its frequency
 * response, then noise, an empty block and silence for the edge cases. Measure processes the
 * buffer in place, so comparing it with a copy shows whether the audio was altered.
 */
#include "dsp/TvMetering.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double kSampleRate = 48000.0;
constexpr int kBlockSize = 512;

void Measure (TvMetering& meter, juce::AudioBuffer<float>& buffer)
{
    juce::dsp::AudioBlock<float> block (buffer);
    meter.process (juce::dsp::ProcessContextReplacing<float> (block));
}

// Runs a sine through the meter for a second and returns the level of the last block.
float MeterSine (float frequency, float amplitude)
{
    TvMetering meter;
    meter.prepare ({ kSampleRate, kBlockSize, 2 });
    juce::AudioBuffer<float> block (2, kBlockSize);

    // A hundred blocks are about 1.07 s, time for the filter's start-up to die away. Half a period
    // of 50 Hz is 480 samples, so the last block of 512 is sure to hold a crest.
    for (int b = 0; b < 100; ++b)
    {
        // The sample index runs on across blocks (block 1 starts at 512); restarting the phase
        // would put jumps into the tone.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < kBlockSize; ++i)
                block.setSample (c, i, amplitude * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * frequency * (b * kBlockSize + i) / kSampleRate)));
        Measure (meter, block);
    }
    return meter.GetLevel();
}
} // namespace

// The level is the peak after a 250 Hz low-pass (q 0.7): a bass tone reads at its amplitude, a
// 1 kHz tone about 24 dB lower (second-order roll-off, |H| = 1 / √((1 − 16)² + (4 / 0.7)²)).
TEST (TvMetering, ReadsTheLowEndOnly)
{
    const struct
    {
        float frequency;
        float expectedGain;
        float tolerance;
    } cases[] { { 50.0f, 1.0f, 0.03f }, { 1000.0f, 0.0623f, 0.01f } };

    for (const auto& testCase : cases)
        EXPECT_NEAR (MeterSine (testCase.frequency, 0.8f), 0.8f * testCase.expectedGain, 0.8f * testCase.tolerance) << testCase.frequency;
}

TEST (TvMetering, SilenceAndEmptyBlocksReadZeroAndAudioIsUntouched)
{
    TvMetering meter;
    meter.prepare ({ kSampleRate, kBlockSize, 2 });

    juce::Random random (17);
    juce::AudioBuffer<float> block (2, kBlockSize);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < kBlockSize; ++i)
            block.setSample (c, i, random.nextFloat() - 0.5f);
    const juce::AudioBuffer<float> input (block);

    {
        AllocationCounter counter;
        Measure (meter, block);
        EXPECT_EQ (counter.count(), 0);
    }
    // Must be above zero here, so that the zero after the empty block is a new reading.
    EXPECT_GT (meter.GetLevel(), 0.0f);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < kBlockSize; ++i)
            ASSERT_EQ (block.getSample (c, i), input.getSample (c, i));

    auto empty = juce::dsp::AudioBlock<float> (block).getSubBlock (0, 0);
    meter.process (juce::dsp::ProcessContextReplacing<float> (empty));
    EXPECT_EQ (meter.GetLevel(), 0.0f);

    // Clears what the filter still holds from the noise; its ringing would otherwise show in the
    // silent block.
    meter.reset();
    block.clear();
    Measure (meter, block);
    EXPECT_EQ (meter.GetLevel(), 0.0f);
}
