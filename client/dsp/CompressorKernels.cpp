/*
 * Computes the compressors' block stages with Highway vectors: the detector's mid/side blend, the
 * dB-to-gain conversion, the output stage and a three-signal sum faded against a dry signal. The
 * first part is compiled again for each target instruction set, while the part under HWY_ONCE is
 * compiled once and holds the public wrappers that pick a version at run time. The kernels keep no
 * state between calls, so a block's result depends only on the arguments. A gain array from
 * EnvelopeToGain has the form ApplyCompression expects, with makeup already included.
 */
#include "CompressorKernels.h"
#include "SimdTargets.h"

#include <algorithm>
#include <cmath>

#undef HWY_TARGET_INCLUDE
// foreach_target.h includes this path once per extra target, so it must keep resolving to this
// very file if the file is moved or renamed.
#define HWY_TARGET_INCLUDE "dsp/CompressorKernels.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>
#include <hwy/contrib/math/math-inl.h>
#include "dsp/KernelLoops-inl.h"

// Code up to HWY_AFTER_NAMESPACE is compiled with the current target's instructions enabled; a
// vector function placed outside the pair could fail to build.
HWY_BEFORE_NAMESPACE();
namespace CompressorKernels::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

using KernelLoops::HWY_NAMESPACE::ForEachVector;

void DetectorInput (const float* a, const float* b, float balance, float* out, std::size_t numSamples)
{
    // The halves are folded into the weights: balance 0 gives 0.5 and 0, the average of both
    // channels; balance 1 gives 0 and 0.5, half their difference.
    const float midWeight = (1.0f - balance) * 0.5f;
    const float sideWeight = balance * 0.5f;
    ForEachVector (hn::ScalableTag<float>(), numSamples, [&] (auto d, std::size_t n) {
        const auto x0 = hn::LoadU (d, a + n);
        const auto x1 = hn::LoadU (d, b + n);
        const auto mid = hn::Mul (hn::Add (x0, x1), hn::Set (d, midWeight));
        hn::StoreU (hn::Add (mid, hn::Mul (hn::Sub (x0, x1), hn::Set (d, sideWeight))), d, out + n);
    });
}

void EnvelopeToGain (const float* envelopeDb, float* gain, float makeup, std::size_t numSamples)
{
    ForEachVector (hn::ScalableTag<float>(), numSamples, [&] (auto d, std::size_t n) {
        const auto envelope = hn::LoadU (d, envelopeDb + n);
        // As the library path does: the exponent envelope / 20 rounded to float first; then e to
        // the power of it times ln 10 in single precision (within a few ulps of the library's
        // result, far below what can be heard in a gain).
        const auto exponent = hn::Div (envelope, hn::Set (d, 20.0f));
        const auto linear = hn::Exp (d, hn::Mul (exponent, hn::Set (d, 2.30258509f)));
        // Makeup is a linear factor here, not dB: an envelope of -20 gives exponent -1 and linear
        // 0.1, so a makeup of 2 yields 0.2.
        const auto withMakeup = hn::Mul (linear, hn::Set (d, makeup));
        // At or below -100 dB: exact silence (also for a NaN envelope, as the library path).
        const auto audible = hn::Gt (envelope, hn::Set (d, -100.0f));
        hn::StoreU (hn::IfThenElseZero (audible, withMakeup), d, gain + n);
    });
}

void ApplyCompression (float* left, float* right, const float* gain, float balance, const float* fade, float mixAmount,
                       std::size_t numSamples)
{
    // With one shared buffer the side signal is zero and both outputs are equal, so the second
    // store can be skipped.
    const bool mono = left == right;
    // The compressed and plain weights of mid, and likewise of side, add up to 0.5, so a gain of 1
    // returns the input apart from rounding. Balance 0.25 gives mid 0.375 + 0.125 and side 0.125 +
    // 0.375.
    const float compressedMid = (1.0f - balance) * 0.5f;
    const float compressedSide = balance * 0.5f;
    const float plainMid = balance * 0.5f;
    const float plainSide = (1.0f - balance) * 0.5f;

    ForEachVector (hn::ScalableTag<float>(), numSamples, [&] (auto d, std::size_t n) {
        const auto l = hn::LoadU (d, left + n);
        const auto r = hn::LoadU (d, right + n);
        const auto g = hn::LoadU (d, gain + n);
        const auto mid = hn::Add (l, r);
        const auto side = hn::Sub (l, r);

        const auto midCompressed = hn::Mul (mid, hn::Set (d, compressedMid));
        const auto sideCompressed = hn::Mul (side, hn::Set (d, compressedSide));
        const auto midPlain = hn::Mul (mid, hn::Set (d, plainMid));
        const auto sidePlain = hn::Mul (side, hn::Set (d, plainSide));

        auto outLeft = hn::Add (hn::Add (hn::Mul (hn::Add (midCompressed, sideCompressed), g), midPlain), sidePlain);
        auto outRight = hn::Sub (hn::Add (hn::Mul (hn::Sub (midCompressed, sideCompressed), g), midPlain), sidePlain);

        if (fade != nullptr)
        {
            // l and r were loaded before any store, so they still hold the dry input and no copy
            // is needed. Fade 0.5 with mix 0.8 gives 0.4 processed and 0.6 dry. Without a fade
            // array, mixAmount has no effect.
            const auto amount = hn::Mul (hn::LoadU (d, fade + n), hn::Set (d, mixAmount));
            const auto dryAmount = hn::Sub (hn::Set (d, 1.0f), amount);
            outLeft = hn::Add (hn::Mul (amount, outLeft), hn::Mul (l, dryAmount));
            outRight = hn::Add (hn::Mul (amount, outRight), hn::Mul (r, dryAmount));
        }

        hn::StoreU (outLeft, d, left + n);
        if (! mono)
            hn::StoreU (outRight, d, right + n);
    });
}

void SumAndCrossfade (const float* a, const float* b, const float* c, const float* dry, const float* fade, float* out,
                      std::size_t numSamples)
{
    ForEachVector (hn::ScalableTag<float>(), numSamples, [&] (auto d, std::size_t n) {
        const auto sum = hn::Add (hn::Add (hn::LoadU (d, a + n), hn::LoadU (d, b + n)), hn::LoadU (d, c + n));
        const auto g = hn::LoadU (d, fade + n);
        const auto wet = hn::Mul (sum, g);
        // The dry vector is read before out is written, which is what lets the two share a buffer.
        const auto result = hn::Add (wet, hn::Mul (hn::LoadU (d, dry + n), hn::Sub (hn::Set (d, 1.0f), g)));
        hn::StoreU (result, d, out + n);
    });
}
} // namespace CompressorKernels::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace CompressorKernels
{
// Builds the table of per-target versions, so it has to stand before the wrapper that dispatches
// through it.
HWY_EXPORT (DetectorInput);
HWY_EXPORT (EnvelopeToGain);

void DetectorInput (const float* a, const float* b, float balance, float* out, std::size_t numSamples) noexcept
{
    KERNEL_DISPATCH (DetectorInput) (a, b, balance, out, numSamples);
}

HWY_EXPORT (ApplyCompression);
HWY_EXPORT (SumAndCrossfade);

void EnvelopeToGain (const float* envelopeDb, float* gain, float makeup, std::size_t numSamples) noexcept
{
    KERNEL_DISPATCH (EnvelopeToGain) (envelopeDb, gain, makeup, numSamples);
}

void ApplyCompression (float* left, float* right, const float* gain, float balance, const float* fade, float mixAmount,
                       std::size_t numSamples) noexcept
{
    KERNEL_DISPATCH (ApplyCompression) (left, right, gain, balance, fade, mixAmount, numSamples);
}

void SumAndCrossfade (const float* a, const float* b, const float* c, const float* dry, const float* fade, float* out,
                      std::size_t numSamples) noexcept
{
    KERNEL_DISPATCH (SumAndCrossfade) (a, b, c, dry, fade, out, numSamples);
}
} // namespace CompressorKernels
#endif
