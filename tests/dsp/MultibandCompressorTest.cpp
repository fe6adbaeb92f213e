#include "dsp/CrossoverKernels.h"
#include "dsp/MultibandCompressor.h"
#include "support/AllocationCounter.h"
#include "support/SimdTargetLoop.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <string>

namespace
{
constexpr double kSampleRate = 48000.0;
constexpr int kBlockSize = 512;

MultibandCompressorParameters Neutral()
{
    MultibandCompressorParameters p;
    for (auto* band : { &p.low, &p.mid, &p.high })
    {
        band->ratio = 1.0f;
        band->makeupGain = 0.0f;
        band->stereoBalance = 0.5f;
    }
    return p;
}

struct MultibandRig
{
    explicit MultibandRig (const MultibandCompressorParameters& settings, bool enabled = true)
    {
        compressor.prepare ({ kSampleRate, kBlockSize, 2 });
        compressor.ApplyParameters (settings);
        compressor.SetEnabled (enabled);
        compressor.idle = false;
    }

    void Process (juce::AudioBuffer<float>& buffer) { ProcessInBlocks (compressor, buffer, kBlockSize); }

    MultibandCompressor compressor;
};

juce::AudioBuffer<float> Sine (int length, float frequency, float amplitude)
{
    juce::AudioBuffer<float> buffer (2, length);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
            buffer.setSample (c, i,
                              amplitude * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * frequency * i / kSampleRate)));
    return buffer;
}
} // namespace

// With no compression the output is the crossover sum: the low band plus the second crossover's
// all-pass response to the rest. Built here from separate low-pass, high-pass and all-pass
// Linkwitz-Riley filters, then checked against the analytic magnitude with sines.
TEST (MultibandCompressor, NeutralBandsGiveTheCrossoverSum)
{
    const auto settings = Neutral();
    MultibandRig rig (settings);

    // Settle the enable fade (0.1 s) first.
    auto warmUp = Noise (static_cast<int> (2 * kSampleRate), 13, 0.1f);
    rig.Process (warmUp);

    using Filter = juce::dsp::LinkwitzRileyFilter<float>;
    Filter lowPass, highPass, allPass;
    const std::pair<Filter*, juce::dsp::LinkwitzRileyFilterType> setup[] {
        { &lowPass, juce::dsp::LinkwitzRileyFilterType::lowpass },
        { &highPass, juce::dsp::LinkwitzRileyFilterType::highpass },
        { &allPass, juce::dsp::LinkwitzRileyFilterType::allpass },
    };
    for (const auto& [filter, type] : setup)
    {
        filter->prepare ({ kSampleRate, kBlockSize, 2 });
        filter->setType (type);
    }
    lowPass.setCutoffFrequency (settings.lowMidCrossover);
    highPass.setCutoffFrequency (settings.lowMidCrossover);
    allPass.setCutoffFrequency (settings.midHighCrossover);

    // The reference needs the warm-up's history too.
    auto reference = warmUp;
    auto both = Noise (static_cast<int> (2 * kSampleRate), 13, 0.1f);
    auto signal = Noise (8 * kBlockSize, 14, 0.5f);
    reference = signal;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < both.getNumSamples() + signal.getNumSamples(); ++i)
        {
            const auto x = i < both.getNumSamples() ? both.getSample (c, i) : signal.getSample (c, i - both.getNumSamples());
            const auto y = lowPass.processSample (c, x) + allPass.processSample (c, highPass.processSample (c, x));
            if (i >= both.getNumSamples())
                reference.setSample (c, i - both.getNumSamples(), y);
        }

    rig.Process (signal);

    // The settled fade stops a hair below 1 (float glide), which leaves ~1e-4 of dry signal.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < signal.getNumSamples(); ++i)
            ASSERT_NEAR (signal.getSample (c, i), reference.getSample (c, i), 2.0e-4f) << c << ", " << i;

    // Magnitude against the analytic response. The filters are the trapezoidal state-variable kind,
    // so the digital response is the analogue prototype at the pre-warped frequency. Because the
    // low band skips the second crossover's phase shift the sum is not flat: it dips by almost
    // 1 dB around the low/mid crossover.
    const auto analyticDb = [&] (double frequency) {
        using Complex = std::complex<double>;
        const auto warp = [] (double f) { return std::tan (juce::MathConstants<double>::pi * f / kSampleRate); };
        const Complex s1 { 0.0, warp (frequency) / warp (settings.lowMidCrossover) };
        const Complex s2 { 0.0, warp (frequency) / warp (settings.midHighCrossover) };
        const auto butterworth = [] (Complex s) { return s * s + std::sqrt (2.0) * s + 1.0; };
        const auto low = 1.0 / (butterworth (s1) * butterworth (s1));
        const auto high = (s1 * s1) * (s1 * s1) / (butterworth (s1) * butterworth (s1));
        const auto midHighAllPass = (s2 * s2 - std::sqrt (2.0) * s2 + 1.0) / butterworth (s2);
        return 20.0 * std::log10 (std::abs (low + midHighAllPass * high));
    };

    for (const auto frequency : { 40.0f, 150.53f, 300.0f, 500.0f, 2000.0f, 12000.0f })
    {
        MultibandRig sineRig (settings);
        auto sine = Sine (static_cast<int> (kSampleRate), frequency, 0.5f);
        sineRig.Process (sine);
        const auto level = sine.getRMSLevel (0, sine.getNumSamples() / 2, sine.getNumSamples() / 2);
        EXPECT_NEAR (20.0f * std::log10 (level / (0.5f / std::sqrt (2.0f))), analyticDb (frequency), 0.03) << frequency;
    }
    EXPECT_LT (analyticDb (200.0), -0.5); // the intended dip: a change of the band split shows up here
}

// With the fade at 0 the compressor is bit-transparent, even while its bands compress hard.
TEST (MultibandCompressor, FadeZeroIsBitTransparent)
{
    MultibandCompressorParameters loud; // default bands: −20 dB threshold, ratio 4, +5 dB makeup
    MultibandRig rig (loud, false);
    auto buffer = Noise (20 * kBlockSize, 15);
    const juce::AudioBuffer<float> input (buffer);
    rig.Process (buffer);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            ASSERT_EQ (buffer.getSample (c, i), input.getSample (c, i));
}

// Each band is compressed by its own level: a loud bass is pulled down while a quiet treble
// through the same processor keeps its level.
TEST (MultibandCompressor, BandsCompressIndependently)
{
    auto settings = Neutral();
    settings.low.threshold = -30.0f;
    settings.low.ratio = 4.0f;
    settings.low.stereoBalance = 0.0f; // mid only: an identical L/R signal is fully compressed
    settings.high.threshold = -20.0f;
    settings.high.ratio = 4.0f;
    settings.high.stereoBalance = 0.0f;

    const auto levelDb = [&] (float frequency, float amplitude) {
        MultibandRig rig (settings);
        auto sine = Sine (static_cast<int> (2 * kSampleRate), frequency, amplitude);
        rig.Process (sine);
        const auto rms = sine.getRMSLevel (0, sine.getNumSamples() / 2, sine.getNumSamples() / 2);
        return 20.0f * std::log10 (rms / (amplitude / std::sqrt (2.0f)));
    };

    EXPECT_LT (levelDb (50.0f, 0.7f), -10.0f);          // ~27 dB over the threshold at ratio 4
    EXPECT_NEAR (levelDb (6000.0f, 0.01f), 0.0f, 0.1f); // 40 dB under the high band's threshold
}

TEST (MultibandCompressor, ProcessDoesNotAllocate)
{
    MultibandCompressorParameters settings;
    MultibandRig rig (settings);
    auto buffer = Noise (kBlockSize, 16);

    for (int i = 0; i < 50; ++i)
    {
        settings.lowMidCrossover = i % 2 == 0 ? 150.53f : 200.0f;
        rig.compressor.ApplyParameters (settings);
        AllocationCounter counter;
        auto block = juce::dsp::AudioBlock<float> (buffer).getSubBlock (0, static_cast<size_t> (i % 3 == 0 ? 64 : kBlockSize));
        rig.compressor.process (juce::dsp::ProcessContextReplacing<float> (block));
        ASSERT_EQ (counter.count(), 0);
    }
}

// The fast path's band split gives the framework crossovers' results bit for bit on every
// instruction set: stereo and mono, blocks of 1 to 512 samples, and each cutoff changing on its
// own in between (the split works its coefficients out again only when one has changed).
TEST (CrossoverKernels, SplitMatchesTheFrameworkFiltersBitForBit)
{
    using Crossover = juce::dsp::LinkwitzRileyFilter<float>;
    const auto input = Noise (3000, 17, 0.8f);
    const int blockLengths[] { 512, 1, 7, 480, 3, 512, 64, 333 };

    ForEachSimdTarget ([&] (const std::string&) {
        for (const int channels : { 2, 1 })
        {
            SCOPED_TRACE (std::to_string (channels) + " channel(s)");
            Crossover first, second;
            for (auto* crossover : { &first, &second })
            {
                crossover->setType (juce::dsp::LinkwitzRileyFilterType::lowpass);
                crossover->prepare ({ kSampleRate, kBlockSize, 2 });
            }
            CrossoverKernels::Split split;
            CrossoverKernels::Reset (split);

            juce::AudioBuffer<float> bands (6, kBlockSize);
            int start = 0;
            for (std::size_t b = 0; b < std::size (blockLengths); ++b)
            {
                const float lowMid = b < 4 ? 150.53f : 220.0f, midHigh = b < 2 ? 500.0f : 1800.0f;
                first.setCutoffFrequency (lowMid);
                second.setCutoffFrequency (midHigh);
                CrossoverKernels::SetCutoffs (split, lowMid, midHigh, kSampleRate);

                const auto n = static_cast<std::size_t> (blockLengths[b]);
                const bool stereo = channels == 2;
                CrossoverKernels::Process (split, input.getReadPointer (0, start), stereo ? input.getReadPointer (1, start) : nullptr,
                                           bands.getWritePointer (0), stereo ? bands.getWritePointer (1) : nullptr,
                                           bands.getWritePointer (2), stereo ? bands.getWritePointer (3) : nullptr,
                                           bands.getWritePointer (4), stereo ? bands.getWritePointer (5) : nullptr, n);

                for (int c = 0; c < channels; ++c)
                    for (std::size_t i = 0; i < n; ++i)
                    {
                        float low, rest, mid, high;
                        first.processSample (c, input.getSample (c, start + static_cast<int> (i)), low, rest);
                        second.processSample (c, rest, mid, high);
                        const float expected[] { low, mid, high };
                        for (int band = 0; band < 3; ++band)
                        {
                            const auto actual = bands.getSample (2 * band + c, static_cast<int> (i));
                            ASSERT_EQ (std::memcmp (&actual, &expected[band], sizeof (float)), 0)
                                << "band " << band << ", channel " << c << ", block " << b << ", sample " << i << ": " << actual
                                << " instead of " << expected[band];
                        }
                    }
                start += blockLengths[b];
            }
        }
    });
}
