// The phaser's frequency glides on every instruction set: each notch steps towards its sweep one
// sample at a time, glided = float (g (1 - s) + t s) in double precision with t = lo + sweep
// (hi - lo) in float, exactly as a plain loop does it, wherever its values cross a power of two.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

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
