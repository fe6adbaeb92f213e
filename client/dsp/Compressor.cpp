#include "Compressor.h"

#include "CompressorKernels.h"
#include "SampleKernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace
{
// At -100 dB and below the result is exactly 0 rather than a tiny gain; 0 dB gives 1 and -20 dB
// gives 0.1.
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

// Without mixing no dry signal is blended in, and neither the enable fade nor the mix glide is
// stepped during processing.
Compressor::Compressor (bool enableMixing)
    : Bypassable (BypassRules::kCompressor),
      mixingEnabled (enableMixing)
{
}

// Leaves the envelope and detector state alone; reset clears those.
void Compressor::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = static_cast<float> (spec.sampleRate);
    enableFade.sampleRate = spec.sampleRate;
    mixGlide.sampleRate = spec.sampleRate;
    // The first block after this starts at the current mix instead of gliding from a value left by
    // earlier playback.
    takeMixAtOnce = true;
    mixGains.assign (static_cast<std::size_t> (spec.maximumBlockSize), 0.0f);

    const auto maxBlock = static_cast<int> (spec.maximumBlockSize);
    for (auto* buffer : { &targetReductionBuffer, &gainBuffer, &midBuffer, &sideBuffer, &detectorBuffer })
    {
        SizeBuffer (*buffer, 1, maxBlock);
        buffer->clear();
    }

    // The exact path copies its input here; the fast path reads just the channel count, to decide
    // how many channels to mix.
    if (mixingEnabled)
        SizeBuffer (dryBuffer, static_cast<int> (spec.numChannels), maxBlock);

    // About four seconds of blocks, at least one entry.
    const auto blockSeconds = static_cast<double> (spec.maximumBlockSize) / spec.sampleRate;
    // One entry stands for one block. With four seconds of history, 1024-sample blocks at 48 kHz
    // last about 21.3 ms, so 187.5 is floored to 187 entries. A block longer than the whole
    // history would give 0, hence the minimum of one below.
    const auto entries = static_cast<std::size_t> (std::floor (kHistorySeconds / blockSeconds));
    levelHistory.assign (std::max<std::size_t> (entries, 1), 1.0f);
    // The new history may be shorter than the old one, so the old index could lie past its end.
    historyWriteIndex = 0;

    // In double first: 0.0005f * 48000 would come out a hair above 24 and add a sample per window.
    rmsWindow = static_cast<float> (kRmsWindowSeconds * spec.sampleRate);
    peakWindow = static_cast<float> (kPeakWindowSeconds * spec.sampleRate);
}

// Clears the detector and envelope. The level history, the threshold in use and the two fades keep
// their values.
void Compressor::reset() noexcept
{
    // The envelope is a gain change in decibels, so 0 means unity gain, not silence.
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
    // In automatic mode the setting is just an input to RecordLevel, which derives
    // effectiveThreshold from it block by block. In manual mode it is the effective threshold
    // itself.
    autoThreshold = parameters.autoThreshold;
    if (autoThreshold)
    {
        threshold = parameters.threshold;
    }
    else
    {
        effectiveThreshold = parameters.threshold;
        // The history is not updated in manual mode. The flag makes the first block after a return
        // to automatic mode overwrite the stale entries.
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

// A band has no automatic threshold, detector choice or mix of its own: it gets a fixed threshold,
// the peak detector (any value but 1) and a full mix.
void Compressor::ApplyBandParameters (const BandParameters& band) noexcept
{
    CompressorParameters parameters;
    static_cast<BandParameters&> (parameters) = band;
    parameters.autoThreshold = false;
    parameters.detector = 0;
    parameters.mix = 1.0f;
    ApplyParameters (parameters);
}

//==============================================================================
void Compressor::MixSideChain (std::size_t numSamples) noexcept
{
    const auto scChannels = sideChain.getNumChannels();
    if (scChannels == 0)
        return;

    const auto count = static_cast<int> (std::min<std::size_t> ({ sideChain.getNumSamples(), numSamples }));
    const auto* sc0 = sideChain.getChannelPointer (0);
    // A one-channel side chain stands in for both sides. The side signal is then zero and the
    // detector receives sc0 * (1 - w), where w is stereoBalance.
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

// Replaces the detector buffer's samples with a held level that changes once per window. Counters
// and partial sums are members, so a window can span blocks and the result does not depend on
// block size.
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
            // Squares from the later part of this window are summed a second time, because the
            // next window counts them too. This overlap smooths the step from one result to the
            // next.
            if (counter >= 0.5f * rmsWindow)
                currentTailSum += squared;

            // With rmsWindow at 480, a result comes every 360 samples. It covers those 360 squares
            // plus the 121 that the previous window gathered at counts 240 to 360, and the sum is
            // divided by 480.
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

            // With peakWindow at 24, the first 23 samples of a window still get the old held value
            // and the 24th gets the new peak. A fractional window such as 22.05 ends at count 23.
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

// Runs after the detector, so it measures the held levels rather than the raw side chain, and
// reduces the block to one number in the same sense as the detector: RMS or peak.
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

    RecordLevel (level);
}

void Compressor::RecordLevel (float level) noexcept
{
    const bool refilled = historyRefill.exchange (false);
    if (refilled)
    {
        std::fill (levelHistory.begin(), levelHistory.end(), level);
        targetReductionBuffer.clear();
    }
    else
    {
        historyTotal += static_cast<double> (level) - static_cast<double> (levelHistory[historyWriteIndex]);
        levelHistory[historyWriteIndex] = level;
    }

    // The history holds about four seconds of blocks: 375 entries with blocks of 512 samples, but
    // 6000 with blocks of 32, and summing them all for every block cost as much as the rest of the
    // plug-in. The fast path keeps a running total instead, summed afresh in order after a refill
    // and once per lap of the history so that its rounding cannot drift; it differs from the
    // ordered sum only in the last bits of a double, far below a float mean's resolution. The exact
    // path sums in order every block.
    if (exactMath || refilled || historyWriteIndex == 0)
    {
        double ordered = 0.0;
        for (const auto entry : levelHistory)
            ordered += entry;
        historyTotal = ordered;
    }
    const auto mean = static_cast<float> (historyTotal / static_cast<double> (levelHistory.size()));

    const float meanDb = mean > 0.0f ? std::max (20.0f * std::log10 (mean), -100.0f) + 15.0f : -85.0f;
    effectiveThreshold = 0.5f * threshold + meanDb;

    historyWriteIndex = (historyWriteIndex + 1) % levelHistory.size();
}

// Advances the detector count and level history over a silent stretch without touching audio or
// the envelope.
void Compressor::Rest (std::size_t numSamples) noexcept
{
    // Silence goes into the history as level 0, which pulls the automatic threshold down as if the
    // block had been measured.
    if (autoThreshold)
        RecordLevel (0.0f);

    // The detector's window count runs on; a window that ends holds the silence.
    const auto windowEnd = detector == 1 ? static_cast<std::uint64_t> (std::max (std::ceil (0.75f * rmsWindow), 1.0f))
                                         : static_cast<std::uint64_t> (std::max (std::ceil (peakWindow), 1.0f));
    if (sampleCounter + numSamples >= windowEnd)
    {
        heldDetectorValue = peakHold = rmsSum = previousTailSum = currentTailSum = 0.0f;
        // Keeps the window phase. With a window end of 360, a count of 300 and 512 more samples,
        // 812 leaves 92: two windows have ended and 92 samples of the third are counted.
        sampleCounter = (sampleCounter + numSamples) % windowEnd;
    }
    else
    {
        sampleCounter += numSamples;
    }
}

// True when what is left in the compressor is within the given linear level: the gain is that
// close to 1 and the detector holds no more than that.
bool Compressor::IsAtRest (float level) const noexcept
{
    const auto quiet = [level] (float x) { return std::abs (x) <= level; };
    if (! quiet (DecibelsToGain (envelope) - 1.0f) || ! quiet (heldDetectorValue) || ! quiet (peakHold))
        return false;
    // The sums hold squares, so the root brings them back to amplitude. Left undivided by the
    // window, it is at least as large as any single sample in the sum, which errs towards not yet
    // at rest.
    if (! quiet (std::sqrt (rmsSum)) || ! quiet (std::sqrt (previousTailSum)) || ! quiet (std::sqrt (currentTailSum)))
        return false;
    return ! autoThreshold || std::all_of (levelHistory.begin(), levelHistory.end(), quiet);
}

void Compressor::ComputeTargetReduction (std::size_t numSamples) noexcept
{
    const auto* x = detectorBuffer.getReadPointer (0);
    auto* target = targetReductionBuffer.getWritePointer (0);
    const float slope = 1.0f - 1.0f / std::max (ratio, 1.0f);

    // The detector holds its value for a whole window, so the logarithm is only taken when it
    // changes (the same input gives the same target). Within the block the last target is
    // reused; the memo below keeps the level across blocks. (The memo alone, asked on every
    // sample, made the multiband compressor 15 % slower at 512.)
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

        const float level = detectorLevelMemo.Of (
            x[n], [] (float value) { return value > 0.0f ? std::max (20.0f * std::log10 (value), -100.0f) : -100.0f; });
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
    // Times are in milliseconds: 10 ms at 48 kHz is 480 samples.
    const float releaseSamples = std::max (release / 1000.0f * sampleRate, 1.0f);

    for (std::size_t n = 0; n < numSamples; ++n)
    {
        // While reduction is forced to zero the target buffer is not computed, so its contents
        // must not be read. The envelope still releases smoothly towards 0.
        const float wanted = forceZeroReduction ? 0.0f : target[n];
        // Both values are negative decibels, so an envelope above the wanted value needs more
        // reduction and uses the attack time.
        const float time = envelope > wanted ? attackSamples : releaseSamples;
        // Covers a fixed fraction of the remaining distance. From 0 towards -15 with 480 attack
        // samples, the first step is -15 / 480 = -0.03125 dB.
        envelope += (wanted - envelope) / time;
        gain[n] = DecibelsToGain (envelope);
    }
}

//==============================================================================
void Compressor::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    // Both paths advance the same envelope, detector and fade members, and the choice is made anew
    // for each block.
    if (exactMath)
    {
        ProcessExact (context);
        return;
    }

    const auto& block = context.getOutputBlock();
    // The order is fixed: this call fills the target buffer that the envelope run reads, and
    // FinishFastBlock expects the finished trajectory. numSamples is capped to the prepared
    // buffers and has to be passed on to the later steps.
    const auto numSamples = BeginFastBlock (block.getNumSamples());
    const auto run = GetEnvelopeRun();
    FollowEnvelopes (&run, 1, numSamples);
    FinishFastBlock (block, numSamples);
}

std::size_t Compressor::BeginFastBlock (std::size_t length) noexcept
{
    blockLength = length;
    const auto numSamples = std::min<std::size_t> (blockLength, static_cast<std::size_t> (detectorBuffer.getNumSamples()));
    if (std::exchange (takeMixAtOnce, false))
        mixGlide.jumpTo (mixAmount);

    // The side-chain mix and the peak detector a window at a time (the RMS detector as the exact
    // path runs it).
    if (sideChain.getNumChannels() > 0)
    {
        const auto count = std::min<std::size_t> (sideChain.getNumSamples(), numSamples);
        const auto* sc0 = sideChain.getChannelPointer (0);
        const auto* sc1 = sideChain.getNumChannels() > 1 ? sideChain.getChannelPointer (1) : sc0;
        CompressorKernels::DetectorInput (sc0, sc1, stereoBalance, detectorBuffer.getWritePointer (0), count);
    }

    if (detector == 1)
        RunDetector (numSamples);
    else
        RunPeakDetectorByWindows (numSamples);

    if (autoThreshold)
        UpdateAutoThreshold (numSamples);

    // Skipped when reduction is forced to zero, since GetEnvelopeRun then points at a constant
    // zero instead of this buffer.
    if (! forceZeroReduction)
        ComputeTargetReduction (numSamples);

    return numSamples;
}

// Works in stretches that stop at a window end. With a window of 24, a count of 20 and 64 samples,
// the stretches are 4, 24, 24 and 12.
void Compressor::RunPeakDetectorByWindows (std::size_t numSamples) noexcept
{
    // RunDetector's peak branch: each sample counts, and the one at which the count reaches the
    // window takes the window's peak as the new held value; every sample becomes the held value.
    auto* x = detectorBuffer.getWritePointer (0);

    // The first count that reaches the window (counts stay far below 2^24, so they convert to
    // float exactly).
    const auto windowEnd = static_cast<std::uint64_t> (std::max (std::ceil (peakWindow), 1.0f));

    std::size_t n = 0;
    while (n < numSamples)
    {
        // The count can already be past the end if prepare or a detector change made the window
        // shorter. One more sample then closes it, as in RunDetector.
        const auto toWindowEnd = windowEnd > sampleCounter ? windowEnd - sampleCounter : 1;
        const auto length = static_cast<std::size_t> (std::min<std::uint64_t> (toWindowEnd, numSamples - n));
        // The peak has to be taken before the fills below overwrite these samples.
        peakHold = SampleKernels::PeakMagnitude (x + n, peakHold, length);
        sampleCounter += length;

        if (length == toWindowEnd)
        {
            // The last sample is left out because it closes the window and takes the new peak.
            // length is at least 1 here, so the subtraction cannot wrap.
            std::fill (x + n, x + n + length - 1, heldDetectorValue);
            heldDetectorValue = peakHold;
            peakHold = 0.0f;
            sampleCounter = 0;
            x[n + length - 1] = heldDetectorValue;
        }
        else
        {
            std::fill (x + n, x + n + length, heldDetectorValue);
        }
        n += length;
    }
}

Compressor::EnvelopeRun Compressor::GetEnvelopeRun() noexcept
{
    // Static, because the run keeps a pointer to it after this function returns. With stride 0 the
    // loop reads this one zero for all samples.
    static constexpr float noReduction = 0.0f;

    EnvelopeRun run {};
    run.target = forceZeroReduction ? &noReduction : targetReductionBuffer.getReadPointer (0);
    run.targetStride = forceZeroReduction ? 0 : 1;
    run.trajectory = gainBuffer.getWritePointer (0);
    // Points at the member itself, so following the run updates this compressor. The run is valid
    // only while the compressor and its buffers stay in place.
    run.envelope = &envelope;
    // As FollowEnvelope: steps of at least one sample.
    run.attackSamples = std::max (attack / 1000.0f * sampleRate, 1.0f);
    run.releaseSamples = std::max (release / 1000.0f * sampleRate, 1.0f);
    return run;
}

namespace
{
// The envelope recursion of FollowEnvelope, for Runs compressors in one loop: each step of one
// waits on its division, and the others' steps fill that wait.
template <std::size_t Runs>
void FollowInterleaved (const Compressor::EnvelopeRun* runs, std::size_t numSamples) noexcept
{
    // Local copies, because writes to the trajectories could alias the members and force a reload
    // after each store.
    float envelope[Runs];
    for (std::size_t r = 0; r < Runs; ++r)
        envelope[r] = *runs[r].envelope;

    for (std::size_t n = 0; n < numSamples; ++n)
        for (std::size_t r = 0; r < Runs; ++r)
        {
            const auto& run = runs[r];
            const float wanted = run.target[n * run.targetStride];
            const float time = envelope[r] > wanted ? run.attackSamples : run.releaseSamples;
            envelope[r] += (wanted - envelope[r]) / time;
            // Stores the envelope in decibels, unlike FollowEnvelope, which stores linear gain.
            // FinishFastBlock does the conversion.
            run.trajectory[n] = envelope[r];
        }

    for (std::size_t r = 0; r < Runs; ++r)
        *runs[r].envelope = envelope[r];
}
} // namespace

// Takes the runs in groups of up to three, so five runs become a group of three and one of two.
// They share one length and must belong to different compressors, since each group writes its
// envelopes back at the end.
void Compressor::FollowEnvelopes (const EnvelopeRun* runs, std::size_t numRuns, std::size_t numSamples) noexcept
{
    for (std::size_t first = 0; first < numRuns; first += 3)
    {
        switch (std::min<std::size_t> (numRuns - first, 3))
        {
            case 1: FollowInterleaved<1> (runs + first, numSamples); break;
            case 2: FollowInterleaved<2> (runs + first, numSamples); break;
            default: FollowInterleaved<3> (runs + first, numSamples); break;
        }
    }
}

float Compressor::MakeupGainLinear() noexcept
{
    return makeupGainMemo.Of (makeupGain, DecibelsToGain);
}

void Compressor::FinishFastBlock (const juce::dsp::AudioBlock<float>& block, std::size_t numSamples) noexcept
{
    auto* gain = gainBuffer.getWritePointer (0);
    CompressorKernels::EnvelopeToGain (gain, gain, MakeupGainLinear(), numSamples);

    const auto numChannels = std::min<std::size_t> (block.getNumChannels(), 2);
    if (numChannels > 0)
    {
        auto* left = block.getChannelPointer (0);
        auto* right = numChannels > 1 ? block.getChannelPointer (1) : left;

        // Every mixed channel follows the same fade trajectory: step it once for the block.
        const auto mixedChannels = mixingEnabled
                                       ? std::min<std::size_t> (numChannels, static_cast<std::size_t> (dryBuffer.getNumChannels()))
                                       : 0;
        float* fade = nullptr;
        float amount = mixAmount;
        if (mixedChannels > 0)
        {
            fade = midBuffer.getWritePointer (0); // free after the side-chain stage
            enableFade.fill (enableTarget, fade, numSamples);
            enableFade.lastChannel = static_cast<int> (mixedChannels) - 1; // where stepping channel by channel ends

            // A gliding mix goes into the fade's values, which are then the whole amount.
            if (! mixGlide.fill (mixAmount, mixGains.data(), numSamples))
            {
                for (std::size_t n = 0; n < numSamples; ++n)
                    fade[n] *= mixGains[n];
                amount = 1.0f;
            }
            mixGlide.lastChannel = static_cast<int> (mixedChannels) - 1;
        }

        if (mixedChannels == numChannels)
        {
            CompressorKernels::ApplyCompression (left, right, gain, stereoBalance, fade, amount, numSamples);
        }
        else
        {
            // Only the left channel has a dry copy to mix with (a one-channel dry buffer).
            auto* dry = sideBuffer.getWritePointer (0);
            std::copy (left, left + numSamples, dry);
            CompressorKernels::ApplyCompression (left, right, gain, stereoBalance, nullptr, amount, numSamples);
            if (fade != nullptr)
                for (std::size_t n = 0; n < numSamples; ++n)
                {
                    const float a = fade[n] * amount;
                    left[n] = a * left[n] + dry[n] * (1.0f - a);
                }
        }
    }

    enableFade.commit();
    mixGlide.commit();
}

void Compressor::ProcessExact (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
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
        auto* compressed = detectorBuffer.getWritePointer (0); // free after the envelope stage

        juce::FloatVectorOperations::add (mid, left, right, count);
        juce::FloatVectorOperations::subtract (side, left, right, count);
        juce::FloatVectorOperations::multiply (gain, MakeupGainLinear(), count);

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
                    const float amount = enableFade.next (enableTarget, channel) * mixGlide.next (mixAmount, channel);
                    out[n] = amount * out[n] + dry[n] * (1.0f - amount);
                }
            }
        }
    }

    enableFade.commit();
    mixGlide.commit();
}
