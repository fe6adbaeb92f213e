#pragma once

#include <cstddef>

// The phaser's per-sample maths, vectorised along the samples of a chunk and compiled once per
// instruction set (see SimdTargets). Both follow the double-precision polynomials of FastMath, so
// their results agree with the scalar fast path to within a rounding of the float results.
namespace SweepKernels
{
// The LFO shapes worked here (LFO::Modulation's, with linear easing).
enum class Shape
{
    Triangle,
    Saw,
    SawInverted,
};
// out[n] = shape (float (phases[n] + offset wrapped to [0, 1))) for phases in [0, 1) and an
// offset in [0, 1): the same operations as the scalar LFO, so the same bits.
void ShapeAt (const double* phases, double offset, Shape shape, float* out, std::size_t numSamples) noexcept;

// out[n] = (base^values[n] - 1) / (base - 1), with base^v as 2^(v log2 base) in double precision.
// values may alias out.
void ExponentialCurve (const float* values, float* out, std::size_t numSamples, double log2Base, float base) noexcept;

// ExponentialCurve in place on each of count rows: one call for all of them.
void ExponentialCurves (float* const* rows, std::size_t count, std::size_t numSamples, double log2Base, float base) noexcept;

// The phaser's window in place: x -> 0.5 + 0.5 tanh (50 sin (3.4557521 x - 0.2)), exactly 1 on
// its flat top, with the sine and the tanh (as a logistic of 2^y) in double precision.
void SoftSquareWindow (float* values, std::size_t numSamples) noexcept;

// The all-pass coefficients of each frequency of a glide, as ratios to a0: b0 (= a2), b1 (= a1)
// and b2, for rows of them, row r at frequencies + r * stride and the same offset into b0, b1
// and b2. The rows need room for numSamples rounded up to a multiple of kMaxLanes; the lanes past
// numSamples are computed from the row's last frequency and may be ignored.
void AllPassRatios (float* frequencies, std::size_t rows, std::size_t stride, std::size_t numSamples, float sampleRate, double q,
                    double* b0, double* b1, double* b2) noexcept;

// One chunk of the notches' frequency glides, each towards its sweep, the notches side by side:
// per sample, target = lo + sweep (hi - lo) and glided = float (glided + (target - glided) step)
// in double precision, as the phaser's scalar glide. A glide is a chain of dependent steps, so
// the exponential curve of the next chunk's sweeps (in place) and the all-pass coefficients of
// the glided frequencies are computed in its shadow.
struct SweepGlideRun
{
    const float* const* sweeps = nullptr; // per notch, this chunk's sweep values (curved)
    std::size_t notches = 0;              // 1 to 12
    std::size_t length = 0;
    float lo = 0.0f, hi = 0.0f;
    double step = 0.0;
    float* glided = nullptr;      // per notch, carried from chunk to chunk
    float* targets = nullptr;     // per notch: the last target
    float* frequencies = nullptr; // notch i, sample n at i * stride + n; null: not kept
    std::size_t stride = 0;
    float* const* curveRows = nullptr; // per notch, curveLength values to curve; null: none
    std::size_t curveLength = 0;
    double log2Base = 0.0;
    float base = 0.0f;
    // AllPassRatios of the kept frequencies (same rows and room), computed in the glides' shadow
    // too; null: none. Worth it where no curve fills that shadow already.
    double* b0 = nullptr;
    double* b1 = nullptr;
    double* b2 = nullptr;
    float sampleRate = 0.0f;
    double q = 0.0;
};
void GlideToSweeps (const SweepGlideRun& run) noexcept;

// One chunk of the phaser's notch chains for one or two channels that share their coefficients.
// Per sample and channel: s = x + feedback * wet; through each notch in turn, the all-pass
// y = b0 s + b1 x1 + b2 x2 - b1 y1 - b0 y2 and the blend s = (1 - w) s + w y, with w the notch's
// window times its fade; then wet = s and out = g s + (1 - g) x with g = gain * mix.
struct NotchChainRun
{
    float* const* samples = nullptr; // per channel, indexed by block sample
    std::size_t channels = 0, start = 0, length = 0, notches = 0;
    const double* b0 = nullptr; // notch i, chunk sample n at i * coefficientStride + n
    const double* b1 = nullptr;
    const double* b2 = nullptr;
    std::size_t coefficientStride = 0;
    const float* const* windows = nullptr;    // per notch, indexed by block sample
    const float* const* fadeTracks = nullptr; // per notch: null for a resting fade, else channel c's
    const float* restingFades = nullptr;      //   fade at c * blockLength + block sample
    std::size_t blockLength = 0;
    const float* gains = nullptr; // indexed by block sample, as are mixes and feedbacks
    const float* mixes = nullptr;
    const float* feedbacks = nullptr;
    double* histories = nullptr; // x1, x2, y1, y2 of channel c, notch i at 4 * (c * maxNotches + i)
    std::size_t maxNotches = 0;
    float* wet = nullptr; // per channel
};
void NotchChains (const NotchChainRun& run) noexcept;

// The widest vector of doubles any compiled instruction set uses.
inline constexpr std::size_t kMaxLanes = 8;
} // namespace SweepKernels
