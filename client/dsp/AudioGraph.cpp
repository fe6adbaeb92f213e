#include "AudioGraph.h"

#include <cmath>
#include <utility>

#include "core/CoarseClock.h"
#include "dsp/DelayPresets.h"
#include "dsp/SampleChecks.h"
#include "dsp/SimdTargets.h"

namespace
{
/** The choices of "Main: Scene Select", in list order. */
enum class Scene
{
    OkinawaSunset,
    GardenOfEden
};

/** The three macro positions of a block, each clamped to [0, 1]. */
struct Macros
{
    float p1, p2, p3;
};

/** What a setting follows: nothing (a fixed value), a macro, or a macro turned round (1 - P). */
enum class Follows
{
    Nothing,
    P1,
    P2,
    P3,
    OneMinusP1,
    OneMinusP2,
    OneMinusP3
};

/** One row of a scene: a fixed value, or a range swept by one macro, linearly or with a skew. */
struct Setting
{
    float from;
    float to;
    Follows follows;
    float skew;

    float At (const Macros& macros) const noexcept
    {
        float x = 0.0f;
        switch (follows)
        {
            case Follows::Nothing: return from;
            case Follows::P1: x = macros.p1; break;
            case Follows::P2: x = macros.p2; break;
            case Follows::P3: x = macros.p3; break;
            case Follows::OneMinusP1: x = 1.0f - macros.p1; break;
            case Follows::OneMinusP2: x = 1.0f - macros.p2; break;
            case Follows::OneMinusP3: x = 1.0f - macros.p3; break;
        }
        // The framework's range does the skew; unskewed it is from + (to - from) x.
        return juce::NormalisableRange<float> (from, to, 0.0f, skew).convertFrom0to1 (x);
    }
};

constexpr Setting Fixed (float value) noexcept
{
    return { value, value, Follows::Nothing, 1.0f };
}
constexpr Setting Range (float from, float to, Follows macro) noexcept
{
    return { from, to, macro, 1.0f };
}
constexpr Setting Skewed (float from, float to, float skew, Follows macro) noexcept
{
    return { from, to, macro, skew };
}

/** Everything a scene sets, effect by effect. The host's own controls (compression amount, auto
    threshold, the delay's mode, sync, lengths, tone, wet level and width, the phaser's direction)
    and the early reverb gain, which is "Main: Parameter 3" itself, are the same in every scene and
    are wired in UpdateSettings. */
struct SceneSettings
{
    struct Compressor
    {
        Setting ratio, attack, release, makeupGain, stereoBalance, sideChainQuality, sideChainFrequency, mix;
        int detector; // 0 peak, 1 RMS
    } compressor;

    struct Delay
    {
        Setting feedback, modulationDepth, modulationRateFactor;
    } delay;

    struct Band
    {
        Setting threshold, ratio, attack, release, makeupGain, stereoBalance;
    };

    struct Multiband
    {
        Setting lowMidCrossover, midHighCrossover;
        Band low, mid, high;
    } multiband;

    struct Phaser
    {
        std::uint64_t notchCount;
        Setting mix, lowerFrequency, upperFrequency, stereoSpread, feedback;
    } phaser;

    struct Reverb
    {
        Setting networkFeedbackGain, networkSize, diffusionSize, mix, networkModulationDepth, networkModulationRate, networkLowPassQuality,
            networkLowPassFrequency, networkHighPassQuality, networkHighPassFrequency, earlyHighPassQuality;
        double tailSeconds; // the network's decay to -60 dB at its longest, with margin
    } reverb;
};

// clang-format off
using enum Follows;

// The two scenes' voicings: every setting a fixed value or the range one macro sweeps.
// Times in ms, levels in dB, frequencies in Hz.

constexpr SceneSettings kOkinawaSunset {
    .compressor = {
        .ratio              = Fixed (4.734f),
        .attack             = Skewed (0.4f, 30.0f, 0.37231588f, OneMinusP2), // the skew puts 5 ms in the middle
        .release            = Fixed (200.0f),
        .makeupGain         = Fixed (8.0f),
        .stereoBalance      = Fixed (0.5f),
        .sideChainQuality   = Fixed (0.636f),
        .sideChainFrequency = Fixed (56.1f),
        .mix                = Range (0.5f, 1.0f, P2),
        .detector           = 0,
    },
    .delay = {
        .feedback             = Fixed (0.4821f),
        .modulationDepth      = Fixed (0.0f),
        .modulationRateFactor = Fixed (0.0f),
    },
    .multiband = {
        .lowMidCrossover  = Fixed (150.53f),
        .midHighCrossover = Fixed (500.0f),
        //        threshold                           ratio           attack                           release         makeup        balance
        .low  = { Fixed (-28.94f),                    Fixed (4.06f),  Range (1.2f, 18.0f, OneMinusP2), Fixed (208.1f), Fixed (0.0f), Fixed (1.0f) },
        .mid  = { Fixed (-23.4f),                     Fixed (3.0f),   Fixed (11.3f),                   Fixed (317.6f), Fixed (0.0f), Fixed (0.5f) },
        .high = { Range (-40.0f, -24.0f, OneMinusP1), Fixed (1.574f), Fixed (15.69f),                   Fixed (200.0f), Fixed (0.0f), Fixed (0.5f) },
    },
    .phaser = {
        .notchCount     = 4,
        .mix            = Fixed (0.5f),
        .lowerFrequency = Fixed (100.0f),
        .upperFrequency = Fixed (18000.0f),
        .stereoSpread   = Fixed (0.0f),
        .feedback       = Fixed (0.0f),
    },
    .reverb = {
        .networkFeedbackGain      = Range (0.45f, 0.8f, P1),
        .networkSize              = Range (0.5f, 1.0f, P1),
        .diffusionSize            = Range (0.6f, 1.0f, P1),
        .mix                      = Fixed (0.4255f),
        .networkModulationDepth   = Fixed (0.702f),
        .networkModulationRate    = Fixed (0.247f),
        .networkLowPassQuality    = Fixed (0.7f),
        .networkLowPassFrequency  = Fixed (18000.0f),
        .networkHighPassQuality   = Range (0.05f, 0.7f, OneMinusP3),
        .networkHighPassFrequency = Fixed (244.7f),
        .earlyHighPassQuality     = Fixed (0.234f),
        .tailSeconds              = 4.0, // decays in 3.4 s
    },
};

constexpr SceneSettings kGardenOfEden {
    .compressor = {
        .ratio              = Fixed (3.298f),
        .attack             = Fixed (21.37f),
        .release            = Fixed (200.0f),
        .makeupGain         = Fixed (8.0f),
        .stereoBalance      = Fixed (0.5f),
        .sideChainQuality   = Range (0.05f, 0.94f, P2),
        .sideChainFrequency = Range (50.0f, 470.0f, OneMinusP2),
        .mix                = Fixed (1.0f),
        .detector           = 0,
    },
    .delay = {
        .feedback             = Fixed (0.8309f),
        .modulationDepth      = Fixed (0.0f),
        .modulationRateFactor = Fixed (0.0f),
    },
    .multiband = {
        .lowMidCrossover  = Fixed (150.53f),
        .midHighCrossover = Fixed (500.0f),
        //        threshold                           ratio           attack                           release         makeup        balance
        .low  = { Fixed (-33.19f),                    Fixed (4.06f),  Range (1.2f, 18.0f, OneMinusP2), Fixed (208.1f), Fixed (0.0f), Range (0.5f, 1.0f, P2) },
        .mid  = { Fixed (-21.49f),                    Fixed (3.0f),   Fixed (11.3f),                   Fixed (317.6f), Fixed (0.0f), Fixed (0.5f) },
        .high = { Range (-40.0f, -24.0f, OneMinusP1), Fixed (1.574f), Fixed (15.69f),                   Fixed (200.0f), Fixed (0.0f), Fixed (0.5f) },
    },
    .phaser = {
        .notchCount     = 4,
        .mix            = Range (0.0f, 0.5f, P1),
        .lowerFrequency = Range (50.0f, 200.0f, P2),
        .upperFrequency = Fixed (18000.0f),
        .stereoSpread   = Fixed (0.0f),
        .feedback       = Range (0.38f, 0.68f, P1),
    },
    .reverb = {
        .networkFeedbackGain      = Range (0.86f, 0.92f, OneMinusP1),
        .networkSize              = Fixed (1.0f),
        .diffusionSize            = Range (0.6f, 1.0f, OneMinusP1),
        .mix                      = Range (0.3f, 0.5f, OneMinusP1),
        .networkModulationDepth   = Range (0.2f, 0.6f, P3),
        .networkModulationRate    = Range (0.2f, 0.6f, P3),
        .networkLowPassQuality    = Fixed (0.7f),
        .networkLowPassFrequency  = Range (8400.0f, 12800.0f, OneMinusP1),
        .networkHighPassQuality   = Fixed (0.7f),
        .networkHighPassFrequency = Range (190.0f, 500.0f, P2),
        .earlyHighPassQuality     = Fixed (0.2367f),
        .tailSeconds              = 10.0, // decays in 8.7 s
    },
};
// clang-format on

const SceneSettings& SceneSettingsOf (const ParameterTree& tree) noexcept
{
    switch (static_cast<Scene> (tree.sceneSelect->getIndex()))
    {
        case Scene::OkinawaSunset: return kOkinawaSunset;
        case Scene::GardenOfEden: break;
    }
    return kGardenOfEden; // and any choice a later version might add
}

float Clamp01 (float x) noexcept
{
    return juce::jlimit (0.0f, 1.0f, x);
}

Macros MacrosOf (const ParameterTree& tree) noexcept
{
    return { Clamp01 (tree.main1->get()), Clamp01 (tree.main2->get()), Clamp01 (tree.main3->get()) };
}

BandParameters BandAt (const SceneSettings::Band& band, const Macros& macros) noexcept
{
    return { band.threshold.At (macros), band.ratio.At (macros),      band.attack.At (macros),
             band.release.At (macros),   band.makeupGain.At (macros), band.stereoBalance.At (macros) };
}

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
    : parameterTree (tree),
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
    settingsCurrent = false;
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

    const auto flushed = FlushAfterGap();

    // Silence that has rung out costs almost nothing: see Rest. Any sound, any setting that moves
    // and any flush ends the rest at once; this block is then processed in full. (At rest the
    // settings records are those of the last processed block: nothing has moved since.)
    const auto& block = context.getOutputBlock();
    const auto numSamples = block.getNumSamples();
    const auto silentInput = SampleChecks::Peak (block) <= kRestLevel;
    silentSamples = silentInput ? silentSamples + numSamples : 0;
    const auto moved = SettingsMoved();
    unchangedSamples = moved || flushed ? 0 : unchangedSamples + numSamples;
    if (resting && silentInput && unchangedSamples > 0)
    {
        Rest (context);
        ++restedBlocks;
        return;
    }
    resting = false;

    // The records are a function of the parameters alone: while none moves they stay as they are.
    if (moved || ! settingsCurrent)
        UpdateSettings();
    settingsCurrent = true;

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

    tvMetering.ProcessWhileWatched (context);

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

template <typename Effect, typename Run>
void AudioGraph::RunOrIdle (Effect& effect, const BypassRule& rule, Run&& run) noexcept
{
    if (! effect.idle)
    {
        run();
        return;
    }

    // Each action belongs to the one effect whose rule names it.
    switch (rule.whileIdle)
    {
        case BypassRule::WhileIdle::Nothing: break;
        case BypassRule::WhileIdle::ClearLines:
            if (! delay.IsCleared())
                delay.ClearBuffersNoReallocate();
            break;
        case BypassRule::WhileIdle::Reset:
            if (! reverb.WasReset())
                reverb.reset();
            break;
        case BypassRule::WhileIdle::RefillHistory: compressor.RequestHistoryRefill(); break;
    }
}

template <typename Effect, typename Run, typename Settled>
bool AudioGraph::RunBypassable (Effect& effect, const BypassRule& rule, Run&& run, Settled&& settled) noexcept
{
    RunOrIdle (effect, rule, std::forward<Run> (run));

    if (! IsOff (parameterTree.*rule.bypass))
    {
        effect.SetEnabled (true);
        effect.idle = false;
        return false;
    }

    effect.SetEnabled (false);
    const auto fadedOut = effect.GetEnableValue() < rule.idleBelow && settled();
    if (fadedOut)
        effect.idle = true;
    return ! fadedOut;
}

template <typename Effect, typename Run>
void AudioGraph::RunBypassable (Effect& effect, const BypassRule& rule, Run&& run) noexcept
{
    RunBypassable (effect, rule, std::forward<Run> (run), [] { return true; });
}

// A silent block of a chain that has rung out: what process would move on silence (the LFOs, the
// phaser's glides and fades, the compressors' level history and detector windows) moves
// the same way; the effects' memory, below kRestLevel, is left as it is, and so is the block.
void AudioGraph::Rest (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    // Idle effects do what their rules say, as in a processed block. (A rest begins long after the
    // last switch moved, so an idle delay or reverb was cleared before: that changes nothing here.)
    const auto numSamples = context.getOutputBlock().getNumSamples();
    RunOrIdle (phaser, BypassRules::kPhaser, [&] {
        phaser.ApplyParameters (phaserParameters);
        phaser.Rest (context);
    });
    RunOrIdle (delay, BypassRules::kDelay, [&] { delay.Rest (numSamples); });
    RunOrIdle (reverb, BypassRules::kReverb, [&] { reverb.Rest (numSamples); });
    RunOrIdle (compressor, BypassRules::kCompressor, [&] { compressor.Rest (numSamples); });
    RunOrIdle (multibandCompressor, BypassRules::kMultibandCompressor, [&] { multibandCompressor.Rest (numSamples); });
    // The TV meter already reads silence (its level is below kRestLevel) and would go on doing so.
}

bool AudioGraph::HasRungOut() const noexcept
{
    const auto quiet = kRestLevel;
    return (phaser.idle || phaser.StatePeak() <= quiet) && (delay.idle || delay.StatePeak() <= quiet)
           && (reverb.idle || reverb.StatePeak() <= quiet) && (compressor.idle || compressor.IsAtRest (quiet))
           && (multibandCompressor.idle || multibandCompressor.IsAtRest (quiet)) && sideChainFilter.HistoryPeak() <= quiet
           && softModeFilter.HistoryPeak() <= quiet;
}

bool AudioGraph::SettingsMoved() noexcept
{
    const auto& t = parameterTree;
    if (t.main1 == nullptr)
        return false;

    // The plain values (no normalising, which costs a pow for a skewed range), in one array.
    const float now[] { t.compressorThreshold->get(),
                        static_cast<float> (t.compressorAutoThreshold->get()),
                        static_cast<float> (t.compressorBypass->get()),
                        static_cast<float> (t.delayMode->getIndex()),
                        static_cast<float> (t.delayBpmSync->get()),
                        t.delayLengthSynced->get(),
                        t.delayLengthUnsynced->get(),
                        t.delayStereoWidth->get(),
                        t.delayHighPassCutoff->get(),
                        t.delayWetLevel->get(),
                        static_cast<float> (t.delayBypass->get()),
                        static_cast<float> (t.multibandCompressorBypass->get()),
                        static_cast<float> (t.phaserMode->getIndex()),
                        static_cast<float> (t.phaserBypass->get()),
                        static_cast<float> (t.reverbBypass->get()),
                        t.main1->get(),
                        t.main2->get(),
                        t.main3->get(),
                        static_cast<float> (t.sceneSelect->getIndex()),
                        static_cast<float> (t.softMode->get()),
                        tempo };
    static_assert (std::size (now) == std::tuple_size_v<decltype (watchedValues)>);

    bool moved = false;
    for (std::size_t i = 0; i < std::size (now); ++i)
    {
        moved = moved || ! juce::exactlyEqual (watchedValues[i], now[i]);
        watchedValues[i] = now[i];
    }
    return moved;
}

void AudioGraph::UpdateSettings() noexcept
{
    const auto& tree = parameterTree;
    const auto& scene = SceneSettingsOf (tree);
    const auto macros = MacrosOf (tree);

    auto& c = compressorParameters;
    const auto& sc = scene.compressor;
    c.threshold = -juce::NormalisableRange<float> (0.0f, 40.0f).convertFrom0to1 (Clamp01 (tree.compressorThreshold->get()));
    c.ratio = sc.ratio.At (macros);
    c.attack = sc.attack.At (macros);
    c.release = sc.release.At (macros);
    c.makeupGain = sc.makeupGain.At (macros);
    c.stereoBalance = sc.stereoBalance.At (macros);
    c.sideChainQuality = sc.sideChainQuality.At (macros);
    c.sideChainFrequency = sc.sideChainFrequency.At (macros);
    c.mix = sc.mix.At (macros);
    c.autoThreshold = tree.compressorAutoThreshold->get();
    c.detector = sc.detector;

    auto& d = delayParameters;
    d.mode = tree.delayMode->getIndex();
    d.tempoSync = tree.delayBpmSync->get();
    d.syncedLength = tree.delayLengthSynced->get();
    d.unsyncedLength = tree.delayLengthUnsynced->get();
    d.cycleScale = DelayPresets::CycleScaleForMode (d.mode);
    d.cycleBars = DelayPresets::CycleBarsForMode (d.mode);
    d.feedback = scene.delay.feedback.At (macros);
    d.modulationDepth = scene.delay.modulationDepth.At (macros);
    d.modulationRateFactor = scene.delay.modulationRateFactor.At (macros);
    d.tone = tree.delayHighPassCutoff->get();
    d.wetLevel = tree.delayWetLevel->get();
    d.stereoWidth = tree.delayStereoWidth->get();

    auto& m = multibandCompressorParameters;
    m.lowMidCrossover = scene.multiband.lowMidCrossover.At (macros);
    m.midHighCrossover = scene.multiband.midHighCrossover.At (macros);
    m.low = BandAt (scene.multiband.low, macros);
    m.mid = BandAt (scene.multiband.mid, macros);
    m.high = BandAt (scene.multiband.high, macros);

    // The phaser's rate is not set: it follows the tempo.
    auto& p = phaserParameters;
    const auto& sp = scene.phaser;
    p.direction = tree.phaserMode->getIndex();
    p.notchCount = sp.notchCount;
    p.mix = sp.mix.At (macros);
    p.lowerFrequency = sp.lowerFrequency.At (macros);
    p.upperFrequency = sp.upperFrequency.At (macros);
    p.stereoSpread = sp.stereoSpread.At (macros);
    p.feedback = sp.feedback.At (macros);

    auto& r = reverbParameters;
    const auto& sr = scene.reverb;
    r.networkFeedbackGain = sr.networkFeedbackGain.At (macros);
    r.networkSizeTarget = sr.networkSize.At (macros);
    r.diffusionSizeTarget = sr.diffusionSize.At (macros);
    r.mix = sr.mix.At (macros);
    r.networkModulationDepthTarget = sr.networkModulationDepth.At (macros);
    r.networkModulationRate = sr.networkModulationRate.At (macros);
    r.earlyGain = tree.main3->get();
    r.networkLowPassQuality = sr.networkLowPassQuality.At (macros);
    r.networkLowPassFrequency = sr.networkLowPassFrequency.At (macros);
    r.networkHighPassQuality = sr.networkHighPassQuality.At (macros);
    r.networkHighPassFrequency = sr.networkHighPassFrequency.At (macros);
    r.earlyHighPassQuality = sr.earlyHighPassQuality.At (macros);
}

bool AudioGraph::FlushAfterGap() noexcept
{
    // A clock of its own that moves by itself: JUCE's approximate counter only moves when some
    // other JUCE code reads the exact one (timers, an open editor), so in a host with our window
    // closed it can stand still and then jump, which would flush the echoes in the middle of
    // playback. A few milliseconds of resolution are plenty beside the threshold.
    const auto now = CoarseClock::Milliseconds();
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
    RunBypassable (phaser, BypassRules::kPhaser, [&] {
        phaser.ApplyParameters (phaserParameters);
        phaser.process (context);
    });
}

void AudioGraph::ProcessDelay (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    RunBypassable (delay, BypassRules::kDelay, [&] {
        delay.ApplyParameters (delayParameters);
        delay.process (context);
    });
}

void AudioGraph::ProcessReverb (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    RunBypassable (reverb, BypassRules::kReverb, [&] {
        reverb.ApplyParameters (reverbParameters);
        reverb.process (context);
    });
}

void AudioGraph::ProcessCompressor (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    const auto run = [&] {
        const auto& block = context.getOutputBlock();
        const auto channels = std::min (block.getNumChannels(), static_cast<size_t> (sideChainBuffer.getNumChannels()));
        const auto samples = std::min (block.getNumSamples(), static_cast<size_t> (sideChainBuffer.getNumSamples()));

        for (size_t ch = 0; ch < channels; ++ch)
            juce::FloatVectorOperations::copy (sideChainBuffer.getWritePointer (static_cast<int> (ch)), block.getChannelPointer (ch),
                                               static_cast<int> (samples));

        const BiquadParameters::Variant bandPass { BiquadParameters::BandPassPeakUnityParameters {
            compressorParameters.sideChainFrequency, compressorParameters.sideChainQuality } };
        // One glide step per sample of the block; once settled the remaining steps change nothing.
        for (size_t i = 0; i < block.getNumSamples() && ! sideChainFilter.IsSettledAt (bandPass); ++i)
            sideChainFilter.UpdateParametersSmoothed (bandPass);

        auto sideChain = juce::dsp::AudioBlock<float> (sideChainBuffer).getSubsetChannelBlock (0, channels).getSubBlock (0, samples);
        sideChainFilter.process (juce::dsp::ProcessContextReplacing<float> (sideChain));

        compressor.ApplyParameters (compressorParameters);
        compressor.SetSideChain (sideChain);
        compressor.process (context);
        compressionMeter.store (compressor.GetGainReduction());
    };

    // Switched off, the compressor also waits for its gain reduction to release before it goes
    // idle, and its gain computer lets go meanwhile, so that it sleeps with the envelope at rest;
    // switched back on during the fade, it compresses again at once.
    constexpr float kReleasedReductionDb = -0.1f;
    const auto releasing = RunBypassable (compressor, BypassRules::kCompressor, run,
                                          [this] { return compressor.GetGainReduction() > kReleasedReductionDb; });
    compressor.forceZeroReduction = releasing;
}

void AudioGraph::ProcessMultibandCompressor (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    RunBypassable (multibandCompressor, BypassRules::kMultibandCompressor, [&] {
        multibandCompressor.ApplyParameters (multibandCompressorParameters);
        multibandCompressor.process (context);
    });
}

double AudioGraph::GetTailSeconds() const noexcept
{
    const auto& tree = parameterTree;
    if (tree.delayBypass == nullptr)
        return 0.0;

    const auto& scene = SceneSettingsOf (tree);
    double tail = 0.0;

    if (! tree.delayBypass->get())
    {
        // Each pass through the line loses at least the feedback path's gain; the echoes of one
        // cycle are spread over at most one cycle length.
        const auto mode = tree.delayMode->getIndex();
        const auto synced = tree.delayBpmSync->get();
        const auto bpm = synced ? static_cast<double> (tempoForTail.load (std::memory_order_relaxed)) : 120.0;
        const auto barSeconds = bpm > 0.0
                                    ? 4.0 * 60.0 / bpm * DelayPresets::CycleBarsForMode (mode) * DelayPresets::CycleScaleForMode (mode)
                                    : static_cast<double> (Delay::kMaximumDelaySeconds);
        const auto length = static_cast<double> (synced ? tree.delayLengthSynced->get() : tree.delayLengthUnsynced->get());
        const auto cycleSeconds = length * std::min (barSeconds, static_cast<double> (Delay::kMaximumDelaySeconds));
        const auto loopGain = static_cast<double> (Delay::kFeedbackPathGain)
                              * static_cast<double> (scene.delay.feedback.At (MacrosOf (tree)));
        const auto repeats = std::ceil (-60.0 / (20.0 * std::log10 (loopGain)));
        tail += (repeats + 1.0) * cycleSeconds;
    }

    if (! tree.reverbBypass->get())
        tail += scene.reverb.tailSeconds;

    return std::min (tail, kMaximumTailSeconds);
}
