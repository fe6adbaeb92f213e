#include "AudioGraph.h"

#include <cmath>

#include "dsp/DelayPresets.h"
#include "dsp/SampleChecks.h"
#include "dsp/SimdTargets.h"

namespace
{
constexpr int kGardenOfEden = 1;

/** Linear map of x in [0, 1] onto [a, b]. */
float Lerp (float a, float b, float x) noexcept
{
    return juce::NormalisableRange<float> (a, b).convertFrom0to1 (x);
}

float Clamp01 (float x) noexcept
{
    return juce::jlimit (0.0f, 1.0f, x);
}

/** Attack of the "okinawa sunset" compressor: 0.4 to 30 ms, with 5 ms in the middle. */
const juce::NormalisableRange<float> kSunsetAttackRange { 0.4f, 30.0f, 0.0f, 0.37231588f };

const BiquadParameters::Variant kSoftModeLowPass { BiquadParameters::LowPassParameters { 17500.0, 0.2 } };

/** After a module ran: if non-finite samples came out of it (NaN or infinity at the input, or
    born in a feedback loop), its state is cleared with `recover` and the block is silenced, so
    nothing downstream is poisoned and the module starts clean with the next block. */
template <typename Recover>
void KeepFinite (const juce::dsp::ProcessContextReplacing<float>& context, Recover&& recover) noexcept
{
    auto& block = context.getOutputBlock();
    if (! SampleChecks::AllFinite (block))
    {
        recover();
        block.clear();
    }
}

/** Bypass switches read as "effect off" from half way up. */
bool IsOff (const juce::AudioParameterBool* parameter) noexcept
{
    return parameter->get();
}
} // namespace

AudioGraph::AudioGraph (ParameterTree& tree, NotificationQueue& queue)
    : notificationQueue (queue),
      parameterTree (tree),
      delay (queue)
{
}

AudioGraph::~AudioGraph() = default;

void AudioGraph::prepare (const juce::dsp::ProcessSpec& spec)
{
    // The kernels' instruction set is picked here, so the first block does no processor detection.
    SimdTargets::Choose();

    sideChainFilter.prepare (spec);
    softModeFilter.prepare (spec);
    compressor.prepare (spec);

    const auto channels = static_cast<int> (spec.numChannels);
    const auto samples = static_cast<int> (spec.maximumBlockSize);
    if (sideChainBuffer.getNumChannels() != channels || sideChainBuffer.getNumSamples() != samples)
        sideChainBuffer.setSize (channels, samples);

    multibandCompressor.prepare (spec);
    delay.prepare (spec);
    phaser.prepare (spec);
    reverb.prepare (spec);
    tvMetering.prepare (spec);

    softModeFilter.UpdateParameters (kSoftModeLowPass);
    sampleRate = spec.sampleRate;
    resting = false;
    restedBlocks = silentSamples = unchangedSamples = sinceRestCheck = 0;
    prepared = true;
}

void AudioGraph::reset()
{
    compressor.reset();
    multibandCompressor.reset();
    delay.reset();
    phaser.reset();
    reverb.reset();
    tvMetering.reset();
    sideChainFilter.reset();
    softModeFilter.reset();

    // The phaser gives its scratch memory back on reset; nothing runs until prepared again.
    prepared = false;
    resting = false;
}

void AudioGraph::ClearHistory() noexcept
{
    phaser.ClearFilterState();
    delay.ClearBuffersNoReallocate();
    reverb.reset();
    compressor.reset();
    multibandCompressor.ClearFilterState();
    sideChainFilter.reset();
    softModeFilter.reset();
    tvMetering.reset();
    compressionMeter.store (0.0f);

    // The clears start fades of the lines' input: no rest until they are over.
    resting = false;
    unchangedSamples = 0;
}

void AudioGraph::SetExactMath (bool shouldUseExactMath) noexcept
{
    // The exact path is the reference: it processes every block.
    exactMath = shouldUseExactMath;
    resting = false;
    phaser.SetExactMath (shouldUseExactMath);
    delay.SetExactMath (shouldUseExactMath);
    reverb.SetExactMath (shouldUseExactMath);
    compressor.SetExactMath (shouldUseExactMath);
    multibandCompressor.SetExactMath (shouldUseExactMath);
    sideChainFilter.SetExactMath (shouldUseExactMath);
}

void AudioGraph::RefillCompressorHistory() noexcept
{
    compressor.RequestHistoryRefill();
}

void AudioGraph::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    if (! prepared || context.getOutputBlock().getNumChannels() < 2)
        return;

    delay.tempo = tempo;
    phaser.tempo = tempo;
    tempoForTail.store (tempo, std::memory_order_relaxed);

    UpdateSettings();
    const auto flushed = FlushAfterGap();

    // Silence that has rung out costs almost nothing: see Rest. Any sound, any setting that moves
    // and any flush ends the rest at once; this block is then processed in full.
    const auto& block = context.getOutputBlock();
    const auto numSamples = block.getNumSamples();
    const auto silentInput = SampleChecks::Peak (block) <= kRestLevel;
    silentSamples = silentInput ? silentSamples + numSamples : 0;
    unchangedSamples = SettingsMoved() || flushed ? 0 : unchangedSamples + numSamples;
    if (resting && silentInput && unchangedSamples > 0)
    {
        Rest (context);
        ++restedBlocks;
        return;
    }
    resting = false;

    ProcessPhaser (context);
    KeepFinite (context, [this] { phaser.ClearFilterState(); });

    if (delayParameters.mode != delayController.GetMode())
        delayController.SetMode (delayParameters.mode);
    ProcessDelay (context);
    KeepFinite (context, [this] { delay.ClearBuffersNoReallocate(); });

    ProcessReverb (context);
    KeepFinite (context, [this] { reverb.reset(); });

    ProcessCompressor (context);
    KeepFinite (context, [this] {
        compressor.reset();
        sideChainFilter.reset();
    });

    ProcessMultibandCompressor (context);
    KeepFinite (context, [this] { multibandCompressor.ClearFilterState(); });

    if (parameterTree.softMode->get())
    {
        softModeFilter.process (context);
        KeepFinite (context, [this] { softModeFilter.reset(); });
    }

    tvMetering.process (context);

    // Rest from the next block when the input has been silent for longer than the tail, the
    // settings have stood still long enough for every glide to arrive, the output is silent and
    // every effect's memory has died away. The memory is looked through at most once a second.
    sinceRestCheck += numSamples;
    if (restingAllowed && ! exactMath && silentInput && static_cast<double> (sinceRestCheck) >= sampleRate
        && static_cast<double> (unchangedSamples) >= kRestSettleSeconds * sampleRate
        && static_cast<double> (silentSamples) > GetTailSeconds() * sampleRate && SampleChecks::Peak (block) <= kRestLevel)
    {
        sinceRestCheck = 0;
        resting = HasRungOut();
    }
}

// A silent block of a chain that has rung out: what process would move on silence (the LFOs, the
// phaser's glides and fades, the compressors' level history and detector windows) moves
// the same way; the effects' memory, below kRestLevel, is left as it is, and so is the block.
void AudioGraph::Rest (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    const auto numSamples = context.getOutputBlock().getNumSamples();
    if (! phaser.idle)
    {
        phaser.UpdateParameters (phaserParameters);
        phaser.Rest (context);
    }
    if (! delay.idle)
        delay.Rest (numSamples);
    if (! reverb.idle)
        reverb.Rest (numSamples);
    if (compressor.idle)
        compressor.RequestHistoryRefill();
    else
        compressor.Rest (numSamples);
    if (! multibandCompressor.idle)
        multibandCompressor.Rest (numSamples);
    // The TV meter already reads silence (its level is below kRestLevel) and would go on doing so.
}

bool AudioGraph::HasRungOut() const noexcept
{
    const auto quiet = kRestLevel;
    return (phaser.idle || phaser.StatePeak() <= quiet) && (delay.idle || delay.StatePeak() <= quiet)
           && (reverb.idle || reverb.StatePeak() <= quiet) && (compressor.idle || compressor.IsAtRest (quiet))
           && (multibandCompressor.idle || multibandCompressor.IsAtRest (quiet))
           && sideChainFilter.HistoryPeak() <= quiet && softModeFilter.HistoryPeak() <= quiet;
}

bool AudioGraph::SettingsMoved() noexcept
{
    const auto& t = parameterTree;
    if (t.main1 == nullptr)
        return false;

    const juce::RangedAudioParameter* const watched[] {
        t.compressorThreshold, t.compressorAutoThreshold, t.compressorBypass, t.delayMode, t.delayBpmSync,
        t.delayLengthSynced, t.delayLengthUnsynced, t.delayStereoWidth, t.delayHighPassCutoff, t.delayWetLevel,
        t.delayBypass, t.multibandCompressorBypass, t.phaserMode, t.phaserBypass, t.reverbBypass,
        t.main1, t.main2, t.main3, t.sceneSelect, t.softMode
    };
    static_assert (std::size (watched) + 1 == std::tuple_size_v<decltype (watchedValues)>);

    bool moved = false;
    const auto note = [&moved] (float& stored, float value) {
        moved = moved || ! juce::exactlyEqual (stored, value);
        stored = value;
    };
    for (std::size_t i = 0; i < std::size (watched); ++i)
        note (watchedValues[i], watched[i]->getValue());
    note (watchedValues.back(), tempo);
    return moved;
}

void AudioGraph::UpdateSettings() noexcept
{
    const auto& tree = parameterTree;
    const auto p1 = Clamp01 (tree.main1->get());
    const auto p2 = Clamp01 (tree.main2->get());
    const auto p3 = Clamp01 (tree.main3->get());
    const auto amount = Clamp01 (tree.compressorThreshold->get());
    const auto garden = tree.sceneSelect->getIndex() != 0;

    auto& c = compressorParameters;
    c.threshold = -Lerp (0.0f, 40.0f, amount);
    c.ratio = garden ? 3.298f : 4.734f;
    c.attack = garden ? 21.37f : kSunsetAttackRange.convertFrom0to1 (1.0f - p2);
    c.release = 200.0f;
    c.makeupGain = 8.0f;
    c.stereoBalance = 0.5f;
    c.sideChainQuality = garden ? Lerp (0.05f, 0.94f, p2) : 0.636f;
    c.sideChainFrequency = garden ? Lerp (50.0f, 470.0f, 1.0f - p2) : 56.1f;
    c.mix = garden ? 1.0f : Lerp (0.5f, 1.0f, p2);
    c.autoThreshold = tree.compressorAutoThreshold->get();
    c.detector = 0;

    auto& d = delayParameters;
    d.mode = tree.delayMode->getIndex();
    d.tempoSync = tree.delayBpmSync->get();
    d.syncedLength = tree.delayLengthSynced->get();
    d.unsyncedLength = tree.delayLengthUnsynced->get();
    d.cycleScale = DelayPresets::CycleScaleForMode (d.mode);
    d.cycleBars = DelayPresets::CycleBarsForMode (d.mode);
    d.feedback = garden ? 0.8309f : 0.4821f;
    d.modulationDepth = 0.0f;
    d.modulationRateFactor = 0.0f;
    d.tone = tree.delayHighPassCutoff->get();
    d.wetLevel = tree.delayWetLevel->get();
    d.stereoWidth = tree.delayStereoWidth->get();

    auto& m = multibandCompressorParameters;
    m.lowMidCrossover = 150.53f;
    m.midHighCrossover = 500.0f;
    m.low = { garden ? -33.19f : -28.94f, 4.06f, Lerp (1.2f, 18.0f, 1.0f - p2), 208.1f, 0.0f,
              garden ? Lerp (0.5f, 1.0f, p2) : 1.0f };
    m.mid = { garden ? -21.49f : -23.4f, 3.0f, 11.3f, 317.6f, 0.0f, 0.5f };
    m.high = { Lerp (-40.0f, -24.0f, 1.0f - p1), 1.574f, 15.69f, 200.0f, 0.0f, 0.5f };

    auto& p = phaserParameters;
    p.direction = tree.phaserMode->getIndex();
    p.rate = 0.1f;
    p.notchCount = 4;
    p.mix = garden ? Lerp (0.0f, 0.5f, p1) : 0.5f;
    p.lowerFrequency = garden ? Lerp (50.0f, 200.0f, p2) : 100.0f;
    p.upperFrequency = 18000.0f;
    p.stereoSpread = 0.0f;
    p.feedback = garden ? Lerp (0.38f, 0.68f, p1) : 0.0f;

    auto& r = reverbParameters;
    r.networkFeedbackGain = garden ? Lerp (0.86f, 0.92f, 1.0f - p1) : Lerp (0.45f, 0.8f, p1);
    r.networkSizeTarget = garden ? 1.0f : Lerp (0.5f, 1.0f, p1);
    r.diffusionSizeTarget = garden ? Lerp (0.6f, 1.0f, 1.0f - p1) : Lerp (0.6f, 1.0f, p1);
    r.mix = garden ? Lerp (0.3f, 0.5f, 1.0f - p1) : 0.4255f;
    r.networkModulationDepthTarget = garden ? Lerp (0.2f, 0.6f, p3) : 0.702f;
    r.networkModulationRate = garden ? Lerp (0.2f, 0.6f, p3) : 0.247f;
    r.earlyGain = tree.main3->get();
    r.networkLowPassQuality = 0.7f;
    r.networkLowPassFrequency = garden ? Lerp (8400.0f, 12800.0f, 1.0f - p1) : 18000.0f;
    r.networkHighPassQuality = garden ? 0.7f : Lerp (0.05f, 0.7f, 1.0f - p3);
    r.networkHighPassFrequency = garden ? Lerp (190.0f, 500.0f, p2) : 244.7f;
    r.earlyHighPassQuality = garden ? 0.2367f : 0.234f;
}

bool AudioGraph::FlushAfterGap() noexcept
{
    // The exact counter: the approximate one only moves when some other JUCE code reads the exact
    // one (timers, an open editor), so in a host with our window closed it can stand still and
    // then jump, which would flush the echoes in the middle of playback.
    const auto now = juce::Time::getMillisecondCounter();
    const auto flush = realtime && now > lastBlockTime + kGapFlushMilliseconds;
    if (flush)
    {
        delay.ClearBuffersNoReallocate();
        reverb.reset();
    }
    lastBlockTime = now;
    return flush;
}

void AudioGraph::ProcessPhaser (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    if (! phaser.idle)
    {
        phaser.UpdateParameters (phaserParameters);
        phaser.process (context);
    }

    if (! IsOff (parameterTree.phaserBypass))
    {
        phaser.enableFadeTarget = 1.0f;
        phaser.idle = false;
    }
    else
    {
        phaser.enableFadeTarget = 0.0f;
        if (phaser.enableFade.currentValue < 0.001f)
            phaser.idle = true;
    }
}

void AudioGraph::ProcessDelay (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    if (delay.idle)
    {
        if (! delay.IsCleared())
            delay.ClearBuffersNoReallocate();
    }
    else
    {
        delay.ApplyParameters (delayParameters);
        delay.process (context);
    }

    if (! IsOff (parameterTree.delayBypass))
    {
        delay.enableTarget = 1.0f;
        delay.idle = false;
    }
    else
    {
        delay.enableTarget = 0.0f;
        if (delay.GetEnableValue() < 0.0001f)
            delay.idle = true;
    }
}

void AudioGraph::ProcessReverb (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    if (reverb.idle)
    {
        if (! reverb.WasReset())
            reverb.reset();
    }
    else
    {
        reverb.ApplyParameters (reverbParameters);
        reverb.process (context);
    }

    if (! IsOff (parameterTree.reverbBypass))
    {
        reverb.fadeTarget = 1.0f;
        reverb.idle = false;
    }
    else
    {
        reverb.fadeTarget = 0.0f;
        if (reverb.GetFadeValue() < 0.001f)
            reverb.idle = true;
    }
}

void AudioGraph::ProcessCompressor (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    if (compressor.idle)
    {
        compressor.RequestHistoryRefill();
    }
    else
    {
        const auto& block = context.getOutputBlock();
        const auto channels = std::min (block.getNumChannels(), static_cast<size_t> (sideChainBuffer.getNumChannels()));
        const auto samples = std::min (block.getNumSamples(), static_cast<size_t> (sideChainBuffer.getNumSamples()));

        for (size_t ch = 0; ch < channels; ++ch)
            juce::FloatVectorOperations::copy (sideChainBuffer.getWritePointer (static_cast<int> (ch)),
                                               block.getChannelPointer (ch), static_cast<int> (samples));

        const BiquadParameters::Variant bandPass {
            BiquadParameters::BandPassPeakUnityParameters { compressorParameters.sideChainFrequency,
                                                            compressorParameters.sideChainQuality }
        };
        // One glide step per sample of the block; once settled the remaining steps change nothing.
        for (size_t i = 0; i < block.getNumSamples() && ! sideChainFilter.IsSettledAt (bandPass); ++i)
            sideChainFilter.UpdateParametersSmoothed (bandPass);

        auto sideChain = juce::dsp::AudioBlock<float> (sideChainBuffer).getSubsetChannelBlock (0, channels).getSubBlock (0, samples);
        sideChainFilter.process (juce::dsp::ProcessContextReplacing<float> (sideChain));

        compressor.ApplyParameters (compressorParameters);
        compressor.SetSideChain (sideChain);
        compressor.process (context);
        compressionMeter.store (compressor.GetGainReduction());
    }

    if (! IsOff (parameterTree.compressorBypass))
    {
        compressor.mixFadeTarget = 1.0f;
        compressor.idle = false;
        compressor.forceZeroReduction = false;
    }
    else
    {
        compressor.mixFadeTarget = 0.0f;
        compressor.forceZeroReduction = true;
        if (compressor.mixFade.blockStartValue < 0.001f && compressor.GetGainReduction() > -0.1f)
        {
            compressor.idle = true;
            compressor.forceZeroReduction = false;
        }
    }
}

void AudioGraph::ProcessMultibandCompressor (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    if (! multibandCompressor.idle)
    {
        multibandCompressor.parameters = multibandCompressorParameters;
        multibandCompressor.process (context);
    }

    if (! IsOff (parameterTree.multibandCompressorBypass))
    {
        multibandCompressor.enableTarget = 1.0f;
        multibandCompressor.idle = false;
    }
    else
    {
        multibandCompressor.enableTarget = 0.0f;
        if (multibandCompressor.GetFadeValue() < 0.001f)
            multibandCompressor.idle = true;
    }
}

double AudioGraph::GetTailSeconds() const noexcept
{
    const auto& tree = parameterTree;
    if (tree.delayBypass == nullptr)
        return 0.0;

    const auto garden = tree.sceneSelect->getIndex() != 0;
    double tail = 0.0;

    if (! tree.delayBypass->get())
    {
        // Each pass through the line loses at least the feedback path's gain; the echoes of one
        // cycle are spread over at most one cycle length.
        const auto mode = tree.delayMode->getIndex();
        const auto synced = tree.delayBpmSync->get();
        const auto bpm = synced ? static_cast<double> (tempoForTail.load (std::memory_order_relaxed)) : 120.0;
        const auto barSeconds = bpm > 0.0 ? 4.0 * 60.0 / bpm * DelayPresets::CycleBarsForMode (mode) * DelayPresets::CycleScaleForMode (mode)
                                          : static_cast<double> (Delay::kMaximumDelaySeconds);
        const auto length = static_cast<double> (synced ? tree.delayLengthSynced->get() : tree.delayLengthUnsynced->get());
        const auto cycleSeconds = length * std::min (barSeconds, static_cast<double> (Delay::kMaximumDelaySeconds));
        const auto loopGain = static_cast<double> (Delay::kFeedbackPathGain) * (garden ? 0.8309 : 0.4821);
        const auto repeats = std::ceil (-60.0 / (20.0 * std::log10 (loopGain)));
        tail += (repeats + 1.0) * cycleSeconds;
    }

    if (! tree.reverbBypass->get())
        tail += garden ? 10.0 : 4.0; // the network's decay to -60 dB at its longest (8.7 s and 3.4 s), with margin

    return std::min (tail, kMaximumTailSeconds);
}
