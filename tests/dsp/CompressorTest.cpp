#include "dsp/Compressor.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
constexpr double kSampleRate = 48000.0;
constexpr std::size_t kBlockSize = 512;

// Static curve: reduction in dB for a detector level in dB.
double ExpectedReduction (double levelDb, double thresholdDb, double ratio)
{
    const double over = levelDb - thresholdDb;
    return over > 0.0 ? -(over - over / ratio) : 0.0;
}

double ToDb (double gain)
{
    return 20.0 * std::log10 (gain);
}

CompressorParameters MakeParameters (float threshold, float ratio, int detector = 0)
{
    CompressorParameters parameters;
    parameters.threshold = threshold;
    parameters.ratio = ratio;
    parameters.attack = 1.0f;
    parameters.release = 50.0f;
    parameters.makeupGain = 0.0f;
    parameters.stereoBalance = 0.0f;
    parameters.mix = 1.0f;
    parameters.autoThreshold = false;
    parameters.detector = detector;
    return parameters;
}

// Drives a compressor with a stereo signal (left, right) as both its input and its side-chain.
class CompressorFixture : public ::testing::Test
{
protected:
    void Prepare (Compressor& compressor, std::uint32_t maximumBlockSize = kBlockSize)
    {
        compressor.prepare ({ kSampleRate, maximumBlockSize, 2 });
        left.resize (maximumBlockSize);
        right.resize (maximumBlockSize);
        sideLeft.resize (maximumBlockSize);
        sideRight.resize (maximumBlockSize);
    }

    // Tone amplitude per channel: a 2 kHz cosine, one period per 0.5 ms peak window, peaking on a
    // window's first sample, so the peak detector reads the amplitude exactly.
    void ProcessBlock (Compressor& compressor, float leftAmplitude, float rightAmplitude, std::size_t count = kBlockSize)
    {
        for (std::size_t n = 0; n < count; ++n, ++clock)
        {
            const auto tone = static_cast<float> (std::cos (2.0 * M_PI * static_cast<double> (clock % 24) / 24.0));
            left[n] = sideLeft[n] = leftAmplitude * tone;
            right[n] = sideRight[n] = rightAmplitude * tone;
        }
        dryLeft.assign (left.begin(), left.begin() + static_cast<long> (count));
        dryRight.assign (right.begin(), right.begin() + static_cast<long> (count));

        float* side[] = { sideLeft.data(), sideRight.data() };
        compressor.SetSideChain (juce::dsp::AudioBlock<float> (side, 2, count));
        float* channels[] = { left.data(), right.data() };
        juce::dsp::AudioBlock<float> block (channels, 2, count);
        compressor.process (juce::dsp::ProcessContextReplacing<float> (block));
    }

    static float Peak (const std::vector<float>& samples, std::size_t count)
    {
        float peak = 0.0f;
        for (std::size_t n = samples.size() - count; n < samples.size(); ++n)
            peak = std::max (peak, std::abs (samples[n]));
        return peak;
    }

    // Milliseconds from now until the envelope has covered 63.2 % of the way from `from` to `to`.
    double TimeToCover (Compressor& compressor, float amplitude, double from, double to)
    {
        const double mark = from + (1.0 - std::exp (-1.0)) * (to - from);
        constexpr std::size_t kStep = 8;
        for (std::size_t n = kStep; n < static_cast<std::size_t> (kSampleRate); n += kStep)
        {
            ProcessBlock (compressor, amplitude, amplitude, kStep);
            if ((to < from) == (compressor.GetGainReduction() <= mark))
                return 1000.0 * static_cast<double> (n) / kSampleRate;
        }
        return -1.0;
    }

    std::vector<float> left, right, sideLeft, sideRight, dryLeft, dryRight;
    std::size_t clock = 0;
};

struct CurveCase
{
    float threshold;
    float ratio;
    float levelDb;
    int detector;
};

class CompressorCurve : public CompressorFixture,
                        public ::testing::WithParamInterface<CurveCase>
{
};
} // namespace

// Steady tones settle on the static curve, both in the envelope and in the output level.
TEST_P (CompressorCurve, SteadyToneSettlesOnTheStaticCurve)
{
    const auto& curve = GetParam();
    Compressor compressor (false);
    Prepare (compressor);
    compressor.ApplyParameters (MakeParameters (curve.threshold, curve.ratio, curve.detector));

    const auto amplitude = static_cast<float> (std::pow (10.0, curve.levelDb / 20.0));
    for (int b = 0; b < 60; ++b)
        ProcessBlock (compressor, amplitude, amplitude);

    // Peak reads the amplitude, RMS a sine's amplitude / sqrt 2.
    const double detectedDb = curve.levelDb + (curve.detector == 1 ? ToDb (std::sqrt (0.5)) : 0.0);
    const double reduction = ExpectedReduction (detectedDb, curve.threshold, curve.ratio);
    EXPECT_NEAR (compressor.GetGainReduction(), reduction, 0.05);
    // Balance 0 and identical channels: the whole signal is mid and is compressed.
    EXPECT_NEAR (ToDb (Peak (left, 240)), curve.levelDb + reduction, 0.1);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P (Curve,
                          CompressorCurve,
                          ::testing::Values (CurveCase { -20.0f, 4.0f, -6.0f, 0 },
                                             CurveCase { -20.0f, 4.0f, -30.0f, 0 },
                                             CurveCase { -10.0f, 2.0f, 0.0f, 0 },
                                             CurveCase { -30.0f, 10.0f, -3.0f, 0 },
                                             CurveCase { -24.0f, 1.0f, -3.0f, 0 },
                                             CurveCase { -20.0f, 4.734f, -6.0f, 1 },
                                             CurveCase { -12.0f, 3.0f, -15.0f, 1 }));
// clang-format on

// The peak detector refreshes every 0.5 ms window, the RMS detector every 15 ms (0.75 of its
// 20 ms window). With zero attack and release the envelope shows each refresh directly.
TEST_F (CompressorFixture, DetectorsRefreshAtTheirWindowRates)
{
    struct Case
    {
        int detector;
        std::size_t period;
    };

    for (const auto& refresh : { Case { 0, 24 }, Case { 1, 720 } })
    {
        Compressor compressor (false);
        Prepare (compressor);
        auto parameters = MakeParameters (-60.0f, 4.0f, refresh.detector);
        parameters.attack = 0.0f;
        parameters.release = 0.0f;
        compressor.ApplyParameters (parameters);

        // A slowly rising level, so that every refresh changes the reduction.
        std::vector<std::size_t> changes;
        float previous = 0.0f;
        for (std::size_t n = 0; n < 4000; ++n)
        {
            const float level = 0.01f + 0.0002f * static_cast<float> (n);
            float samples[2] = { level, level };
            float* side[] = { &samples[0], &samples[1] };
            compressor.SetSideChain (juce::dsp::AudioBlock<float> (side, 2, 1));
            float out[2] = { level, level };
            float* channels[] = { &out[0], &out[1] };
            juce::dsp::AudioBlock<float> block (channels, 2, 1);
            compressor.process (juce::dsp::ProcessContextReplacing<float> (block));

            if (std::abs (compressor.GetGainReduction() - previous) > 1.0e-4f)
                changes.push_back (n + 1);
            previous = compressor.GetGainReduction();
        }

        SCOPED_TRACE ("detector " + std::to_string (refresh.detector));
        ASSERT_GT (changes.size(), 3u);
        for (std::size_t i = 1; i < changes.size(); ++i)
            EXPECT_EQ (changes[i] - changes[i - 1], refresh.period);
    }
}

// Attack and release are the times the envelope takes to cover 63 % of a change, measured from
// a step in level (plus the peak detector's 0.5 ms window).
TEST_F (CompressorFixture, AttackAndReleaseTimeConstants)
{
    for (const auto& [attack, release] : { std::pair { 10.0f, 100.0f }, std::pair { 30.0f, 200.0f } })
    {
        Compressor compressor (false);
        Prepare (compressor);
        clock = 0;
        auto parameters = MakeParameters (-30.0f, 10.0f);
        parameters.attack = attack;
        parameters.release = release;
        compressor.ApplyParameters (parameters);
        const double full = ExpectedReduction (0.0, -30.0, 10.0);

        for (int b = 0; b < 400; ++b)
            ProcessBlock (compressor, 0.0f, 0.0f, 24); // silence, whole detector windows
        SCOPED_TRACE ("attack " + std::to_string (attack) + " ms, release " + std::to_string (release) + " ms");
        EXPECT_NEAR (TimeToCover (compressor, 1.0f, 0.0, full), attack + 0.5, 0.2 + 0.01 * attack);

        for (int b = 0; b < 1000; ++b)
            ProcessBlock (compressor, 1.0f, 1.0f, 24);
        ASSERT_NEAR (compressor.GetGainReduction(), full, 0.01);
        EXPECT_NEAR (TimeToCover (compressor, 0.0f, full, 0.0), release + 0.5, 0.2 + 0.01 * release);
    }
}

// Forced zero reduction releases towards 0 dB at the release rate whatever the side-chain says.
TEST_F (CompressorFixture, ForcedZeroReductionReleasesAtTheReleaseRate)
{
    Compressor compressor (false);
    Prepare (compressor);
    auto parameters = MakeParameters (-30.0f, 10.0f);
    parameters.release = 150.0f;
    compressor.ApplyParameters (parameters);
    for (int b = 0; b < 50; ++b)
        ProcessBlock (compressor, 1.0f, 1.0f);
    const double start = compressor.GetGainReduction();
    ASSERT_LT (start, -20.0);

    compressor.forceZeroReduction = true;
    EXPECT_NEAR (TimeToCover (compressor, 1.0f, start, 0.0), 150.0, 1.5);
    for (int b = 0; b < 200; ++b)
        ProcessBlock (compressor, 1.0f, 1.0f);
    EXPECT_GT (compressor.GetGainReduction(), -0.001f);
    EXPECT_NEAR (Peak (left, 240), 1.0f, 1.0e-3f);
}

// The balance decides what is compressed: (1 - balance) of the mid plus balance of the side.
// The detector hears the same share, and makeup only lifts the compressed share. Each case feeds a
// pure mid (L = R) or pure side (L = -R) tone at 0 dB into a -30 dB threshold, ratio 10.
TEST_F (CompressorFixture, StereoBalanceSelectsWhatIsCompressed)
{
    struct Case
    {
        float balance;
        bool side;
        float ratio;
        float makeupDb;
    };

    // clang-format off
    for (const auto& balanceCase : { Case { 0.0f, true, 10.0f, 0.0f },   // side untouched
                                     Case { 1.0f, false, 10.0f, 0.0f },  // mid untouched
                                     Case { 0.0f, false, 10.0f, 0.0f },
                                     Case { 1.0f, true, 10.0f, 6.0f },
                                     Case { 0.5f, false, 10.0f, 0.0f },
                                     Case { 0.5f, true, 1.0f, 0.0f },    // no reduction: unity
                                     Case { 0.5f, false, 1.0f, 8.0f } }) // 0.5 (1 + 10^(8/20))
    // clang-format on
    {
        Compressor compressor (false);
        Prepare (compressor);
        auto parameters = MakeParameters (-30.0f, balanceCase.ratio);
        parameters.stereoBalance = balanceCase.balance;
        parameters.makeupGain = balanceCase.makeupDb;
        compressor.ApplyParameters (parameters);

        for (int b = 0; b < 60; ++b)
            ProcessBlock (compressor, 1.0f, balanceCase.side ? -1.0f : 1.0f);

        const double share = balanceCase.side ? balanceCase.balance : 1.0 - balanceCase.balance;
        const double reduction = share > 0.0 ? ExpectedReduction (ToDb (share), -30.0, balanceCase.ratio) : 0.0;
        const double makeup = std::pow (10.0, balanceCase.makeupDb / 20.0);
        const double expected = share * std::pow (10.0, reduction / 20.0) * makeup + (1.0 - share);

        SCOPED_TRACE ("balance " + std::to_string (balanceCase.balance) + (balanceCase.side ? ", side" : ", mid") + ", ratio "
                      + std::to_string (balanceCase.ratio) + ", makeup " + std::to_string (balanceCase.makeupDb));
        EXPECT_NEAR (Peak (left, 240), expected, 2.0e-3 * expected);
        EXPECT_NEAR (Peak (right, 240), expected, 2.0e-3 * expected);
        if (juce::exactlyEqual (share, 0.0))
        {
            for (std::size_t n = 0; n < kBlockSize; ++n)
                ASSERT_NEAR (left[n], dryLeft[n], 1.0e-6f);
        }
    }
}

TEST_F (CompressorFixture, MixFadeAtZeroIsBitTransparent)
{
    Compressor compressor (true);
    Prepare (compressor);
    auto parameters = MakeParameters (-40.0f, 20.0f);
    parameters.makeupGain = 12.0f;
    parameters.mix = 1.0f;
    compressor.ApplyParameters (parameters);
    compressor.SetEnabled (false);

    for (int b = 0; b < 20; ++b)
    {
        ProcessBlock (compressor, 0.9f, -0.3f);
        ASSERT_EQ (left, dryLeft);
        ASSERT_EQ (right, dryRight);
    }
    EXPECT_LT (compressor.GetGainReduction(), -20.0f) << "the envelope still runs behind the fade";
}

// The makeup gain is 10^(dB / 20) of whatever the setting is for each block, on both paths, as
// it moves from block to block and back to a value it had before. A quiet tone far under the
// threshold, the same on both sides, is not compressed, so the output is the input times the
// makeup.
TEST_F (CompressorFixture, MakeupGainFollowsItsSettingFromBlockToBlock)
{
    for (const bool exact : { false, true })
    {
        Compressor compressor (true);
        compressor.SetExactMath (exact);
        Prepare (compressor, 32);
        compressor.SetEnabledAtOnce (true);
        auto parameters = MakeParameters (0.0f, 4.0f);
        for (const float makeupDb : { 5.0f, 5.0f, 0.0f, -3.5f, 12.0f, 5.0f })
        {
            parameters.makeupGain = makeupDb;
            compressor.ApplyParameters (parameters);
            ProcessBlock (compressor, 0.1f, 0.1f, 24);
            EXPECT_NEAR (Peak (left, 24) / 0.1f, std::pow (10.0, makeupDb / 20.0), 1.0e-5)
                << makeupDb << " dB, " << (exact ? "exact" : "fast") << " path";
        }
    }
}

// Turning the automatic threshold on rebuilds the level history from the first block, so the
// threshold jumps to 0.5 threshold + level + 15 dB; after that it follows ~4 s of history.
TEST_F (CompressorFixture, AutoThresholdJumpsOnRefillThenAverages)
{
    Compressor compressor (false);
    Prepare (compressor);
    auto parameters = MakeParameters (-20.0f, 4.0f);
    compressor.ApplyParameters (parameters);
    for (int b = 0; b < 4; ++b)
        ProcessBlock (compressor, 0.5f, 0.5f);
    EXPECT_EQ (compressor.GetEffectiveThreshold(), -20.0f);

    parameters.autoThreshold = true;
    compressor.ApplyParameters (parameters);
    ProcessBlock (compressor, 0.5f, 0.5f);
    EXPECT_NEAR (compressor.GetEffectiveThreshold(), -10.0 + ToDb (0.5) + 15.0, 1.0e-3);

    // A level change moves the average by one block in ~375 (4 s of 512-sample blocks) ...
    ProcessBlock (compressor, 0.05f, 0.05f);
    EXPECT_NEAR (compressor.GetEffectiveThreshold(), -10.0 + ToDb (0.5) + 15.0, 0.05);
    for (int b = 0; b < 400; ++b)
        ProcessBlock (compressor, 0.05f, 0.05f);
    EXPECT_NEAR (compressor.GetEffectiveThreshold(), -10.0 + ToDb (0.05) + 15.0, 1.0e-3);

    // ... unless a refill is requested (host playback start), which jumps at once.
    compressor.RequestHistoryRefill();
    ProcessBlock (compressor, 0.8f, 0.8f);
    EXPECT_NEAR (compressor.GetEffectiveThreshold(), -10.0 + ToDb (0.8) + 15.0, 1.0e-3);
    EXPECT_FALSE (compressor.IsHistoryRefillPending());
}

// Blocks longer than the 4 s history leave a history of one entry: the threshold follows each block.
TEST_F (CompressorFixture, HugeBlocksKeepAOneEntryHistory)
{
    Compressor compressor (false);
    Prepare (compressor, static_cast<std::uint32_t> (5 * kSampleRate));
    EXPECT_EQ (compressor.GetHistorySize(), 1u);

    auto parameters = MakeParameters (-30.0f, 4.0f);
    parameters.autoThreshold = true;
    compressor.ApplyParameters (parameters);
    for (const float amplitude : { 0.1f, 0.5f, 0.9f })
    {
        ProcessBlock (compressor, amplitude, amplitude, 4800);
        EXPECT_NEAR (compressor.GetEffectiveThreshold(), -15.0 + ToDb (amplitude) + 15.0, 1.0e-3);
    }
}

TEST_F (CompressorFixture, ProcessDoesNotAllocate)
{
    Compressor compressor (true);
    Prepare (compressor);
    compressor.SetEnabled (true);
    ProcessBlock (compressor, 0.5f, 0.2f);

    AllocationCounter allocations;
    for (const int detector : { 0, 1 })
    {
        auto parameters = MakeParameters (-20.0f, 4.0f, detector);
        parameters.autoThreshold = detector == 1;
        compressor.ApplyParameters (parameters);
        for (int b = 0; b < 20; ++b)
            ProcessBlock (compressor, 0.5f, 0.2f, b % 2 == 0 ? kBlockSize : 100);
        compressor.forceZeroReduction = true;
        ProcessBlock (compressor, 0.5f, 0.2f);
        compressor.forceZeroReduction = false;
    }
    EXPECT_EQ (allocations.count(), 0);
}
