/*
 * Scans float samples for their largest magnitude or their energy, with vector loops followed by
 * scalar loops for the samples that don't fill a vector. The kernels are compiled once per
 * instruction set inside HWY_NAMESPACE. The wrappers at the end are compiled once and call the
 * copy that SimdTargets::chosenIndex selects, so callers never see the target.
 */
#include "SampleKernels.h"
#include "SimdTargets.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#undef HWY_TARGET_INCLUDE
// foreach_target.h includes this path again for the other targets, so it must resolve from the
// include directories.
#define HWY_TARGET_INCLUDE "dsp/SampleKernels.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace SampleKernels::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

std::uint32_t LargestMagnitudeBits (const float* const* channels, std::size_t numChannels, std::size_t numSamples)
{
    const hn::ScalableTag<std::uint32_t> d;
    const hn::Rebind<float, decltype (d)> df;
    const std::size_t lanes = hn::Lanes (d);
    // With the sign cleared, unsigned order is magnitude order: -1.0f (0xBF800000) becomes
    // 0x3F800000, above 0.5f (0x3F000000).
    const auto magnitude = hn::Set (d, 0x7fffffffu);
    // Two running maxima, so that one vector's compare does not wait for the one before.
    auto largest0 = hn::Zero (d), largest1 = largest0;
    std::uint32_t largest = 0;
    for (std::size_t c = 0; c < numChannels; ++c)
    {
        const auto* samples = channels[c];
        std::size_t n = 0;
        // With 8 lanes and 35 samples, this loop takes 32 and the scalar loop the last 3.
        for (; n + 2 * lanes <= numSamples; n += 2 * lanes)
        {
            largest0 = hn::Max (largest0, hn::And (hn::BitCast (d, hn::LoadU (df, samples + n)), magnitude));
            largest1 = hn::Max (largest1, hn::And (hn::BitCast (d, hn::LoadU (df, samples + n + lanes)), magnitude));
        }
        for (; n < numSamples; ++n)
        {
            std::uint32_t bits;
            std::memcpy (&bits, samples + n, sizeof (bits));
            largest = std::max (largest, bits & 0x7fffffffu);
        }
    }
    return std::max (largest, hn::GetLane (hn::MaxOfLanes (d, hn::Max (largest0, largest1))));
}

float PeakMagnitude (const float* x, float start, std::size_t numSamples)
{
    const hn::ScalableTag<float> d;
    auto peak = hn::Set (d, start);
    std::size_t n = 0;
    // Max (|x|, peak) keeps peak where |x| is NaN.
    for (; n + hn::Lanes (d) <= numSamples; n += hn::Lanes (d))
        peak = hn::Max (hn::Abs (hn::LoadU (d, x + n)), peak);
    auto result = hn::GetLane (hn::MaxOfLanes (d, peak));
    // std::max returns its first argument when the comparison is false, so a NaN sample leaves
    // result unchanged; swapping the arguments would let it through.
    for (; n < numSamples; ++n)
        result = std::max (result, std::abs (x[n]));
    return result;
}

double SumOfSquares (const float* samples, std::size_t numSamples)
{
    const hn::ScalableTag<double> d;
    // As many float lanes as d has doubles, so one load widens to exactly one vector of d.
    const hn::Rebind<float, decltype (d)> df;
    const std::size_t lanes = hn::Lanes (d);
    auto sum0 = hn::Zero (d), sum1 = hn::Zero (d);
    std::size_t n = 0;
    for (; n + 2 * lanes <= numSamples; n += 2 * lanes)
    {
        const auto x0 = hn::PromoteTo (d, hn::LoadU (df, samples + n));
        const auto x1 = hn::PromoteTo (d, hn::LoadU (df, samples + n + lanes));
        sum0 = hn::MulAdd (x0, x0, sum0);
        sum1 = hn::MulAdd (x1, x1, sum1);
    }
    // A float's square is exact in double, so only the additions round; their grouping follows the
    // lane count, and the last bits can differ between targets.
    auto sum = hn::GetLane (hn::SumOfLanes (d, hn::Add (sum0, sum1)));
    for (; n < numSamples; ++n)
        sum += static_cast<double> (samples[n]) * static_cast<double> (samples[n]);
    return sum;
}
} // namespace SampleKernels::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace SampleKernels
{
HWY_EXPORT (LargestMagnitudeBits);
HWY_EXPORT (PeakMagnitude);
HWY_EXPORT (SumOfSquares);

std::uint32_t LargestMagnitudeBits (const float* const* channels, std::size_t numChannels, std::size_t numSamples) noexcept
{
    return KERNEL_DISPATCH (LargestMagnitudeBits) (channels, numChannels, numSamples);
}

float PeakMagnitude (const float* x, float start, std::size_t numSamples) noexcept
{
    return KERNEL_DISPATCH (PeakMagnitude) (x, start, numSamples);
}

double SumOfSquares (const float* samples, std::size_t numSamples) noexcept
{
    return KERNEL_DISPATCH (SumOfSquares) (samples, numSamples);
}
} // namespace SampleKernels
#endif
