#pragma once

#include <cstdint>
#include <cstring>

#include <juce_dsp/juce_dsp.h>

/** Cheap whole-block checks used to keep non-finite samples (NaN, infinity) out of the chain. */
namespace SampleChecks
{
/** True when every sample of the block is finite. Integer operations only, so the loop
    vectorises: a sample is non-finite exactly when all its exponent bits are set. */
inline bool AllFinite (const juce::dsp::AudioBlock<float>& block) noexcept
{
    constexpr std::uint32_t kExponentBits = 0x7f800000u;
    std::uint32_t largestExponent = 0;
    for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
    {
        const auto* samples = block.getChannelPointer (ch);
        for (size_t i = 0; i < block.getNumSamples(); ++i)
        {
            std::uint32_t bits;
            std::memcpy (&bits, samples + i, sizeof (bits));
            largestExponent = std::max (largestExponent, bits & kExponentBits);
        }
    }
    return largestExponent != kExponentBits;
}

/** The largest magnitude in the block, compared as bits so that the loop vectorises; a NaN
    anywhere gives a NaN, which no level is above. */
inline float Peak (const juce::dsp::AudioBlock<float>& block) noexcept
{
    std::uint32_t largest = 0;
    for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
    {
        const auto* samples = block.getChannelPointer (ch);
        for (size_t i = 0; i < block.getNumSamples(); ++i)
        {
            std::uint32_t bits;
            std::memcpy (&bits, samples + i, sizeof (bits));
            largest = std::max (largest, bits & 0x7fffffffu);
        }
    }
    float peak;
    std::memcpy (&peak, &largest, sizeof (peak));
    return peak;
}
} // namespace SampleChecks
