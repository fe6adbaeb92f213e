/*
 * Runs a multi-tap delay: the taps read a ring per channel and are summed into the output, while
 * one more read at the full delay length is mixed with the input, saturated, band-limited and
 * written back. PlanBlock first steps the smoothers, the LFO and the clear fade once for the block
 * and leaves per-sample rows in shared buffers. Either the sample-by-sample or the
 * stretch-by-stretch path then reads those rows. After that the smoothers are committed and
 * faded-out taps return to the free list. prepare has to come first, since it sizes the rings and
 * rows and sets the smoothers' rates.
 */
#include "Delay.h"

#include "DelayKernels.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace
{
// Pan law: a centred tap plays at full level on both sides, a hard-panned one on one side only.
inline float PanGain (float pan, std::size_t channel) noexcept
{
    // Maps pan from -1..1 to 0..1. A pan of 0.5 gives e = 0.75, so the left gain is 2 · 0.25 = 0.5
    // and the right is capped at 2 · 0.5 = 1: panning only turns the far side down.
    const auto e = (pan + 1.0f) * 0.5f;
    switch (channel)
    {
        case 0: return 2.0f * std::min (1.0f - e, 0.5f);
        case 1: return 2.0f * std::min (e, 0.5f);
        // Channels past the second get no echoes, though the exact path still feeds their lines
        // and passes their input through.
        default: return 0.0f;
    }
}

inline float Sign (float x) noexcept
{
    // Gives 0 for an input of 0, so a stereo tap panned dead centre stays there whatever the
    // stereo width.
    return static_cast<float> ((x > 0.0f) - (x < 0.0f));
}

inline bool IsPositiveZero (float x) noexcept
{
    // A plain comparison takes -0 for 0. The shortcuts that rest on this test match the full
    // formulas bit for bit only for +0, hence the sign check.
    return juce::exactlyEqual (x, 0.0f) && ! std::signbit (x);
}

// The value a smoother's next fill starts from.
inline float StartOf (const BlockSmoother& smoother) noexcept
{
    // A fill aimed at this value has nowhere to glide, which is how PlanBlock holds a smoother
    // still. RegisterTap sets lastChannel to -1 so that blockStartValue is the one used here.
    return smoother.lastChannel != 0 ? smoother.blockStartValue : smoother.currentValue;
}
} // namespace

Delay::Delay (NotificationQueue& notificationQueue)
    : Bypassable (BypassRules::kDelay),
      notifications (notificationQueue)
{
    // Only a starting rate: ApplyParameters replaces it with one worked out from the modulation
    // rate factor.
    modulationLfo.rate = 1.0f;
    modulationLfo.phaseOffset = 0.0f;
    modulationLfo.modulation = &LFO::Modulation::Sine;
    modulationLfo.easing = &LFO::Easing::Linear;
    modulationLfo.curveBase = 100.0f;
}

Delay::~Delay() = default;

// Sizes the buffers process works in and gives the smoothers their rate. Registered taps survive a
// repeated call. The sample rate is stored first because the delay limit, the fade length and the
// bar length posted at the end are worked out from it.
void Delay::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    maximumDelay = kMaximumDelaySeconds * static_cast<float> (sampleRate);
    // Bar lengths are capped at maximumDelay, but modulation can push a tap's read beyond that, so
    // the ring's capacity is the cap times kLineHeadroom, rounded up to whole samples.
    lineCapacity = static_cast<int> (std::ceil (kLineHeadroom * maximumDelay));

    lines.resize (spec.numChannels);
    for (auto& ring : lines)
        ring.Prepare (lineCapacity, static_cast<int> (spec.maximumBlockSize));
    // One row per smoothed value, with level, time, fade and pan in consecutive rows for each tap
    // slot. PlanBlock relies on the same layout.
    trajectories.setSize (kFirstTapRow + kRowsPerTap * static_cast<int> (kMaxTaps), static_cast<int> (spec.maximumBlockSize), false, true);
    // These records go with the trajectory rows, whose contents have just been discarded, so they
    // start afresh too.
    heldRows.fill ({});
    work.setSize (kWorkRows, static_cast<int> (spec.maximumBlockSize), false, true);
    fastHighPass.ClearHistory();
    fastLowPass.ClearHistory();

    modulationLfo.prepare (spec);
    modulationLfo.exponentialCurve = false;
    modulationLfo.curveBase = 100.0f;
    modulationLfo.modulation = &LFO::Modulation::Sine;
    modulationLfo.easing = &LFO::Easing::Linear;
    lfoBuffer.setSize (1, static_cast<int> (spec.maximumBlockSize), false, true);

    for (auto* smoother : { &enableFade, &saturationSmoother, &lengthSmoother, &modulationSmoother, &barSmoother, &feedbackGlide })
        smoother->sampleRate = sampleRate;
    // The next block takes the feedback setting at once instead of gliding to it from an old
    // value.
    takeFeedbackAtOnce = true;
    // At least one sample, because PlanBlock divides by this length and places the clear at this
    // position.
    flushFadeSamples = std::max (1, static_cast<int> (std::lround (kFlushFadeSeconds * sampleRate)));

    // Covers the whole pool, not just the registered taps, so a slot taken from the free list
    // later already has the right rate.
    for (auto& tap : tapPool)
        for (auto* smoother : { &tap.levelSmoother, &tap.timeSmoother, &tap.fadeSmoother, &tap.panSmoother })
            smoother->sampleRate = sampleRate;

    // Each channel has its own single-channel filter, which is why the exact path passes channel 0
    // to ProcessSample whichever channel it is working on.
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

    // The free list is rebuilt around the taps still registered. A slot that was both registered
    // and free could be handed out a second time, and two keys would then drive the same tap.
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

// Plans the block, renders it by one of the two paths, then closes it. The closing steps run once
// per planned block, so a piece of an over-long block counts as a full block with its own commit.
void Delay::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    auto& block = context.getOutputBlock();
    // prepare sized the LFO buffer to the maximum block size, so its length stands for the
    // capacity of every per-block row.
    const auto capacity = static_cast<std::size_t> (lfoBuffer.getNumSamples());

    // Blocks longer than prepared for are run in prepared-size pieces.
    if (block.getNumSamples() > capacity && capacity > 0)
    {
        // With a capacity of 512, a block of 1200 samples runs as 512, 512 and 176. The test for a
        // capacity above 0 matters because a step of 0 would never end this loop.
        for (std::size_t start = 0; start < block.getNumSamples(); start += capacity)
        {
            auto piece = block.getSubBlock (start, std::min (capacity, block.getNumSamples() - start));
            process (juce::dsp::ProcessContextReplacing<float> (piece));
        }
        return;
    }

    // Planning moves the smoothers, the LFO and the clear fade forward, so it must happen exactly
    // once per block, before either path reads the rows.
    const auto plan = PlanBlock (block);

    // The fast path's feedback filters run a channel pair.
    if (exactMath || plan.numChannels > 2)
        ProcessExact (block, plan);
    else
        ProcessFast (block, plan);

    // The commit comes before recycling, which judges a removed tap by the fade value it has
    // reached.
    CommitSmoothers();
    RecycleFadedTaps();
    // Samples to milliseconds: 96000 samples at 48000 Hz are 2000 ms, before the synced length
    // scales them.
    PostCycleLength (plan.barLength * settings.syncedLength / static_cast<float> (sampleRate) * 1000.0f);
    cleared = false;
}

// Gathers what both paths need, so that they work from identical numbers. It is not a mere query:
// it advances the smoothers, the LFO and the clear fade, and uses up the one-time feedback jump.
// The pointers in the plan lead into shared buffers and are good only until the next plan.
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

    // Fixes each tap's index for this block. The rows and the plan's arrays share that index,
    // which belongs to the position in the container and not to the tap's key.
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
    // While the taps fade out before a clear, the taps and the total delay hold what they had: the
    // old echoes fade as they are, without the sweep of reads gliding through the line to a new
    // pattern's times. They glide on from the clear, when the line is empty.
    const bool holding = flushPosition >= 0 && flushPosition < flushFadeSamples;
    // Whether to hold is decided from the block's starting position, so the block in which the
    // clear falls is held to its end and the glides resume with the next one.
    const auto toward = [holding] (const BlockSmoother& smoother, float target) { return holding ? StartOf (smoother) : target; };

    // Length and bar glide separately and are multiplied per sample later, so the total delay is
    // constant only when both are.
    plan.lengthConstant = lengthSmoother.fill (toward (lengthSmoother, LengthFraction()), length, steps, heldRows[kLengthRow]);
    plan.barConstant = barSmoother.fill (toward (barSmoother, plan.barLength), bar, steps, heldRows[kBarRow]);
    modulationSmoother.fill (settings.modulationDepth, depth, steps, heldRows[kDepthRow]);
    // The target includes the enable target, so disabling the delay also glides the saturation
    // towards 0.
    plan.saturationConstant = saturationSmoother.fill (settings.tone * enableTarget, saturation, steps, heldRows[kSaturationRow]);
    enableFade.fill (enableTarget, enable, steps, heldRows[kEnableRow]);
    plan.length = length;
    plan.bar = bar;
    plan.depth = depth;
    plan.saturation = saturation;
    plan.enable = enable;

    for (std::size_t t = 0; t < plan.numTaps; ++t)
    {
        auto& tap = *plan.taps[t];
        const auto row = kFirstTapRow + kRowsPerTap * static_cast<int> (t);
        const auto held = static_cast<std::size_t> (row);
        tap.levelSmoother.fill (toward (tap.levelSmoother, tap.parameters.level), trajectories.getWritePointer (row), steps,
                                heldRows[held]);
        plan.timeConstant[t] = tap.timeSmoother.fill (toward (tap.timeSmoother, tap.parameters.time),
                                                      trajectories.getWritePointer (row + 1), steps, heldRows[held + 1]);
        // Removal is just a fade target of 0. If the tap is updated before it is recycled, the
        // target returns to 1 and it fades back in from where it was.
        tap.fadeSmoother.fill (toward (tap.fadeSmoother, tap.removing ? 0.0f : 1.0f), trajectories.getWritePointer (row + 2), steps,
                               heldRows[held + 2]);
        plan.panConstant[t] = tap.panSmoother.fill (toward (tap.panSmoother, tap.parameters.pan), trajectories.getWritePointer (row + 3),
                                                    steps, heldRows[held + 3]);
        plan.levels[t] = trajectories.getReadPointer (row);
        plan.times[t] = trajectories.getReadPointer (row + 1);
        plan.fades[t] = trajectories.getReadPointer (row + 2);
        plan.pans[t] = trajectories.getReadPointer (row + 3);
    }

    auto* feedbackGains = trajectories.getWritePointer (kFeedbackRow);
    // The exchange clears the flag as it reads it, so the jump happens for one block only.
    if (std::exchange (takeFeedbackAtOnce, false))
        feedbackGlide.jumpTo (settings.feedback);
    plan.feedbackConstant = feedbackGlide.fill (settings.feedback, feedbackGains, steps, heldRows[kFeedbackRow]);
    plan.feedbackGains = feedbackGains;

    // A faded clear: the taps fade out, the line is cleared before sample clearAt (of every
    // channel), and the input entering it from there on fades in. After a plain clear only the
    // input fades in.
    auto* tapGains = trajectories.getWritePointer (kTapGainRow);
    auto* inputGains = trajectories.getWritePointer (kInputGainRow);
    plan.flushing = flushPosition >= 0 && steps > 0;
    plan.tapGains = tapGains;
    plan.inputGains = inputGains;
    // With a fade of 480 samples, positions 0 to 479 take the tap gain from 479/480 down to 0. The
    // line is cleared at 480, and positions 480 to 959 raise the input gain from 1/480 to 1.
    // Position 960 ends the sequence.
    if (plan.flushing)
    {
        const auto fadeSamples = static_cast<float> (flushFadeSamples);
        for (std::size_t i = 0; i < steps; ++i)
        {
            const auto position = flushPosition + static_cast<int> (i);
            // A plain clear enters the timeline at this same position with nothing pending, so the
            // pending flag keeps the line from being emptied twice.
            if (position == flushFadeSamples && flushClearPending)
                plan.clearAt = i;
            const bool fadingOut = position < flushFadeSamples;
            tapGains[i] = fadingOut ? 1.0f - static_cast<float> (position + 1) / fadeSamples : 1.0f;
            inputGains[i] = fadingOut ? 1.0f : std::min (1.0f, static_cast<float> (position - flushFadeSamples + 1) / fadeSamples);
        }
        flushPosition += static_cast<int> (steps);
        // Strictly greater: if the block ends exactly at flushFadeSamples, the clearing sample has
        // not been reached, and the clear must stay pending for the next block's first sample.
        if (flushPosition > flushFadeSamples)
            flushClearPending = false;
        // Both fades are over, and -1 marks that no clear is in progress.
        if (flushPosition >= 2 * flushFadeSamples)
            flushPosition = -1;
    }

    // Modulation values for the block, shared by all channels. With no depth at all the
    // modulated delay is the plain one whatever the LFO says (1 + 0 · x is exactly 1), so the LFO
    // only has to move on.
    auto* lfo = lfoBuffer.getWritePointer (0);
    // Also true for a block without channels, where steps is 0. The LFO still moves on by the
    // block's samples, so its phase keeps time whichever branch runs.
    plan.unmodulated = std::all_of (depth, depth + steps, [] (float d) { return IsPositiveZero (d); });
    if (plan.unmodulated)
        modulationLfo.Advance (plan.numSamples);
    else
        for (std::size_t i = 0; i < plan.numSamples; ++i)
            lfo[i] = modulationLfo.NextValue();
    plan.lfo = lfo;
    return plan;
}

// Renders one sample at a time in the order the recursion dictates: clear if due, read the taps
// and the feedback, saturate, filter, push, then output. The push comes after the reads, so a
// delay of 1 means the sample pushed last.
void Delay::ProcessExact (juce::dsp::AudioBlock<float>& block, const BlockPlan& plan) noexcept
{
    const auto numSamples = plan.numSamples;
    const auto numTaps = plan.numTaps;

    // Channel by channel.
    for (std::size_t c = 0; c < plan.numChannels; ++c)
    {
        auto* samples = block.getChannelPointer (c);
        auto& ring = lines[c];
        auto& highPassFilter = highPassFilters[c];
        auto& lowPassFilter = lowPassFilters[c];
        // Once a filter has reached its target, the per-sample parameter update is skipped for the
        // rest of the block.
        bool highPassSettled = highPassFilter.IsSettledAt (plan.highPassTarget);
        bool lowPassSettled = lowPassFilter.IsSettledAt (plan.lowPassTarget);

        for (std::size_t i = 0; i < numSamples; ++i)
        {
            const auto input = samples[i];
            // The clear precedes this sample's reads, so nothing old is heard from here on. The
            // filters are emptied as well, or their history would leak the old signal into the
            // fresh line.
            if (i == plan.clearAt)
            {
                ring.Clear();
                highPassFilter.reset();
                lowPassFilter.reset();
            }

            const auto totalDelay = plan.length[i] * plan.bar[i];
            // An LFO value of 0.5 leaves the delay as it is. At full depth, 1 lengthens it and 0
            // shortens it by the fraction kMaxModulationSweep.
            const auto modulatedDelay = plan.unmodulated
                                            ? totalDelay
                                            : totalDelay * (1.0f + plan.depth[i] * (2.0f * plan.lfo[i] - 1.0f) * kMaxModulationSweep);

            auto sum = 0.0f;
            for (std::size_t t = 0; t < numTaps; ++t)
            {
                const auto level = plan.levels[t][i];
                const auto time = plan.times[t][i];
                const auto fade = plan.fades[t][i];

                // The current sample is pushed only after the reads, so the nearest one available
                // lies one sample back.
                const auto delay = std::max (1.0f, time * modulatedDelay);
                const auto value = ring.ReadLinear (delay);
                sum += level * PanGain (plan.pans[t][i], c) * value * fade;
            }

            // Feedback path: read at D, saturate, band-limit, write.
            const auto fedBack = ring.ReadLinear (totalDelay) * plan.feedbackGains[i];
            // Blends a linear path with a tanh curve. At 1 only the curve remains, bounded by
            // ±0.23. Its offset bends it unevenly, so silence would give 0.23 · tanh(0.5), about
            // 0.106, a constant that the high-pass after it takes out.
            const auto s = plan.saturation[i];

            // The clear's fade-in shapes only what enters the line; the dry signal in the output
            // keeps the unfaded input. Feedback is read at the unmodulated delay, so the LFO sways
            // the taps but not the loop's own length.
            auto y = fedBack + (plan.flushing ? input * plan.inputGains[i] : input);
            if (juce::exactlyEqual (s, 0.0f) && ! std::signbit (s))
                y = kFeedbackPathGain * (1.0f - s) * y + 0.0f; // the saturation term is +0 then
            else
                y = kFeedbackPathGain * (1.0f - s) * y + 0.23f * s * std::tanh (4.5f * s * y + 0.5f * s);

            // The coefficients move before the sample is filtered, one step per sample until the
            // target is reached. The fast path's glide keeps the same order.
            if (! highPassSettled)
            {
                highPassFilter.UpdateParametersSmoothed (plan.highPassTarget);
                highPassSettled = highPassFilter.IsSettledAt (plan.highPassTarget);
            }
            y = highPassFilter.ProcessSample (y, 0);
            if (! lowPassSettled)
            {
                lowPassFilter.UpdateParametersSmoothed (plan.lowPassTarget);
                lowPassSettled = lowPassFilter.IsSettledAt (plan.lowPassTarget);
            }
            y = lowPassFilter.ProcessSample (y, 0);

            ring.Push (y);

            if (plan.flushing)
                sum *= plan.tapGains[i];
            // The two dry parts add up to the input at any fade value, so the enable fade in
            // effect scales only the echoes. The line is fed even while the delay is faded out.
            samples[i] = (input + settings.wetLevel * sum) * plan.enable[i] + input * (1.0f - plan.enable[i]);
        }
    }
}

// Computes what the exact path does, but a stretch of samples at a time and for both channels
// together. This works because no read in a stretch needs a sample pushed within it. Each stretch
// reads everything first, then filters, then pushes.
void Delay::ProcessFast (juce::dsp::AudioBlock<float>& block, const BlockPlan& plan) noexcept
{
    const auto numSamples = plan.numSamples;
    const auto numChannels = plan.numChannels; // at most 2 here
    const auto numTaps = plan.numTaps;

    if (numChannels > 0 && numSamples > 0)
    {
        // The delays of every read, shared by the channels.
        auto* total = work.getWritePointer (kTotalDelayRow);
        // Without modulation both names point to the same row, so the tap delays are taken
        // straight from the total.
        auto* modulated = plan.unmodulated ? total : work.getWritePointer (kModulatedDelayRow);
        DelayKernels::Multiply (plan.length, plan.bar, total, numSamples);
        if (! plan.unmodulated)
            DelayKernels::Modulate (total, plan.depth, plan.lfo, kMaxModulationSweep, modulated, numSamples);
        const bool totalConstant = plan.lengthConstant && plan.barConstant;

        // The feedback read uses the total delay itself, so that counts towards the smallest delay
        // along with every tap's.
        auto smallest = DelayKernels::Minimum (total, numSamples);
        std::array<const float*, kMaxTaps> tapDelays {};
        for (std::size_t t = 0; t < numTaps; ++t)
        {
            auto* row = work.getWritePointer (kFirstTapDelayRow + static_cast<int> (t));
            smallest = std::min (smallest, DelayKernels::TapDelays (plan.times[t], modulated, row, numSamples));
            tapDelays[t] = row;
        }

        // Stretches in which every read reaches back beyond the stretch's start: read, filter and
        // push a whole stretch at a time (normally the whole block; a delay shorter than the
        // block, as while the length glides up from 0, gives shorter ones, down to one sample).
        const auto& firstLine = lines[0];
        // All lines were prepared with the same capacity, so the first one answers for both
        // channels. If the reach is 100 samples, a block of 512 runs as five stretches of 100 and
        // one of 12. A smallest delay below 1 falls back to single samples.
        const auto reach = smallest >= 1.0f ? std::max (1, firstLine.WholeDelay (smallest)) : 1;
        const auto stretch = std::min (numSamples, static_cast<std::size_t> (reach));

        // The first value speaks for the whole row because the row is known to be constant.
        const bool unsaturated = plan.saturationConstant && IsPositiveZero (plan.saturation[0]);

        std::array<std::array<float, kMaxTaps>, 2> panGains {};
        std::array<float*, 2> samples {}, sums {}, feedbackSignal {};
        std::array<bool, 2> highPassSettled {}, lowPassSettled {};
        auto* levelPan = work.getWritePointer (kLevelPanRow);
        auto* fadedInput = work.getWritePointer (kFadedInputRow);
        for (std::size_t c = 0; c < numChannels; ++c)
        {
            // Taken from the block's first sample, so these gains hold only for taps whose pan is
            // constant. Gliding pans are worked out per sample further down.
            for (std::size_t t = 0; t < numTaps; ++t)
                panGains[c][t] = PanGain (plan.pans[t][0], c);
            samples[c] = block.getChannelPointer (c);
            sums[c] = work.getWritePointer (kFirstSumRow + static_cast<int> (c));
            feedbackSignal[c] = work.getWritePointer (kFirstFeedbackRow + static_cast<int> (c));

            highPassSettled[c] = highPassFilters[c].IsSettledAt (plan.highPassTarget);
            lowPassSettled[c] = lowPassFilters[c].IsSettledAt (plan.lowPassTarget);
            // On this path the filter banks only supply coefficients and their glide. The signal
            // history lives in fastHighPass and fastLowPass, one channel slot each.
            const auto h = highPassFilters[c].GetCoefficients();
            const auto l = lowPassFilters[c].GetCoefficients();
            fastHighPass.SetCoefficients (static_cast<int> (c), h.b0, h.b1, h.b2, h.a1, h.a2);
            fastLowPass.SetCoefficients (static_cast<int> (c), l.b0, l.b1, l.b2, l.a1, l.a2);
        }

        for (std::size_t start = 0, count = 0; start < numSamples; start += count)
        {
            // A faded clear empties the line (and the filters) before its sample: a stretch ends there.
            count = std::min (stretch, numSamples - start);
            // With the clear at 300, a stretch of 100 starting at 256 is cut to 44, and the next
            // one starts exactly on the clear. The strict comparison leaves out a clear at the
            // start itself, which would give a stretch of 0 samples and no progress.
            if (plan.clearAt > start && plan.clearAt < start + count)
                count = plan.clearAt - start;
            if (plan.clearAt == start)
            {
                // Both channels are emptied before either is read, since the shared filter
                // sections hold the history of both.
                for (std::size_t c = 0; c < numChannels; ++c)
                {
                    lines[c].Clear();
                    highPassFilters[c].reset();
                    lowPassFilters[c].reset();
                }
                fastHighPass.ClearHistory();
                fastLowPass.ClearHistory();
            }

            for (std::size_t c = 0; c < numChannels; ++c)
            {
                // The view is taken anew for every stretch because it carries the push count,
                // which PushBlock moves on at the end of each one.
                const DelayKernels::RingView ring { lines[c].Data(), lines[c].Mask(), lines[c].Pushes(), lines[c].GetLength() };
                std::fill (sums[c], sums[c] + count, 0.0f);
                for (std::size_t t = 0; t < numTaps; ++t)
                {
                    // A gliding pan: the level and the pan gain of every sample in one row, in the
                    // order the sum multiplies them.
                    const float* level = plan.levels[t] + start;
                    auto pan = panGains[c][t];
                    if (! plan.panConstant[t])
                    {
                        for (std::size_t i = 0; i < count; ++i)
                            levelPan[i] = level[i] * PanGain (plan.pans[t][start + i], c);
                        level = levelPan;
                        // The pan gain is already multiplied into the level row, so the kernel's
                        // own pan factor must be neutral.
                        pan = 1.0f;
                    }
                    // The delay counts as constant only if the tap's time and the total delay both
                    // stand still and nothing modulates them.
                    DelayKernels::AccumulateTap (ring, tapDelays[t] + start, plan.timeConstant[t] && totalConstant && plan.unmodulated,
                                                 level, pan, plan.fades[t] + start, sums[c], count);
                }

                DelayKernels::ReadLinear (ring, total + start, totalConstant, feedbackSignal[c], count);
                // A constant gain goes into the feedback kernel as one factor. A gliding one is
                // applied per sample beforehand, leaving a factor of 1.
                auto gain = plan.feedbackGains[0];
                if (! plan.feedbackConstant)
                {
                    DelayKernels::Multiply (feedbackSignal[c], plan.feedbackGains + start, feedbackSignal[c], count);
                    gain = 1.0f;
                }
                const float* input = samples[c] + start;
                // The faded input goes into a scratch row because the samples themselves are still
                // needed unfaded for the dry part of the output.
                if (plan.flushing)
                {
                    DelayKernels::Multiply (input, plan.inputGains + start, fadedInput, count);
                    input = fadedInput;
                }
                DelayKernels::FeedbackInput (feedbackSignal[c], gain, input, plan.saturation + start, unsaturated, count);
            }

            // Only the channels in use are checked: in a mono block the second channel's flags
            // stay false and would otherwise force the slow branch every time.
            const bool settled = std::all_of (highPassSettled.begin(), highPassSettled.begin() + static_cast<std::ptrdiff_t> (numChannels),
                                              [] (bool b) { return b; })
                                 && std::all_of (lowPassSettled.begin(), lowPassSettled.begin() + static_cast<std::ptrdiff_t> (numChannels),
                                                 [] (bool b) { return b; });
            if (settled)
            {
                BiquadKernels::ProcessCascade (fastHighPass, fastLowPass, feedbackSignal[0], numChannels > 1 ? feedbackSignal[1] : nullptr,
                                               count);
            }
            else
            {
                // A glide: new coefficients every sample, as the filter banks compute them.
                for (std::size_t c = 0; c < numChannels; ++c)
                {
                    // The bank filter works out the gliding coefficients, and the fast section
                    // runs the audio with them. A channel that settles partway keeps its last
                    // coefficients, and when all have settled the next stretch takes the cascade
                    // instead.
                    const auto channel = static_cast<int> (c);
                    auto& highPassFilter = highPassFilters[c];
                    auto& lowPassFilter = lowPassFilters[c];
                    for (std::size_t i = 0; i < count; ++i)
                    {
                        if (! highPassSettled[c])
                        {
                            highPassFilter.UpdateParametersSmoothed (plan.highPassTarget);
                            highPassSettled[c] = highPassFilter.IsSettledAt (plan.highPassTarget);
                            const auto h = highPassFilter.GetCoefficients();
                            fastHighPass.SetCoefficients (channel, h.b0, h.b1, h.b2, h.a1, h.a2);
                        }
                        auto y = fastHighPass.Step (channel, feedbackSignal[c][i]);
                        if (! lowPassSettled[c])
                        {
                            lowPassFilter.UpdateParametersSmoothed (plan.lowPassTarget);
                            lowPassSettled[c] = lowPassFilter.IsSettledAt (plan.lowPassTarget);
                            const auto l = lowPassFilter.GetCoefficients();
                            fastLowPass.SetCoefficients (channel, l.b0, l.b1, l.b2, l.a1, l.a2);
                        }
                        feedbackSignal[c][i] = fastLowPass.Step (channel, y);
                    }
                }
            }

            for (std::size_t c = 0; c < numChannels; ++c)
            {
                // Pushing waits until every read of the stretch is done. The output is then
                // written over the input, which the feedback path has already taken in.
                lines[c].PushBlock (feedbackSignal[c], count);
                if (plan.flushing)
                    DelayKernels::Multiply (sums[c], plan.tapGains + start, sums[c], count);
                DelayKernels::MixOutput (samples[c] + start, sums[c], settings.wetLevel, plan.enable + start, samples[c] + start, count);
            }
        }
    }
}

// Drops the sound in the lines and filters at once, with no fade-out. Settings, registered taps
// and smoother values stay as they are.
void Delay::reset() noexcept
{
    ClearBuffersNoReallocate();
}

// Selects the path for the following blocks. The filters in the banks are told as well, and
// prepare passes the flag on to those it creates later.
void Delay::SetExactMath (bool shouldUseExactMath) noexcept
{
    exactMath = shouldUseExactMath;
    for (auto* bank : { &highPassFilters, &lowPassFilters })
        for (auto& filter : *bank)
            filter.SetExactMath (shouldUseExactMath);
}

// Empties the lines and both sets of filter history, because each path keeps its own. It only
// overwrites existing storage.
void Delay::ClearBuffersNoReallocate() noexcept
{
    for (auto& ring : lines)
        ring.Clear();

    for (auto* bank : { &highPassFilters, &lowPassFilters })
        for (auto& filter : *bank)
            filter.reset();
    fastHighPass.ClearHistory();
    fastLowPass.ClearHistory();

    // Holds until the next processed block, which resets it because new input may have entered the
    // line.
    cleared = true;
    flushPosition = flushFadeSamples; // what enters the empty line from here on fades in
    flushClearPending = false;
}

// The largest magnitude still held in the lines or in the filter histories of either path, so a
// result near 0 means that hardly anything is left to ring out.
float Delay::StatePeak() const noexcept
{
    double peak = 0.0;
    for (const auto& ring : lines)
        peak = std::max (peak, static_cast<double> (ring.Peak()));
    for (const auto* bank : { &highPassFilters, &lowPassFilters })
        for (const auto& filter : *bank)
            peak = std::max (peak, filter.HistoryPeak());
    for (const auto* section : { &fastHighPass, &fastLowPass })
        for (int c = 0; c < 2; ++c)
            for (const auto value : { section->x1[c], section->x2[c], section->y1[c], section->y2[c] })
                peak = std::max (peak, std::abs (value));
    return static_cast<float> (peak);
}

void Delay::ClearBuffersFaded() noexcept
{
    // The fade advances only as blocks are planned, so an idle delay is cleared directly instead
    // of waiting for one.
    if (idle)
    {
        ClearBuffersNoReallocate();
        return;
    }

    // A request during the fade-out changes nothing, as the clear already pending will cover it.
    // One that arrives during the fade-in starts the whole sequence over.
    if (flushPosition < 0 || flushPosition >= flushFadeSamples)
    {
        flushPosition = 0;
        flushClearPending = true;
    }
}

// Brings a tap in from silence. A key that is already registered is treated as an update, which
// also rescues a tap that is fading out.
void Delay::RegisterTap (int key, const DelayTapParameters& parameters)
{
    if (registeredTaps.find (key) != registeredTaps.end())
    {
        UpdateTap (key, parameters);
        return;
    }

    // With no free slot the request is dropped without notice, and FindTap then returns null for
    // this key. Slots come free only once a removed tap has faded out.
    DelayTap* slot = nullptr;
    if (! freeTaps.Pop (slot))
        return;

    registeredTaps.emplace (key, slot);

    slot->removing = false;
    slot->parameters = parameters;
    // The slot may have served another key before. Fading in from 0, with time and pan starting at
    // the new tap's own values, avoids a glide from the previous user's position.
    slot->fadeSmoother.blockStartValue = 0.0f;
    slot->timeSmoother.blockStartValue = parameters.time;
    slot->panSmoother.blockStartValue = parameters.stereo ? Sign (parameters.pan) * settings.stereoWidth : parameters.pan;

    // The first step of the next block starts from these values, also in a mono block (where the
    // last stepped channel would otherwise carry on from the slot's old current value).
    slot->fadeSmoother.lastChannel = -1;
    slot->timeSmoother.lastChannel = -1;
    slot->panSmoother.lastChannel = -1;
}

// Only changes the targets, which the smoothers approach from the next block on. An unknown key is
// ignored.
void Delay::UpdateTap (int key, const DelayTapParameters& parameters) noexcept
{
    if (const auto it = registeredTaps.find (key); it != registeredTaps.end())
    {
        it->second->parameters = parameters;
        it->second->removing = false;
    }
}

// Only marks the tap. It stays registered and audible until RecycleFadedTaps finds its fade low
// enough, so its slot is not free right away.
void Delay::RemoveTap (int key) noexcept
{
    if (const auto it = registeredTaps.find (key); it != registeredTaps.end())
        it->second->removing = true;
}

void Delay::ApplyParameters (const DelayParameters& parameters) noexcept
{
    // Stored first because ApplyStereoWidth reads the new width from the settings.
    settings = parameters;

    ApplyStereoWidth();

    // A factor of 0 gives a rate of 0.01, 0.5 gives 0.205 and 1 gives 0.4, so the LFO never stands
    // still within that range.
    modulationLfo.rate = 0.01f + 0.39f * parameters.modulationRateFactor;
    // Tone drives the two filters from opposite ends: a tone of 0.25 sets the high-pass a quarter
    // of the way into its range and the low-pass three quarters into its own. Raising it narrows
    // the band from both sides.
    highPass.frequency = static_cast<double> (highPassRange.convertFrom0to1 (settings.tone));
    lowPass.frequency = static_cast<double> (lowPassRange.convertFrom0to1 (1.0f - settings.tone));
}

// The delay the smoothers are heading for, not the one a running glide has reached. It has the
// same cap as the plan.
float Delay::GetTargetDelayInSamples() const noexcept
{
    return LengthFraction() * std::min (maximumDelay, ComputeBarLength());
}

// A removed tap is still found until it has been recycled.
const Delay::DelayTap* Delay::FindTap (int key) const noexcept
{
    const auto it = registeredTaps.find (key);
    return it != registeredTaps.end() ? it->second : nullptr;
}

float Delay::ComputeBarLength() const noexcept
{
    // Without tempo sync the bar is measured at a fixed 120 beats per minute.
    const auto beatsPerMinute = settings.tempoSync ? tempo : 120.0f;

    // No tempo from the host: the longest delay the line allows.
    if (! (beatsPerMinute > 0.0f))
        return maximumDelay;

    // Four beats to the bar: at 48000 Hz and 120 beats per minute a beat is 24000 samples, so one
    // cycle bar at scale 1 gives 96000. The result is not capped here; the callers limit it to
    // maximumDelay.
    return static_cast<float> (sampleRate * (60.0 / beatsPerMinute) * 4.0 * settings.cycleBars * settings.cycleScale);
}

void Delay::ApplyStereoWidth() noexcept
{
    for (auto& entry : registeredTaps)
    {
        auto& parameters = entry.second->parameters;
        if (parameters.stereo)
            parameters.pan = Sign (parameters.pan) * settings.stereoWidth;
    }
}

// Closes the block for every smoother PlanBlock has filled. Slots on the free list were not filled
// and are left alone.
void Delay::CommitSmoothers() noexcept
{
    for (auto& entry : registeredTaps)
    {
        entry.second->levelSmoother.commit();
        entry.second->timeSmoother.commit();
        entry.second->fadeSmoother.commit();
        entry.second->panSmoother.commit();
    }

    for (auto* smoother : { &enableFade, &saturationSmoother, &lengthSmoother, &modulationSmoother, &barSmoother, &feedbackGlide })
        smoother->commit();
}

void Delay::RecycleFadedTaps() noexcept
{
    for (auto it = registeredTaps.begin(); it != registeredTaps.end();)
    {
        auto* tap = it->second;
        // Both conditions are needed: a newly registered tap also has a low fade value, but it is
        // on its way up.
        if (tap->removing && tap->fadeSmoother.currentValue < kRecycleThreshold)
        {
            freeTaps.Push (tap);
            // erase returns the next valid position, which is why the loop advances by hand only
            // when nothing was erased.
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
    // process calls this after every block, so without the comparison a steady tempo would fill
    // the queue with identical messages.
    if (juce::approximatelyEqual (lengthMs, lastPostedCycleLength))
        return;

    notifications.Push (NotificationQueue::CycleLengthDidChange { lengthMs });
    lastPostedCycleLength = lengthMs;
}
