#pragma once

#include <cstddef>
#include <cstdint>

// Whole-block scans of samples (the finiteness and silence checks, the level meters), compiled
// once per instruction set and chosen at run time (see SimdTargets). None allocates.
namespace SampleKernels
{
// The largest magnitude bits (sign cleared) of every sample of numChannels channels, numSamples
// each: integer operations, so a NaN or infinity gives at least the bits of infinity. One call
// for a whole block, since the checks run after every effect and a call has its cost.
std::uint32_t LargestMagnitudeBits (const float* const* channels, std::size_t numChannels, std::size_t numSamples) noexcept;

// The largest of start and |x[n]| over numSamples samples; NaN samples are passed over, as
// std::max (peak, |x|) passes them over.
float PeakMagnitude (const float* x, float start, std::size_t numSamples) noexcept;

// The sum of the samples' squares in double precision (in no particular order of additions).
double SumOfSquares (const float* samples, std::size_t numSamples) noexcept;
} // namespace SampleKernels
