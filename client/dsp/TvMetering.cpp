/*
 * Low-passes a private copy of each block and publishes its peak through an atomic. prepare comes
 * first: it sizes that copy and gives both filters the same coefficients, and process then picks a
 * filter by channel count. ProcessWhileWatched gates process and calls reset when watching
 * resumes.
 */
#include "TvMetering.h"

#include <algorithm>
#include <utility>

TvMetering::TvMetering() = default;
TvMetering::~TvMetering() = default;

void TvMetering::prepare (const juce::dsp::ProcessSpec& spec)
{
    workBuffer.setSize (static_cast<int> (spec.numChannels), static_cast<int> (spec.maximumBlockSize));
    lowPass.prepare (spec);
    lowPass.UpdateParameters (BiquadParameters::LowPassParameters { kLowPassFrequency, kLowPassQuality });

    const auto coefficients = lowPass.GetCoefficients();
    for (int c = 0; c < 2; ++c)
        pairLowPass.SetCoefficients (c, coefficients.b0, coefficients.b1, coefficients.b2, coefficients.a1, coefficients.a2);
    pairLowPass.ClearHistory();
}

void TvMetering::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    const auto& input = context.getInputBlock();
    // Clamped to the prepared size so the copy stays inside workBuffer: prepared for 512 samples,
    // a block of 1024 is measured over its first 512.
    const auto numChannels = std::min (input.getNumChannels(), static_cast<std::size_t> (workBuffer.getNumChannels()));
    const auto numSamples = std::min (input.getNumSamples(), static_cast<std::size_t> (workBuffer.getNumSamples()));

    for (std::size_t c = 0; c < numChannels; ++c)
        workBuffer.copyFrom (static_cast<int> (c), 0, input.getChannelPointer (c), static_cast<int> (numSamples));

    auto work = juce::dsp::AudioBlock<float> (workBuffer).getSubBlock (0, numSamples).getSubsetChannelBlock (0, numChannels);
    if (numChannels <= 2)
    {
        // With no channels there is no pointer to fetch; mono passes null as its second channel.
        if (numChannels > 0)
            BiquadKernels::Process (pairLowPass, work.getChannelPointer (0), numChannels > 1 ? work.getChannelPointer (1) : nullptr,
                                    numSamples);
    }
    else
    {
        lowPass.process (juce::dsp::ProcessContextReplacing<float> (work));
    }

    // An empty range has magnitude 0.
    level.exchange (workBuffer.getNumChannels() > 0 ? workBuffer.getMagnitude (0, static_cast<int> (numSamples)) : 0.0f);
}

void TvMetering::ProcessWhileWatched (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    if (! IsWatched())
    {
        measuring = false;
        return;
    }
    // exchange returns the previous flag, so only the first block after a gap resets.
    if (! std::exchange (measuring, true))
        reset();
    process (context);
}

void TvMetering::reset() noexcept
{
    // Clears both histories, whichever filter the channel count selects.
    lowPass.reset();
    pairLowPass.ClearHistory();
    level.store (0.0f);
}
