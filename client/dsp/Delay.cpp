#include "Delay.h"

#include "DelayKernels.h"

#include <algorithm>
#include <cmath>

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

inline bool IsPositiveZero (float x) noexcept
{
    return juce::exactlyEqual (x, 0.0f) && ! std::signbit (x);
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
    trajectories.setSize (kFirstTapRow + 3 * static_cast<int> (kMaxTaps), static_cast<int> (spec.maximumBlockSize), false, true);
    work.setSize (kFirstFeedbackRow + 2, static_cast<int> (spec.maximumBlockSize), false, true);
    fastHighPass.ClearHistory();
    fastLowPass.ClearHistory();

    modulationLfo.prepare (spec);
    modulationLfo.exponentialCurve = false;
    modulationLfo.curveBase = 100.0f;
    modulationLfo.modulation = &LFO::Modulation::Sine;
    modulationLfo.easing = &LFO::Easing::Linear;
    lfoBuffer.setSize (1, static_cast<int> (spec.maximumBlockSize), false, true);

    for (auto* smoother : { &enableSmoother, &saturationSmoother, &lengthSmoother, &modulationSmoother, &barSmoother })
        smoother->sampleRate = sampleRate;

    for (auto& tap : tapPool)
        for (auto* smoother : { &tap.levelSmoother, &tap.timeSmoother, &tap.fadeSmoother })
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

    const auto plan = PlanBlock (block);

    // The fast path's feedback filters run a channel pair.
    if (exactMath || plan.numChannels > 2)
        ProcessExact (block, plan);
    else
        ProcessFast (block, plan);

    CommitSmoothers();
    RecycleFadedTaps();
    PostCycleLength (plan.barLength * syncedLength / static_cast<float> (sampleRate) * 1000.0f);
    cleared = false;
}

Delay::BlockPlan Delay::PlanBlock (const juce::dsp::AudioBlock<float>& block) noexcept
{
    BlockPlan plan;
    const auto capacity = static_cast<std::size_t> (lfoBuffer.getNumSamples());
    plan.numSamples = std::min (block.getNumSamples(), capacity);
    plan.numChannels = std::min (block.getNumChannels(), highPassFilters.size());

    // Bar length, capped by the line.
    plan.barLength = std::min (maximumDelay, ComputeBarLength());
    plan.highPassTarget = BiquadParameters::HighPassParameters { highPass.frequency, highPass.q };
    plan.lowPassTarget = BiquadParameters::LowPassParameters { lowPass.frequency, lowPass.q };

    for (auto& entry : registeredTaps)
        plan.taps[plan.numTaps++] = entry.second;

    // Every smoother gives each channel the same trajectory: step each once for the block
    // (without channels nothing is stepped).
    const auto steps = plan.numChannels > 0 ? plan.numSamples : 0;
    auto* length = trajectories.getWritePointer (kLengthRow);
    auto* bar = trajectories.getWritePointer (kBarRow);
    auto* depth = trajectories.getWritePointer (kDepthRow);
    auto* saturation = trajectories.getWritePointer (kSaturationRow);
    auto* enable = trajectories.getWritePointer (kEnableRow);
    plan.lengthConstant = lengthSmoother.fill (tempoSync ? syncedLength : unsyncedLength, length, steps);
    plan.barConstant = barSmoother.fill (plan.barLength, bar, steps);
    modulationSmoother.fill (modulationDepth, depth, steps);
    plan.saturationConstant = saturationSmoother.fill (tone * enableTarget, saturation, steps);
    enableSmoother.fill (enableTarget, enable, steps);
    plan.length = length;
    plan.bar = bar;
    plan.depth = depth;
    plan.saturation = saturation;
    plan.enable = enable;

    for (std::size_t t = 0; t < plan.numTaps; ++t)
    {
        auto& tap = *plan.taps[t];
        const auto row = kFirstTapRow + 3 * static_cast<int> (t);
        tap.levelSmoother.fill (tap.parameters.level, trajectories.getWritePointer (row), steps);
        plan.timeConstant[t] = tap.timeSmoother.fill (tap.parameters.time, trajectories.getWritePointer (row + 1), steps);
        tap.fadeSmoother.fill (tap.removing ? 0.0f : 1.0f, trajectories.getWritePointer (row + 2), steps);
        plan.levels[t] = trajectories.getReadPointer (row);
        plan.times[t] = trajectories.getReadPointer (row + 1);
        plan.fades[t] = trajectories.getReadPointer (row + 2);
    }

    // Modulation values for the block, shared by all channels. With no depth at all the
    // modulated delay is the plain one whatever the LFO says (1 + 0 · x is exactly 1), so the LFO
    // only has to move on.
    auto* lfo = lfoBuffer.getWritePointer (0);
    plan.unmodulated = std::all_of (depth, depth + steps, [] (float d) { return IsPositiveZero (d); });
    if (plan.unmodulated)
        modulationLfo.Advance (plan.numSamples);
    else
        for (std::size_t i = 0; i < plan.numSamples; ++i)
            lfo[i] = modulationLfo.NextValue();
    plan.lfo = lfo;
    return plan;
}

void Delay::ProcessExact (juce::dsp::AudioBlock<float>& block, const BlockPlan& plan) noexcept
{
    const auto numSamples = plan.numSamples;
    const auto numTaps = plan.numTaps;
    const auto& highPassTarget = plan.highPassTarget;
    const auto& lowPassTarget = plan.lowPassTarget;
    const auto *length = plan.length, *bar = plan.bar, *depth = plan.depth, *lfo = plan.lfo;
    const auto *saturation = plan.saturation, *enable = plan.enable;
    const auto& levels = plan.levels;
    const auto& times = plan.times;
    const auto& fades = plan.fades;
    const bool unmodulated = plan.unmodulated;

    // Channel by channel.
    for (std::size_t c = 0; c < plan.numChannels; ++c)
    {
        auto* samples = block.getChannelPointer (c);
        auto& ring = lines[c];
        auto& highPassFilter = highPassFilters[c];
        auto& lowPassFilter = lowPassFilters[c];
        bool highPassSettled = highPassFilter.IsSettledAt (highPassTarget);
        bool lowPassSettled = lowPassFilter.IsSettledAt (lowPassTarget);

        std::array<float, kMaxTaps> panGains {};
        for (std::size_t t = 0; t < numTaps; ++t)
            panGains[t] = PanGain (plan.taps[t]->parameters.pan, c);

        for (std::size_t i = 0; i < numSamples; ++i)
        {
            const auto input = samples[i];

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
                sum += level * panGains[t] * value * fade;
            }

            // Feedback path: read at D, saturate, band-limit, write.
            const auto fedBack = ring.ReadLinear (totalDelay) * feedback;
            const auto s = saturation[i];

            auto y = fedBack + input;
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

            samples[i] = (input + wetLevel * sum) * enable[i] + input * (1.0f - enable[i]);
        }
    }
}

void Delay::ProcessFast (juce::dsp::AudioBlock<float>& block, const BlockPlan& plan) noexcept
{
    const auto numSamples = plan.numSamples;
    const auto numChannels = plan.numChannels; // at most 2 here
    const auto numTaps = plan.numTaps;
    const auto& taps = plan.taps;
    const auto& highPassTarget = plan.highPassTarget;
    const auto& lowPassTarget = plan.lowPassTarget;
    const auto *length = plan.length, *bar = plan.bar, *depth = plan.depth, *lfo = plan.lfo;
    const auto *saturation = plan.saturation, *enable = plan.enable;
    const auto& levels = plan.levels;
    const auto& times = plan.times;
    const auto& fades = plan.fades;
    const auto& timeConstant = plan.timeConstant;
    const bool unmodulated = plan.unmodulated;
    const bool lengthConstant = plan.lengthConstant, barConstant = plan.barConstant, saturationConstant = plan.saturationConstant;

    if (numChannels > 0 && numSamples > 0)
    {
        // The delays of every read, shared by the channels.
        auto* total = work.getWritePointer (kTotalDelayRow);
        auto* modulated = unmodulated ? total : work.getWritePointer (kModulatedDelayRow);
        DelayKernels::Multiply (length, bar, total, numSamples);
        if (! unmodulated)
            DelayKernels::Modulate (total, depth, lfo, kMaxModulationSweep, modulated, numSamples);
        const bool totalConstant = lengthConstant && barConstant;

        auto smallest = DelayKernels::Minimum (total, numSamples);
        std::array<const float*, kMaxTaps> tapDelays {};
        for (std::size_t t = 0; t < numTaps; ++t)
        {
            auto* row = work.getWritePointer (kFirstTapDelayRow + static_cast<int> (t));
            smallest = std::min (smallest, DelayKernels::TapDelays (times[t], modulated, row, numSamples));
            tapDelays[t] = row;
        }

        // Stretches in which every read reaches back beyond the stretch's start: read, filter and
        // push a whole stretch at a time (normally the whole block; a delay shorter than the
        // block, as while the length glides up from 0, gives shorter ones, down to one sample).
        const auto& firstLine = lines[0];
        const auto reach = smallest >= 1.0f ? std::max (1, firstLine.WholeDelay (smallest)) : 1;
        const auto stretch = std::min (numSamples, static_cast<std::size_t> (reach));

        const bool unsaturated = saturationConstant && IsPositiveZero (saturation[0]);

        std::array<std::array<float, kMaxTaps>, 2> panGains {};
        std::array<float*, 2> samples {}, sums {}, feedbackSignal {};
        std::array<bool, 2> highPassSettled {}, lowPassSettled {};
        for (std::size_t c = 0; c < numChannels; ++c)
        {
            for (std::size_t t = 0; t < numTaps; ++t)
                panGains[c][t] = PanGain (taps[t]->parameters.pan, c);
            samples[c] = block.getChannelPointer (c);
            sums[c] = work.getWritePointer (kFirstSumRow + static_cast<int> (c));
            feedbackSignal[c] = work.getWritePointer (kFirstFeedbackRow + static_cast<int> (c));

            highPassSettled[c] = highPassFilters[c].IsSettledAt (highPassTarget);
            lowPassSettled[c] = lowPassFilters[c].IsSettledAt (lowPassTarget);
            const auto h = highPassFilters[c].GetCoefficients();
            const auto l = lowPassFilters[c].GetCoefficients();
            fastHighPass.SetCoefficients (static_cast<int> (c), h.b0, h.b1, h.b2, h.a1, h.a2);
            fastLowPass.SetCoefficients (static_cast<int> (c), l.b0, l.b1, l.b2, l.a1, l.a2);
        }

        for (std::size_t start = 0; start < numSamples; start += stretch)
        {
            const auto count = std::min (stretch, numSamples - start);

            for (std::size_t c = 0; c < numChannels; ++c)
            {
                const DelayKernels::RingView ring { lines[c].Data(), lines[c].Mask(), lines[c].Pushes(), lines[c].GetLength() };
                std::fill (sums[c], sums[c] + count, 0.0f);
                for (std::size_t t = 0; t < numTaps; ++t)
                    DelayKernels::AccumulateTap (ring, tapDelays[t] + start, timeConstant[t] && totalConstant && unmodulated,
                                                 levels[t] + start, panGains[c][t], fades[t] + start, sums[c], count);

                DelayKernels::ReadLinear (ring, total + start, totalConstant, feedbackSignal[c], count);
                DelayKernels::FeedbackInput (feedbackSignal[c], feedback, samples[c] + start, saturation + start, unsaturated, count);
            }

            const bool settled = std::all_of (highPassSettled.begin(), highPassSettled.begin() + static_cast<std::ptrdiff_t> (numChannels), [] (bool b) { return b; })
                                 && std::all_of (lowPassSettled.begin(), lowPassSettled.begin() + static_cast<std::ptrdiff_t> (numChannels), [] (bool b) { return b; });
            if (settled)
            {
                BiquadKernels::ProcessCascade (fastHighPass, fastLowPass, feedbackSignal[0], numChannels > 1 ? feedbackSignal[1] : nullptr, count);
            }
            else
            {
                // A glide: new coefficients every sample, as the filter banks compute them.
                for (std::size_t c = 0; c < numChannels; ++c)
                {
                    const auto channel = static_cast<int> (c);
                    auto& highPassFilter = highPassFilters[c];
                    auto& lowPassFilter = lowPassFilters[c];
                    for (std::size_t i = 0; i < count; ++i)
                    {
                        if (! highPassSettled[c])
                        {
                            highPassFilter.UpdateParametersSmoothed (highPassTarget);
                            highPassSettled[c] = highPassFilter.IsSettledAt (highPassTarget);
                            const auto h = highPassFilter.GetCoefficients();
                            fastHighPass.SetCoefficients (channel, h.b0, h.b1, h.b2, h.a1, h.a2);
                        }
                        auto y = fastHighPass.Step (channel, feedbackSignal[c][i]);
                        if (! lowPassSettled[c])
                        {
                            lowPassFilter.UpdateParametersSmoothed (lowPassTarget);
                            lowPassSettled[c] = lowPassFilter.IsSettledAt (lowPassTarget);
                            const auto l = lowPassFilter.GetCoefficients();
                            fastLowPass.SetCoefficients (channel, l.b0, l.b1, l.b2, l.a1, l.a2);
                        }
                        feedbackSignal[c][i] = fastLowPass.Step (channel, y);
                    }
                }
            }

            for (std::size_t c = 0; c < numChannels; ++c)
            {
                lines[c].PushBlock (feedbackSignal[c], count);
                DelayKernels::MixOutput (samples[c] + start, sums[c], wetLevel, enable + start, samples[c] + start, count);
            }
        }
    }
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
    fastHighPass.ClearHistory();
    fastLowPass.ClearHistory();

    cleared = true;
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

    // The first step of the next block starts from these values, also in a mono block (where the
    // last stepped channel would otherwise carry on from the slot's old current value).
    slot->fadeSmoother.lastChannel = -1;
    slot->timeSmoother.lastChannel = -1;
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
    }

    for (auto* smoother : { &enableSmoother, &saturationSmoother, &lengthSmoother, &modulationSmoother, &barSmoother })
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
