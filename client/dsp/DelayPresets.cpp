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

const TapMap PingPong = Build ({ { 0, Tap { 0.5f, true, -1.0f, 1.0f } }, { 1, Tap { 1.0f, true, 1.0f, 1.0f } } });

namespace
{
/** What a mode sets: its taps, and the length of one delay cycle as a number of bars times a
    scale (the early variant shortens the cycle by an eighth, so its one tap comes early). */
struct ModeSettings
{
    Mode mode;
    const TapMap* pattern;
    float cycleBars;
    float cycleScale;
};

// clang-format off
constexpr ModeSettings kModes[] = {
    // mode             taps       bars  scale
    { kSimpleMode,      &Simple,   1.0f, 1.0f   },
    { kTwoTapMode,      &TwoTap,   2.0f, 1.0f   },
    { kSimpleEarlyMode, &BeatSkip, 1.0f, 0.875f },
    { kPingPongMode,    &PingPong, 2.0f, 1.0f   },
    { kNoneMode,        &None,     1.0f, 1.0f   },
};
// clang-format on

const ModeSettings* Find (int mode) noexcept
{
    for (const auto& settings : kModes)
        if (settings.mode == mode)
            return &settings;
    return nullptr;
}
} // namespace

const TapMap* ForMode (int mode) noexcept
{
    const auto* settings = Find (mode);
    return settings != nullptr ? settings->pattern : nullptr;
}

float CycleBarsForMode (int mode) noexcept
{
    const auto* settings = Find (mode);
    return settings != nullptr ? settings->cycleBars : 1.0f;
}

float CycleScaleForMode (int mode) noexcept
{
    const auto* settings = Find (mode);
    return settings != nullptr ? settings->cycleScale : 1.0f;
}
} // namespace DelayPresets
