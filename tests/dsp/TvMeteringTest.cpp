#include "dsp/BiquadKernels.h"
#include "dsp/TvMetering.h"
#include "support/AllocationCounter.h"
#include "support/SimdTargetLoop.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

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

    for (int b = 0; b < 100; ++b)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < kBlockSize; ++i)
                block.setSample (c, i,
                                 amplitude
                                     * static_cast<float> (
                                         std::sin (juce::MathConstants<double>::twoPi * frequency * (b * kBlockSize + i) / kSampleRate)));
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
    EXPECT_GT (meter.GetLevel(), 0.0f);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < kBlockSize; ++i)
            ASSERT_EQ (block.getSample (c, i), input.getSample (c, i));

    auto empty = juce::dsp::AudioBlock<float> (block).getSubBlock (0, 0);
    meter.process (juce::dsp::ProcessContextReplacing<float> (empty));
    EXPECT_EQ (meter.GetLevel(), 0.0f);

    meter.reset();
    block.clear();
    Measure (meter, block);
    EXPECT_EQ (meter.GetLevel(), 0.0f);
}

// The channel-pair kernel filters as BiquadFilter does (the sum is ordered differently, so to
// double rounding, not bit for bit), one section and two in series, stereo and mono, on every
// instruction set: the TV meter's low-pass and the delay's feedback filters.
TEST (BiquadKernels, PairFiltersAsTheFilterDoesOnEveryTarget)
{
    using namespace BiquadParameters;
    juce::Random random (3);
    juce::AudioBuffer<float> input (2, 4 * kBlockSize);
    FillWithNoise (input, random);

    ForEachSimdTarget ([&] (const std::string&) {
        for (const int sections : { 1, 2 })
            for (const int channels : { 2, 1 })
            {
                SCOPED_TRACE (std::to_string (sections) + " section(s), " + std::to_string (channels) + " channel(s)");
                // The reference is the filter's own scalar arithmetic (its fast path would run a
                // stereo pair through this kernel itself).
                BiquadFilter filters[2];
                for (auto& filter : filters)
                {
                    filter.SetExactMath (true);
                    filter.prepare ({ kSampleRate, kBlockSize, 2 });
                }
                filters[0].UpdateParameters (HighPassParameters { 700.0, 0.7 });
                filters[1].UpdateParameters (LowPassParameters { 12000.0, 0.9 });
                BiquadKernels::StereoSection pair[2];
                for (int s = 0; s < 2; ++s)
                    for (int c = 0; c < 2; ++c)
                    {
                        const auto k = filters[s].GetCoefficients();
                        pair[s].SetCoefficients (c, k.b0, k.b1, k.b2, k.a1, k.a2);
                    }

                juce::AudioBuffer<float> expected, actual;
                expected.makeCopyOf (input);
                actual.makeCopyOf (input);
                for (int start = 0; start < input.getNumSamples(); start += kBlockSize)
                {
                    auto block = juce::dsp::AudioBlock<float> (expected).getSubBlock (static_cast<size_t> (start), kBlockSize);
                    for (int s = 0; s < sections; ++s)
                        filters[s].process (juce::dsp::ProcessContextReplacing<float> (block));
                    auto* left = actual.getWritePointer (0, start);
                    auto* right = channels == 2 ? actual.getWritePointer (1, start) : nullptr;
                    if (sections == 1)
                        BiquadKernels::Process (pair[0], left, right, kBlockSize);
                    else
                        BiquadKernels::ProcessCascade (pair[0], pair[1], left, right, kBlockSize);
                }

                for (int c = 0; c < channels; ++c)
                    for (int i = 0; i < input.getNumSamples(); ++i)
                        ASSERT_NEAR (actual.getSample (c, i), expected.getSample (c, i), 1.0e-6f) << "channel " << c << ", sample " << i;
            }
    });
}
