#pragma once

#include <atomic>

#include <juce_dsp/juce_dsp.h>

#include "dsp/BiquadFilter.h"
#include "dsp/BypassRule.h"
#include "dsp/Compressor.h"
#include "dsp/Delay.h"
#include "dsp/DelayController.h"
#include "dsp/FastMath.h"
#include "dsp/MultibandCompressor.h"
#include "dsp/Phaser.h"
#include "dsp/Reverb.h"
#include "dsp/TvMetering.h"
#include "parameters/ParameterTree.h"
#include "core/NotificationQueue.h"

/** The plug-in's effect chain: phaser, delay, reverb, side-chain compressor, multiband
    compressor, soft-mode low-pass and the TV meter, run in place on every block.

    Before every block the graph turns the macros, the scene and the compression amount into one
    settings record per effect, keeps the delay's taps in step with the selected pattern and
    follows each effect's bypass switch with a fade, letting an effect go idle once faded out.

    Audio thread only, except the compression meter and the TV meter (read by the editor) and the
    compressor's history refill request (made from the message thread).
*/
class AudioGraph : public juce::dsp::ProcessorBase
{
public:
    AudioGraph (ParameterTree& parameterTree, NotificationQueue& notificationQueue);
    ~AudioGraph() override;

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void process (const juce::dsp::ProcessContextReplacing<float>& context) override;
    void reset() override;

    /** Clears everything that carries sound from earlier blocks (delay lines, reverb, every
        filter's memory, compressor envelopes and meters) and keeps the prepared memory, the
        taps and the LFO phases: processing can go on at once, from silence. Allocates nothing. */
    void ClearHistory() noexcept;

    /** Test switch: every effect computes its per-sample transcendental functions (glide
        coefficients, the phaser's sweep curve, the compressors' gains) through the library
        functions (true) or through the faster polynomials (false, the default); the two differ
        by far less than the output's own rounding. */
    void SetExactMath (bool shouldUseExactMath) noexcept;

    /** Asks the main compressor to refill its level history on its next block (any thread). */
    void RefillCompressorHistory() noexcept;

    /** How long the output can keep sounding after the input falls silent, for the current
        settings: the echoes' fall to -60 dB plus the reverb's decay, at most kMaximumTailSeconds.
        Reads only parameters, so any thread may ask. */
    double GetTailSeconds() const noexcept;

    /** Test switch: with false every silent block is processed in full, the reference a resting
        graph is held to. */
    void SetRestingAllowed (bool allowed) noexcept { restingAllowed = allowed; }
    /** Silent blocks passed over since prepare because the chain had rung out. */
    std::uint64_t GetRestedBlocks() const noexcept { return restedBlocks; }

    /** Silence that has rung out: input and every effect's memory below this level (-140 dBFS,
        20 dB under what the output may differ by once sound returns). */
    static constexpr float kRestLevel = 1.0e-7f;
    /** How long the settings must stand still before the chain may rest: every glide has
        arrived by then (the slowest, 0.5 s, to within a millionth). */
    static constexpr double kRestSettleSeconds = 8.0;

    static constexpr double kMaximumTailSeconds = 60.0;
    static constexpr juce::uint32 kGapFlushMilliseconds = 500;

    /** Gain reduction of the main compressor in dB (0 or negative); read by the editor. */
    std::atomic<float> compressionMeter { 0.0f };

    /** Host tempo in BPM, written by the processor before every block (0 = none reported). */
    float tempo = 120.0f;

    /** False during offline rendering: a slow block there is not a pause of the host, so the
        delay and reverb are not flushed after a gap. Written by the processor. */
    bool realtime = true;

    // The parts of the chain, for the editor's meters, tests and benchmarks.
    TvMetering& GetTvMetering() noexcept { return tvMetering; }
    Compressor& GetCompressor() noexcept { return compressor; }
    MultibandCompressor& GetMultibandCompressor() noexcept { return multibandCompressor; }
    Delay& GetDelay() noexcept { return delay; }
    Phaser& GetPhaser() noexcept { return phaser; }
    Reverb& GetReverb() noexcept { return reverb; }
    const DelayController& GetDelayController() const noexcept { return delayController; }
    const CompressorParameters& GetCompressorParameters() const noexcept { return compressorParameters; }
    const DelayParameters& GetDelayParameters() const noexcept { return delayParameters; }
    const MultibandCompressorParameters& GetMultibandCompressorParameters() const noexcept { return multibandCompressorParameters; }
    const PhaserParameters& GetPhaserParameters() const noexcept { return phaserParameters; }
    const ReverbParameters& GetReverbParameters() const noexcept { return reverbParameters; }

private:
    void UpdateSettings() noexcept;
    bool FlushAfterGap() noexcept;
    bool SettingsMoved() noexcept;
    bool HasRungOut() const noexcept;
    void Rest (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;
    void ProcessPhaser (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;
    void ProcessDelay (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;
    void ProcessReverb (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;
    void ProcessCompressor (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;
    void ProcessMultibandCompressor (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;

    // The bypass rules (BypassRule). RunOrIdle: `run` an effect's share of a block, or while it is
    // idle do what its rule says instead. RunBypassable: its turn in a processed block, RunOrIdle
    // and then the rule following the bypass switch; a switched-off effect goes idle once its fade
    // is below the rule's threshold and `settled` (asked after the turn) agrees. Returns true while
    // it is switched off and not yet faded out.
    template <typename Effect, typename Run>
    void RunOrIdle (Effect& effect, const BypassRule& rule, Run&& run) noexcept;
    template <typename Effect, typename Run, typename Settled>
    bool RunBypassable (Effect& effect, const BypassRule& rule, Run&& run, Settled&& settled) noexcept;
    template <typename Effect, typename Run>
    void RunBypassable (Effect& effect, const BypassRule& rule, Run&& run) noexcept;

    TvMetering tvMetering;
    ParameterTree& parameterTree;

    CompressorParameters compressorParameters;
    DelayParameters delayParameters;
    MultibandCompressorParameters multibandCompressorParameters;
    PhaserParameters phaserParameters;
    ReverbParameters reverbParameters;

    Compressor compressor;
    juce::AudioBuffer<float> sideChainBuffer;
    BiquadFilter sideChainFilter;
    MultibandCompressor multibandCompressor;
    Delay delay;
    Phaser phaser;
    Reverb reverb;
    DelayController delayController { delay };
    BiquadFilter softModeFilter;
    juce::uint32 lastBlockTime = 0;
    bool prepared = false;
    double sampleRate = 48000.0;
    bool exactMath = FastMath::kExactByDefault;

    // Silence that has rung out: while resting, silent blocks only move the LFOs and counters on.
    bool resting = false;
    bool restingAllowed = true;
    std::uint64_t restedBlocks = 0;
    std::uint64_t silentSamples = 0;            // of input below kRestLevel, in a row
    std::uint64_t unchangedSamples = 0;         // since a setting, the tempo or a flush last moved anything
    std::uint64_t sinceRestCheck = 0;           // since the effects' memory was last looked through
    std::array<float, 21> watchedValues {};     // the settings' plain values and the tempo
    bool settingsCurrent = false;               // the records follow watchedValues
    std::atomic<float> tempoForTail { 120.0f }; // the tempo of the last block, for other threads

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioGraph)
};
