// The phaser's kernels on every instruction set. The frequency glides: each notch steps towards
// its sweep one sample at a time, glided = float (g (1 - s) + t s) in double precision with
// t = lo + sweep (hi - lo) in float, exactly as a plain loop does it, wherever its values cross a
// power of two. The notch chains: the documented per-sample chain, and without feedback the same
// bits however a chunk is split into runs.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <algorithm>
#include <string>
#include <vector>

#include <juce_core/juce_core.h>

#include "dsp/SweepKernels.h"
#include "support/SimdTargetLoop.h"

namespace
{
struct GlideCase
{
    const char* name;
    float lo, hi;
    double step;
    std::size_t length;
    // Notch i's start and its sweep at sample n (before the curve).
    float (*start) (std::size_t i);
    float (*sweep) (std::size_t i, std::size_t n);
};

bool SameFloat (float a, float b)
{
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}

// One notch's glide, as the phaser's scalar code steps it. The instruction sets with fused
// multiply-adds fuse the step; the others round the product first.
float ReferenceStep (float glided, float target, double step, bool fused)
{
    const double keep = 1.0 - step;
    const double pulled = static_cast<double> (target) * step;
    return static_cast<float> (fused ? std::fma (static_cast<double> (glided), keep, pulled)
                                     : static_cast<double> (glided) * keep + pulled);
}
} // namespace

TEST (SweepKernels, GlidesStepAsTheScalarGlideOnEveryTarget)
{
    const double glideStep = 1.0 / (0.063 * 48000.0);
    // clang-format off
    const GlideCase cases[] {
        // A slow exponential sweep from 100 Hz to 18 kHz, each notch somewhere else on it, the
        // glides lagging behind: they cross powers of two now and then.
        { "slow sweeps", 100.0f, 18000.0f, glideStep, 200,
          [] (std::size_t i) { return 100.0f * std::pow (180.0f, 0.08f * static_cast<float> (i)) * 0.93f; },
          [] (std::size_t i, std::size_t n) { return std::fmod (0.08f * static_cast<float> (i) + 1.0e-3f * static_cast<float> (n), 1.0f); } },
        // Glides that start just under or on a power of two and are pulled across it.
        { "across 512", 0.0f, 1024.0f, glideStep, 130,
          [] (std::size_t i) { return i % 2 == 0 ? std::nextafter (512.0f, 0.0f) : 512.0f; },
          [] (std::size_t i, std::size_t) { return i % 2 == 0 ? 0.51f : 0.49f; } },
        // Targets sitting on a power of two from a glide just above it.
        { "onto 2048", 0.0f, 4096.0f, glideStep, 64,
          [] (std::size_t) { return std::nextafter (2048.0f, 4096.0f); },
          [] (std::size_t, std::size_t) { return 0.5f; } },
        // The sweep's wrap: from the top back to the bottom, a fast glide through many binades.
        { "wrap", 100.0f, 18000.0f, glideStep, 100,
          [] (std::size_t) { return 17500.0f; },
          [] (std::size_t i, std::size_t n) { return n < 10 + i ? 0.99f : 0.0f; } },
        // A step so large that the glides may move far in a piece.
        { "large step", 20.0f, 20000.0f, 0.3, 90,
          [] (std::size_t i) { return 20.0f + 700.0f * static_cast<float> (i); },
          [] (std::size_t i, std::size_t n) { return std::fmod (0.37f * static_cast<float> (i + n), 1.0f); } },
        // Glides that have arrived: the steps round back to the same float.
        { "at rest", 100.0f, 18000.0f, glideStep, 70,
          [] (std::size_t i) { return 100.0f + 0.25f * (18000.0f - 100.0f) * static_cast<float> (i % 4); },
          [] (std::size_t i, std::size_t) { return 0.25f * static_cast<float> (i % 4); } },
        { "one sample", 100.0f, 18000.0f, glideStep, 1,
          [] (std::size_t i) { return 1000.0f + static_cast<float> (i); },
          [] (std::size_t, std::size_t) { return 0.7f; } },
    };
    // clang-format on

    ForEachSimdTarget ([&] (const std::string& instructionSet) {
        const bool fused = instructionSet.rfind ("AVX", 0) == 0;
        for (const auto& test : cases)
            for (std::size_t notches = 1; notches <= 12; ++notches)
                for (const bool keepFrequencies : { true, false })
                {
                    SCOPED_TRACE (std::string (test.name) + ", " + std::to_string (notches) + " notches"
                                  + (keepFrequencies ? "" : ", frequencies not kept"));
                    const auto length = test.length;
                    const std::size_t stride = length + 3;
                    std::vector<std::vector<float>> sweeps (notches, std::vector<float> (length));
                    std::vector<const float*> sweepRows;
                    std::vector<float> glided, targets (notches, -1.0f), frequencies (notches * stride, -1.0f);
                    for (std::size_t i = 0; i < notches; ++i)
                    {
                        for (std::size_t n = 0; n < length; ++n)
                            sweeps[i][n] = test.sweep (i, n);
                        sweepRows.push_back (sweeps[i].data());
                        glided.push_back (test.start (i));
                    }

                    // Next rows for the curve the glides compute in their shadow: each value curved once.
                    const std::size_t curveLength = 37;
                    std::vector<std::vector<float>> curveRows (notches, std::vector<float> (curveLength));
                    std::vector<float*> curvePointers;
                    for (std::size_t i = 0; i < notches; ++i)
                    {
                        for (std::size_t n = 0; n < curveLength; ++n)
                            curveRows[i][n] = static_cast<float> ((i * curveLength + n) % 97) / 97.0f;
                        curvePointers.push_back (curveRows[i].data());
                    }
                    auto curvedRows = curveRows;
                    for (auto& row : curvedRows)
                        SweepKernels::ExponentialCurve (row.data(), row.data(), row.size(), std::log2 (1000.0), 1000.0f);

                    SweepKernels::GlideToSweeps ({ .sweeps = sweepRows.data(),
                                                   .notches = notches,
                                                   .length = length,
                                                   .lo = test.lo,
                                                   .hi = test.hi,
                                                   .step = test.step,
                                                   .glided = glided.data(),
                                                   .targets = targets.data(),
                                                   .frequencies = keepFrequencies ? frequencies.data() : nullptr,
                                                   .stride = stride,
                                                   .curveRows = curvePointers.data(),
                                                   .curveLength = curveLength,
                                                   .log2Base = std::log2 (1000.0),
                                                   .base = 1000.0f });

                    std::size_t wrong = 0;
                    for (std::size_t i = 0; i < notches; ++i)
                    {
                        float expected = test.start (i), target = 0.0f;
                        for (std::size_t n = 0; n < length; ++n)
                        {
                            target = test.lo + sweeps[i][n] * (test.hi - test.lo);
                            expected = ReferenceStep (expected, target, test.step, fused);
                            if (keepFrequencies && ! SameFloat (frequencies[i * stride + n], expected) && wrong++ < 5)
                                ADD_FAILURE() << "notch " << i << ", sample " << n << ": " << frequencies[i * stride + n] << " instead of "
                                              << expected;
                        }
                        EXPECT_EQ (glided[i], expected) << "notch " << i;
                        EXPECT_EQ (targets[i], target) << "notch " << i;
                        EXPECT_EQ (curveRows[i], curvedRows[i]) << "notch " << i << "'s next sweep";
                    }
                }
    });
}

namespace
{
// One chunk of notch chains with everything the kernel reads: two channels of input, per notch
// an all-pass whose frequency moves every sample, a window, a fade track per channel or a resting
// fade, and per sample the enable gain, mix and feedback.
struct ChainFixture
{
    static constexpr std::size_t kMaxNotches = 12;
    std::size_t channels, notches, length, stride;
    std::vector<std::vector<float>> samples;
    std::vector<double> b0, b1, b2;
    std::vector<std::vector<float>> windows;
    std::vector<std::vector<float>> tracks; // per notch: channel c at c * length + sample, or empty
    std::vector<float> restingFades, gains, mixes, feedbacks;
    std::vector<double> histories;
    std::vector<float> wet;

    ChainFixture (std::size_t numChannels, std::size_t numNotches, std::size_t numSamples, float feedback)
        : channels (numChannels),
          notches (numNotches),
          length (numSamples),
          stride (numSamples + 5)
    {
        juce::Random random (static_cast<juce::int64> (numNotches * 1000 + numSamples));
        samples.assign (channels, std::vector<float> (length));
        for (auto& channel : samples)
            for (auto& x : channel)
                x = 2.0f * random.nextFloat() - 1.0f;
        b0.assign (notches * stride, 0.0);
        b1 = b2 = b0;
        windows.assign (notches, std::vector<float> (length));
        tracks.assign (notches, {});
        restingFades.assign (notches, 0.0f);
        for (std::size_t i = 0; i < notches; ++i)
        {
            for (std::size_t n = 0; n < length; ++n)
            {
                // An all-pass between 200 Hz and 4.5 kHz at 48 kHz, q = 1.4.
                const double w = 2.0 * 3.141592653589793 * (200.0 + 10.0 * static_cast<double> (n + 30 * i)) / 48000.0;
                const double alpha = std::sin (w) / 2.8;
                b0[i * stride + n] = (1.0 - alpha) / (1.0 + alpha);
                b1[i * stride + n] = -2.0 * std::cos (w) / (1.0 + alpha);
                b2[i * stride + n] = 1.0;
                windows[i][n] = std::min (1.0f, 0.05f * static_cast<float> (n + i));
            }
            if (i % 2 == 0)
            {
                restingFades[i] = 0.8f;
            }
            else
            {
                tracks[i].resize (channels * length);
                for (std::size_t k = 0; k < tracks[i].size(); ++k)
                    tracks[i][k] = 0.3f + 0.001f * static_cast<float> (k);
            }
        }
        gains.assign (length, 0.9f);
        mixes.resize (length);
        feedbacks.resize (length);
        for (std::size_t n = 0; n < length; ++n)
        {
            mixes[n] = 0.5f + 0.004f * static_cast<float> (n % 100);
            feedbacks[n] = feedback;
        }
        histories.assign (4 * kMaxNotches * channels, 0.0);
        for (std::size_t k = 0; k < histories.size(); ++k)
            histories[k] = 0.01 * std::sin (static_cast<double> (k));
        wet.assign (channels, 0.2f);
    }

    // Runs samples [start, start + count) through the kernel.
    void Run (std::size_t start, std::size_t count)
    {
        std::vector<float*> channelPointers;
        for (auto& channel : samples)
            channelPointers.push_back (channel.data());
        std::vector<const float*> windowRows, trackRows;
        for (std::size_t i = 0; i < notches; ++i)
        {
            windowRows.push_back (windows[i].data());
            trackRows.push_back (tracks[i].empty() ? nullptr : tracks[i].data());
        }
        SweepKernels::NotchChainRun run;
        run.samples = channelPointers.data();
        run.channels = channels;
        run.start = start;
        run.length = count;
        run.notches = notches;
        run.b0 = b0.data() + start; // indexed from the run's first sample
        run.b1 = b1.data() + start;
        run.b2 = b2.data() + start;
        run.coefficientStride = stride;
        run.windows = windowRows.data();
        run.fadeTracks = trackRows.data();
        run.restingFades = restingFades.data();
        run.blockLength = length;
        run.gains = gains.data();
        run.mixes = mixes.data();
        run.feedbacks = feedbacks.data();
        run.histories = histories.data();
        run.maxNotches = kMaxNotches;
        run.wet = wet.data();
        SweepKernels::NotchChains (run);
    }
};
} // namespace

TEST (SweepKernels, NotchChainsFollowTheChainAndAnySplitOfAChunkGivesTheSameBits)
{
    ForEachSimdTarget ([&] (const std::string&) {
        for (const std::size_t channels : { 1u, 2u })
            for (const std::size_t notches : { 1u, 4u, 5u, 12u })
                for (const float feedback : { 0.0f, 0.6f })
                {
                    SCOPED_TRACE (std::to_string (channels) + " channels, " + std::to_string (notches) + " notches, feedback "
                                  + std::to_string (feedback));
                    constexpr std::size_t kLength = 101;
                    ChainFixture whole (channels, notches, kLength, feedback);
                    const auto input = whole.samples;
                    auto reference = whole; // stepped below, in double precision as documented; the
                                            // output, rounded to float, within a few of its ulps
                    whole.Run (0, kLength);

                    // The chain, one sample at a time.
                    for (std::size_t c = 0; c < channels; ++c)
                    {
                        double wet = reference.wet[c];
                        for (std::size_t n = 0; n < kLength; ++n)
                        {
                            const double x = input[c][n];
                            double s = x + static_cast<double> (reference.feedbacks[n]) * wet;
                            for (std::size_t i = 0; i < notches; ++i)
                            {
                                double* h = &reference.histories[4 * (c * ChainFixture::kMaxNotches + i)];
                                const auto k = i * reference.stride + n;
                                const double y = reference.b0[k] * s + reference.b1[k] * h[0] + reference.b2[k] * h[1]
                                                 - reference.b1[k] * h[2] - reference.b0[k] * h[3];
                                h[1] = h[0];
                                h[0] = s;
                                h[3] = h[2];
                                h[2] = y;
                                const float fade = reference.tracks[i].empty() ? reference.restingFades[i]
                                                                               : reference.tracks[i][c * kLength + n];
                                const double w = static_cast<double> (reference.windows[i][n] * fade);
                                s = (1.0 - w) * s + w * y;
                            }
                            wet = s;
                            const double g = static_cast<double> (reference.gains[n] * reference.mixes[n]);
                            const double out = g * s + (1.0 - g) * x;
                            ASSERT_NEAR (whole.samples[c][n], out, 2.0e-6 * std::max (1.0, std::abs (out)))
                                << "channel " << c << ", sample " << n;
                        }
                        EXPECT_NEAR (whole.wet[c], wet, 2.0e-6 * std::max (1.0, std::abs (wet))) << "channel " << c;
                    }

                    // The same chunk in runs of odd and even lengths: the same bits. (Not with feedback:
                    // the wet signal fed back stays in double precision within a run and is rounded to
                    // float between runs.)
                    if (feedback > 0.0f)
                        continue;
                    ChainFixture split (channels, notches, kLength, feedback);
                    std::size_t start = 0;
                    for (const std::size_t count : { 37u, 1u, 20u, 43u })
                    {
                        split.Run (start, count);
                        start += count;
                    }
                    ASSERT_EQ (start, kLength);
                    for (std::size_t c = 0; c < channels; ++c)
                        for (std::size_t n = 0; n < kLength; ++n)
                            ASSERT_TRUE (SameFloat (split.samples[c][n], whole.samples[c][n])) << "channel " << c << ", sample " << n;
                    EXPECT_EQ (split.histories, whole.histories);
                    EXPECT_EQ (split.wet, whole.wet);
                }
    });
}
