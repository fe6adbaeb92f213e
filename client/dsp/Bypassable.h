#pragma once

#include "BlockSmoother.h"
#include "BypassRule.h"

/** The bypass state every effect of the chain carries, driven by the audio graph (see BypassRule):
    the enable fade crossfades the effect's output (1) with its untouched input (0), and an idle
    effect is not called at all.

    The effect owns the stepping: it sets the fade's sample rate in prepare, steps `enableFade`
    towards `enableTarget` in its own loops (per sample with next, or a block at a time with fill)
    and commits it after the block. Both are plain members so that those loops read them as
    directly as the effect's own fields. */
class Bypassable
{
public:
    void SetEnabled (bool shouldBeEnabled) noexcept { enableTarget = shouldBeEnabled ? 1.0f : 0.0f; }
    // The same with the fade at rest on its new value at once (tests and benchmarks).
    void SetEnabledAtOnce (bool shouldBeEnabled) noexcept
    {
        SetEnabled (shouldBeEnabled);
        enableFade.jumpTo (enableTarget);
    }
    // The enable fade's value as the last process left it.
    float GetEnableValue() const noexcept { return enableFade.currentValue; }
    bool idle = true;

protected:
    // The fade glides with the time constant of the effect's rule.
    explicit Bypassable (const BypassRule& rule) noexcept
        : enableFade (rule.fadeSeconds)
    {
    }
    ~Bypassable() = default;

    float enableTarget = 0.0f;
    BlockSmoother enableFade;
};
