#pragma once

#include "BlockSmoother.h"
#include "Bypassable.h"
#include "FastMath.h"
#include "FloatMemo.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <cstdint>
#include <vector>

// The gain computer's and the envelope's settings: all a band of the multiband compressor has.
struct BandParameters
{
    float threshold = -20.0f; // dB
    float ratio = 4.0f;
    float attack = 30.0f;       // ms
    float release = 1000.0f;    // ms
    float makeupGain = 5.0f;    // dB
    float stereoBalance = 0.5f; // 0 compresses the mid signal, 1 the side signal
};

// Settings record the audio graph fills before every block of the main compressor.
struct CompressorParameters : BandParameters
{
    float sideChainQuality = 0.707f;    // used by the graph's side-chain band-pass, not here
    float sideChainFrequency = 1000.0f; // Hz, likewise
    float mix = 1.0f;                   // 0 to 1
    bool autoThreshold = false;
    int detector = 0; // 0 peak, 1 RMS
};

// Stereo feed-forward compressor with a separate side-chain input.
//
// The detector listens to a mid/side blend of the side-chain block (peak over 0.5 ms windows or
// RMS over 20 ms windows updated every 15 ms). An optional automatic threshold follows the mean
// level of the last ~4 s of blocks. The gain computer's target reduction is followed by an
// attack/release envelope in dB; the resulting gain and the makeup are applied to (1 - balance)
// of the mid plus balance of the side signal, the rest of the signal passing untouched. With
// mixing enabled (the main compressor) an enable fade crossfades with a dry copy; a band
// compressor (no mixing) has no use for the bypass state.
//
// Audio thread only, except the history refill request, which any thread may make. The owner
// writes the settings, the side-chain block, the bypass state (SetEnabled, idle) and the forced
// zero reduction flag before process and reads the envelope afterwards.
class Compressor : public juce::dsp::ProcessorBase,
                   public Bypassable
{
public:
    explicit Compressor (bool enableMixing = true);
    ~Compressor() override = default;

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    // In place on a stereo block; the side-chain block must have been set for this block.
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept override;
    // Clears the envelope and detector state; settings, level history and enable fade are kept.
    void reset() noexcept override;

    // Applies the graph's record (the two side-chain filter fields are ignored).
    void ApplyParameters (const CompressorParameters& parameters) noexcept;
    // Configures a band compressor: the record with auto threshold off (a fixed threshold, history
    // refill requested), the peak detector and a full mix (which only mixing compressors read).
    void ApplyBandParameters (const BandParameters& band) noexcept;

    // The detector's input for the next process call: channels 0 and 1 are used.
    void SetSideChain (const juce::dsp::AudioBlock<float>& block) noexcept { sideChain = block; }

    // Asks for the level history to be rebuilt from the next processed block's level.
    // Safe from any thread (the host playback-start handler calls it on the message thread).
    void RequestHistoryRefill() noexcept { historyRefill.store (true); }
    bool IsHistoryRefillPending() const noexcept { return historyRefill.load(); }

    // Gain-reduction envelope in dB (0 or negative); published by the graph as the meter.
    float GetGainReduction() const noexcept { return envelope; }
    // The threshold the gain computer uses (follows the level history when auto threshold is on).
    float GetEffectiveThreshold() const noexcept { return effectiveThreshold; }
    std::size_t GetHistorySize() const noexcept { return levelHistory.size(); }
    bool IsMixingEnabled() const noexcept { return mixingEnabled; }

    // For a silent block once the compressor is at rest: the level history and the detector's
    // window count move on as process would move them; nothing else changes on silence.
    void Rest (std::size_t numSamples) noexcept;
    // True when the gain is within level of unity and the detector (and, with auto threshold on,
    // every level in the history) is below level.
    bool IsAtRest (float level) const noexcept;

    // Test switch: with exact math, process runs the original stage-by-stage path with the
    // library's pow for the envelope's dB-to-gain conversion; without (the default), the block
    // stages run several samples at a time (CompressorKernels) and the conversion is a double-
    // precision exponential, which almost always rounds to the same float.
    void SetExactMath (bool shouldUseExactMath) noexcept { exactMath = shouldUseExactMath; }
    bool UsesExactMath() const noexcept { return exactMath; }

    // The fast path in three steps, which process runs in a row; an owner of several compressors
    // runs them itself to follow their envelopes side by side (the envelope is a per-sample
    // recursion, so one compressor alone leaves the processor waiting on each step's division).
    //
    // 1. Side-chain mix, detector, automatic threshold and target reduction for the next
    //    blockLength samples; returns how many samples the block runs (at most the prepared size).
    std::size_t BeginFastBlock (std::size_t blockLength) noexcept;
    // 2. The envelope recursion: one compressor's state and its block's input and output.
    struct EnvelopeRun
    {
        const float* target;      // target reduction (dB) per sample
        std::size_t targetStride; // 0 when a forced zero reduction holds the target at 0
        float* trajectory;        // the envelope after each sample (dB)
        float* envelope;          // the running envelope
        float attackSamples, releaseSamples;
    };
    EnvelopeRun GetEnvelopeRun() noexcept;
    // Runs up to three compressors' envelopes over the same number of samples, interleaved; each
    // gives exactly the values it would give alone.
    static void FollowEnvelopes (const EnvelopeRun* runs, std::size_t numRuns, std::size_t numSamples) noexcept;
    // 3. Gains and output on the block's first numSamples samples (the return of step 1), and
    //    the enable fade's commit.
    void FinishFastBlock (const juce::dsp::AudioBlock<float>& block, std::size_t numSamples) noexcept;

    // While set, the gain computer is bypassed and the envelope releases towards 0 dB (the audio
    // graph sets it while the compressor fades out).
    bool forceZeroReduction = false;

    static constexpr double kRmsWindowSeconds = 0.020;
    static constexpr double kPeakWindowSeconds = 0.0005;
    static constexpr double kHistorySeconds = 4.0;

private:
    void ProcessExact (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;
    void MixSideChain (std::size_t numSamples) noexcept;
    void RunDetector (std::size_t numSamples) noexcept;
    void RunPeakDetectorByWindows (std::size_t numSamples) noexcept;
    void UpdateAutoThreshold (std::size_t numSamples) noexcept;
    // One block's level into the history (or the whole history after a refill request), and the
    // threshold that follows from it.
    void RecordLevel (float level) noexcept;
    void ComputeTargetReduction (std::size_t numSamples) noexcept;
    void FollowEnvelope (std::size_t numSamples) noexcept;

    std::uint64_t blockLength = 0;
    float sampleRate = 48000.0f;
    float envelope = 0.0f;
    float rmsSum = 0.0f;
    float peakHold = 0.0f;

    float threshold = -20.0f;
    float effectiveThreshold = -20.0f;
    float ratio = 4.0f;
    float attack = 30.0f;
    float release = 1000.0f;
    float makeupGain = 5.0f;
    // makeupGain as a gain, worked out again only when it changes (a power per block).
    FloatMemo<float> makeupGainMemo;
    FloatMemo<float> detectorLevelMemo; // the detector value's level in dB
    float MakeupGainLinear() noexcept;
    float stereoBalance = 0.5f;
    float mixAmount = 1.0f;
    bool autoThreshold = false;
    int detector = 0;

    std::uint64_t sampleCounter = 0;
    float rmsWindow = 0.0f;
    float peakWindow = 0.0f;
    float heldDetectorValue = 0.0f;
    float previousTailSum = 0.0f;
    float currentTailSum = 0.0f;

    juce::AudioBuffer<float> targetReductionBuffer;
    juce::AudioBuffer<float> gainBuffer;
    juce::AudioBuffer<float> midBuffer;
    juce::AudioBuffer<float> sideBuffer;
    juce::AudioBuffer<float> detectorBuffer;
    juce::AudioBuffer<float> dryBuffer;

    juce::dsp::AudioBlock<float> sideChain;

    std::vector<float> levelHistory;
    std::uint64_t historyWriteIndex = 0;
    // The fast path's running total of levelHistory, summed afresh in order once per lap.
    double historyTotal = 0.0;

    // The mix amount glides to each new value instead of stepping where a block starts; the
    // first value after prepare is taken at once.
    BlockSmoother mixGlide { BlockSmoother::kSettingGlideSeconds };
    bool takeMixAtOnce = true;
    std::vector<float> mixGains; // the mix glide over one block

    bool mixingEnabled = true;
    bool exactMath = FastMath::kExactByDefault;
    std::atomic<bool> historyRefill { true };
};
