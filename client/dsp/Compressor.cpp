#include "Compressor.h"

#include "FastMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace
{
float DecibelsToGain (float decibels) noexcept
{
    return decibels > -100.0f ? std::pow (10.0f, decibels / 20.0f) : 0.0f;
}

// Resizes a buffer only when its size changes, so a repeated prepare keeps its memory.
void SizeBuffer (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples)
{
    if (buffer.getNumChannels() != numChannels || buffer.getNumSamples() != numSamples)
        buffer.setSize (numChannels, numSamples);
}
} // namespace

Compressor::Compressor (bool enableMixing) : mixingEnabled (enableMixing) {}

void Compressor::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = static_cast<float> (spec.sampleRate);
    mixFade.sampleRate = spec.sampleRate;
    mixGlide.sampleRate = spec.sampleRate;
    takeMixAtOnce = true;

    const auto maxBlock = static_cast<int> (spec.maximumBlockSize);
    for (auto* buffer : { &targetReductionBuffer, &gainBuffer, &midBuffer, &sideBuffer, &detectorBuffer })
    {
        SizeBuffer (*buffer, 1, maxBlock);
        buffer->clear();
    }

    if (mixingEnabled)
        SizeBuffer (dryBuffer, static_cast<int> (spec.numChannels), maxBlock);

    // About four seconds of blocks, at least one entry.
    const auto blockSeconds = static_cast<double> (spec.maximumBlockSize) / spec.sampleRate;
    const auto entries = static_cast<std::size_t> (std::floor (kHistorySeconds / blockSeconds));
    levelHistory.assign (std::max<std::size_t> (entries, 1), 1.0f);
    historyWriteIndex = 0;

    // In double first: 0.0005f * 48000 would come out a hair above 24 and add a sample per window.
    rmsWindow = static_cast<float> (kRmsWindowSeconds * spec.sampleRate);
    peakWindow = static_cast<float> (kPeakWindowSeconds * spec.sampleRate);
}

void Compressor::reset() noexcept
{
    envelope = 0.0f;
    sampleCounter = 0;
    heldDetectorValue = 0.0f;
    rmsSum = 0.0f;
    peakHold = 0.0f;
    previousTailSum = 0.0f;
    currentTailSum = 0.0f;
}

void Compressor::ApplyParameters (const CompressorParameters& parameters) noexcept
{
    autoThreshold = parameters.autoThreshold;
    if (autoThreshold)
    {
        threshold = parameters.threshold;
    }
    else
    {
        effectiveThreshold = parameters.threshold;
        historyRefill.store (true);
    }

    ratio = parameters.ratio;
    attack = parameters.attack;
    release = parameters.release;
    makeupGain = parameters.makeupGain;
    stereoBalance = parameters.stereoBalance;
    detector = parameters.detector;

    if (mixingEnabled)
        mixAmount = parameters.mix;
}

void Compressor::ApplyBandParameters (float thresholdDb, float bandRatio, float attackMs, float releaseMs,
                                      float makeupGainDb, float bandStereoBalance) noexcept
{
    autoThreshold = false;
    historyRefill.store (true);
    effectiveThreshold = thresholdDb;
    ratio = bandRatio;
    attack = attackMs;
    release = releaseMs;
    makeupGain = makeupGainDb;
    stereoBalance = bandStereoBalance;
    detector = 0;

    if (mixingEnabled)
        mixAmount = 1.0f;
}

//==============================================================================
void Compressor::MixSideChain (std::size_t numSamples) noexcept
{
    const auto scChannels = sideChain.getNumChannels();
    if (scChannels == 0)
        return;

    const auto count = static_cast<int> (std::min<std::size_t> ({ sideChain.getNumSamples(), numSamples }));
    const auto* sc0 = sideChain.getChannelPointer (0);
    const auto* sc1 = scChannels > 1 ? sideChain.getChannelPointer (1) : sc0;

    auto* mid = midBuffer.getWritePointer (0);
    auto* side = sideBuffer.getWritePointer (0);
    auto* detected = detectorBuffer.getWritePointer (0);

    juce::FloatVectorOperations::add (mid, sc0, sc1, count);
    juce::FloatVectorOperations::subtract (side, sc0, sc1, count);

    // detector = mid * (1 - w) * 0.5 + side * w * 0.5
    juce::FloatVectorOperations::multiply (detected, mid, (1.0f - stereoBalance) * 0.5f, count);
    juce::FloatVectorOperations::addWithMultiply (detected, side, stereoBalance * 0.5f, count);
}

void Compressor::RunDetector (std::size_t numSamples) noexcept
{
    auto* x = detectorBuffer.getWritePointer (0);

    if (detector == 1)
    {
        for (std::size_t n = 0; n < numSamples; ++n)
        {
            const float squared = x[n] * x[n];
            ++sampleCounter;
            rmsSum += squared;

            const auto counter = static_cast<float> (sampleCounter);
            if (counter >= 0.5f * rmsWindow)
                currentTailSum += squared;

            if (counter >= 0.75f * rmsWindow)
            {
                heldDetectorValue = std::sqrt ((rmsSum + previousTailSum) / rmsWindow);
                previousTailSum = currentTailSum;
                currentTailSum = 0.0f;
                rmsSum = 0.0f;
                sampleCounter = 0;
            }

            x[n] = heldDetectorValue;
        }
    }
    else
    {
        for (std::size_t n = 0; n < numSamples; ++n)
        {
            ++sampleCounter;
            peakHold = std::max (peakHold, std::abs (x[n]));

            if (static_cast<float> (sampleCounter) >= peakWindow)
            {
                heldDetectorValue = peakHold;
                peakHold = 0.0f;
                sampleCounter = 0;
            }

            x[n] = heldDetectorValue;
        }
    }
}

void Compressor::UpdateAutoThreshold (std::size_t numSamples) noexcept
{
    const auto* x = detectorBuffer.getReadPointer (0);

    float level = 0.0f;
    if (detector == 1)
    {
        double sum = 0.0;
        for (std::size_t n = 0; n < numSamples; ++n)
            sum += static_cast<double> (x[n]) * static_cast<double> (x[n]);
        level = numSamples > 0 ? static_cast<float> (std::sqrt (sum / static_cast<double> (numSamples))) : 0.0f;
    }
    else
    {
        for (std::size_t n = 0; n < numSamples; ++n)
            level = std::max (level, std::abs (x[n]));
    }

    if (historyRefill.exchange (false))
    {
        std::fill (levelHistory.begin(), levelHistory.end(), level);
        targetReductionBuffer.clear();
    }
    else
    {
        levelHistory[historyWriteIndex] = level;
    }

    double total = 0.0;
    for (const auto entry : levelHistory)
        total += entry;
    const auto mean = static_cast<float> (total / static_cast<double> (levelHistory.size()));

    const float meanDb = mean > 0.0f ? std::max (20.0f * std::log10 (mean), -100.0f) + 15.0f : -85.0f;
    effectiveThreshold = 0.5f * threshold + meanDb;

    historyWriteIndex = (historyWriteIndex + 1) % levelHistory.size();
}

void Compressor::ComputeTargetReduction (std::size_t numSamples) noexcept
{
    const auto* x = detectorBuffer.getReadPointer (0);
    auto* target = targetReductionBuffer.getWritePointer (0);
    const float slope = 1.0f - 1.0f / std::max (ratio, 1.0f);

    // The detector holds its value for a whole window, so the logarithm is only taken when it
    // changes (the same input gives the same target).
    float lastInput = 0.0f;
    float lastTarget = 0.0f;
    bool haveLast = false;
    for (std::size_t n = 0; n < numSamples; ++n)
    {
        if (haveLast && std::memcmp (&x[n], &lastInput, sizeof (float)) == 0)
        {
            target[n] = lastTarget;
            continue;
        }

        const float level = x[n] > 0.0f ? std::max (20.0f * std::log10 (x[n]), -100.0f) : -100.0f;
        const float over = level - effectiveThreshold;
        target[n] = over > 0.0f ? -(over * slope) : 0.0f;

        lastInput = x[n];
        lastTarget = target[n];
        haveLast = true;
    }
}

void Compressor::FollowEnvelope (std::size_t numSamples) noexcept
{
    const auto* target = targetReductionBuffer.getReadPointer (0);
    auto* gain = gainBuffer.getWritePointer (0);

    // Steps of at least one sample, so a zero time jumps straight to the target.
    const float attackSamples = std::max (attack / 1000.0f * sampleRate, 1.0f);
    const float releaseSamples = std::max (release / 1000.0f * sampleRate, 1.0f);

    if (exactMath)
    {
        for (std::size_t n = 0; n < numSamples; ++n)
        {
            const float wanted = forceZeroReduction ? 0.0f : target[n];
            const float time = envelope > wanted ? attackSamples : releaseSamples;
            envelope += (wanted - envelope) / time;
            gain[n] = DecibelsToGain (envelope);
        }
        return;
    }

    // 10^(dB / 20) as 2^(dB / 20 · log2 10) in double precision: almost always the same float as
    // the library's single-precision pow.
    constexpr double log2Of10 = 3.321928094887362;
    for (std::size_t n = 0; n < numSamples; ++n)
    {
        const float wanted = forceZeroReduction ? 0.0f : target[n];
        const float time = envelope > wanted ? attackSamples : releaseSamples;
        envelope += (wanted - envelope) / time;
        gain[n] = envelope > -100.0f ? static_cast<float> (FastMath::Exp2 (static_cast<double> (envelope / 20.0f) * log2Of10)) : 0.0f;
    }
}

//==============================================================================
void Compressor::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    auto& block = context.getOutputBlock();
    blockLength = block.getNumSamples();
    if (std::exchange (takeMixAtOnce, false))
        mixGlide.jumpTo (mixAmount);

    // Work stages run over the block, never beyond the buffers prepare made.
    const auto numSamples = std::min<std::size_t> (blockLength, static_cast<std::size_t> (detectorBuffer.getNumSamples()));
    const auto count = static_cast<int> (numSamples);

    MixSideChain (numSamples);
    RunDetector (numSamples);

    if (autoThreshold)
        UpdateAutoThreshold (numSamples);

    if (! forceZeroReduction)
        ComputeTargetReduction (numSamples);

    FollowEnvelope (numSamples);

    const auto numChannels = std::min<std::size_t> (block.getNumChannels(), 2);
    if (numChannels > 0)
    {
        auto* left = block.getChannelPointer (0);
        auto* right = numChannels > 1 ? block.getChannelPointer (1) : left;

        if (mixingEnabled)
        {
            const auto dryChannels = std::min<std::size_t> (numChannels, static_cast<std::size_t> (dryBuffer.getNumChannels()));
            for (std::size_t c = 0; c < dryChannels; ++c)
                dryBuffer.copyFrom (static_cast<int> (c), 0, block.getChannelPointer (c), count);
        }

        auto* mid = midBuffer.getWritePointer (0);
        auto* side = sideBuffer.getWritePointer (0);
        auto* gain = gainBuffer.getWritePointer (0);
        auto* compressed = detectorBuffer.getWritePointer (0);  // free after the envelope stage

        juce::FloatVectorOperations::add (mid, left, right, count);
        juce::FloatVectorOperations::subtract (side, left, right, count);
        juce::FloatVectorOperations::multiply (gain, DecibelsToGain (makeupGain), count);

        const float w = stereoBalance;
        for (std::size_t c = 0; c < numChannels; ++c)
        {
            const float sign = c == 0 ? 1.0f : -1.0f;
            auto* out = block.getChannelPointer (c);

            // compressed part: (1 - w) of the mid and w of the side, times gain and makeup
            juce::FloatVectorOperations::multiply (compressed, mid, (1.0f - w) * 0.5f, count);
            juce::FloatVectorOperations::addWithMultiply (compressed, side, sign * w * 0.5f, count);
            juce::FloatVectorOperations::multiply (compressed, gain, count);

            // untouched part: w of the mid and (1 - w) of the side
            juce::FloatVectorOperations::copy (out, compressed, count);
            juce::FloatVectorOperations::addWithMultiply (out, mid, w * 0.5f, count);
            juce::FloatVectorOperations::addWithMultiply (out, side, sign * (1.0f - w) * 0.5f, count);

            if (mixingEnabled && c < static_cast<std::size_t> (dryBuffer.getNumChannels()))
            {
                const auto* dry = dryBuffer.getReadPointer (static_cast<int> (c));
                const auto channel = static_cast<int> (c);
                for (std::size_t n = 0; n < numSamples; ++n)
                {
                    const float amount = mixFade.next (mixFadeTarget, channel) * mixGlide.next (mixAmount, channel);
                    out[n] = amount * out[n] + dry[n] * (1.0f - amount);
                }
            }
        }
    }

    mixFade.commit();
    mixGlide.commit();
}
