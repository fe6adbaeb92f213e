/*
 * Sends each channel through a chain of all-pass notches whose frequencies are swept by
 * tempo-synced LFOs, then mixes the chain's output with the input. ApplyParameters stores the
 * settings and lays out the LFOs between blocks; process then glides towards those settings. When
 * the channels' notch states match, ProcessShared computes the control signals once for all of
 * them; otherwise a sample-by-sample loop does the same job. prepare has to size the buffers
 * before process touches audio, and the fades, LFO phases, filter histories and last wet samples
 * carry over from block to block.
 */
#include "Phaser.h"

#include "SweepKernels.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
// Same settings and phase: the LFO will produce the same values as the other.
bool SameLfo (const LFO& a, const LFO& b) noexcept
{
    // Covers the LFO fields its output depends on. A new LFO field that affects the output has to
    // be compared here too, or channels that differ would be given channel 0's values.
    return juce::exactlyEqual (a.phase, b.phase) && juce::exactlyEqual (a.rate, b.rate) && juce::exactlyEqual (a.phaseOffset, b.phaseOffset)
           && a.exponentialCurve == b.exponentialCurve && juce::exactlyEqual (a.curveBase, b.curveBase) && a.modulation == b.modulation
           && a.easing == b.easing && a.exactMath == b.exactMath && a.blockModulation == b.blockModulation
           && juce::exactlyEqual (a.GetSampleRate(), b.GetSampleRate());
}

// The fades approach their targets exponentially and would take very long to reach zero, so below
// this level they count as finished. From 1 that takes ln 10000, about 9.2 time constants.
constexpr float kSilentFade = 0.0001f;
constexpr float kNotchFadeSeconds = 0.5f;
constexpr float kSwitchSeconds = 0.1f;
// With base 1000 a half-way sweep value becomes (31.62 - 1) / 999 = 0.0307. Between 20 Hz and
// 20000 Hz that lands on 632 Hz, the geometric middle of the range.
constexpr float kSweepCurveBase = 1000.0f;
constexpr float kWindowCurveBase = 100.0f;

// The choices of "Phs: Mode", in list order.
enum class Direction
{
    Up,
    Down
};
} // namespace

// Window over one sweep cycle, nearly 0 at both ends and 1 in between. It runs at the phase of a
// sawtooth sweep, so a notch is faded out while its frequency jumps from one end of the range to
// the other.
float Phaser::SoftSquareModulator (float x) noexcept
{
    // 3.4557521 = 1.1 pi: rises through 0.5 at x = 0.2 / (1.1 pi), falls at (pi + 0.2) / (1.1 pi).
    const auto angle = 3.4557521f * x - 0.2f;

    // Between the edges the window is exactly 1: there 50 sin (angle) >= 12.3, whose
    // single-precision tanh rounds to 1 (tanh 12.3 = 1 - 4e-11), so 0.5 + 0.5 tanh is 1.
    if (angle >= kSoftSquareFlatFrom && angle <= kSoftSquareFlatTo)
        return 1.0f;

    // At x = 0 the tanh argument is 50 sin (-0.2) = -9.9, giving practically 0; at x = 1 it is
    // about -5.7, giving about 0.00001. The steep factor of 50 confines the transition to a short
    // stretch around each edge.
    return 0.5f + 0.5f * std::tanh (50.0f * std::sin (angle));
}

// Passes the switch on to the LFOs and filters of every notch, active or not, so that a notch
// joining later already follows it. With exact math on, process also stays out of ProcessShared.
void Phaser::SetExactMath (bool shouldUseExactMath) noexcept
{
    exactMath = shouldUseExactMath;
    for (auto& notch : notches)
    {
        for (auto& lfo : notch.sweepLfos)
            lfo.exactMath = shouldUseExactMath;
        for (auto& lfo : notch.windowLfos)
            lfo.exactMath = shouldUseExactMath;
        for (auto& filter : notch.allPassFilters)
            filter.SetExactMath (shouldUseExactMath);
    }
}

// Maps the list index to a sweep shape: 0 rises, 1 falls. Callers test for null before they
// assign, because an LFO calls its modulation pointer without checking it.
LFO::Function Phaser::SweepShapeFor (int sweepDirection) noexcept
{
    switch (static_cast<Direction> (sweepDirection))
    {
        case Direction::Up: return &LFO::Modulation::Saw;
        case Direction::Down: return &LFO::Modulation::SawInverted;
    }
    return nullptr; // no such direction: the sweeps keep their shape
}

//==============================================================================
void Phaser::prepare (const juce::dsp::ProcessSpec& spec)
{
    // Each channel has its own LFOs and filters, so each of these is prepared as a mono processor.
    const juce::dsp::ProcessSpec monoSpec { spec.sampleRate, spec.maximumBlockSize, 1 };
    // Forgets the remembered layout, so that the next ApplyParameters writes rates and offsets
    // into LFOs that the resizing below may have newly created.
    lfoLayout = {};

    for (auto& notch : notches)
    {
        notch.sweepLfos.resize (spec.numChannels);
        notch.windowLfos.resize (spec.numChannels);
        notch.allPassFilters.resize (spec.numChannels);

        for (auto& lfo : notch.sweepLfos)
            lfo.prepare (monoSpec);
        for (auto& lfo : notch.windowLfos)
            lfo.prepare (monoSpec);
        for (auto& filter : notch.allPassFilters)
            filter.prepare (monoSpec);
    }

    // Resizing can add LFOs and filters that still have their default switch, so the current one
    // is handed out again.
    SetExactMath (exactMath);

    sweepBuffer.setSize (static_cast<int> (kMaxNotches), static_cast<int> (spec.maximumBlockSize));
    windowBuffer.setSize (static_cast<int> (kMaxNotches), static_cast<int> (spec.maximumBlockSize));

    lastWet.assign (spec.numChannels, 0.0f);
    maxBlockSize = static_cast<std::size_t> (spec.maximumBlockSize);
    // One row of maxBlockSize coefficient sets per notch: channel 0 fills it, and matching
    // channels read it back in the sample loop.
    notchCoefficients.assign (kMaxNotches * maxBlockSize, {});
    // The distance between two notches' rows in the chunk buffers. ProcessShared works out the
    // same sum and passes it to the kernels as the stride, so the two must change together.
    const auto chunkRoom = kChunk + SweepKernels::kMaxLanes;
    glidedFrequencies.assign (kMaxNotches * chunkRoom, 0.0f);
    ratiosB0.assign (kMaxNotches * chunkRoom, 0.0);
    ratiosB1.assign (kMaxNotches * chunkRoom, 0.0);
    ratiosB2.assign (kMaxNotches * chunkRoom, 0.0);
    // A notch's fade runs on from one channel into the next, so its row holds the channels' blocks
    // end to end.
    fadeTracks.assign (kMaxNotches * kInlineChannels * maxBlockSize, 0.0f);
    enableGains.assign (maxBlockSize, 0.0f);
    mixGains.assign (maxBlockSize, 0.0f);
    feedbackGains.assign (maxBlockSize, 0.0f);
    sampleRate = static_cast<float> (spec.sampleRate);
    enableFade.sampleRate = spec.sampleRate;
    mixGlide.sampleRate = spec.sampleRate;
    feedbackGlide.sampleRate = spec.sampleRate;
    // The first block after preparing starts at the current mix and feedback instead of gliding
    // there from old values.
    takeSettingsAtOnce = true;
}

// Once the buffers are released, process finds room for zero samples and returns without changing
// the audio until prepare has run again.
void Phaser::reset()
{
    for (auto& notch : notches)
    {
        for (auto& lfo : notch.sweepLfos)
            lfo.reset();
        for (auto& lfo : notch.windowLfos)
            lfo.reset();
        for (auto& filter : notch.allPassFilters)
            filter.reset();
    }

    // Frees the scratch memory; prepare sizes it again.
    sweepBuffer = juce::AudioBuffer<float>();
    windowBuffer = juce::AudioBuffer<float>();
}

// The last wet samples are cleared along with the filters because they feed the next sample's
// input; a non-finite value left there would go straight back into the chain.
void Phaser::ClearFilterState() noexcept
{
    for (auto& notch : notches)
        for (auto& filter : notch.allPassFilters)
            filter.reset();
    std::fill (lastWet.begin(), lastWet.end(), 0.0f);
}

// Runs a normal block with the flag raised. On the shared path the LFO phases, fades and frequency
// glides move on as usual, while the samples, filter histories and last wet values stay as they
// were.
void Phaser::Rest (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    // Only the shared path skips its chains; any other block is processed in full.
    resting = true;
    process (context);
    resting = false;
}

// Takes the largest magnitude held in the active notches' filter histories and in the feedback
// memory, that is, what could still sound after the input has gone silent.
float Phaser::StatePeak() const noexcept
{
    double peak = 0.0;
    for (const auto* notch : activeNotches)
        for (const auto& filter : notch->allPassFilters)
            peak = std::max (peak, filter.HistoryPeak());
    for (const auto wet : lastWet)
        peak = std::max (peak, static_cast<double> (std::abs (wet)));
    return static_cast<float> (peak);
}

//==============================================================================
void Phaser::ApplyParameters (const PhaserParameters& parameters) noexcept
{
    // The lower bound of 1 also keeps the divisions by the notch count below away from zero.
    const auto wanted = std::clamp<std::uint64_t> (parameters.notchCount, 1, kMaxNotches);

    // This also holds on each call while surplus notches are fading out, since they remain in the
    // list; their flags are then simply written again.
    if (wanted != activeNotches.size())
    {
        while (activeNotches.size() < wanted)
        {
            // The active count doubles as the index of the next free notch, so the active list has
            // to remain a leading run of the notches array.
            auto& notch = notches[activeNotches.size()];
            // At this point direction still holds the previous setting. A new notch starts with
            // the shape the others are using and changes together with them if a switch is
            // requested in the same call.
            if (auto* shape = SweepShapeFor (direction))
                for (auto& lfo : notch.sweepLfos)
                    lfo.modulation = shape;
            activeNotches.push_back (&notch);
        }

        // Surplus notches are marked, not removed, so they can fade out. If the count rises again
        // in time, they turn round from the fade they have reached.
        for (std::size_t i = 0; i < activeNotches.size(); ++i)
            activeNotches[i]->fadingOut = i >= wanted;

        // A notch that joins may carry an old phase. The offsets below space the notches correctly
        // only when they count from a common phase.
        SyncNotches();
    }

    // The flag stays set until process has completed the switch, which then applies whichever
    // direction is the latest.
    if (parameters.direction != direction)
        directionSwitchPending = true;

    direction = parameters.direction;
    notchCount = wanted;
    mix = parameters.mix;
    lowerFrequency = parameters.lowerFrequency;
    upperFrequency = parameters.upperFrequency;
    stereoSpread = parameters.stereoSpread;
    feedback = parameters.feedback;

    // K/2 bars of four beats per sweep cycle.
    const auto k = static_cast<float> (notchCount);
    // For example, at 120 bpm with four notches this is 2 * 0.5 / 4 = 0.25 Hz: one cycle lasts 4
    // seconds, which is two bars.
    const float rate = 2.0f * (tempo / 240.0f) / k;

    // The active count is compared as well as the wanted one, because notches that are fading out
    // need offsets too.
    if (lfoLayout.notches == activeNotches.size() && lfoLayout.count == notchCount && juce::exactlyEqual (lfoLayout.rate, rate)
        && juce::exactlyEqual (lfoLayout.spread, stereoSpread))
        return;
    lfoLayout = { activeNotches.size(), notchCount, rate, stereoSpread };

    for (std::size_t position = 0; position < activeNotches.size(); ++position)
    {
        auto& notch = *activeNotches[position];
        for (std::size_t c = 0; c < notch.sweepLfos.size(); ++c)
        {
            // Notches are spread evenly over the cycle and channels shifted by up to half a notch
            // spacing at a spread of 1. With four notches, channel 1 of position 1 gets 45 + 90 =
            // 135 degrees, an offset of 0.375. The fmod folds positions beyond k, which occur
            // during a fade-out, back into the circle.
            auto degrees = std::fmod (static_cast<float> (c) * stereoSpread * 180.0f / k + static_cast<float> (position) * 360.0f / k,
                                      360.0f);
            // fmod keeps the sign of its argument, so a negative spread can give -45 degrees,
            // which becomes 315 here.
            if (degrees < 0.0f)
                degrees += 360.0f;
            const float offset = degrees / 360.0f;

            auto& sweep = notch.sweepLfos[c];
            sweep.phaseOffset = offset;
            sweep.rate = rate;
            sweep.exponentialCurve = true;
            sweep.curveBase = kSweepCurveBase;

            auto& window = notch.windowLfos[c];
            window.phaseOffset = offset;
            window.rate = rate;
            window.modulation = &Phaser::SoftSquareModulator;
            // The LFO takes this block version when exact math is off, easing is linear and the
            // exponential curve is off; otherwise it calls the modulator per sample. The two must
            // describe the same window.
            window.blockModulation = &SweepKernels::SoftSquareWindow;
            window.exponentialCurve = false;
            window.curveBase = kWindowCurveBase;
        }
    }
}

// Copies the phase of the first active notch's first window LFO to the notches after it. Their
// spacing survives, because it is kept in phaseOffset and not in the phase.
void Phaser::SyncNotches() noexcept
{
    // Before prepare the notches have no LFOs, so there is no phase to copy.
    if (activeNotches.empty() || activeNotches[0]->windowLfos.empty())
        return;

    const double phase = activeNotches[0]->windowLfos[0].phase;

    for (std::size_t position = 1; position < activeNotches.size(); ++position)
    {
        auto& notch = *activeNotches[position];
        for (auto& lfo : notch.sweepLfos)
            lfo.phase = phase;
        for (auto& lfo : notch.windowLfos)
            lfo.phase = phase;
    }
}

//==============================================================================
void Phaser::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    auto& block = context.getOutputBlock();
    const auto numSamples = block.getNumSamples();
    // Channels beyond the prepared number have no filters or feedback memory and pass through
    // unchanged.
    const auto numChannels = std::min (block.getNumChannels(), lastWet.size());
    const auto numActive = activeNotches.size();

    if (std::exchange (takeSettingsAtOnce, false))
    {
        mixGlide.jumpTo (mix);
        feedbackGlide.jumpTo (feedback);
    }

    // Not prepared (or reset since): leave the audio alone.
    if (numSamples > 0
        && (numSamples > static_cast<std::size_t> (sweepBuffer.getNumSamples())
            || numActive > static_cast<std::size_t> (sweepBuffer.getNumChannels())))
        return;

    // A lower limit above the upper one collapses the range: 2000 and 800 Hz give lo = hi = 800,
    // and the sweep stands still there.
    const float lo = std::min (lowerFrequency, upperFrequency);
    const float hi = upperFrequency;
    // Q grows with the notch count, from about 0.38 for one notch to 4 for twelve, so that closer
    // notches are also narrower.
    const float q = 0.05f + 3.95f * static_cast<float> (notchCount) / 12.0f;
    const float notchFadeSamples = kNotchFadeSeconds * sampleRate;
    const float switchSamples = kSwitchSeconds * sampleRate;
    // While a direction change is pending the switch level falls towards 0; the shapes are
    // exchanged once it is nearly there, and it then climbs back to 1.
    const float switchTarget = directionSwitchPending ? 0.0f : 1.0f;

    // Channels whose LFOs and filters of a notch start the block exactly as channel 0's compute
    // the same sweep, window and coefficients: they take channel 0's instead of computing them.
    std::array<bool, kMaxNotches> sameAsFirst {};
    for (std::size_t i = 0; i < numActive; ++i)
    {
        const auto& notch = *activeNotches[i];
        bool same = numChannels > 1;
        for (std::size_t c = 1; c < numChannels && same; ++c)
            same = SameLfo (notch.sweepLfos[c], notch.sweepLfos[0]) && SameLfo (notch.windowLfos[c], notch.windowLfos[0])
                   && notch.allPassFilters[c].HasSameResponseAs (notch.allPassFilters[0]);
        sameAsFirst[i] = same;
    }

    // A single channel never sets sameAsFirst, hence its own test. With more channels one
    // differing notch is enough to send the whole block through the sample loop.
    const bool shared = ! exactMath && numSamples > 0 && numChannels <= kInlineChannels
                        && (numChannels == 1
                            || std::all_of (sameAsFirst.begin(), sameAsFirst.begin() + static_cast<std::ptrdiff_t> (numActive),
                                            [] (bool same) { return same; }));

    float channelSwitchLevel = 0.0f;
    if (shared)
    {
        channelSwitchLevel = ProcessShared (block, numChannels, lo, hi, q, notchFadeSamples, switchSamples, switchTarget);
    }
    else
    {
        std::array<float*, kMaxNotches> sweeps {};
        std::array<float*, kMaxNotches> windows {};
        for (std::size_t i = 0; i < numActive; ++i)
        {
            sweeps[i] = sweepBuffer.getWritePointer (static_cast<int> (i));
            windows[i] = windowBuffer.getWritePointer (static_cast<int> (i));
        }

        // Channel 0 has to come first: the channels after it reuse its sweeps, windows and
        // coefficients.
        for (std::size_t c = 0; c < numChannels; ++c)
        {
            if (numSamples > 0)
            {
                // Sweep and window LFOs of every notch share rate and (once synced) phase.
                std::array<LFO*, 2 * kMaxNotches> lfos {};
                std::array<float*, 2 * kMaxNotches> outputs {};
                std::size_t count = 0;
                for (std::size_t i = 0; i < numActive; ++i)
                {
                    auto& notch = *activeNotches[i];
                    if (c > 0 && sameAsFirst[i])
                    {
                        // The notch's buffer rows are not refilled for this channel and still hold
                        // channel 0's values; only the phases have to catch up.
                        notch.sweepLfos[c].phase = notch.sweepLfos[0].phase;
                        notch.windowLfos[c].phase = notch.windowLfos[0].phase;
                        continue;
                    }
                    lfos[count] = &notch.sweepLfos[c];
                    outputs[count++] = sweeps[i];
                    lfos[count] = &notch.windowLfos[c];
                    outputs[count++] = windows[i];
                }
                LFO::FillInStep (lfos.data(), outputs.data(), count, numSamples);
            }

            // Every channel restarts from the stored level, so the level does not move faster with
            // more channels.
            channelSwitchLevel = switchLevel;
            auto* samples = block.getChannelPointer (c);
            const auto channel = static_cast<int> (c);

            for (std::size_t j = 0; j < numSamples; ++j)
            {
                const float x = samples[j];
                // Feedback is the chain's output from the previous sample, which is what makes the
                // loop computable.
                float s = x + feedbackGlide.next (feedback, channel) * lastWet[c];

                for (std::size_t i = 0; i < numActive; ++i)
                {
                    auto& notch = *activeNotches[i];
                    // The fade belongs to the notch, not to the channel, and continues from
                    // channel to channel. In stereo it therefore takes two steps per sample of
                    // audio.
                    notch.fade += ((notch.fadingOut ? 0.0f : 1.0f) - notch.fade) / notchFadeSamples;

                    auto& filter = notch.allPassFilters[c];
                    auto& coefficients = notchCoefficients[i * maxBlockSize + j];
                    if (c == 0 || ! sameAsFirst[i])
                    {
                        const float frequency = lo + sweeps[i][j] * (hi - lo);
                        filter.UpdateAllPassSmoothed (frequency, q);
                        coefficients = filter.GetCoefficients();
                    }

                    // One step per notch and sample: with four active notches the level needs
                    // about 0.1 * 9.2 / 4 = 0.23 seconds to fall from 1 below kSilentFade.
                    channelSwitchLevel += (switchTarget - channelSwitchLevel) / switchSamples;

                    const float y = filter.ProcessSampleWith (coefficients, s, 0);
                    const float w = windows[i][j] * notch.fade;
                    // With w = 0 the notch drops out of the chain and s passes unchanged; with w =
                    // 1 the all-pass output replaces it.
                    s = (1.0f - w) * s + w * y;
                }

                // Stored before the enable and mix gains, so the feedback loop keeps running
                // behind a disabled or dry output.
                lastWet[c] = s;

                const float g = enableFade.next (enableTarget, channel) * mixGlide.next (mix, channel);
                // The dips arise here: where the chain inverts a frequency, s = -x, and g = 0.5
                // gives -0.5x + 0.5x = 0.
                samples[j] = g * s + (1.0f - g) * x;
            }

            // These filters ran on channel 0's stored coefficients without updating their own.
            // Copying the response keeps them equal, so the next block's comparison can succeed
            // again.
            for (std::size_t i = 0; i < numActive; ++i)
                if (c > 0 && sameAsFirst[i])
                    activeNotches[i]->allPassFilters[c].CopyResponseFrom (activeNotches[i]->allPassFilters[0]);
        }
    }

    // The channels each glide from the same start value, so the start moves on only after the last
    // one is done.
    enableFade.commit();
    mixGlide.commit();
    feedbackGlide.commit();
    switchLevel = numChannels > 0 ? channelSwitchLevel : 0.0f;

    if (switchLevel < kSilentFade && directionSwitchPending)
    {
        // Only active notches are changed here; the others receive the current shape when
        // ApplyParameters brings them in.
        if (auto* shape = SweepShapeFor (direction))
            for (auto* notch : activeNotches)
                for (auto& lfo : notch->sweepLfos)
                    lfo.modulation = shape;

        SyncNotches();
        directionSwitchPending = false;
    }

    // Removal waits until the block is finished, since the notch positions index the buffers
    // throughout it. A new notch may also be below the threshold, but it is not fading out and
    // stays.
    activeNotches.RemoveIf ([] (const Notch* notch) { return notch->fadingOut && notch->fade < kSilentFade; });
}

// Fast path for channels in the same state: computes LFOs, fades and gains for the whole block,
// then runs glides and filters chunk by chunk. The controls must step just as in process's sample
// loop, as a block may take either path. Returns the switch level reached, for process to store.
float Phaser::ProcessShared (const juce::dsp::AudioBlock<float>& block, std::size_t numChannels, float lo, float hi, float q,
                             float notchFadeSamples, float switchSamples, float switchTarget) noexcept
{
    const auto numSamples = block.getNumSamples();
    const auto numActive = activeNotches.size();

    std::array<float*, kMaxNotches> sweeps {};
    std::array<float*, kMaxNotches> windows {};
    bool curveInGlide = false;
    double log2CurveBase = 0.0;
    float curveBase = 0.0f;
    {
        std::array<LFO*, 2 * kMaxNotches> lfos {};
        std::array<float*, 2 * kMaxNotches> outputs {};
        for (std::size_t i = 0; i < numActive; ++i)
        {
            sweeps[i] = sweepBuffer.getWritePointer (static_cast<int> (i));
            windows[i] = windowBuffer.getWritePointer (static_cast<int> (i));
            // Sweeps sit at even positions and windows at odd ones; the code below relies on this
            // when it picks lfos[2 * i].
            lfos[2 * i] = &activeNotches[i]->sweepLfos[0];
            outputs[2 * i] = sweeps[i];
            lfos[2 * i + 1] = &activeNotches[i]->windowLfos[0];
            outputs[2 * i + 1] = windows[i];
        }
        // The sweeps' exponential curve, when all share one, is left to the glide kernel, which
        // computes it in the shadow of the glides.
        curveInGlide = numActive > 0;
        for (std::size_t i = 0; i < numActive; ++i)
            curveInGlide = curveInGlide && lfos[2 * i]->exponentialCurve && ! lfos[2 * i]->exactMath
                           && juce::exactlyEqual (lfos[2 * i]->curveBase, lfos[0]->curveBase);

        if (resting && numActive > 0 && LFO::InStep (lfos.data(), 2 * numActive))
        {
            // Resting needs only the sweeps' values (the glides' targets); the windows, in step
            // with them, take their phase.
            std::array<LFO*, kMaxNotches> sweepLfos {};
            for (std::size_t i = 0; i < numActive; ++i)
                sweepLfos[i] = lfos[2 * i];
            LFO::FillInStep (sweepLfos.data(), sweeps.data(), numActive, numSamples, ! curveInGlide);
            for (std::size_t i = 0; i < numActive; ++i)
                lfos[2 * i + 1]->phase = lfos[0]->phase;
        }
        else
        {
            LFO::FillInStep (lfos.data(), outputs.data(), 2 * numActive, numSamples, ! curveInGlide);
        }
        if (curveInGlide)
        {
            curveBase = lfos[0]->curveBase;
            // The logarithm is remembered between blocks and worked out again only when the base
            // changes.
            log2CurveBase = log2Of.Of (curveBase, [] (float base) { return std::log2 (static_cast<double> (base)); });
            // The first chunk's curve; the glides curve each next one.
            SweepKernels::ExponentialCurves (sweeps.data(), numActive, std::min (kChunk, numSamples), log2CurveBase, curveBase);
        }

        for (std::size_t i = 0; i < numActive; ++i)
        {
            auto& notch = *activeNotches[i];
            for (std::size_t c = 1; c < numChannels; ++c)
            {
                notch.sweepLfos[c].phase = notch.sweepLfos[0].phase;
                notch.windowLfos[c].phase = notch.windowLfos[0].phase;
            }
        }
    }

    // Each notch's fade steps once per channel and sample, every channel continuing where the one
    // before ended. A fade at rest (the step rounds back to the same float) stays one value.
    std::array<const float*, kMaxNotches> fadeTrack {};
    std::array<float, kMaxNotches> restingFade {};
    for (std::size_t i = 0; i < numActive; ++i)
    {
        auto& notch = *activeNotches[i];
        const float target = notch.fadingOut ? 0.0f : 1.0f;
        float fade = notch.fade;
        // At 48 kHz a step is the remaining distance divided by 24000. Near 1 it rounds away once
        // that distance is below about 0.0007, so a fade-in comes to rest at about 0.9993, not at
        // 1.
        if (juce::exactlyEqual (fade + (target - fade) / notchFadeSamples, fade))
        {
            restingFade[i] = fade;
            continue;
        }
        auto* track = fadeTracks.data() + i * kInlineChannels * maxBlockSize;
        for (std::size_t n = 0; n < numChannels * numSamples; ++n)
        {
            fade += (target - fade) / notchFadeSamples;
            track[n] = fade;
        }
        // The value after the last channel's samples is where the next block continues.
        notch.fade = fade;
        fadeTrack[i] = track;
    }

    // The switch level steps once per notch and sample, every channel from the stored value; the
    // value the last channel reaches is kept. It stops moving once a step rounds back to itself.
    float level = switchLevel;
    for (std::size_t n = 0; n < numActive * numSamples; ++n)
    {
        const float next = level + (switchTarget - level) / switchSamples;
        if (juce::exactlyEqual (next, level))
            break;
        level = next;
    }

    // Every channel follows the same enable fade from the block's start value.
    enableFade.fill (enableTarget, enableGains.data(), numSamples);
    // As if every channel had stepped it in turn (the next block starts from the committed value).
    enableFade.lastChannel = static_cast<int> (numChannels) - 1;
    mixGlide.fill (mix, mixGains.data(), numSamples);
    mixGlide.lastChannel = static_cast<int> (numChannels) - 1;
    feedbackGlide.fill (feedback, feedbackGains.data(), numSamples);
    feedbackGlide.lastChannel = static_cast<int> (numChannels) - 1;

    // Laid out as the kernel reads them: x1, x2, y1, y2 per notch, channel after channel.
    static_assert (sizeof (BiquadFilter::History) == 4 * sizeof (double));
    std::array<std::array<BiquadFilter::History, kMaxNotches>, kInlineChannels> histories {};
    std::array<float, kInlineChannels> wet {};
    std::array<float*, kInlineChannels> samples {};
    for (std::size_t c = 0; c < numChannels; ++c)
    {
        for (std::size_t i = 0; i < numActive; ++i)
            histories[c][i] = activeNotches[i]->allPassFilters[c].GetHistory (0);
        wet[c] = lastWet[c];
        samples[c] = block.getChannelPointer (c);
    }

    const auto chunkRoom = kChunk + SweepKernels::kMaxLanes;
    // The share of the remaining distance that a frequency covers in one sample.
    const auto glideStep = 1.0 / (BiquadFilter::kSmoothingTimeSeconds * static_cast<double> (sampleRate));
    std::array<float, kMaxNotches> glided {};
    std::array<float, kMaxNotches> glideTargets {};
    // Channel 0's filters stand for all channels here, as the shared path requires their responses
    // to be equal.
    for (std::size_t i = 0; i < numActive; ++i)
        glided[i] = activeNotches[i]->allPassFilters[0].GetFrequency();

    for (std::size_t start = 0; start < numSamples; start += kChunk)
    {
        const auto length = std::min (kChunk, numSamples - start);

        // Each notch's glide towards its sweep, one step per sample, the next chunk's curve in the
        // glides' shadow when it was left to them; then the coefficients.
        std::array<const float*, kMaxNotches> chunkSweeps {};
        std::array<float*, kMaxNotches> nextSweeps {};
        for (std::size_t i = 0; i < numActive; ++i)
        {
            chunkSweeps[i] = sweeps[i] + start;
            nextSweeps[i] = sweeps[i] + start + length;
        }
        // The following chunk still holds uncurved shape values, and each chunk must be curved
        // exactly once before its glide reads it. A block of kChunk + 10 samples gives 10 here in
        // the first round and 0 in the second.
        const auto nextLength = curveInGlide ? std::min (kChunk, numSamples - start - length) : 0;
        SweepKernels::GlideToSweeps ({ .sweeps = chunkSweeps.data(),
                                       .notches = numActive,
                                       .length = length,
                                       .lo = lo,
                                       .hi = hi,
                                       .step = glideStep,
                                       .glided = glided.data(),
                                       .targets = glideTargets.data(),
                                       .frequencies = resting ? nullptr : glidedFrequencies.data(),
                                       .stride = chunkRoom,
                                       .curveRows = nextLength > 0 ? nextSweeps.data() : nullptr,
                                       .curveLength = nextLength,
                                       .log2Base = log2CurveBase,
                                       .base = curveBase,
                                       .b0 = resting || nextLength > 0 ? nullptr : ratiosB0.data(),
                                       .b1 = ratiosB1.data(),
                                       .b2 = ratiosB2.data(),
                                       .sampleRate = sampleRate,
                                       .q = q });
        // The glide has already moved on, which is all a resting block needs; samples, histories
        // and wet values remain untouched.
        if (resting)
            continue;
        // With the next chunk's curve in the glides' shadow there is no room left there for these.
        if (nextLength > 0)
            SweepKernels::AllPassRatios (glidedFrequencies.data(), numActive, chunkRoom, length, sampleRate, q, ratiosB0.data(),
                                         ratiosB1.data(), ratiosB2.data());

        SweepKernels::NotchChainRun run;
        run.samples = samples.data();
        run.channels = numChannels;
        run.start = start;
        run.length = length;
        run.notches = numActive;
        run.b0 = ratiosB0.data();
        run.b1 = ratiosB1.data();
        run.b2 = ratiosB2.data();
        run.coefficientStride = chunkRoom;
        run.windows = windows.data();
        // An entry is null for a notch whose fade is at rest; its single value is in restingFades.
        run.fadeTracks = fadeTrack.data();
        run.restingFades = restingFade.data();
        run.blockLength = numSamples;
        run.gains = enableGains.data();
        run.mixes = mixGains.data();
        run.feedbacks = feedbackGains.data();
        // Histories and wet values are updated in place, so each chunk starts where the one before
        // ended.
        run.histories = &histories[0][0].x1;
        run.maxNotches = kMaxNotches;
        run.wet = wet.data();
        SweepKernels::NotchChains (run);
    }

    // Gives the filter the frequency and target the glide reached, so the next block continues
    // from there on either path.
    for (std::size_t i = 0; i < numActive; ++i)
        activeNotches[i]->allPassFilters[0].AdoptAllPassGlide (glided[i], glideTargets[i], q);

    for (std::size_t c = 0; c < numChannels; ++c)
    {
        lastWet[c] = wet[c];
        for (std::size_t i = 0; i < numActive; ++i)
        {
            auto& filter = activeNotches[i]->allPassFilters[c];
            // Brings the other channels' responses level with channel 0's, while each channel
            // keeps its own history.
            if (c > 0)
                filter.CopyResponseFrom (activeNotches[i]->allPassFilters[0]);
            filter.SetHistory (0, histories[c][i]);
        }
    }
    return level;
}
