/*
 * Runs the delay's arithmetic a vector at a time, compiled for each CPU target and picked at run
 * time. The stages chain: Modulate yields the total delay, TapDelays scales it into one tap's
 * delays, AccumulateTap reads the ring there and adds to a running sum, and MixOutput blends that
 * sum with the input. ReadLinear and FeedbackInput do the same for the feedback path. Nothing is
 * kept between calls and the ring is only read, so pushing samples and advancing the write count
 * stay with the caller.
 */
#include "DelayKernels.h"
#include "SimdTargets.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#undef HWY_TARGET_INCLUDE
// foreach_target.h includes this path again for each further target, so it must name this very
// file and resolve from the include directories.
#define HWY_TARGET_INCLUDE "dsp/DelayKernels.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>
#include <hwy/contrib/math/math-inl.h>
#include "dsp/KernelLoops-inl.h"

// Switches on the current target's instruction set for the functions that follow, and must be
// paired with HWY_AFTER_NAMESPACE below.
HWY_BEFORE_NAMESPACE();
namespace DelayKernels::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

using KernelLoops::HWY_NAMESPACE::ForEachVector;

void Multiply (const float* a, const float* b, float* out, std::size_t numSamples)
{
    ForEachVector (hn::ScalableTag<float>(), numSamples,
                   [&] (auto d, std::size_t n) { hn::StoreU (hn::Mul (hn::LoadU (d, a + n), hn::LoadU (d, b + n)), d, out + n); });
}

void Modulate (const float* total, const float* depth, const float* lfo, float sweep, float* out, std::size_t numSamples)
{
    ForEachVector (hn::ScalableTag<float>(), numSamples, [&] (auto d, std::size_t n) {
        // Maps an lfo of 0 to 1 onto -1 to 1. With total 1000, depth 0.5, lfo 0.75 and sweep 0.2,
        // swing is 0.5, factor 1.05 and the result 1050.
        const auto swing = hn::Sub (hn::Mul (hn::Set (d, 2.0f), hn::LoadU (d, lfo + n)), hn::Set (d, 1.0f));
        const auto factor = hn::Add (hn::Set (d, 1.0f), hn::Mul (hn::Mul (hn::LoadU (d, depth + n), swing), hn::Set (d, sweep)));
        hn::StoreU (hn::Mul (hn::LoadU (d, total + n), factor), d, out + n);
    });
}

float TapDelays (const float* time, const float* delay, float* out, std::size_t numSamples)
{
    // Stays the result when there are no samples, so an empty stretch never looks like a short
    // delay.
    float smallest = HUGE_VALF;
    ForEachVector (hn::ScalableTag<float>(), numSamples, [&] (auto d, std::size_t n) {
        // Max (x, 1) gives 1 for a NaN x, as std::max (1, x) does.
        const auto tapDelay = hn::Max (hn::Mul (hn::LoadU (d, time + n), hn::LoadU (d, delay + n)), hn::Set (d, 1.0f));
        hn::StoreU (tapDelay, d, out + n);
        // Reduces the vector to its smallest lane, then folds that into the running minimum of the
        // stretch.
        smallest = std::min (smallest, hn::GetLane (hn::MinOfLanes (d, tapDelay)));
    });
    return smallest;
}

float Minimum (const float* values, std::size_t numSamples)
{
    float smallest = HUGE_VALF;
    ForEachVector (hn::ScalableTag<float>(), numSamples, [&] (auto d, std::size_t n) {
        smallest = std::min (smallest, hn::GetLane (hn::MinOfLanes (d, hn::LoadU (d, values + n))));
    });
    return smallest;
}

// DelayRing::ReadLinear (delay, n + lane) for each lane: any delays, two gathers.
template <class D>
HWY_INLINE hn::Vec<D> GatherRead (D d, const RingView& ring, std::size_t n, hn::Vec<D> delay)
{
    const hn::RebindToSigned<D> di;
    // The upper bound of T - 2 leaves room for the second neighbour, which is then at most T - 1
    // back and still in the ring's history.
    const auto clamped = hn::Min (hn::Max (delay, hn::Zero (d)), hn::Set (d, static_cast<float> (ring.length - 2)));
    const auto whole = hn::ConvertTo (di, clamped); // truncation, the floor of a non-negative value
    const auto fraction = hn::Sub (clamped, hn::ConvertTo (d, whole));

    const auto mask = hn::Set (di, static_cast<std::int32_t> (ring.mask));
    // The write count grows with each push, so it is masked before the cast to stay within 32
    // bits. Iota gives each lane its own position; lanes beyond the ring's end are wrapped by the
    // mask at the gather.
    const auto position = hn::Add (hn::Set (di, static_cast<std::int32_t> ((ring.write + n) & ring.mask)), hn::Iota (di, 0));
    // Zero back is the slot about to be overwritten: T back.
    const auto back = hn::IfThenElse (hn::Eq (whole, hn::Zero (di)), hn::Set (di, ring.length), whole);
    // The mask also wraps negative differences: with mask 7, position 2 and 5 back, -3 & 7 gives
    // slot 5.
    const auto first = hn::GatherIndex (d, ring.memory, hn::And (hn::Sub (position, back), mask));
    // Uses whole, not back: for a delay below 1 the second neighbour is the newest sample, one
    // back, while the first is T back.
    const auto second = hn::GatherIndex (d, ring.memory, hn::And (hn::Sub (hn::Sub (position, whole), hn::Set (di, 1)), mask));
    return hn::Add (first, hn::Mul (fraction, hn::Sub (second, first)));
}

// The read of every lane of a stretch at one delay: consecutive memory, unless the stretch wraps
// around the ring's end or reads zero back.
template <class D>
HWY_INLINE hn::Vec<D> ConstantRead (D d, const RingView& ring, std::size_t n, float delay, int whole, float fraction)
{
    const std::size_t start = (ring.write + n - static_cast<std::size_t> (whole)) & ring.mask;
    // The plain loads need slots start - 1 to start + lanes - 1. With 16 slots and 8 lanes, start
    // 6 reads 5 to 13 and passes, while start 10 would run to 17 and takes the gather.
    if (whole < 1 || start < 1 || start + hn::Lanes (d) > ring.mask + 1)
        return GatherRead (d, ring, n, hn::Set (d, delay));

    const auto first = hn::LoadU (d, ring.memory + start);
    // The same load one slot lower gives every lane its older neighbour.
    const auto second = hn::LoadU (d, ring.memory + start - 1);
    return hn::Add (first, hn::Mul (hn::Set (d, fraction), hn::Sub (second, first)));
}

// Lets a constant delay be split once per stretch and not once per vector.
struct Split
{
    int whole;
    float fraction;
};

// The whole and fractional part of a delay as DelayRing::ReadLinear splits it.
Split SplitDelay (const RingView& ring, float delay)
{
    // With length 1002, a delay of 3.25 splits into 3 and 0.25, and 1200.5 is held at 1000 with
    // fraction 0.
    const float clamped = std::min (std::max (delay, 0.0f), static_cast<float> (ring.length - 2));
    const auto whole = static_cast<int> (clamped);
    return { whole, clamped - static_cast<float> (whole) };
}

void ReadLinear (const RingView& ring, const float* delays, bool constantDelay, float* out, std::size_t numSamples)
{
    // delays[0] is read below, which an empty stretch need not have.
    if (numSamples == 0)
        return;

    if (constantDelay)
    {
        const auto split = SplitDelay (ring, delays[0]);
        ForEachVector (hn::ScalableTag<float>(), numSamples, [&] (auto d, std::size_t n) {
            hn::StoreU (ConstantRead (d, ring, n, delays[0], split.whole, split.fraction), d, out + n);
        });
        return;
    }

    ForEachVector (hn::ScalableTag<float>(), numSamples,
                   [&] (auto d, std::size_t n) { hn::StoreU (GatherRead (d, ring, n, hn::LoadU (d, delays + n)), d, out + n); });
}

void AccumulateTap (const RingView& ring, const float* delays, bool constantDelay, const float* level, float pan, const float* fade,
                    float* sum, std::size_t numSamples)
{
    if (numSamples == 0)
        return;

    const auto split = SplitDelay (ring, delays[0]);
    ForEachVector (hn::ScalableTag<float>(), numSamples, [&] (auto d, std::size_t n) {
        const auto value = constantDelay ? ConstantRead (d, ring, n, delays[0], split.whole, split.fraction)
                                         : GatherRead (d, ring, n, hn::LoadU (d, delays + n));
        // level · pan · value · fade, in that order, added to the sum
        const auto share = hn::Mul (hn::Mul (hn::Mul (hn::LoadU (d, level + n), hn::Set (d, pan)), value), hn::LoadU (d, fade + n));
        // Adds in place so that successive taps build up; sum must hold zeros or the earlier taps'
        // total on entry.
        hn::StoreU (hn::Add (hn::LoadU (d, sum + n), share), d, sum + n);
    });
}

void FeedbackInput (float* fedBack, float feedback, const float* input, const float* saturation, bool unsaturated, std::size_t numSamples)
{
    ForEachVector (hn::ScalableTag<float>(), numSamples, [&] (auto d, std::size_t n) {
        const auto y = hn::Add (hn::Mul (hn::LoadU (d, fedBack + n), hn::Set (d, feedback)), hn::LoadU (d, input + n));
        // The return inside ends only this vector's step; the loop goes on with the next one.
        if (unsaturated)
        {
            // 0.77 (1 − 0) y + 0, the zero turning a −0 into +0 as the loop's sum does
            hn::StoreU (hn::Add (hn::Mul (hn::Set (d, 0.77f), y), hn::Zero (d)), d, fedBack + n);
            return;
        }

        const auto s = hn::LoadU (d, saturation + n);
        const auto linear = hn::Mul (hn::Mul (hn::Set (d, 0.77f), hn::Sub (hn::Set (d, 1.0f), s)), y);
        // The 0.5 s offset makes the curve asymmetric, so silence does not stay zero: y = 0 with s
        // = 1 gives 0.23 tanh (0.5), about 0.106. For y = 0.2 and s = 0.5, drive is 0.7 and the
        // output about 0.077 + 0.070 = 0.147.
        const auto drive = hn::Add (hn::Mul (hn::Mul (hn::Set (d, 4.5f), s), y), hn::Mul (hn::Set (d, 0.5f), s));
        const auto saturated = hn::Mul (hn::Mul (hn::Set (d, 0.23f), s), hn::Tanh (d, drive));
        hn::StoreU (hn::Add (linear, saturated), d, fedBack + n);
    });
}

void MixOutput (const float* input, const float* sum, float wet, const float* enable, float* out, std::size_t numSamples)
{
    ForEachVector (hn::ScalableTag<float>(), numSamples, [&] (auto d, std::size_t n) {
        // Loaded before the store, which may overwrite it when out is input.
        const auto x = hn::LoadU (d, input + n);
        const auto e = hn::LoadU (d, enable + n);
        const auto wetSignal = hn::Add (x, hn::Mul (hn::Set (d, wet), hn::LoadU (d, sum + n)));
        // A crossfade by enable: 0 passes the input alone, 1 the full mix. Input 1, sum 0.4, wet
        // 0.5 and enable 0.25 give 1.2 · 0.25 + 0.75 = 1.05.
        hn::StoreU (hn::Add (hn::Mul (wetSignal, e), hn::Mul (x, hn::Sub (hn::Set (d, 1.0f), e))), d, out + n);
    });
}
} // namespace DelayKernels::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace DelayKernels
{
// Each export builds one kernel's table of per-target function pointers, so it stands once, after
// all targets are compiled.
HWY_EXPORT (Multiply);
HWY_EXPORT (Modulate);
HWY_EXPORT (TapDelays);
HWY_EXPORT (Minimum);
HWY_EXPORT (ReadLinear);
HWY_EXPORT (AccumulateTap);
HWY_EXPORT (FeedbackInput);
HWY_EXPORT (MixOutput);

// The public functions share the kernels' names but live in the outer namespace, and pass their
// arguments on unchanged.
void Multiply (const float* a, const float* b, float* out, std::size_t numSamples) noexcept
{
    KERNEL_DISPATCH (Multiply) (a, b, out, numSamples);
}

void Modulate (const float* total, const float* depth, const float* lfo, float sweep, float* out, std::size_t numSamples) noexcept
{
    KERNEL_DISPATCH (Modulate) (total, depth, lfo, sweep, out, numSamples);
}

float TapDelays (const float* time, const float* delay, float* out, std::size_t numSamples) noexcept
{
    return KERNEL_DISPATCH (TapDelays) (time, delay, out, numSamples);
}

float Minimum (const float* values, std::size_t numSamples) noexcept
{
    return KERNEL_DISPATCH (Minimum) (values, numSamples);
}

void ReadLinear (const RingView& ring, const float* delays, bool constantDelay, float* out, std::size_t numSamples) noexcept
{
    KERNEL_DISPATCH (ReadLinear) (ring, delays, constantDelay, out, numSamples);
}

void AccumulateTap (const RingView& ring, const float* delays, bool constantDelay, const float* level, float pan, const float* fade,
                    float* sum, std::size_t numSamples) noexcept
{
    KERNEL_DISPATCH (AccumulateTap) (ring, delays, constantDelay, level, pan, fade, sum, numSamples);
}

void FeedbackInput (float* fedBack, float feedback, const float* input, const float* saturation, bool unsaturated,
                    std::size_t numSamples) noexcept
{
    KERNEL_DISPATCH (FeedbackInput) (fedBack, feedback, input, saturation, unsaturated, numSamples);
}

// out may be input itself, but not input shifted by a few samples, as later vectors would then
// load values already overwritten.
void MixOutput (const float* input, const float* sum, float wet, const float* enable, float* out, std::size_t numSamples) noexcept
{
    KERNEL_DISPATCH (MixOutput) (input, sum, wet, enable, out, numSamples);
}
} // namespace DelayKernels
#endif
