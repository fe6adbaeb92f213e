#pragma once

#include <cstddef>

// The phaser's per-sample maths, vectorised along the samples of a chunk and compiled once per
// instruction set (see SimdTargets). Both follow the double-precision polynomials of FastMath, so
// their results agree with the scalar fast path to within a rounding of the float results.
namespace SweepKernels
{
// out[n] = (base^values[n] - 1) / (base - 1), with base^v as 2^(v log2 base) in double precision.
// values may alias out.
void ExponentialCurve (const float* values, float* out, std::size_t numSamples, double log2Base, float base) noexcept;

// The all-pass coefficients of each frequency of a glide, as ratios to a0: b0 (= a2), b1 (= a1)
// and b2. The arrays need room for numSamples rounded up to a multiple of kMaxLanes; the lanes
// past numSamples are computed from frequencies[numSamples - 1] and may be ignored.
void AllPassRatios (float* frequencies, std::size_t numSamples, float sampleRate, double q, double* b0, double* b1, double* b2) noexcept;

// The phaser's window in place: x -> 0.5 + 0.5 tanh (50 sin (3.4557521 x - 0.2)), exactly 1 on
// its flat top, with the sine and the tanh (as a logistic of 2^y) in double precision.
void SoftSquareWindow (float* values, std::size_t numSamples) noexcept;

// The widest vector of doubles any compiled instruction set uses.
inline constexpr std::size_t kMaxLanes = 8;
} // namespace SweepKernels
