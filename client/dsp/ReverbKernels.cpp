#include "ReverbKernels.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "dsp/ReverbKernels.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace ReverbKernels::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

void TriangleAt (const double* phases, double offset, float* out, std::size_t numSamples)
{
    const hn::ScalableTag<double> d;
    const hn::Rebind<float, decltype (d)> df;
    const std::size_t lanes = hn::Lanes (d);
    const auto shift = hn::Set (d, offset);
    const auto one = hn::Set (d, 1.0);
    const auto half = hn::Set (df, 0.5f);
    const auto two = hn::Set (df, 2.0f);
    const auto oneF = hn::Set (df, 1.0f);

    const auto triangle = [&] (hn::Vec<decltype (d)> phase)
    {
        auto t = hn::Add (phase, shift);
        t = hn::IfThenElse (hn::Ge (t, one), hn::Sub (t, one), t);
        const auto x = hn::DemoteTo (df, t);
        return hn::IfThenElse (hn::Lt (x, half), hn::Mul (two, x), hn::Mul (two, hn::Sub (oneF, x)));
    };

    std::size_t n = 0;
    for (; n + lanes <= numSamples; n += lanes)
        hn::StoreU (triangle (hn::LoadU (d, phases + n)), df, out + n);
    for (; n < numSamples; ++n)
        out[n] = hn::GetLane (triangle (hn::Set (d, phases[n])));
}

void Mix (const float* const* x, float* const* y, const float* m, std::size_t channels, std::size_t outputs, std::size_t numSamples)
{
    const hn::ScalableTag<float> d;
    const std::size_t lanes = hn::Lanes (d);
    for (std::size_t k = 0; k < outputs; ++k)
    {
        std::size_t n = 0;
        for (; n + lanes <= numSamples; n += lanes)
        {
            auto sum = hn::Zero (d);
            for (std::size_t j = 0; j < channels; ++j)
                sum = hn::MulAdd (hn::LoadU (d, x[j] + n), hn::Set (d, m[j * channels + k]), sum);
            hn::StoreU (sum, d, y[k] + n);
        }
        // The rest one by one with the same vector operations, so a sample's value does not depend
        // on where the block boundaries fall.
        for (; n < numSamples; ++n)
        {
            auto sum = hn::Zero (d);
            for (std::size_t j = 0; j < channels; ++j)
                sum = hn::MulAdd (hn::Set (d, x[j][n]), hn::Set (d, m[j * channels + k]), sum);
            y[k][n] = hn::GetLane (sum);
        }
    }
}
} // namespace ReverbKernels::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace ReverbKernels
{
HWY_EXPORT (TriangleAt);
HWY_EXPORT (Mix);

void TriangleAt (const double* phases, double offset, float* out, std::size_t numSamples) noexcept
{
    HWY_DYNAMIC_DISPATCH (TriangleAt) (phases, offset, out, numSamples);
}

void Mix (const float* const* x, float* const* y, const float* m, std::size_t channels, std::size_t outputs,
          std::size_t numSamples) noexcept
{
    HWY_DYNAMIC_DISPATCH (Mix) (x, y, m, channels, outputs, numSamples);
}
} // namespace ReverbKernels
#endif
