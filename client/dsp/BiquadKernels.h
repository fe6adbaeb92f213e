#pragma once

#include <cstddef>

// Biquad filtering of a channel pair side by side (the two channels as the lanes of one vector),
// compiled once per instruction set and chosen at run time (see SimdTargets).
namespace BiquadKernels
{
// One second-order section for two channels: coefficients divided by a0 (as
// BiquadFilter::Coefficients) and the direct-form history, channel c in element c. Double
// precision, as BiquadFilter keeps them.
struct StereoSection
{
    double b0[2] { 1.0, 1.0 }, b1[2] {}, b2[2] {}, a1[2] {}, a2[2] {};
    double x1[2] {}, x2[2] {}, y1[2] {}, y2[2] {};

    void SetCoefficients (int channel, double nb0, double nb1, double nb2, double na1, double na2) noexcept
    {
        b0[channel] = nb0;
        b1[channel] = nb1;
        b2[channel] = nb2;
        a1[channel] = na1;
        a2[channel] = na2;
    }

    void ClearHistory() noexcept
    {
        for (int c = 0; c < 2; ++c)
            x1[c] = x2[c] = y1[c] = y2[c] = 0.0;
    }

    // One sample of one channel: the same arithmetic as the vector kernel. The result is the
    // section's output rounded to float, as BiquadFilter::ProcessSample returns it.
    float Step (int channel, float input) noexcept
    {
        const double x = input;
        // The y[n-1] term last: everything before it is ready a sample early.
        const double partial = b0[channel] * x + b1[channel] * x1[channel] + b2[channel] * x2[channel] - a2[channel] * y2[channel];
        const double y = partial - a1[channel] * y1[channel];
        x2[channel] = x1[channel];
        x1[channel] = x;
        y2[channel] = y1[channel];
        y1[channel] = y;
        return static_cast<float> (y);
    }
};

// left (and right, unless it is null) through the section, in place, numSamples samples: the
// output rounded to float as BiquadFilter::process gives it.
void Process (StereoSection& section, float* left, float* right, std::size_t numSamples) noexcept;

// left (and right, unless it is null) through first and then second, in place, numSamples
// samples; each section's output is rounded to float before the next, as two BiquadFilters in
// series round it. The sum is ordered so that only one multiply-add per sample waits on the
// previous output, which is what limits a recursive filter's speed.
void ProcessCascade (StereoSection& first, StereoSection& second, float* left, float* right, std::size_t numSamples) noexcept;
} // namespace BiquadKernels
