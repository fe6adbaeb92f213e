#pragma once

#include <cstddef>

// The multiband compressor's band split for up to two channels, compiled once per instruction set
// and chosen at run time (see SimdTargets).
//
// Two fourth-order Linkwitz-Riley crossovers in series, each two state-variable stages computed
// exactly as the framework's LinkwitzRileyFilter<float> computes them (same coefficients, same
// operations in the same order, so the same bits). The four filters (two crossovers × two
// channels) run side by side as the lanes of one vector, the second crossover a few samples
// behind the first, taking each sample's rest some steps after the first crossover made it.
namespace CrossoverKernels
{
// Coefficients and state of the two crossovers for two channels. Lane order in every array:
// first crossover left, first right, second left, second right.
struct Split
{
    float g[4] {}, h[4] {}, r2[4] {};
    // What g, h and r2 were worked out for (none yet: a sample rate of 0).
    float lowMidHz = 0.0f, midHighHz = 0.0f;
    double sampleRate = 0.0;
    // State of the first (s1, s2) and second (s3, s4) stage of each filter.
    alignas (16) float s1[4] {}, s2[4] {}, s3[4] {}, s4[4] {};
};

// The framework's coefficients for the two cutoffs (Hz) at sampleRate; nothing to do when they are
// those of the last call (two tangents per block, which weigh at small blocks).
void SetCutoffs (Split& split, float lowMidHz, float midHighHz, double sampleRate) noexcept;
void Reset (Split& split) noexcept;

// low | rest by the first crossover, rest into mid | high by the second, for numSamples samples of
// one or two channels (right == nullptr: one channel; its outputs likewise nullptr).
void Process (Split& split, const float* inLeft, const float* inRight, float* lowLeft, float* lowRight, float* midLeft, float* midRight,
              float* highLeft, float* highRight, std::size_t numSamples) noexcept;
} // namespace CrossoverKernels
