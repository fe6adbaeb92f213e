// The loop shape every kernel file shares, compiled once per instruction set: include it after
// <hwy/highway.h> in a file that goes through hwy/foreach_target.h (no include guard of the usual
// kind: Highway's per-target toggle decides when it is read again).

#if defined(LUNAVERE_DSP_KERNEL_LOOPS_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef LUNAVERE_DSP_KERNEL_LOOPS_INL_H_
#undef LUNAVERE_DSP_KERNEL_LOOPS_INL_H_
#else
#define LUNAVERE_DSP_KERNEL_LOOPS_INL_H_
#endif

#include <cstddef>

#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace KernelLoops::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

// Runs body (tag, index) over [0, numSamples): whole vectors of tag d, then the rest one lane at a
// time with a one-lane tag of the same type, so that every sample goes through the same
// operations wherever a block boundary falls.
template <class D, class Body>
HWY_INLINE void ForEachVector (D d, std::size_t numSamples, const Body& body)
{
    const std::size_t lanes = hn::Lanes (d);
    std::size_t n = 0;
    for (; n + lanes <= numSamples; n += lanes)
        body (d, n);

    const hn::CappedTag<hn::TFromD<D>, 1> one;
    for (; n < numSamples; ++n)
        body (one, n);
}
} // namespace KernelLoops::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
