#pragma once

#include "BiquadFilter.h"
#include "BiquadKernels.h"
#include "BlockSmoother.h"
#include "DelayRing.h"
#include "LFO.h"
#include "core/LockFreeFifo.h"
#include "SmallVector.h"
#include "core/NotificationQueue.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <limits>
#include <unordered_map>
#include <vector>

// Settings record the audio graph fills before every block of the delay.
struct DelayParameters
{
    int mode = 0;                     // 0 "Simple", 1 "Two-Tap", 2 "Simple (early)", 3 "Ping-Pong"
    bool tempoSync = true;
    float syncedLength = 0.5f;        // fraction of a four-beat bar, 0.125 to 1
    float unsyncedLength = 0.5f;      // likewise, used when tempo sync is off
    float cycleScale = 1.0f;          // 1 or 0.875
    float feedback = 0.0f;
    float modulationDepth = 0.0f;     // 0 to 1: up to ±2 % sweep of the total delay
    float modulationRateFactor = 0.0f; // 0 to 1: 0.01 to 0.4 Hz
    float tone = 0.0f;                // 0 to 1: feedback saturation and band limits
    float wetLevel = 0.0f;
    float cycleBars = 1.0f;           // 1 or 2
    float stereoWidth = 1.0f;         // 0.2 to 1
};

// Tape-like multi-tap delay: one line per channel, up to twelve taps reading it at fractions of a
// common delay time D (a fraction of a four-beat bar at the host tempo or at 120 BPM), and a
// feedback path that saturates, high-passes and low-passes what is written back, all three driven
// by the tone control, so that each repeat comes back darker, thinner and dirtier.
//
// Taps are keyed by small integers and are registered, updated and removed between blocks by the
// DelayController. They come from a pool of twelve slots: a registered tap fades in, a removed
// tap fades out and its slot returns to the pool at the end of the first block in which its fade
// is below 0.0001. Every channel of a block follows the same smoother trajectories.
//
// Audio thread only. process allocates nothing; registering a new tap inserts one node into the
// registered-tap map (its buckets are reserved in prepare). The only data leaving the delay are
// CycleLengthDidChange notifications.
class Delay : public juce::dsp::ProcessorBase
{
public:
    static constexpr std::size_t kMaxTaps = 12;
    static constexpr float kTapSmoothingSeconds = 0.2f;
    static constexpr float kMaximumDelaySeconds = 10.0f;
    static constexpr float kLineHeadroom = 1.02f;
    static constexpr float kRecycleThreshold = 0.0001f;
    static constexpr float kMaxModulationSweep = 0.02f;
    static constexpr float kFeedbackPathGain = 0.77f;
    static constexpr float kFlushFadeSeconds = 0.01f;

    // One tap's settings; the value type of the tap patterns.
    struct DelayTapParameters
    {
        float time = 0.0f;   // fraction of the total delay D, 0 to 1
        bool stereo = false; // pan follows the stereo width
        float pan = 0.0f;    // −1 left, 0 centre, +1 right
        float level = 0.0f;  // linear gain

        // The stereo flag is not compared: two taps at the same time, pan and level are equal.
        bool operator== (const DelayTapParameters& other) const noexcept
        {
            return juce::exactlyEqual (time, other.time) && juce::exactlyEqual (pan, other.pan)
                   && juce::exactlyEqual (level, other.level);
        }
        bool operator!= (const DelayTapParameters& other) const noexcept { return ! (*this == other); }
    };

    // One pooled tap slot.
    struct DelayTap
    {
        DelayTapParameters parameters; // pan rewritten by the stereo width
        BlockSmoother levelSmoother { kTapSmoothingSeconds };
        BlockSmoother timeSmoother { kTapSmoothingSeconds };
        BlockSmoother fadeSmoother { kTapSmoothingSeconds };
        // A changed pan (another pattern, the stereo width) glides like time and level.
        BlockSmoother panSmoother { kTapSmoothingSeconds };
        bool removing = false;
    };

    explicit Delay (NotificationQueue& notificationQueue);
    ~Delay() override;

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept override;
    // Same as ClearBuffersNoReallocate.
    void reset() noexcept override;

    // Clears the line and the feedback filters' state and sets the cleared flag. Taps, smoothers,
    // LFO and settings are kept; nothing is allocated. The input entering the empty line fades in
    // over kFlushFadeSeconds, or the first echoes of whatever plays then would start with a step.
    void ClearBuffersNoReallocate() noexcept;

    // The same clear without a click, for a running delay (the tap pattern changes): the echoes
    // fade out over kFlushFadeSeconds while the taps and the total delay hold still, the line is
    // cleared, and the input entering it afterwards fades in over the same time (else the echoes
    // of the moment of the clear would start with a step). An idle delay is cleared at once. A
    // request while the echoes fade out changes nothing; one while the input fades in starts
    // again; a plain clear goes straight to the input's fade.
    void ClearBuffersFaded() noexcept;

    // Registers key with a slot from the pool (fading in from 0), or updates it when already
    // registered. Ignored when all twelve slots are in use.
    void RegisterTap (int key, const DelayTapParameters& parameters);
    // New settings for a registered tap, which also stops it fading out. Unknown keys: nothing.
    void UpdateTap (int key, const DelayTapParameters& parameters) noexcept;
    // Starts fading a registered tap out; it is recycled once silent. Unknown keys: nothing.
    void RemoveTap (int key) noexcept;

    // Copies the graph's settings, applies the stereo width to the stereo taps, and derives the
    // LFO rate and the feedback filter frequencies from them.
    void ApplyParameters (const DelayParameters& parameters) noexcept;

    // Test switch: with exact math, process runs the original sample-by-sample loop, whose
    // feedback filters compute their glide coefficients exactly (see BiquadFilter::SetExactMath);
    // without (the default), the block stages several samples at a time (DelayKernels, the
    // feedback filters for both channels side by side in BiquadKernels). Each path keeps its own
    // feedback filter memory, so the switch is meant to be set before processing starts.
    void SetExactMath (bool shouldUseExactMath) noexcept;

    bool IsCleared() const noexcept { return cleared; }

    // For a silent block once the echoes have died away: the modulation LFO moves on as process
    // would move it; the lines, whose content is below hearing, stay as they are.
    void Rest (std::size_t numSamples) noexcept { modulationLfo.Skip (numSamples); }
    // The largest magnitude in the lines and the feedback filters' memory.
    float StatePeak() const noexcept;
    // The enable fade's value as the last process left it (the bypass rule's idle test).
    float GetEnableValue() const noexcept { return enableSmoother.currentValue; }
    // Total delay D in samples for the current settings, unsmoothed.
    float GetTargetDelayInSamples() const noexcept;

    std::size_t GetNumRegisteredTaps() const noexcept { return registeredTaps.size(); }
    std::size_t GetNumFreeTaps() const noexcept { return freeTaps.Size(); }
    // The slot registered under key, or nullptr.
    const DelayTap* FindTap (int key) const noexcept;

    // Owned by the audio graph: bypass state, and the host tempo written before every block.
    bool idle = true;
    float enableTarget = 0.0f;
    float tempo = 120.0f;


private:
    using FilterBank = SmallVector<BiquadFilter, 2>;

    struct FilterSettings
    {
        double frequency = 1000.0;
        double q = 1.0;
    };

    // The start of every block, whichever path runs it: the targets, the registered taps, every
    // smoother's trajectory over the block (each channel follows the same one) and the
    // modulation LFO's values. The trajectories live in `trajectories` and `lfoBuffer`.
    struct BlockPlan
    {
        std::size_t numSamples = 0, numChannels = 0, numTaps = 0;
        float barLength = 0.0f;
        BiquadParameters::Variant highPassTarget, lowPassTarget;
        std::array<DelayTap*, kMaxTaps> taps {};
        const float *length = nullptr, *bar = nullptr, *depth = nullptr, *saturation = nullptr, *enable = nullptr, *lfo = nullptr;
        std::array<const float*, kMaxTaps> levels {}, times {}, fades {}, pans {};
        const float* feedbackGains = nullptr;
        // Trajectories that hold one value over the block, and no modulation at all.
        bool lengthConstant = false, barConstant = false, saturationConstant = false, feedbackConstant = false, unmodulated = false;
        std::array<bool, kMaxTaps> timeConstant {}, panConstant {};
        // A faded clear in progress: the taps' and the input's gains, and the sample before which
        // the line is cleared (none: past the block).
        bool flushing = false;
        const float *tapGains = nullptr, *inputGains = nullptr;
        std::size_t clearAt = std::numeric_limits<std::size_t>::max();
    };
    BlockPlan PlanBlock (const juce::dsp::AudioBlock<float>& block) noexcept;
    void ProcessExact (juce::dsp::AudioBlock<float>& block, const BlockPlan& plan) noexcept;
    void ProcessFast (juce::dsp::AudioBlock<float>& block, const BlockPlan& plan) noexcept;

    float ComputeBarLength() const noexcept;
    void ApplyStereoWidth() noexcept;
    void CommitSmoothers() noexcept;
    void RecycleFadedTaps() noexcept;
    void PostCycleLength (float lengthMs) noexcept;

    bool cleared = false;

    std::array<DelayTap, kMaxTaps> tapPool;
    LockFreeFifo<DelayTap*, kMaxTaps> freeTaps;
    std::unordered_map<int, DelayTap*> registeredTaps;

    juce::NormalisableRange<float> lowPassRange { 10000.0f, 18000.0f };
    juce::NormalisableRange<float> highPassRange { 100.0f, 1300.0f };

    float maximumDelay = 0.0f; // samples
    int lineCapacity = 0;      // samples
    double sampleRate = 48000.0;

    float feedback = 0.0f;
    float syncedLength = 0.5f;
    float unsyncedLength = 0.5f;
    float cycleScale = 1.0f;
    float modulationDepth = 0.0f;
    float wetLevel = 0.0f;
    bool tempoSync = true;
    float cycleBars = 1.0f;
    float stereoWidth = 1.0f;
    float tone = 0.0f;

    BlockSmoother enableSmoother { 0.025f };
    BlockSmoother saturationSmoother { 0.1f };
    BlockSmoother lengthSmoother { 0.2f };
    BlockSmoother modulationSmoother { 0.2f };
    BlockSmoother barSmoother { 0.2f };
    // The feedback glides to each new value instead of stepping where a block starts; the first
    // value after prepare is taken at once.
    BlockSmoother feedbackGlide { BlockSmoother::kSettingGlideSeconds };
    bool takeFeedbackAtOnce = true;

    // Samples into a faded clear (echoes fading out, then input fading in; a plain clear starts at
    // the input's fade), -1 when none runs.
    int flushPosition = -1;
    int flushFadeSamples = 480;
    bool flushClearPending = false; // the line is still to be cleared where the echoes have faded out

    FilterSettings highPass;
    FilterBank highPassFilters;
    FilterSettings lowPass;
    FilterBank lowPassFilters;
    bool exactMath = FastMath::kExactByDefault;

    std::vector<DelayRing> lines; // one per channel, read like a framework line of lineCapacity + 2 slots

    // The smoothers' trajectories over one block (one row each; four rows per tap slot in use).
    static constexpr int kLengthRow = 0, kBarRow = 1, kDepthRow = 2, kSaturationRow = 3, kEnableRow = 4, kFeedbackRow = 5,
                         kTapGainRow = 6, kInputGainRow = 7, kFirstTapRow = 8, kRowsPerTap = 4;
    juce::AudioBuffer<float> trajectories;

    // The fast path's feedback filters (the two banks' coefficients, their own history) and its
    // work rows: total and modulated delay, each tap's delay, per channel the tap sum and the
    // feedback signal, then a tap's level and pan gain and the faded input while they glide.
    BiquadKernels::StereoSection fastHighPass, fastLowPass;
    static constexpr int kTotalDelayRow = 0, kModulatedDelayRow = 1, kFirstTapDelayRow = 2;
    static constexpr int kFirstSumRow = kFirstTapDelayRow + static_cast<int> (kMaxTaps), kFirstFeedbackRow = kFirstSumRow + 2;
    static constexpr int kLevelPanRow = kFirstFeedbackRow + 2, kFadedInputRow = kLevelPanRow + 1, kWorkRows = kFadedInputRow + 1;
    juce::AudioBuffer<float> work;

    LFO modulationLfo;
    juce::AudioBuffer<float> lfoBuffer;

    NotificationQueue& notifications;
    float lastPostedCycleLength = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Delay)
};

static_assert (sizeof (Delay::DelayTapParameters) == 16);
