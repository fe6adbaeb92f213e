#include "DelayPresets.h"

namespace DelayPresets
{
namespace
{
using Tap = Delay::DelayTapParameters;

// Built once from (key, tap) pairs, in key order. Namespace-scope constants in this translation
// unit are initialised in definition order: the empty pattern first.
TapMap Build (std::initializer_list<std::pair<int, Tap>> taps)
{
    TapMap map;
    for (const auto& [key, tap] : taps)
        map = std::move (map).set (key, tap);
    return map;
}
} // namespace

const TapMap None {};

const TapMap Simple = Build ({ { 0, Tap { 1.0f, false, 0.0f, 1.0f } } });

const TapMap TwoTap = Build ({ { 0, Tap { 0.4375f, true, -1.0f, 1.0f } },
                               { 1, Tap { 0.5f, true, -1.0f, 1.0f } },
                               { 2, Tap { 0.9375f, true, 1.0f, 1.0f } },
                               { 3, Tap { 1.0f, true, 1.0f, 1.0f } } });

// The same content as Simple, but its own map: the mode switch flushes and changes the cycle scale.
const TapMap BeatSkip = Build ({ { 0, Tap { 1.0f, false, 0.0f, 1.0f } } });

const TapMap PingPong = Build ({ { 0, Tap { 0.5f, true, -1.0f, 1.0f } },
                                 { 1, Tap { 1.0f, true, 1.0f, 1.0f } } });

const TapMap* ForMode (int mode) noexcept
{
    switch (mode)
    {
        case 0: return &Simple;
        case 1: return &TwoTap;
        case 2: return &BeatSkip;
        case 3: return &PingPong;
        case kNoneMode: return &None;
        default: return nullptr;
    }
}

float CycleBarsForMode (int mode) noexcept
{
    return (mode == 1 || mode == 3) ? 2.0f : 1.0f;
}

float CycleScaleForMode (int mode) noexcept
{
    return mode == 2 ? 0.875f : 1.0f;
}
} // namespace DelayPresets
