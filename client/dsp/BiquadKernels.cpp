/*
 * Filters a channel pair, or one channel, in place through one or two second-order sections.
 * Highway's foreach_target compiles the first part again for each instruction set, while the
 * exports and public entry points at the end are compiled once and pick a build at run time. For a
 * pair, Run loads coefficients and history into two-lane vectors, filters the block and stores the
 * history back. One channel, or a scalar build, goes through StereoSection::Step on the same
 * state.
 */
#include "BiquadKernels.h"
#include "SimdTargets.h"

#undef HWY_TARGET_INCLUDE
// Must name this very file on the include path, because foreach_target includes it again for each
// target.
#define HWY_TARGET_INCLUDE "dsp/BiquadKernels.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace BiquadKernels::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET != HWY_SCALAR
using D2 = hn::CappedTag<double, 2>;
using V2 = hn::Vec<D2>;

struct Section
{
    Section() = default;
    explicit Section (const StereoSection& s)
        : b0 (hn::LoadU (D2(), s.b0)),
          b1 (hn::LoadU (D2(), s.b1)),
          b2 (hn::LoadU (D2(), s.b2)),
          a1 (hn::LoadU (D2(), s.a1)),
          a2 (hn::LoadU (D2(), s.a2)),
          x1 (hn::LoadU (D2(), s.x1)),
          x2 (hn::LoadU (D2(), s.x2)),
          y1 (hn::LoadU (D2(), s.y1)),
          y2 (hn::LoadU (D2(), s.y2))
    {
    }

    // Coefficients are left out because Step changes the history alone.
    void StoreHistory (StereoSection& s) const
    {
        hn::StoreU (x1, D2(), s.x1);
        hn::StoreU (x2, D2(), s.x2);
        hn::StoreU (y1, D2(), s.y1);
        hn::StoreU (y2, D2(), s.y2);
    }

    // StereoSection::Step on both lanes; returns the output rounded to float and back.
    HWY_INLINE V2 Step (V2 x)
    {
        const auto partial = hn::NegMulAdd (a2, y2, hn::MulAdd (b2, x2, hn::MulAdd (b1, x1, hn::Mul (b0, x))));
        const auto y = hn::NegMulAdd (a1, y1, partial);
        x2 = x1;
        x1 = x;
        // The history keeps the unrounded double. Only the value handed on is rounded, so the
        // recursion does not feed on float rounding error.
        y2 = y1;
        y1 = y;
        const hn::Rebind<float, D2> df;
        return hn::PromoteTo (D2(), hn::DemoteTo (df, y));
    }

    V2 b0, b1, b2, a1, a2;
    V2 x1, x2, y1, y2;
};
#endif

// Sections (one or two, in series) over a channel pair or one channel.
template <std::size_t NumSections>
HWY_INLINE void Run (StereoSection* const (&sections)[NumSections], float* left, float* right, std::size_t numSamples)
{
#if HWY_TARGET != HWY_SCALAR
    if (right != nullptr)
    {
        const D2 d;
        const hn::Rebind<float, D2> df;
        Section lanes[NumSections];
        for (std::size_t s = 0; s < NumSections; ++s)
            lanes[s] = Section (*sections[s]);

        alignas (16) float out[2];
        for (std::size_t n = 0; n < numSamples; ++n)
        {
            // Lane 0 takes left and lane 1 right, matching elements 0 and 1 of the arrays in
            // StereoSection.
            auto x = hn::InterleaveLower (d, hn::Set (d, static_cast<double> (left[n])), hn::Set (d, static_cast<double> (right[n])));
            for (auto& section : lanes)
                x = section.Step (x);
            hn::Store (hn::DemoteTo (df, x), df, out); // exact: the values are floats already
            left[n] = out[0];
            right[n] = out[1];
        }
        // Without this the next block would start from the old history and jump at the boundary.
        for (std::size_t s = 0; s < NumSections; ++s)
            lanes[s].StoreHistory (*sections[s]);
        return;
    }
#endif
    // The channels can run one after the other because Step touches element c alone. With right
    // null, element 1 of the history stays as it was.
    for (int c = 0; c < (right != nullptr ? 2 : 1); ++c)
    {
        auto* samples = c == 0 ? left : right;
        for (std::size_t n = 0; n < numSamples; ++n)
        {
            auto y = samples[n];
            for (auto* section : sections)
                y = section->Step (c, y);
            samples[n] = y;
        }
    }
}

void Process (StereoSection& section, float* left, float* right, std::size_t numSamples)
{
    // The array's length sets NumSections, so the section loops have a fixed count at compile
    // time.
    StereoSection* const sections[1] { &section };
    Run (sections, left, right, numSamples);
}

void ProcessCascade (StereoSection& first, StereoSection& second, float* left, float* right, std::size_t numSamples)
{
    StereoSection* const sections[2] { &first, &second };
    Run (sections, left, right, numSamples);
}
} // namespace BiquadKernels::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace BiquadKernels
{
HWY_EXPORT (Process);
HWY_EXPORT (ProcessCascade);

void Process (StereoSection& section, float* left, float* right, std::size_t numSamples) noexcept
{
    KERNEL_DISPATCH (Process) (section, left, right, numSamples);
}

void ProcessCascade (StereoSection& first, StereoSection& second, float* left, float* right, std::size_t numSamples) noexcept
{
    KERNEL_DISPATCH (ProcessCascade) (first, second, left, right, numSamples);
}
} // namespace BiquadKernels
#endif
