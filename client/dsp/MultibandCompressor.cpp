/*
 * Splits a block into low, mid and high bands, compresses each band by its own level and
 * crossfades their sum with the input. process picks one of two paths: the exact one works sample
 * by sample through the JUCE crossovers, the fast one uses block kernels and, for one or two
 * channels, the separate filter state in split. Both paths share the parameters, the band buffers
 * and the enable fade. prepare has to run first, because the size it gives the buffers limits how
 * many frames and channels are processed.
 */
#include "MultibandCompressor.h"

#include "CompressorKernels.h"

#include <algorithm>

MultibandCompressor::MultibandCompressor()
    : Bypassable (BypassRules::kMultibandCompressor)
{
    // SplitSampleBySample calls the two-output processSample, which delivers the low and the high
    // part together whichever type is set here.
    for (auto* crossover : { &lowMidCrossover, &midHighCrossover })
        crossover->setType (juce::dsp::LinkwitzRileyFilterType::lowpass);

    lowMidCrossover.setCutoffFrequency (parameters.lowMidCrossover);
    midHighCrossover.setCutoffFrequency (parameters.midHighCrossover);
}

MultibandCompressor::~MultibandCompressor() = default;

void MultibandCompressor::prepare (const juce::dsp::ProcessSpec& spec)
{
    // Preparing a JUCE crossover sizes its memory per channel and clears it. split is reset
    // alongside, so neither path starts with samples from before.
    lowMidCrossover.prepare (spec);
    midHighCrossover.prepare (spec);
    // The JUCE filters keep the rate themselves; this copy is for the kernel crossovers, which are
    // given it with the cutoffs in ProcessFast.
    sampleRate = spec.sampleRate;
    CrossoverKernels::Reset (split);

    const auto channels = static_cast<int> (spec.numChannels);
    const auto samples = static_cast<int> (spec.maximumBlockSize);
    for (auto* buffer : { &lowBand, &midBand, &highBand, &dryBuffer })
    {
        // setSize can allocate, so it is skipped when the dimensions already match. The clear is
        // needed either way, since the old contents would otherwise remain.
        if (buffer->getNumChannels() != channels || buffer->getNumSamples() != samples)
            buffer->setSize (channels, samples);
        buffer->clear();
    }

    for (auto* compressor : { &lowCompressor, &midCompressor, &highCompressor })
        compressor->prepare (spec);

    enableFade.sampleRate = spec.sampleRate;
}

void MultibandCompressor::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    // The low compressor can answer for the other two because SetExactMath writes the same value
    // to all three.
    if (lowCompressor.UsesExactMath())
        ProcessExact (context);
    else
        ProcessFast (context);
}

void MultibandCompressor::ProcessFast (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    auto& block = context.getOutputBlock();
    // Work is limited to the prepared size. After a prepare for 512 frames, a block of 600 has 512
    // processed and the last 88 keep their input, with only the fade stepping over them.
    const auto numSamples = std::min (block.getNumSamples(), static_cast<std::size_t> (dryBuffer.getNumSamples()));
    const auto numChannels = std::min (block.getNumChannels(), static_cast<std::size_t> (dryBuffer.getNumChannels()));

    // The block itself stays the dry signal until the output stage writes it.
    if (numChannels <= 2)
    {
        CrossoverKernels::SetCutoffs (split, parameters.lowMidCrossover, parameters.midHighCrossover, sampleRate);
        if (numChannels > 0)
        {
            // In mono the second pointers are null, because the band buffers may have been
            // prepared with a single channel.
            const bool stereo = numChannels == 2;
            CrossoverKernels::Process (split, block.getChannelPointer (0), stereo ? block.getChannelPointer (1) : nullptr,
                                       lowBand.getWritePointer (0), stereo ? lowBand.getWritePointer (1) : nullptr,
                                       midBand.getWritePointer (0), stereo ? midBand.getWritePointer (1) : nullptr,
                                       highBand.getWritePointer (0), stereo ? highBand.getWritePointer (1) : nullptr, numSamples);
        }
    }
    else
    {
        // More than a stereo pair: the framework's filters, one sample at a time.
        SplitSampleBySample (block, numChannels, numSamples);
    }

    // The three band compressors with their envelopes followed side by side.
    const std::array<std::tuple<Compressor*, juce::AudioBuffer<float>*, const BandParameters*>, 3> bands {
        std::tuple { &lowCompressor, &lowBand, &parameters.low },
        std::tuple { &midCompressor, &midBand, &parameters.mid },
        std::tuple { &highCompressor, &highBand, &parameters.high },
    };

    // FollowEnvelopes advances the three envelopes together, so every band has to be begun before
    // it runs, and the gains can be applied only afterwards. This is why the work is not one
    // process call per band.
    std::array<Compressor::EnvelopeRun, 3> runs {};
    std::array<juce::dsp::AudioBlock<float>, 3> bandBlocks;
    std::size_t bandSamples = numSamples;
    for (std::size_t b = 0; b < bands.size(); ++b)
    {
        const auto& [compressor, buffer, band] = bands[b];
        compressor->ApplyBandParameters (*band);
        // The band buffers have the prepared size, so the block is cut to this call's frames and
        // channels. Otherwise leftovers of a longer block would be compressed too.
        bandBlocks[b] = juce::dsp::AudioBlock<float> (*buffer).getSubBlock (0, numSamples).getSubsetChannelBlock (0, numChannels);
        // Each band is its own side chain: a loud low band does not turn the high band down.
        compressor->SetSideChain (bandBlocks[b]);
        bandSamples = compressor->BeginFastBlock (numSamples); // the same for all three (same prepared size)
        runs[b] = compressor->GetEnvelopeRun();
    }
    Compressor::FollowEnvelopes (runs.data(), runs.size(), bandSamples);
    for (std::size_t b = 0; b < bands.size(); ++b)
        std::get<0> (bands[b])->FinishFastBlock (bandBlocks[b], bandSamples);

    // The fade's trajectory, one step per sample frame (into the dry buffer, unused here), then the
    // band sum crossfaded with the input.
    const auto room = static_cast<std::size_t> (dryBuffer.getNumSamples());
    // With no buffer to hold the trajectory, the fade is stepped frame by frame and the input
    // stays as it is. Returning here also keeps room above zero for the last loop, which would not
    // end if start advanced by 0.
    if (dryBuffer.getNumChannels() == 0 || room == 0)
    {
        for (std::size_t i = 0; i < block.getNumSamples(); ++i)
            enableFade.next (enableTarget, 0);
        return;
    }

    auto* fade = dryBuffer.getWritePointer (0);
    enableFade.fill (enableTarget, fade, numSamples);
    for (std::size_t c = 0; c < numChannels; ++c)
    {
        const auto channel = static_cast<int> (c);
        // samples is passed both as the dry input and as the destination. That works because the
        // bands were split off earlier and nothing reads the input afterwards.
        auto* samples = block.getChannelPointer (c);
        CompressorKernels::SumAndCrossfade (lowBand.getReadPointer (channel), midBand.getReadPointer (channel),
                                            highBand.getReadPointer (channel), samples, fade, samples, numSamples);
    }

    // A block longer than prepared for: the fade still takes a step per frame.
    for (std::size_t start = numSamples; start < block.getNumSamples(); start += room)
        enableFade.fill (enableTarget, fade, std::min (room, block.getNumSamples() - start));
}

void MultibandCompressor::ProcessExact (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    auto& block = context.getOutputBlock();
    const auto numSamples = std::min (block.getNumSamples(), static_cast<std::size_t> (dryBuffer.getNumSamples()));
    const auto numChannels = std::min (block.getNumChannels(), static_cast<std::size_t> (dryBuffer.getNumChannels()));
    const auto n = static_cast<int> (numSamples);

    // 1. Keep the input.
    for (std::size_t c = 0; c < numChannels; ++c)
        dryBuffer.copyFrom (static_cast<int> (c), 0, block.getChannelPointer (c), n);

    // 2, 3. Crossover frequencies change only at block boundaries; split low | rest, then rest
    // into mid | high.
    SplitSampleBySample (block, numChannels, numSamples);

    // 4. Each band compressed by its own level.
    const std::array<std::tuple<Compressor*, juce::AudioBuffer<float>*, const BandParameters*>, 3> bands {
        std::tuple { &lowCompressor, &lowBand, &parameters.low },
        std::tuple { &midCompressor, &midBand, &parameters.mid },
        std::tuple { &highCompressor, &highBand, &parameters.high },
    };

    for (const auto& [compressor, buffer, band] : bands)
    {
        compressor->ApplyBandParameters (*band);
        auto bandBlock = juce::dsp::AudioBlock<float> (*buffer).getSubBlock (0, numSamples).getSubsetChannelBlock (0, numChannels);
        compressor->SetSideChain (bandBlock);
        compressor->process (juce::dsp::ProcessContextReplacing<float> (bandBlock));
    }

    // 5. Band sum crossfaded with the input, one fade step per sample frame.
    for (std::size_t i = 0; i < block.getNumSamples(); ++i)
    {
        // The step comes before the range check, so the fade keeps pace with the audio even for
        // frames past the prepared size, which pass through unchanged.
        const auto g = enableFade.next (enableTarget, 0);
        if (i >= numSamples)
            continue;

        for (std::size_t c = 0; c < numChannels; ++c)
        {
            const auto channel = static_cast<int> (c);
            const auto index = static_cast<int> (i);
            const auto sum = lowBand.getSample (channel, index) + midBand.getSample (channel, index) + highBand.getSample (channel, index);
            // At g = 0 the output is the untouched input, at g = 1 the band sum alone. With g =
            // 0.25, a sum of 0.8 and a dry sample of 0.4 give 0.2 + 0.3 = 0.5.
            block.setSample (channel, index, sum * g + dryBuffer.getSample (channel, index) * (1.0f - g));
        }
    }
}

void MultibandCompressor::reset() noexcept
{
    for (auto* compressor : { &lowCompressor, &midCompressor, &highCompressor })
        compressor->reset();
}

void MultibandCompressor::ClearFilterState() noexcept
{
    // A NaN in a recursive filter keeps feeding itself, so the memory of both crossover
    // implementations is wiped, whichever path is in use.
    lowMidCrossover.reset();
    midHighCrossover.reset();
    CrossoverKernels::Reset (split);
    reset();
}

void MultibandCompressor::SetExactMath (bool shouldUseExactMath) noexcept
{
    for (auto* compressor : { &lowCompressor, &midCompressor, &highCompressor })
        compressor->SetExactMath (shouldUseExactMath);
}

void MultibandCompressor::SplitSampleBySample (const juce::dsp::AudioBlock<float>& block, std::size_t numChannels,
                                               std::size_t numSamples) noexcept
{
    // Set once ahead of the samples, because each call recomputes the filter's coefficients.
    lowMidCrossover.setCutoffFrequency (parameters.lowMidCrossover);
    midHighCrossover.setCutoffFrequency (parameters.midHighCrossover);
    for (std::size_t c = 0; c < numChannels; ++c)
    {
        const auto channel = static_cast<int> (c);
        const auto* input = block.getChannelPointer (c);
        auto* low = lowBand.getWritePointer (channel);
        auto* mid = midBand.getWritePointer (channel);
        auto* high = highBand.getWritePointer (channel);
        for (std::size_t i = 0; i < numSamples; ++i)
        {
            float rest = 0.0f;
            // rest is everything above the first cutoff and is the second crossover's input. With
            // cutoffs of 150.53 and 500 Hz, a 300 Hz tone goes mostly into rest and from there
            // mostly into mid.
            lowMidCrossover.processSample (channel, input[i], low[i], rest);
            midHighCrossover.processSample (channel, rest, mid[i], high[i]);
        }
    }
}

void MultibandCompressor::Rest (std::size_t numSamples) noexcept
{
    for (auto* compressor : { &lowCompressor, &midCompressor, &highCompressor })
        compressor->Rest (numSamples);
}

bool MultibandCompressor::IsAtRest (float level) const noexcept
{
    for (const auto* compressor : { &lowCompressor, &midCompressor, &highCompressor })
        if (! compressor->IsAtRest (level))
            return false;
    // Filter memory swings to both signs, hence the magnitude. One value above level is enough to
    // refuse, and a value equal to it passes: with level 0.25, -0.25 counts as at rest and -0.5
    // does not.
    for (const auto* state : { split.s1, split.s2, split.s3, split.s4 })
        for (int k = 0; k < 4; ++k)
            if (std::abs (state[k]) > level)
                return false;
    return true;
}
