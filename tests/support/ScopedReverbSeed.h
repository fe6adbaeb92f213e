#pragma once

#include "dsp/ReverbRandom.h"

#include <cstdint>

// Seeds the reverb's random sources (its line lengths and matrix) for one test and restores the
// default sources after, so that what follows the reverb sees the same signal on every run.
struct ScopedReverbSeed
{
    explicit ScopedReverbSeed (std::uint64_t seed) { ReverbRandom::SetSeed (seed); }
    ~ScopedReverbSeed() { ReverbRandom::ClearSeed(); }
    ScopedReverbSeed (const ScopedReverbSeed&) = delete;
    ScopedReverbSeed& operator= (const ScopedReverbSeed&) = delete;
};
