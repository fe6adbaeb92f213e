#include "Delay.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace
{
// Pan law: a centred tap plays at full level on both sides, a hard-panned one on one side only.
inline float PanGain (float pan, std::size_t channel) noexcept
{
    const auto e = (pan + 1.0f) * 0.5f;
    switch (channel)
    {
        case 0: return 2.0f * std::min (1.0f - e, 0.5f);
        case 1: return 2.0f * std::min (e, 0.5f);
        default: return 0.0f;
    }
}

inline float Sign (float x) noexcept
{
    return static_cast<float> ((x > 0.0f) - (x < 0.0f));
}

// The value a smoother's next fill starts from.
inline float StartOf (const BlockSmoother& smoother) noexcept
{
    return smoother.lastChannel != 0 ? smoother.blockStartValue : smoother.currentValue;
}
} // namespace

Delay::Delay (NotificationQueue& notificationQueue)
    : notifications (notificationQueue)
{
    modulationLfo.rate = 1.0f;
    modulationLfo.phaseOffset = 0.0f;
    modulationLfo.modulation = &LFO::Modulation::Sine;
    modulationLfo.easing = &LFO::Easing::Linear;
    modulationLfo.curveBase = 100.0f;
}

Delay::~Delay() = default;

void Delay::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    maximumDelay = kMaximumDelaySeconds * static_cast<float> (sampleRate);
    lineCapacity = static_cast<int> (std::ceil (kLineHeadroom * maximumDelay));

    lines.resize (spec.numChannels);
    for (auto& ring : lines)
        ring.Prepare (lineCapacity, static_cast<int> (spec.maximumBlockSize));
    trajectories.setSize (kFirstTapRow + kRowsPerTap * static_cast<int> (kMaxTaps), static_cast<int> (spec.maximumBlockSize), false, true);

    modulationLfo.prepare (spec);
    modulationLfo.exponentialCurve = false;
    modulationLfo.curveBase = 100.0f;
    modulationLfo.modulation = &LFO::Modulation::Sine;
    modulationLfo.easing = &LFO::Easing::Linear;
    lfoBuffer.setSize (1, static_cast<int> (spec.maximumBlockSize), false, true);

    for (auto* smoother : { &enableSmoother, &saturationSmoother, &lengthSmoother, &modulationSmoother, &barSmoother, &feedbackGlide })
        smoother->sampleRate = sampleRate;
    takeFeedbackAtOnce = true;
    flushFadeSamples = std::max (1, static_cast<int> (std::lround (kFlushFadeSeconds * sampleRate)));

    for (auto& tap : tapPool)
        for (auto* smoother : { &tap.levelSmoother, &tap.timeSmoother, &tap.fadeSmoother, &tap.panSmoother })
            smoother->sampleRate = sampleRate;

    const juce::dsp::ProcessSpec monoSpec { spec.sampleRate, spec.maximumBlockSize, 1 };
    for (auto* bank : { &highPassFilters, &lowPassFilters })
    {
        bank->resize (spec.numChannels);
        for (auto& filter : *bank)
        {
            filter.prepare (monoSpec);
            filter.SetExactMath (exactMath);
        }
    }
    highPass.q = 0.7;
    lowPass.q = 0.7;

    registeredTaps.reserve (kMaxTaps);

    freeTaps.Clear();
    for (auto& tap : tapPool)
    {
        const auto isRegistered = std::any_of (registeredTaps.begin(), registeredTaps.end(),
                                               [&tap] (const auto& entry) { return entry.second == &tap; });
        if (! isRegistered)
            freeTaps.Push (&tap);
    }

    PostCycleLength (std::min (maximumDelay, ComputeBarLength()) / static_cast<float> (sampleRate) * 1000.0f);
}

void Delay::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    auto& block = context.getOutputBlock();
    const auto capacity = static_cast<std::size_t> (lfoBuffer.getNumSamples());

    // Blocks longer than prepared for are run in prepared-size pieces.
    if (block.getNumSamples() > capacity && capacity > 0)
    {
        for (std::size_t start = 0; start < block.getNumSamples(); start += capacity)
        {
            auto piece = block.getSubBlock (start, std::min (capacity, block.getNumSamples() - start));
            process (juce::dsp::ProcessContextReplacing<float> (piece));
        }
        return;
    }

    const auto numSamples = std::min (block.getNumSamples(), capacity);
    const auto numChannels = std::min (block.getNumChannels(), highPassFilters.size());

    // 2. Bar length, capped by the line.
    const auto barLength = std::min (maximumDelay, ComputeBarLength());
    const auto lengthTarget = tempoSync ? syncedLength : unsyncedLength;
    const auto saturationTarget = tone * enableTarget;
    const BiquadParameters::Variant highPassTarget { BiquadParameters::HighPassParameters { highPass.frequency, highPass.q } };
    const BiquadParameters::Variant lowPassTarget { BiquadParameters::LowPassParameters { lowPass.frequency, lowPass.q } };

    std::array<DelayTap*, kMaxTaps> taps {};
    std::size_t numTaps = 0;
    for (auto& entry : registeredTaps)
        taps[numTaps++] = entry.second;

    // Every smoother gives each channel the same trajectory: step each once for the block.
    auto* length = trajectories.getWritePointer (kLengthRow);
    auto* bar = trajectories.getWritePointer (kBarRow);
    auto* depth = trajectories.getWritePointer (kDepthRow);
    auto* saturation = trajectories.getWritePointer (kSaturationRow);
    auto* enable = trajectories.getWritePointer (kEnableRow);
    std::array<const float*, kMaxTaps> levels {}, times {}, fades {}, pans {};
    for (std::size_t t = 0; t < numTaps; ++t)
    {
        const auto row = kFirstTapRow + kRowsPerTap * static_cast<int> (t);
        levels[t] = trajectories.getReadPointer (row);
        times[t] = trajectories.getReadPointer (row + 1);
        fades[t] = trajectories.getReadPointer (row + 2);
        pans[t] = trajectories.getReadPointer (row + 3);
    }

    // While the taps fade out before a clear, the taps and the total delay hold what they had: the
    // old echoes fade as they are, without the sweep of reads gliding through the line to a new
    // pattern's times. They glide on from the clear, when the line is empty.
    const bool holding = flushPosition >= 0 && flushPosition < flushFadeSamples;
    const auto toward = [holding] (const BlockSmoother& smoother, float target) { return holding ? StartOf (smoother) : target; };

    // (Without channels nothing is stepped.)
    const auto steps = numChannels > 0 ? numSamples : 0;
    lengthSmoother.fill (toward (lengthSmoother, lengthTarget), length, steps);
    barSmoother.fill (toward (barSmoother, barLength), bar, steps);
    modulationSmoother.fill (modulationDepth, depth, steps);
    saturationSmoother.fill (saturationTarget, saturation, steps);
    enableSmoother.fill (enableTarget, enable, steps);
    for (std::size_t t = 0; t < numTaps; ++t)
    {
        auto& tap = *taps[t];
        const auto row = kFirstTapRow + kRowsPerTap * static_cast<int> (t);
        tap.levelSmoother.fill (toward (tap.levelSmoother, tap.parameters.level), trajectories.getWritePointer (row), steps);
        tap.timeSmoother.fill (toward (tap.timeSmoother, tap.parameters.time), trajectories.getWritePointer (row + 1), steps);
        tap.fadeSmoother.fill (toward (tap.fadeSmoother, tap.removing ? 0.0f : 1.0f), trajectories.getWritePointer (row + 2), steps);
        tap.panSmoother.fill (toward (tap.panSmoother, tap.parameters.pan), trajectories.getWritePointer (row + 3), steps);
    }

    auto* feedbackGains = trajectories.getWritePointer (kFeedbackRow);
    if (std::exchange (takeFeedbackAtOnce, false))
        feedbackGlide.jumpTo (feedback);
    feedbackGlide.fill (feedback, feedbackGains, steps);

    // A faded clear: the taps fade out, the line is cleared before sample clearAt (of every
    // channel), and the input entering it from there on fades in. After a plain clear only the
    // input fades in.
    auto* tapGains = trajectories.getWritePointer (kTapGainRow);
    auto* inputGains = trajectories.getWritePointer (kInputGainRow);
    const bool flushing = flushPosition >= 0 && steps > 0;
    auto clearAt = std::numeric_limits<std::size_t>::max();
    if (flushing)
    {
        const auto fadeSamples = static_cast<float> (flushFadeSamples);
        for (std::size_t i = 0; i < steps; ++i)
        {
            const auto position = flushPosition + static_cast<int> (i);
            if (position == flushFadeSamples && flushClearPending)
                clearAt = i;
            const bool fadingOut = position < flushFadeSamples;
            tapGains[i] = fadingOut ? 1.0f - static_cast<float> (position + 1) / fadeSamples : 1.0f;
            inputGains[i] = fadingOut ? 1.0f : std::min (1.0f, static_cast<float> (position - flushFadeSamples + 1) / fadeSamples);
        }
        flushPosition += static_cast<int> (steps);
        if (flushPosition > flushFadeSamples)
            flushClearPending = false;
        if (flushPosition >= 2 * flushFadeSamples)
            flushPosition = -1;
    }

    // 1. Modulation values for the block, shared by all channels. With no depth at all the
    // modulated delay is the plain one whatever the LFO says (1 + 0 · x is exactly 1), so the LFO
    // only has to move on.
    auto* lfo = lfoBuffer.getWritePointer (0);
    const bool unmodulated = std::all_of (depth, depth + steps, [] (float d) { return juce::exactlyEqual (d, 0.0f) && ! std::signbit (d); });
    if (unmodulated)
        modulationLfo.Advance (numSamples);
    else
        for (std::size_t i = 0; i < numSamples; ++i)
            lfo[i] = modulationLfo.NextValue();

    // 3. Channel by channel.
    for (std::size_t c = 0; c < numChannels; ++c)
    {
        auto* samples = block.getChannelPointer (c);
        auto& ring = lines[c];
        auto& highPassFilter = highPassFilters[c];
        auto& lowPassFilter = lowPassFilters[c];
        bool highPassSettled = highPassFilter.IsSettledAt (highPassTarget);
        bool lowPassSettled = lowPassFilter.IsSettledAt (lowPassTarget);

        for (std::size_t i = 0; i < numSamples; ++i)
        {
            const auto input = samples[i];
            if (i == clearAt)
            {
                ring.Clear();
                highPassFilter.reset();
                lowPassFilter.reset();
            }

            const auto totalDelay = length[i] * bar[i];
            const auto modulatedDelay = unmodulated ? totalDelay
                                                    : totalDelay * (1.0f + depth[i] * (2.0f * lfo[i] - 1.0f) * kMaxModulationSweep);

            auto sum = 0.0f;
            for (std::size_t t = 0; t < numTaps; ++t)
            {
                const auto level = levels[t][i];
                const auto time = times[t][i];
                const auto fade = fades[t][i];

                const auto delay = std::max (1.0f, time * modulatedDelay);
                const auto value = ring.ReadLinear (delay);
                sum += level * PanGain (pans[t][i], c) * value * fade;
            }

            // Feedback path: read at D, saturate, band-limit, write.
            const auto fedBack = ring.ReadLinear (totalDelay) * feedbackGains[i];
            const auto s = saturation[i];

            auto y = fedBack + (flushing ? input * inputGains[i] : input);
            if (juce::exactlyEqual (s, 0.0f) && ! std::signbit (s))
                y = kFeedbackPathGain * (1.0f - s) * y + 0.0f; // the saturation term is +0 then
            else
                y = kFeedbackPathGain * (1.0f - s) * y + 0.23f * s * std::tanh (4.5f * s * y + 0.5f * s);

            if (! highPassSettled)
            {
                highPassFilter.UpdateParametersSmoothed (highPassTarget);
                highPassSettled = highPassFilter.IsSettledAt (highPassTarget);
            }
            y = highPassFilter.ProcessSample (y, 0);
            if (! lowPassSettled)
            {
                lowPassFilter.UpdateParametersSmoothed (lowPassTarget);
                lowPassSettled = lowPassFilter.IsSettledAt (lowPassTarget);
            }
            y = lowPassFilter.ProcessSample (y, 0);

            ring.Push (y);

            if (flushing)
                sum *= tapGains[i];
            samples[i] = (input + wetLevel * sum) * enable[i] + input * (1.0f - enable[i]);
        }
    }

    CommitSmoothers();
    RecycleFadedTaps();
    PostCycleLength (barLength * syncedLength / static_cast<float> (sampleRate) * 1000.0f);
    cleared = false;
}

void Delay::reset() noexcept
{
    ClearBuffersNoReallocate();
}

void Delay::SetExactMath (bool shouldUseExactMath) noexcept
{
    exactMath = shouldUseExactMath;
    for (auto* bank : { &highPassFilters, &lowPassFilters })
        for (auto& filter : *bank)
            filter.SetExactMath (shouldUseExactMath);
}

void Delay::ClearBuffersNoReallocate() noexcept
{
    for (auto& ring : lines)
        ring.Clear();

    for (auto* bank : { &highPassFilters, &lowPassFilters })
        for (auto& filter : *bank)
            filter.reset();

    cleared = true;
    flushPosition = flushFadeSamples; // what enters the empty line from here on fades in
    flushClearPending = false;
}

void Delay::ClearBuffersFaded() noexcept
{
    if (idle)
    {
        ClearBuffersNoReallocate();
        return;
    }

    if (flushPosition < 0 || flushPosition >= flushFadeSamples)
    {
        flushPosition = 0;
        flushClearPending = true;
    }
}

void Delay::RegisterTap (int key, const DelayTapParameters& parameters)
{
    if (registeredTaps.find (key) != registeredTaps.end())
    {
        UpdateTap (key, parameters);
        return;
    }

    DelayTap* slot = nullptr;
    if (! freeTaps.Pop (slot))
        return;

    registeredTaps.emplace (key, slot);

    slot->removing = false;
    slot->parameters = parameters;
    slot->fadeSmoother.blockStartValue = 0.0f;
    slot->timeSmoother.blockStartValue = parameters.time;
    slot->panSmoother.blockStartValue = parameters.stereo ? Sign (parameters.pan) * stereoWidth : parameters.pan;

    // The first step of the next block starts from these values, also in a mono block (where the
    // last stepped channel would otherwise carry on from the slot's old current value).
    slot->fadeSmoother.lastChannel = -1;
    slot->timeSmoother.lastChannel = -1;
    slot->panSmoother.lastChannel = -1;
}

void Delay::UpdateTap (int key, const DelayTapParameters& parameters) noexcept
{
    if (const auto it = registeredTaps.find (key); it != registeredTaps.end())
    {
        it->second->parameters = parameters;
        it->second->removing = false;
    }
}

void Delay::RemoveTap (int key) noexcept
{
    if (const auto it = registeredTaps.find (key); it != registeredTaps.end())
        it->second->removing = true;
}

void Delay::ApplyParameters (const DelayParameters& parameters) noexcept
{
    tempoSync = parameters.tempoSync;
    syncedLength = parameters.syncedLength;
    unsyncedLength = parameters.unsyncedLength;
    cycleScale = parameters.cycleScale;
    feedback = parameters.feedback;
    modulationDepth = parameters.modulationDepth;
    wetLevel = parameters.wetLevel;
    cycleBars = parameters.cycleBars;
    stereoWidth = parameters.stereoWidth;
    tone = parameters.tone;

    ApplyStereoWidth();

    modulationLfo.rate = 0.01f + 0.39f * parameters.modulationRateFactor;
    highPass.frequency = static_cast<double> (highPassRange.convertFrom0to1 (tone));
    lowPass.frequency = static_cast<double> (lowPassRange.convertFrom0to1 (1.0f - tone));
}

float Delay::GetTargetDelayInSamples() const noexcept
{
    return (tempoSync ? syncedLength : unsyncedLength) * std::min (maximumDelay, ComputeBarLength());
}

const Delay::DelayTap* Delay::FindTap (int key) const noexcept
{
    const auto it = registeredTaps.find (key);
    return it != registeredTaps.end() ? it->second : nullptr;
}

float Delay::ComputeBarLength() const noexcept
{
    const auto beatsPerMinute = tempoSync ? tempo : 120.0f;

    // No tempo from the host: the longest delay the line allows.
    if (! (beatsPerMinute > 0.0f))
        return maximumDelay;

    return static_cast<float> (sampleRate * (60.0 / beatsPerMinute) * 4.0 * cycleBars * cycleScale);
}

void Delay::ApplyStereoWidth() noexcept
{
    for (auto& entry : registeredTaps)
    {
        auto& parameters = entry.second->parameters;
        if (parameters.stereo)
            parameters.pan = Sign (parameters.pan) * stereoWidth;
    }
}

void Delay::CommitSmoothers() noexcept
{
    for (auto& entry : registeredTaps)
    {
        entry.second->levelSmoother.commit();
        entry.second->timeSmoother.commit();
        entry.second->fadeSmoother.commit();
        entry.second->panSmoother.commit();
    }

    for (auto* smoother : { &enableSmoother, &saturationSmoother, &lengthSmoother, &modulationSmoother, &barSmoother, &feedbackGlide })
        smoother->commit();
}

void Delay::RecycleFadedTaps() noexcept
{
    for (auto it = registeredTaps.begin(); it != registeredTaps.end();)
    {
        auto* tap = it->second;
        if (tap->removing && tap->fadeSmoother.currentValue < kRecycleThreshold)
        {
            freeTaps.Push (tap);
            it = registeredTaps.erase (it);
        }
        else
        {
            ++it;
        }
    }
}

void Delay::PostCycleLength (float lengthMs) noexcept
{
    if (juce::approximatelyEqual (lengthMs, lastPostedCycleLength))
        return;

    notifications.Push (NotificationQueue::CycleLengthDidChange { lengthMs });
    lastPostedCycleLength = lengthMs;
}
