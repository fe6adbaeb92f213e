#include "dsp/Phaser.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr double kSampleRate = 48000.0;
constexpr std::size_t kBlockSize = 512;

PhaserParameters MakeParameters (int direction, std::uint64_t notchCount)
{
    PhaserParameters parameters;
    parameters.direction = direction;
    parameters.notchCount = notchCount;
    parameters.mix = 0.5f;
    parameters.lowerFrequency = 400.0f;
    parameters.upperFrequency = 12000.0f;
    parameters.stereoSpread = 0.0f;
    parameters.feedback = 0.0f;
    return parameters;
}

class PhaserFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        phaser.prepare ({ kSampleRate, static_cast<std::uint32_t> (kBlockSize), 2 });
        phaser.SetEnabledAtOnce (true);
        left.resize (kBlockSize);
        right.resize (kBlockSize);
    }

    // Processes one block of noise (same on both channels); the dry input stays in dryLeft.
    void ProcessNoiseBlock (const PhaserParameters& parameters)
    {
        for (std::size_t n = 0; n < kBlockSize; ++n)
            left[n] = right[n] = distribution (generator);
        dryLeft = left;

        phaser.ApplyParameters (parameters);
        float* channels[] = { left.data(), right.data() };
        juce::dsp::AudioBlock<float> block (channels, 2, kBlockSize);
        phaser.process (juce::dsp::ProcessContextReplacing<float> (block));
    }

    void Run (const PhaserParameters& parameters, std::size_t blocks)
    {
        for (std::size_t b = 0; b < blocks; ++b)
            ProcessNoiseBlock (parameters);
    }

    Phaser phaser;
    std::vector<float> left, right, dryLeft;
    std::mt19937 generator { 7 };
    std::uniform_real_distribution<float> distribution { -0.5f, 0.5f };
};

// Frequency of the deepest notch of output/input over one analysis frame, between lo and hi.
double FindNotch (const std::vector<float>& input, const std::vector<float>& output, std::size_t start, double lo, double hi)
{
    constexpr int kOrder = 12;
    constexpr std::size_t kSize = 1u << kOrder;
    juce::dsp::FFT fft (kOrder);
    juce::dsp::WindowingFunction<float> window (kSize, juce::dsp::WindowingFunction<float>::hann, false);

    auto spectrum = [&] (const std::vector<float>& signal) {
        std::vector<float> frame (2 * kSize, 0.0f);
        std::copy (signal.begin() + static_cast<long> (start), signal.begin() + static_cast<long> (start + kSize), frame.begin());
        window.multiplyWithWindowingTable (frame.data(), kSize);
        fft.performFrequencyOnlyForwardTransform (frame.data());
        return frame;
    };

    const auto in = spectrum (input);
    const auto out = spectrum (output);
    const double binWidth = kSampleRate / kSize;

    double bestRatio = 1.0e30;
    double bestFrequency = 0.0;
    for (auto k = static_cast<std::size_t> (lo / binWidth); k <= static_cast<std::size_t> (hi / binWidth); ++k)
    {
        double inPower = 0.0, outPower = 0.0; // power over five bins: a smoothed transfer estimate
        for (std::size_t j = k - 2; j <= k + 2; ++j)
        {
            inPower += static_cast<double> (in[j]) * in[j];
            outPower += static_cast<double> (out[j]) * out[j];
        }
        if (outPower / inPower < bestRatio)
        {
            bestRatio = outPower / inPower;
            bestFrequency = static_cast<double> (k) * binWidth;
        }
    }
    return bestFrequency;
}

struct SweepCase
{
    const char* name;
    int direction;
    float tempo;
};

class PhaserSweep : public PhaserFixture,
                    public ::testing::WithParamInterface<SweepCase>
{
};
} // namespace

// One notch (a single all-pass mixed half and half with the dry signal) in white noise: the
// notch found in the output spectrum follows the exponential sweep at the tempo-derived rate,
// rising for "Up" and falling for "Down", lagging by the filter's 63.5 ms frequency glide.
TEST_P (PhaserSweep, NotchFollowsTheTempoSyncedSweep)
{
    const auto& sweepCase = GetParam();
    phaser.tempo = sweepCase.tempo;
    const auto parameters = MakeParameters (sweepCase.direction, 1);
    const double lo = parameters.lowerFrequency, hi = parameters.upperFrequency;
    const double rate = 2.0 * (sweepCase.tempo / 240.0) / 1.0; // one notch: K / 2 bars per cycle
    const auto cycleSamples = static_cast<std::size_t> (kSampleRate / rate);
    const auto totalBlocks = 2 * cycleSamples / kBlockSize;

    std::vector<float> input, output;
    for (std::size_t b = 0; b < totalBlocks; ++b)
    {
        ProcessNoiseBlock (parameters);
        input.insert (input.end(), dryLeft.begin(), dryLeft.end());
        output.insert (output.end(), left.begin(), left.end());
    }

    // Expected all-pass frequency: the curved sawtooth, glided with the 63.5 ms one-pole.
    std::vector<double> expected (input.size());
    double glided = 1000.0;
    for (std::size_t n = 0; n < expected.size(); ++n)
    {
        const double phase = std::fmod (static_cast<double> (n + 1) * rate / kSampleRate, 1.0);
        const double shape = sweepCase.direction == 0 ? phase : 1.0 - phase;
        const double target = lo + (hi - lo) * (std::pow (1000.0, shape) - 1.0) / 999.0;
        glided += (target - glided) / (0.0635 * kSampleRate);
        expected[n] = glided;
    }

    // Second cycle, where the window is fully open.
    std::vector<double> found;
    for (const double phase : { 0.3, 0.4, 0.5, 0.6, 0.7, 0.75 })
    {
        const auto centre = cycleSamples + static_cast<std::size_t> (phase * static_cast<double> (cycleSamples));
        const double notch = FindNotch (input, output, centre - 2048, lo, 0.5 * hi);
        SCOPED_TRACE ("cycle phase " + std::to_string (phase));
        EXPECT_NEAR (std::log (notch / expected[centre]), 0.0, 0.08) << "found " << notch << " Hz, expected " << expected[centre] << " Hz";
        found.push_back (notch);
    }

    for (std::size_t i = 1; i < found.size(); ++i)
    {
        if (sweepCase.direction == 0)
            EXPECT_GT (found[i], found[i - 1]);
        else
            EXPECT_LT (found[i], found[i - 1]);
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P (Directions,
                          PhaserSweep,
                          ::testing::Values (SweepCase { "UpAt30Bpm", 0, 30.0f },
                                             SweepCase { "DownAt30Bpm", 1, 30.0f },
                                             SweepCase { "UpAt60Bpm", 0, 60.0f }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });
// clang-format on

// Mix 0, or an enable fade at 0, returns the input bit for bit, feedback and all.
TEST_F (PhaserFixture, MixOrFadeAtZeroIsBitTransparent)
{
    struct Case
    {
        float mix;
        bool enabled; // the fade at 1 or at 0
    };

    for (const auto& transparent : { Case { 0.0f, true }, Case { 0.5f, false } })
    {
        phaser.SetEnabledAtOnce (transparent.enabled);
        auto parameters = MakeParameters (0, 4);
        parameters.mix = transparent.mix;
        parameters.feedback = 0.6f;

        for (int b = 0; b < 20; ++b)
        {
            ProcessNoiseBlock (parameters);
            ASSERT_EQ (left, dryLeft) << "mix " << transparent.mix << ", enabled " << transparent.enabled << ", block " << b;
            ASSERT_EQ (right, dryLeft);
        }
    }
}

// Lowering the notch count fades the surplus notches out (half-second time constant, stepped once
// per channel and sample) and drops them once silent, while the others keep running.
TEST_F (PhaserFixture, LoweringNotchCountFadesNotchesOutThenRemovesThem)
{
    Run (MakeParameters (0, 4), 400);
    ASSERT_EQ (phaser.GetActiveNotchCount(), 4u);
    const float startFade = phaser.GetActiveNotch (3).fade;
    EXPECT_GT (startFade, 0.99f);

    // Blocks until the fade, decaying by (1 - 1 / (0.5 fs)) per channel and sample, falls below 0.0001.
    const double perBlock = 2.0 * kBlockSize * std::log (1.0 - 1.0 / (0.5 * kSampleRate));
    const auto removalBlock = static_cast<std::size_t> (std::ceil (std::log (1.0e-4 / startFade) / perBlock));

    const auto lowered = MakeParameters (0, 2);
    Run (lowered, 1);
    EXPECT_TRUE (phaser.GetActiveNotch (2).fadingOut);
    EXPECT_TRUE (phaser.GetActiveNotch (3).fadingOut);
    EXPECT_FALSE (phaser.GetActiveNotch (1).fadingOut);

    Run (lowered, removalBlock - 3);
    EXPECT_EQ (phaser.GetActiveNotchCount(), 4u);
    Run (lowered, 4);
    EXPECT_EQ (phaser.GetActiveNotchCount(), 2u);
    EXPECT_GT (phaser.GetActiveNotch (0).fade, 0.99f);
    EXPECT_GT (phaser.GetActiveNotch (1).fade, 0.99f);
}

// A direction change waits until the switch level has decayed below 0.0001 (about 0.92 / K
// seconds), then swaps every sweep shape at once and aligns the notches.
TEST_F (PhaserFixture, DirectionSwitchWaitsForTheSwitchLevel)
{
    Run (MakeParameters (0, 4), 200);
    ASSERT_FALSE (phaser.IsDirectionSwitchPending());
    const float level = phaser.GetSwitchLevel();
    ASSERT_GT (level, 0.99f);

    // Four steps per sample (one per notch), each channel restarting from the block's start.
    const double perBlock = 4.0 * kBlockSize * std::log (1.0 - 1.0 / (0.1 * kSampleRate));
    const auto switchBlock = static_cast<std::size_t> (std::ceil (std::log (1.0e-4 / level) / perBlock));
    EXPECT_NEAR (static_cast<double> (switchBlock * kBlockSize) / kSampleRate, 0.92 / 4.0, 0.02);

    const auto down = MakeParameters (1, 4);
    Run (down, switchBlock - 1);
    EXPECT_TRUE (phaser.IsDirectionSwitchPending());
    EXPECT_EQ (phaser.GetActiveNotch (0).sweepLfos[0].modulation, &LFO::Modulation::Saw);

    Run (down, 2);
    EXPECT_FALSE (phaser.IsDirectionSwitchPending());
    for (std::size_t i = 0; i < phaser.GetActiveNotchCount(); ++i)
    {
        const auto& notch = phaser.GetActiveNotch (i);
        for (std::size_t c = 0; c < 2; ++c)
        {
            EXPECT_EQ (notch.sweepLfos[c].modulation, &LFO::Modulation::SawInverted);
            EXPECT_EQ (notch.windowLfos[c].phase, phaser.GetActiveNotch (0).windowLfos[0].phase);
        }
    }
}

TEST_F (PhaserFixture, LowerFrequencyAboveUpperCollapsesTheSweep)
{
    auto parameters = MakeParameters (0, 2);
    parameters.lowerFrequency = 5000.0f;
    parameters.upperFrequency = 3000.0f;
    Run (parameters, 200);

    for (std::size_t i = 0; i < 2; ++i)
        for (std::size_t c = 0; c < 2; ++c)
            EXPECT_NEAR (phaser.GetActiveNotch (i).allPassFilters[c].GetFrequency(), 3000.0f, 0.5f);
}

TEST_F (PhaserFixture, ResetKeepsPhasesAndFadesAndNeedsPrepare)
{
    Run (MakeParameters (0, 3), 50);
    const double phase = phaser.GetActiveNotch (1).sweepLfos[1].phase;
    const float fade = phaser.GetActiveNotch (1).fade;

    phaser.reset();
    EXPECT_EQ (phaser.GetActiveNotch (1).sweepLfos[1].phase, phase);
    EXPECT_EQ (phaser.GetActiveNotch (1).fade, fade);

    // Unprepared after reset: the block passes untouched instead of touching freed memory.
    ProcessNoiseBlock (MakeParameters (0, 3));
    EXPECT_EQ (left, dryLeft);

    phaser.prepare ({ kSampleRate, static_cast<std::uint32_t> (kBlockSize), 2 });
    ProcessNoiseBlock (MakeParameters (0, 3));
    EXPECT_NE (left, dryLeft);
}

TEST_F (PhaserFixture, ProcessingAndUpdatesDoNotAllocate)
{
    Run (MakeParameters (0, 4), 2);

    AllocationCounter allocations;
    for (const std::uint64_t notchCount : { 4u, 12u, 1u, 4u })
    {
        auto parameters = MakeParameters (static_cast<int> (notchCount % 2), notchCount);
        parameters.feedback = 0.5f;
        Run (parameters, 30);
    }
    EXPECT_EQ (allocations.count(), 0);
}

// A setting that moves while the phaser runs reaches the sweeps: the stereo spread (the right
// channel's offset) and the tempo (the rate). Two phasers run the same noise; one of them gets the
// change after a few blocks, and from then on their outputs must part.
TEST (Phaser, SpreadAndTempoChangedWhileRunningReachTheSweeps)
{
    struct Case
    {
        const char* name;
        float spread, tempo; // the changed values (the start: spread 0, tempo 120)
    };
    const Case cases[] { { "stereo spread", 0.5f, 120.0f }, { "tempo", 0.0f, 90.0f } };

    for (const auto& test : cases)
    {
        SCOPED_TRACE (test.name);
        Phaser phasers[2];
        for (auto& phaser : phasers)
        {
            phaser.prepare ({ kSampleRate, static_cast<std::uint32_t> (kBlockSize), 2 });
            phaser.SetEnabledAtOnce (true);
            phaser.tempo = 120.0f;
        }

        std::mt19937 generator { 11 };
        std::uniform_real_distribution<float> distribution { -0.5f, 0.5f };
        float largestDifference = 0.0f;
        for (int b = 0; b < 16; ++b)
        {
            std::vector<float> noise (kBlockSize);
            for (auto& sample : noise)
                sample = distribution (generator);

            std::vector<float> outputs[2][2];
            for (int p = 0; p < 2; ++p)
            {
                auto parameters = MakeParameters (0, 4);
                if (p == 1 && b >= 8)
                {
                    parameters.stereoSpread = test.spread;
                    phasers[p].tempo = test.tempo;
                }
                outputs[p][0] = outputs[p][1] = noise;
                float* channels[] = { outputs[p][0].data(), outputs[p][1].data() };
                juce::dsp::AudioBlock<float> block (channels, 2, kBlockSize);
                phasers[p].ApplyParameters (parameters);
                phasers[p].process (juce::dsp::ProcessContextReplacing<float> (block));
            }

            for (int c = 0; c < 2; ++c)
                for (std::size_t n = 0; n < kBlockSize; ++n)
                {
                    const auto difference = std::abs (outputs[0][c][n] - outputs[1][c][n]);
                    if (b < 8)
                    {
                        ASSERT_EQ (difference, 0.0f) << "block " << b << ": the same settings gave different outputs";
                    }
                    largestDifference = std::max (largestDifference, difference);
                }
        }
        EXPECT_GT (largestDifference, 1.0e-3f) << "the change never reached the output";
    }
}
