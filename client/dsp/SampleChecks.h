#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include <juce_dsp/juce_dsp.h>

#include "SampleKernels.h"

/** Cheap whole-block checks used to keep non-finite samples (NaN, infinity) out of the chain. */
namespace SampleChecks
{
/** The largest magnitude in the block, as the bits of a float (sign cleared). Integer operations
    only; a NaN or infinity anywhere gives at least the bits of infinity. */
inline std::uint32_t LargestMagnitudeBits (const juce::dsp::AudioBlock<float>& block) noexcept
{
    // The channels a few at a time (a block rarely has more than two).
    constexpr size_t kAtOnce = 8;
    std::uint32_t largest = 0;
    for (size_t first = 0; first < block.getNumChannels(); first += kAtOnce)
    {
        const auto count = std::min (kAtOnce, block.getNumChannels() - first);
        const float* channels[kAtOnce] {};
        for (size_t ch = 0; ch < count; ++ch)
            channels[ch] = block.getChannelPointer (first + ch);
        largest = std::max (largest, SampleKernels::LargestMagnitudeBits (channels, count, block.getNumSamples()));
    }
    return largest;
}

/** True when every sample of the block is finite: a sample is non-finite exactly when all its
    exponent bits are set, which makes its magnitude bits at least those of infinity. */
inline bool AllFinite (const juce::dsp::AudioBlock<float>& block) noexcept
{
    return LargestMagnitudeBits (block) < 0x7f800000u;
}

/** The largest magnitude in the block; a NaN anywhere gives a NaN, which no level is above. */
inline float Peak (const juce::dsp::AudioBlock<float>& block) noexcept
{
    const auto largest = LargestMagnitudeBits (block);
    float peak;
    std::memcpy (&peak, &largest, sizeof (peak));
    return peak;
}
} // namespace SampleChecks
