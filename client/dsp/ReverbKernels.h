#pragma once

#include <cstddef>

// The reverb's wide loops, vectorised along the samples of a block and compiled once per
// instruction set (see SimdTargets).
namespace ReverbKernels
{
// out[n] = triangle (float (phases[n] + offset wrapped to [0, 1))): LFO::Modulation::Triangle of
// an LFO whose phases (in [0, 1)) are given, with an offset in [0, 1). The same operations as the
// scalar LFO, so the same bits.
void TriangleAt (const double* phases, double offset, float* out, std::size_t numSamples) noexcept;

// y_k[n] = sum over j of x_j[n] m[j * channels + k] for k < outputs: a square mix of `channels`
// inputs, with fused multiply-adds where the processor has them.
void Mix (const float* const* x, float* const* y, const float* m, std::size_t channels, std::size_t outputs,
          std::size_t numSamples) noexcept;
} // namespace ReverbKernels
