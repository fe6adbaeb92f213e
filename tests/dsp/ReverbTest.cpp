#include "dsp/DiffusionStep.h"
#include "dsp/FDN.h"
#include "dsp/MatrixOperations.h"
#include "dsp/Reverb.h"
#include "dsp/ReverbRandom.h"
#include "support/AllocationCounter.h"
#include "support/ScopedReverbSeed.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr double kSampleRate = 48000.0;
constexpr int kBlockSize = 512;

using Matrix = juce::dsp::Matrix<float>;

Matrix Product (const Matrix& a, const Matrix& b)
{
    Matrix result (a.getNumRows(), b.getNumColumns());
    for (size_t i = 0; i < a.getNumRows(); ++i)
        for (size_t k = 0; k < b.getNumColumns(); ++k)
            for (size_t j = 0; j < a.getNumColumns(); ++j)
                result (i, k) += a (i, j) * b (j, k);
    return result;
}

Matrix Transposed (const Matrix& m)
{
    Matrix result (m.getNumColumns(), m.getNumRows());
    for (size_t i = 0; i < m.getNumRows(); ++i)
        for (size_t j = 0; j < m.getNumColumns(); ++j)
            result (j, i) = m (i, j);
    return result;
}

// Reverberation time from the backward-integrated energy (Schroeder) of a multichannel impulse
// response, by a straight-line fit between the two given levels below the start, in seconds.
double DecayTime (const juce::AudioBuffer<float>& response, double fromDb, double toDb)
{
    const auto n = response.getNumSamples();
    std::vector<double> energy (static_cast<size_t> (n) + 1, 0.0);
    for (int i = n - 1; i >= 0; --i)
    {
        double e = 0.0;
        for (int c = 0; c < response.getNumChannels(); ++c)
            e += static_cast<double> (response.getSample (c, i)) * response.getSample (c, i);
        energy[static_cast<size_t> (i)] = energy[static_cast<size_t> (i) + 1] + e;
    }

    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    int count = 0;
    for (int i = 0; i < n; ++i)
    {
        const auto db = 10.0 * std::log10 (energy[static_cast<size_t> (i)] / energy[0] + 1.0e-30);
        if (db <= fromDb && db >= toDb)
        {
            const auto t = i / kSampleRate;
            sx += t;
            sy += db;
            sxx += t * t;
            sxy += t * db;
            ++count;
        }
    }

    const auto slope = (count * sxy - sx * sy) / (count * sxx - sx * sx); // dB per second
    return -60.0 / slope;
}
} // namespace

// The recursive fill gives a true Hadamard matrix for powers of two (H Hᵀ = n I) and, for six,
// the symmetric pattern with zeros that the diffusion stages mix with.
TEST (MatrixOperations, RecursiveHadamardFill)
{
    for (const size_t size : { 1u, 2u, 4u, 8u })
    {
        Matrix h (size, size);
        MatrixOperations::FillHadamardMatrixRecursive (h, size, 0, 0);
        const auto gram = Product (h, Transposed (h));
        for (size_t i = 0; i < size; ++i)
            for (size_t j = 0; j < size; ++j)
                EXPECT_EQ (gram (i, j), i == j ? static_cast<float> (size) : 0.0f) << size;
    }

    // clang-format off
    const float expected[6][6] { { 1, 1, 0, 1, 1, 0 },
                                 { 1, -1, -1, 1, -1, -1 },
                                 { 0, -1, 1, 0, -1, 1 },
                                 { 1, 1, 0, -1, -1, 0 },
                                 { 1, -1, -1, -1, 1, 1 },
                                 { 0, -1, 1, 0, 1, -1 } };
    // clang-format on
    Matrix six (6, 6);
    MatrixOperations::FillHadamardMatrixRecursive (six, 6, 0, 0);

    const DiffusionStep<6> stage (100.0f);
    const auto scale = 1.0f / std::sqrt (6.0f);
    for (size_t i = 0; i < 6; ++i)
        for (size_t j = 0; j < 6; ++j)
        {
            EXPECT_EQ (six (i, j), expected[i][j]) << i << ", " << j;
            EXPECT_FLOAT_EQ (stage.GetMixingMatrix() (i, j), expected[i][j] * scale);
        }
}

TEST (MatrixOperations, NonAllocatingMultiplyAddsTheProduct)
{
    juce::Random random (4);
    Matrix a (7, 5), b (5, 3), result (7, 3);
    for (auto* m : { &a, &b, &result })
        for (size_t i = 0; i < m->getNumRows(); ++i)
            for (size_t j = 0; j < m->getNumColumns(); ++j)
                (*m) (i, j) = random.nextFloat() - 0.5f;

    const auto before = result;
    const auto product = Product (a, b);
    {
        AllocationCounter counter;
        MatrixOperations::NonAllocatingMultiply (result, a, b);
        EXPECT_EQ (counter.count(), 0);
    }

    for (size_t i = 0; i < 7; ++i)
        for (size_t k = 0; k < 3; ++k)
            EXPECT_NEAR (result (i, k), before (i, k) + product (i, k), 1.0e-5f);
}

// The feedback matrix is a Householder reflection I − 2vvᵀ with v positive: symmetric,
// orthogonal (so the network's energy is only lost by gain and filters), trace N − 2.
TEST (FDN, FeedbackMatrixIsAnOrthogonalHouseholderReflection)
{
    const FDN<12> network;
    const auto& h = network.GetFeedbackMatrix();
    const auto gram = Product (h, Transposed (h));

    float trace = 0.0f;
    for (size_t i = 0; i < 12; ++i)
    {
        trace += h (i, i);
        for (size_t j = 0; j < 12; ++j)
        {
            EXPECT_NEAR (gram (i, j), i == j ? 1.0f : 0.0f, 1.0e-5f);
            EXPECT_FLOAT_EQ (h (i, j), h (j, i));
            if (i != j)
            {
                EXPECT_LT (h (i, j), 0.0f);
            }
        }
    }
    EXPECT_NEAR (trace, 10.0f, 1.0e-5f);
}

// Line lengths come from the seed counter: every instance's first prepare uses seeds 11..22 and
// gives the same lengths, the next prepare 23..34 and new lengths, each inside its slot.
TEST (FDN, SeedCounterAdvancesAcrossPrepares)
{
    const juce::dsp::ProcessSpec spec { kSampleRate, kBlockSize, 12 };
    FDN<12> first, second;
    first.prepare (spec);
    second.prepare (spec);
    EXPECT_EQ (first.GetSeedCounter(), 22u);

    constexpr size_t slots[12] { 0, 2, 4, 6, 8, 10, 1, 3, 5, 7, 9, 11 };
    const auto span = 125.0 / 12.0;
    std::vector<float> firstLengths;
    for (size_t c = 0; c < 12; ++c)
    {
        EXPECT_EQ (first.GetLineDelay (c), second.GetLineDelay (c));
        const auto ms = first.GetLineDelay (c) / kSampleRate * 1000.0;
        EXPECT_GE (ms, 75.0 + span * static_cast<double> (slots[c]));
        EXPECT_LE (ms, 75.0 + span * static_cast<double> (slots[c] + 1));
        EXPECT_EQ (first.GetLineLength (c), static_cast<int> (std::ceil (first.GetLineDelay (c))) + 302);
        firstLengths.push_back (first.GetLineDelay (c));
    }

    first.prepare (spec);
    EXPECT_EQ (first.GetSeedCounter(), 34u);
    int changed = 0;
    for (size_t c = 0; c < 12; ++c)
        changed += juce::exactlyEqual (first.GetLineDelay (c), firstLengths[c]) ? 0 : 1;
    EXPECT_EQ (changed, 12);
}

// An orthogonal network with uniform loop gain g and no other losses decays at 20·log10(g) dB per
// pass; with passes between 75 and 200 ms the reverberation time lies between the two bounds.
TEST (FDN, DecayTimeFollowsTheFeedbackGain)
{
    for (const auto gain : { 0.5f, 0.7f, 0.85f })
    {
        FDN<12> network;
        network.prepare ({ kSampleRate, kBlockSize, 12 });
        network.feedbackGain = gain;
        network.lowPassFrequency = 20000.0f;
        network.lowPassQuality = 0.5f;
        network.highPassFrequency = 5.0f;
        network.highPassQuality = 0.5f;
        network.modulationDepthCurrent = network.modulationDepthTarget = 0.0f;
        network.sizeCurrent = network.sizeTarget = 1.0f;

        const auto passLossDb = -20.0 * std::log10 (static_cast<double> (gain));
        const auto shortest = 60.0 / passLossDb * 0.075;
        const auto longest = 60.0 / passLossDb * 0.200;

        juce::AudioBuffer<float> response (12, static_cast<int> (kSampleRate * std::min (8.0, longest * 0.75)));
        response.clear();
        for (int c = 0; c < 12; ++c)
            response.setSample (c, 0, 1.0f);
        ProcessInBlocks (network, response, kBlockSize);

        const auto t60 = DecayTime (response, -5.0, -35.0);
        std::printf ("[ measured ] network T60 at gain %.2f: %.2f s (bounds %.2f to %.2f s)\n", gain, t60, shortest, longest);
        EXPECT_GT (t60, shortest) << "gain " << gain;
        EXPECT_LT (t60, longest) << "gain " << gain;
    }
}

namespace
{
struct ReverbRig
{
    explicit ReverbRig (const ReverbParameters& settings = {})
    {
        reverb.prepare ({ kSampleRate, kBlockSize, 2 });
        reverb.ApplyParameters (settings);
        reverb.idle = false;
        reverb.SetEnabled (true);
    }

    Reverb reverb;
};

// The graph's settings at the two ends of the macro range.
ReverbParameters ShortRoom()
{
    ReverbParameters p; // "okinawa sunset", Parameter 1 at 0
    p.networkFeedbackGain = 0.45f;
    p.networkSizeTarget = 0.5f;
    p.diffusionSizeTarget = 0.6f;
    p.mix = 1.0f;
    p.networkModulationDepthTarget = 0.702f;
    p.networkModulationRate = 0.247f;
    p.earlyGain = 0.5f;
    p.networkLowPassQuality = 0.7f;
    p.networkLowPassFrequency = 18000.0f;
    p.networkHighPassQuality = 0.7f;
    p.networkHighPassFrequency = 244.7f;
    p.earlyHighPassQuality = 0.234f;
    return p;
}

ReverbParameters LongHall()
{
    ReverbParameters p; // "garden of eden", Parameter 1 at 0
    p.networkFeedbackGain = 0.92f;
    p.networkSizeTarget = 1.0f;
    p.diffusionSizeTarget = 1.0f;
    p.mix = 1.0f;
    p.networkModulationDepthTarget = 0.6f;
    p.networkModulationRate = 0.6f;
    p.earlyGain = 1.0f;
    p.networkLowPassQuality = 0.7f;
    p.networkLowPassFrequency = 12800.0f;
    p.networkHighPassQuality = 0.7f;
    p.networkHighPassFrequency = 190.0f;
    p.earlyHighPassQuality = 0.2367f;
    return p;
}
} // namespace

// Mix 0, or the fade at 0, passes the input bit for bit.
TEST (Reverb, TransparentAtMixZeroOrFadeZero)
{
    for (const auto muteByMix : { true, false })
    {
        auto settings = LongHall();
        settings.mix = muteByMix ? 0.0f : 1.0f;
        ReverbRig rig (settings);
        rig.reverb.SetEnabled (muteByMix);

        auto buffer = Noise (20 * kBlockSize, 5);
        const juce::AudioBuffer<float> input (buffer);
        ProcessInBlocks (rig.reverb, buffer, kBlockSize);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                ASSERT_EQ (buffer.getSample (c, i), input.getSample (c, i)) << (muteByMix ? "mix" : "fade");
    }
}

// An impulse rings out and decays; the long setting rings several times longer than the short
// one, and both die away completely.
TEST (Reverb, ImpulseDecaysAtBothEndsOfTheRange)
{
    const auto measure = [] (const ReverbParameters& settings, double seconds) {
        ScopedReverbSeed seed (7);
        ReverbRig rig (settings);

        // Let the size glides and the fade settle, then clear the lines.
        juce::AudioBuffer<float> silence (2, static_cast<int> (kSampleRate));
        silence.clear();
        ProcessInBlocks (rig.reverb, silence, kBlockSize);
        rig.reverb.reset();

        juce::AudioBuffer<float> response (2, static_cast<int> (seconds * kSampleRate));
        response.clear();
        response.setSample (0, 0, 1.0f);
        response.setSample (1, 0, 1.0f);
        ProcessInBlocks (rig.reverb, response, kBlockSize);

        const auto peak = response.getMagnitude (0, response.getNumSamples());
        const auto tail = response.getMagnitude (response.getNumSamples() - 4800, 4800);
        return std::tuple { DecayTime (response, -5.0, -25.0), peak, tail };
    };

    const auto [shortT60, shortPeak, shortTail] = measure (ShortRoom(), 4.0);
    const auto [longT60, longPeak, longTail] = measure (LongHall(), 20.0);

    std::printf ("[ measured ] reverb T60: short room %.2f s, long hall %.2f s\n", shortT60, longT60);

    EXPECT_GT (shortT60, 0.2);
    EXPECT_LT (shortT60, 2.0);
    EXPECT_GT (longT60, 3.0 * shortT60);
    EXPECT_LT (longT60, 15.0);

    // Stable: bounded, and the tails end far below the peaks.
    EXPECT_LT (shortPeak, 4.0f);
    EXPECT_LT (longPeak, 4.0f);
    EXPECT_LT (shortTail, shortPeak * 1.0e-3f);
    EXPECT_LT (longTail, longPeak * 1.0e-2f);
}

// Loud noise at the longest setting for several seconds stays bounded and finite.
TEST (Reverb, NetworkStaysStableUnderLoudInput)
{
    ScopedReverbSeed seed (8);
    ReverbRig rig (LongHall());
    auto buffer = Noise (static_cast<int> (6 * kSampleRate), 9);
    ProcessInBlocks (rig.reverb, buffer, kBlockSize);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (c, i)));
    EXPECT_LT (buffer.getMagnitude (0, buffer.getNumSamples()), 50.0f);
    const auto lastSecond = buffer.getRMSLevel (0, buffer.getNumSamples() - 48000, 48000);
    const auto secondSecond = buffer.getRMSLevel (0, 48000, 48000);
    EXPECT_LT (lastSecond, 2.0f * secondSecond); // no build-up beyond the steady state
}

// Seeded, two reverbs sound identical sample for sample; unseeded, each prepare draws new
// diffusion lengths while the network's lengths follow the seed counter.
TEST (Reverb, RandomSourcesAreReproducibleWhenSeeded)
{
    const auto render = [] {
        ReverbRig rig (LongHall());
        auto buffer = Noise (8 * kBlockSize, 10);
        ProcessInBlocks (rig.reverb, buffer, kBlockSize);
        return buffer;
    };

    juce::AudioBuffer<float> a, b;
    {
        ScopedReverbSeed seed (42);
        a = render();
    }
    {
        ScopedReverbSeed seed (42);
        b = render();
    }
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            ASSERT_EQ (a.getSample (c, i), b.getSample (c, i));

    // Unseeded: a second prepare gives the diffusion stages new lengths.
    Reverb reverb;
    reverb.prepare ({ kSampleRate, kBlockSize, 2 });
    std::vector<int> before;
    for (size_t s = 0; s < 8; ++s)
        for (size_t c = 0; c < 6; ++c)
            before.push_back (reverb.GetDiffusionStep (s).GetLineLength (c));
    reverb.prepare ({ kSampleRate, kBlockSize, 2 });
    int changed = 0;
    size_t index = 0;
    for (size_t s = 0; s < 8; ++s)
        for (size_t c = 0; c < 6; ++c)
            changed += reverb.GetDiffusionStep (s).GetLineLength (c) != before[index++] ? 1 : 0;
    EXPECT_GT (changed, 24);
    EXPECT_EQ (reverb.GetNetwork().GetSeedCounter(), 34u);
}

// reset clears every line and filter: after it, silence in gives silence out, and the flag is set
// until the next process.
TEST (Reverb, ResetSilencesTheTail)
{
    ReverbRig rig (LongHall());
    auto buffer = Noise (20 * kBlockSize, 11);
    ProcessInBlocks (rig.reverb, buffer, kBlockSize);

    rig.reverb.reset();
    EXPECT_TRUE (rig.reverb.WasReset());

    juce::AudioBuffer<float> silence (2, 4 * kBlockSize);
    silence.clear();
    ProcessInBlocks (rig.reverb, silence, kBlockSize);
    EXPECT_EQ (silence.getMagnitude (0, silence.getNumSamples()), 0.0f);
    EXPECT_FALSE (rig.reverb.WasReset());
}

TEST (Reverb, ProcessDoesNotAllocate)
{
    ReverbRig rig (ShortRoom());
    auto buffer = Noise (kBlockSize, 12);

    for (int i = 0; i < 50; ++i)
    {
        AllocationCounter counter;
        auto block = juce::dsp::AudioBlock<float> (buffer).getSubBlock (0, static_cast<size_t> (i % 2 == 0 ? kBlockSize : 100));
        rig.reverb.process (juce::dsp::ProcessContextReplacing<float> (block));
        rig.reverb.reset();
        ASSERT_EQ (counter.count(), 0);
    }
}
