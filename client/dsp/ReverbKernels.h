#pragma once

#include <cstddef>

// The reverb's wide loops, vectorised along the samples of a block and compiled once per
// instruction set (see SimdTargets).
namespace ReverbKernels
{
// y_k[n] = sum over j of x_j[n] m[j * kMixChannels + k] for every k: the diffusion's square mix
// of six channels, with fused multiply-adds where the processor has them. Zero coefficients are
// left out. hadamardZeros (HasHadamardZeros (m), worked out once where the matrix is made): m has
// its zeros where the six-channel Hadamard fill puts them, and those terms are left out when
// compiled instead of each coefficient being looked at.
inline constexpr std::size_t kMixChannels = 6;
void Mix (const float* const* x, float* const* y, const float* m, std::size_t numSamples, bool hadamardZeros) noexcept;

// Where the six-channel Hadamard fill (the diffusion's matrix) has its zeros: row j, column k.
inline constexpr bool kHadamardNonZero[kMixChannels][kMixChannels] {
    { true, true, false, true, true, false }, { true, true, true, true, true, true }, { false, true, true, false, true, true },
    { true, true, false, true, true, false }, { true, true, true, true, true, true }, { false, true, true, false, true, true },
};

// Whether the coefficients m that are not zero (nor NaN) are exactly those kHadamardNonZero names.
inline bool HasHadamardZeros (const float* m) noexcept
{
    for (std::size_t j = 0; j < kMixChannels; ++j)
        for (std::size_t k = 0; k < kMixChannels; ++k)
        {
            const float c = m[j * kMixChannels + k];
            if ((c < 0.0f || c > 0.0f) != kHadamardNonZero[j][k])
                return false;
        }
    return true;
}
// The feedback network's per-sample work over one run of frames, every line in its own lane:
// the low-pass and high-pass sections (double precision throughout: the exact path rounds the
// value handed between them to float, a difference far below the fast path's tolerance), the
// feedback gain (gains[gainStep * i] for frame i), and the feedback matrix. frames holds the lines' reads, stride
// floats per frame (stride a multiple of kMaxLanes, the lanes past `lines` zero); it is
// overwritten with the filtered, scaled values, and mixed receives the matrix's output.
// lowPass and highPass hold five doubles (b0, b1, b2, a1, a2 over a0) every coefficientStep
// doubles (0: one set for the whole run). state holds the
// eight section histories (low-pass x1, x2, y1, y2, then high-pass), stride doubles each. matrix
// holds row j of the feedback matrix at j * stride.
void NetworkRun (float* frames, float* mixed, std::size_t stride, std::size_t lines, std::size_t length, const double* lowPass,
                 const double* highPass, std::size_t coefficientStep, double* state, const float* gains, std::size_t gainStep,
                 const float* matrix) noexcept;

// One delay line read over a block: its ring (memory, mask, write and length as DelayRing gives
// them) and its delays, which the reads replace.
struct LineRead
{
    const float* memory;
    std::size_t mask;
    std::size_t write;
    int length;
    float* delays;
};

// For each of the lines: read i at delays[i] with i samples ahead, written over delays[i]: the
// delay clamped to [0, length - 2], the two neighbouring samples interpolated linearly. One call
// for all lines, which at small blocks saves a dispatch and a loop start-up per line.
void ReadLines (const LineRead* lines, std::size_t count, std::size_t numSamples) noexcept;

// delays[j][n] = clamp (sizes[n] * ((lengths[j] - 302) + 300 depths[n] lfos[j][n]), 0, lengths[j] - 2):
// the network's modulated, sized delay of each line j < count over a block, rounded after every
// operation as the scalar expression is. shortest[j] receives the smallest of line j's delays.
void LineDelays (const float* sizes, const float* depths, const float* const* lfos, const int* lengths, float* const* delays,
                 float* shortest, std::size_t count, std::size_t numSamples) noexcept;

// y_j[i] = x_j[i] + mixed[i * stride + j] for the lines j < lines (a null x_j reads zeros): the
// matrix's output, frame by frame, added to each line's input, line by line. y_j may be x_j.
void AddFrames (const float* mixed, std::size_t stride, std::size_t lines, std::size_t length, const float* const* x,
                float* const* y) noexcept;

// frames[i * stride + j] = x_j[i] for the lines j < lines: line by line to frame by frame.
void ToFrames (const float* const* x, std::size_t lines, std::size_t length, float* frames, std::size_t stride) noexcept;

// The widest vector of floats any compiled instruction set uses.
inline constexpr std::size_t kMaxLanes = 16;
} // namespace ReverbKernels
