#pragma once

#include <cstddef>

// The block stages of the delay's fast path, compiled once per instruction set and chosen at run
// time (see SimdTargets). Each runs over a stretch of samples several at a time, with the same
// arithmetic per sample as the delay's sample-by-sample loop; none allocates.
namespace DelayKernels
{
// A delay ring's memory as DelayRing::ReadLinear sees it before the stretch's first push.
struct RingView
{
    const float* memory;
    std::size_t mask;  // memory size − 1 (a power of two)
    std::size_t write; // pushes so far
    int length;        // T: the framework line's slot count
};

// out[n] = a[n] · b[n].
void Multiply (const float* a, const float* b, float* out, std::size_t numSamples) noexcept;
// out[n] = total[n] · (1 + depth[n] · (2 · lfo[n] − 1) · sweep): the modulated total delay.
void Modulate (const float* total, const float* depth, const float* lfo, float sweep, float* out, std::size_t numSamples) noexcept;
// out[n] = max(1, time[n] · delay[n]), a tap's delay in samples; returns the smallest.
float TapDelays (const float* time, const float* delay, float* out, std::size_t numSamples) noexcept;
// The smallest of values[0 .. numSamples).
float Minimum (const float* values, std::size_t numSamples) noexcept;

// out[n] = ring.ReadLinear (delays[n], n) for every n: the whole stretch is read before any of
// it is pushed, so every read must reach back beyond the stretch's start (the caller's split).
// constantDelay: every delays[n] equals delays[0], which lets the reads run through memory.
void ReadLinear (const RingView& ring, const float* delays, bool constantDelay, float* out, std::size_t numSamples) noexcept;
// sum[n] += level[n] · pan · (ring.ReadLinear (delays[n], n)) · fade[n]: one tap's share.
void AccumulateTap (const RingView& ring, const float* delays, bool constantDelay, const float* level, float pan, const float* fade,
                    float* sum, std::size_t numSamples) noexcept;

// The feedback path before the filters, in place on fedBack (the line read at the total delay):
// y = fedBack · feedback + input, then y = 0.77 (1 − s) y + 0.23 s tanh (4.5 s y + 0.5 s) with
// s = saturation[n]; unsaturated (every s is +0) leaves out the tanh term as the loop does.
void FeedbackInput (float* fedBack, float feedback, const float* input, const float* saturation, bool unsaturated,
                    std::size_t numSamples) noexcept;

// out[n] = (input[n] + wet · sum[n]) · enable[n] + input[n] · (1 − enable[n]) (out may be input).
void MixOutput (const float* input, const float* sum, float wet, const float* enable, float* out, std::size_t numSamples) noexcept;
} // namespace DelayKernels
