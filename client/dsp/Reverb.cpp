/*
 * Runs the reverb in place on an audio block: two chains of four diffusion stages feed one network
 * of twelve lines, taps along the chains are summed into an early signal, and both parts are
 * crossfaded with the input. The twelve work channels hold in turn the faded input, stage outputs,
 * and the network's input and output, so the order of the steps in process matters.
 * ApplyParameters only stores values, which the next process picks up. reset empties the signal
 * memory and raises a flag; the next process that has samples restarts the input fade and lowers
 * it.
 */
#include "Reverb.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace
{
// to[i] += from[0][i], then from[1][i], ... for the first Count channels: the additions of adding
// one channel after another, in one pass over to.
template <std::size_t Count>
void AddChannels (float* to, const float* const* from, int numSamples) noexcept
{
    // Count is a template argument, so the inner loop's length is known when compiled and can be
    // unrolled.
    std::array<const float*, Count> channels {};
    for (std::size_t k = 0; k < Count; ++k)
        channels[k] = from[k];
    for (int i = 0; i < numSamples; ++i)
    {
        // Summing in a local loads and stores to[i] once per frame, however many channels are
        // added.
        auto sum = to[i];
        for (const auto* channel : channels)
            sum += channel[i];
        to[i] = sum;
    }
}
} // namespace

Reverb::Reverb()
    : Bypassable (BypassRules::kReverb)
{
}
Reverb::~Reverb() = default;

// Must run before process: the buffer sizes set here cap how many frames and channels a block can
// have processed.
void Reverb::prepare (const juce::dsp::ProcessSpec& spec)
{
    const auto channels = static_cast<int> (spec.numChannels);
    const auto samples = static_cast<int> (spec.maximumBlockSize);

    dryBuffer.setSize (channels, samples);
    // Left side in rows 0 to 5, right side in rows 6 to 11, the order in which the network gets
    // its lines.
    workBuffer.setSize (static_cast<int> (2 * kChannelsPerSide), samples);
    wetBuffer.setSize (channels, samples);
    gainBuffer.setSize (2, samples);
    for (auto* buffer : { &dryBuffer, &workBuffer, &wetBuffer, &gainBuffer })
        buffer->clear();

    const juce::dsp::ProcessSpec stageSpec { spec.sampleRate, spec.maximumBlockSize, static_cast<juce::uint32> (kChannelsPerSide) };
    for (auto* stage : stages)
        stage->prepare (stageSpec);

    network.prepare ({ spec.sampleRate, spec.maximumBlockSize, static_cast<juce::uint32> (2 * kChannelsPerSide) });
    earlyHighPass.prepare (spec);

    sampleRate = spec.sampleRate;
    enableFade.sampleRate = sampleRate;
    mixGlide.sampleRate = sampleRate;
    earlyGainGlide.sampleRate = sampleRate;
    earlyGains.assign (static_cast<std::size_t> (samples), 0.0f);
    // At 48000 Hz this is 0.01 * 48000 = 480 frames. The minimum of 1 keeps the division in
    // process valid.
    inputFadeSamples = std::max (1, static_cast<int> (std::lround (kInputFadeSeconds * sampleRate)));
    // Counts the fade as finished, so a fresh start plays at full level unless a reset is still
    // pending.
    inputFadeDone = inputFadeSamples;
    takeSettingsAtOnce = true;
}

void Reverb::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    auto& block = context.getOutputBlock();
    // Frames beyond the prepared size and channels past the second are left as they came in.
    const auto numSamples = std::min (block.getNumSamples(), static_cast<std::size_t> (workBuffer.getNumSamples()));
    const auto numChannels = std::min (
        { block.getNumChannels(), static_cast<std::size_t> (wetBuffer.getNumChannels()), std::size_t { 2 } });
    const auto n = static_cast<int> (numSamples);

    if (numSamples == 0 || numChannels == 0)
        return;

    // Reached only by a block with samples, so an empty one does not use up the jump.
    if (std::exchange (takeSettingsAtOnce, false))
    {
        mixGlide.jumpTo (mix);
        earlyGainGlide.jumpTo (earlyGain);
    }

    // 1, 2. Clear the wet sum; each side's input enters its chain's six lines: straight from the
    // block, or, while the input fades in after a reset, as faded copies in the work channels.
    wetBuffer.clear (0, n);
    if (wasReset)
        inputFadeDone = 0;
    // Decided once per block, while inputFadeDone carries the progress on to the next. With 480
    // fade frames and blocks of 128, the fourth block still counts as fading: it scales 96 frames
    // and passes the last 32 at full level.
    const bool fading = inputFadeDone < inputFadeSamples;
    std::array<std::array<float*, kChannelsPerSide>, 2> workChannels {};
    std::array<std::array<const float*, kChannelsPerSide>, 2> inputs {};
    for (std::size_t side = 0; side < 2; ++side)
    {
        // With a mono block both sides read channel 0, so the network still gets all twelve lines.
        const auto* input = block.getChannelPointer (std::min (side, numChannels - 1));
        for (std::size_t k = 0; k < kChannelsPerSide; ++k)
        {
            workChannels[side][k] = workBuffer.getWritePointer (static_cast<int> (side * kChannelsPerSide + k));
            if (fading)
                std::copy (input, input + numSamples, workChannels[side][k]);
            inputs[side][k] = fading ? workChannels[side][k] : input;
        }
    }

    if (fading)
    {
        const auto count = std::min (n, inputFadeSamples - inputFadeDone);
        for (int i = 0; i < count; ++i)
        {
            // Counting from i + 1 starts the ramp at 1/480 rather than silence and ends it at
            // exactly 1, so the first unfaded frame follows without a step.
            const auto gain = static_cast<float> (inputFadeDone + i + 1) / static_cast<float> (inputFadeSamples);
            for (int k = 0; k < workBuffer.getNumChannels(); ++k)
                workBuffer.getWritePointer (k)[i] *= gain;
        }
        inputFadeDone += count;
    }

    // 3, 4. Stages 1 to 3; the first two channels of each side feed the early signal. A stage mixes
    // straight into the next one's lines where they have the block in one piece, which saves
    // copying it there; the last one mixes into the work channels, the network's input.
    std::array<const float* const*, 2> stageInputs { inputs[0].data(), inputs[1].data() };
    // stageInputs carries each side's signal from stage to stage. Null means the previous stage
    // has already written into this one's lines; otherwise, from the second stage on, input and
    // output are the same work channels.
    for (std::size_t s = 0; s < kStagesPerSide; ++s)
    {
        for (std::size_t side = 0; side < 2; ++side)
        {
            std::array<float*, kChannelsPerSide> slots {};
            const bool last = s + 1 == kStagesPerSide;
            const bool intoNext = ! last && stages[side * kStagesPerSide + s + 1]->InputSlots (numSamples, slots);
            float* const* outputs = intoNext ? slots.data() : workChannels[side].data();
            stages[side * kStagesPerSide + s]->Process (stageInputs[side], outputs, kChannelsPerSide, numSamples);
            stageInputs[side] = intoNext ? nullptr : workChannels[side].data();

            // The tap has to be taken before the next stage runs, which may overwrite these
            // outputs. In mono the right chain has no wet channel to add to, so its taps are
            // dropped.
            if (! last && side < numChannels)
                AddChannels<2> (wetBuffer.getWritePointer (static_cast<int> (side)), outputs, n);
        }
    }

    // The buffer has the prepared maximum length; the network must see only this block's frames.
    juce::dsp::AudioBlock<float> work (workBuffer);
    work = work.getSubBlock (0, numSamples);

    // 5. The tail.
    network.process (juce::dsp::ProcessContextReplacing<float> (work));

    // 6, 7. Early path: high-pass (gliding per sample), then the early gain.
    const BiquadParameters::Variant earlyTarget { BiquadParameters::HighPassParameters { kEarlyHighPassFrequency, earlyHighPassQuality } };
    // Kept outside the loop because it marks where the settled part begins: 0 if nothing glides, n
    // if the glide outlasts the block. The coefficients move once per frame, before the channels,
    // so both are filtered alike.
    int i = 0;
    for (; i < n && ! earlyHighPass.IsSettledAt (earlyTarget); ++i)
    {
        earlyHighPass.UpdateParametersSmoothed (earlyTarget);
        for (std::size_t c = 0; c < numChannels; ++c)
        {
            auto* wet = wetBuffer.getWritePointer (static_cast<int> (c));
            wet[i] = earlyHighPass.ProcessSample (wet[i], c);
        }
    }
    if (i < n)
    {
        // Settled: the remaining steps change nothing, so the rest is one block.
        auto rest = juce::dsp::AudioBlock<float> (wetBuffer)
                        .getSubsetChannelBlock (0, numChannels)
                        .getSubBlock (static_cast<std::size_t> (i), static_cast<std::size_t> (n - i));
        earlyHighPass.process (juce::dsp::ProcessContextReplacing<float> (rest));
    }
    // Filled once and shared by the channels, or the glide would advance once per channel. It is
    // applied before the network's outputs join the wet sum, so it scales the early signal alone.
    earlyGainGlide.fill (earlyGain, earlyGains.data(), numSamples);
    for (std::size_t c = 0; c < numChannels; ++c)
        juce::FloatVectorOperations::multiply (wetBuffer.getWritePointer (static_cast<int> (c)), earlyGains.data(), n);

    // 8. The network's six outputs per side, unfiltered and unscaled.
    for (std::size_t side = 0; side < numChannels; ++side)
        AddChannels<kChannelsPerSide> (wetBuffer.getWritePointer (static_cast<int> (side)), workChannels[side].data(), n);

    // 9. Keep the input.
    for (std::size_t c = 0; c < numChannels; ++c)
        dryBuffer.copyFrom (static_cast<int> (c), 0, block.getChannelPointer (c), n);

    // 10. Crossfade, one fade step per sample frame (the fade's values first, then each channel).
    auto* gains = gainBuffer.getWritePointer (0);
    // Row 0 ends up as the product of enable fade and mix: a fade of 0.5 with a mix of 0.5 gives
    // 0.25 wet and 0.75 dry. At 0 the input comes through.
    auto* mixes = gainBuffer.getWritePointer (1);
    enableFade.fill (enableTarget, gains, numSamples);
    mixGlide.fill (mix, mixes, numSamples);
    for (int frame = 0; frame < n; ++frame)
        gains[frame] *= mixes[frame];
    for (std::size_t c = 0; c < numChannels; ++c)
    {
        const auto* wet = wetBuffer.getReadPointer (static_cast<int> (c));
        const auto* dry = dryBuffer.getReadPointer (static_cast<int> (c));
        auto* out = block.getChannelPointer (c);
        for (int frame = 0; frame < n; ++frame)
            out[frame] = wet[frame] * gains[frame] + dry[frame] * (1.0f - gains[frame]);
    }

    // 11.
    wasReset = false;
}

// The scratch buffers are left out: process clears or overwrites them before reading, so they
// carry nothing from block to block.
float Reverb::StatePeak() const noexcept
{
    auto peak = std::max (network.StatePeak(), static_cast<float> (earlyHighPass.HistoryPeak()));
    for (const auto* stage : stages)
        peak = std::max (peak, stage->StatePeak());
    return peak;
}

// The mix and early gain glides keep their position. gainBuffer is not cleared, since process
// fills both its rows before reading them.
void Reverb::reset() noexcept
{
    for (auto* stage : stages)
        stage->reset();

    network.reset();

    for (auto* buffer : { &dryBuffer, &workBuffer, &wetBuffer })
        buffer->clear();

    earlyHighPass.reset();
    wasReset = true;
}

// Call it between blocks, on the thread that runs process: the fields are plain, without any
// locking.
void Reverb::ApplyParameters (const ReverbParameters& parameters) noexcept
{
    network.feedbackGain = parameters.networkFeedbackGain;
    network.sizeTarget = parameters.networkSizeTarget;
    network.lowPassQuality = parameters.networkLowPassQuality;
    network.lowPassFrequency = parameters.networkLowPassFrequency;
    network.highPassQuality = parameters.networkHighPassQuality;
    network.highPassFrequency = parameters.networkHighPassFrequency;
    network.modulationDepthTarget = parameters.networkModulationDepthTarget;
    network.modulationRate = parameters.networkModulationRate;

    for (auto* stage : stages)
        stage->SetSizeTarget (parameters.diffusionSizeTarget);

    mix = parameters.mix;
    earlyGain = parameters.earlyGain;
    earlyHighPassQuality = parameters.earlyHighPassQuality;
}
