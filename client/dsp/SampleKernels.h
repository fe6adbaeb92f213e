#pragma once

#include <cstddef>
#include <cstdint>

// Whole-block scans of samples (the finiteness and silence checks, the level meters), compiled
// once per instruction set and chosen at run time (see SimdTargets). None allocates.
namespace SampleKernels
{
// The largest of start and the magnitude bits (sign cleared) of every sample: integer operations,
// so a NaN or infinity gives at least the bits of infinity.
std::uint32_t LargestMagnitudeBits (const float* samples, std::size_t numSamples, std::uint32_t start) noexcept;

// The largest of start and |x[n]| over numSamples samples; NaN samples are passed over, as
// std::max (peak, |x|) passes them over.
float PeakMagnitude (const float* x, float start, std::size_t numSamples) noexcept;

// The sum of the samples' squares in double precision (in no particular order of additions).
double SumOfSquares (const float* samples, std::size_t numSamples) noexcept;
} // namespace SampleKernels
