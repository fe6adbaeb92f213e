#include "SimdTargets.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "dsp/SimdTargets.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace SimdTargets::HWY_NAMESPACE
{
// Which compilation of the kernels runs (each target's copy reports its own).
std::int64_t Running()
{
    return HWY_TARGET;
}
} // namespace SimdTargets::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace SimdTargets
{
HWY_EXPORT (Running);

namespace
{
std::size_t ChooseNow() noexcept
{
    auto& chosen = hwy::GetChosenTarget();
    chosen.Update (hwy::SupportedTargets());
    return chosen.GetIndex();
}
} // namespace

std::atomic<std::size_t> chosenIndex { ChooseNow() };

void Choose() noexcept
{
    chosenIndex.store (ChooseNow(), std::memory_order_relaxed);
}

std::vector<std::int64_t> Available()
{
    auto targets = hwy::SupportedAndGeneratedTargets();
    // Highway lists the best target last.
    return { targets.rbegin(), targets.rend() };
}

void ForceForTest (std::int64_t target) noexcept
{
    hwy::SetSupportedTargetsForTest (target);
    Choose();
}

std::string Name (std::int64_t target)
{
    return hwy::TargetName (target);
}

std::string ActiveName()
{
    return Name (KERNEL_DISPATCH (Running)());
}
} // namespace SimdTargets
#endif
