#pragma once

#include "BiquadFilter.h"
#include "BiquadKernels.h"
#include "BlockSmoother.h"
#include "Bypassable.h"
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
    int mode = 0; // 0 "Simple", 1 "Two-Tap", 2 "Simple (early)", 3 "Ping-Pong"
    bool tempoSync = true;
    float syncedLength = 0.5f;   // fraction of a four-beat bar, 0.125 to 1
    float unsyncedLength = 0.5f; // likewise, used when tempo sync is off
    float cycleScale = 1.0f;     // 1 or 0.875
    float feedback = 0.0f;
    float modulationDepth = 0.0f;      // 0 to 1: up to ±2 % sweep of the total delay
    float modulationRateFactor = 0.0f; // 0 to 1: 0.01 to 0.4 Hz
    float tone = 0.0f;                 // 0 to 1: feedback saturation and band limits
    float wetLevel = 0.0f;
    float cycleBars = 1.0f;   // 1 or 2
    float stereoWidth = 1.0f; // 0.2 to 1
};

// Tape-like multi-tap delay.
//
// The taps only listen: they read the line at fractions of the cycle D, while what is written
// back is read at D itself, so the rhythm of a pattern repeats once per cycle whichever taps it
// has, and changing the pattern never changes how fast the echoes die away. The loop's character
// sits in what is written back, not in the taps: one tone control drives the saturation and both
// filters together, so that a darker setting also makes every repeat dirtier and thinner, as
// successive generations on tape do.
//
// Patterns change while audio runs, so taps are keyed and pooled: the controller registers,
// updates and removes only the keys that differ between two patterns, a tap that stays keeps
// its slot and glides, and a slot is reused only after its tap has faded below hearing. Every
// smoother replays one trajectory for all channels of a block, so the two sides of a gliding tap
// move together and the stereo picture does not smear.
//
// Audio thread only. process allocates nothing; registering a new tap inserts one node into the
// registered-tap map (its buckets are reserved in prepare). The only data leaving the delay are
// CycleLengthDidChange notifications.
class Delay : public juce::dsp::ProcessorBase,
              public Bypassable
{
public:
    // A pattern has at most four taps: the pool holds an outgoing and an incoming one with room.
    static constexpr std::size_t kMaxTaps = 12;
    // Tap level, time and fade glides: a moved tap bends in pitch like tape instead of clicking.
    static constexpr float kTapSmoothingSeconds = 0.2f;
    // The longest cycle (two bars) at 48 BPM; at slower tempos the cycle is clamped to it.
    static constexpr float kMaximumDelaySeconds = 10.0f;
    // Room for a tap at the full delay swept by kMaxModulationSweep.
    static constexpr float kLineHeadroom = 1.02f;
    // -80 dB: a tap faded below it is inaudible, so its slot can be reused without a click.
    static constexpr float kRecycleThreshold = 0.0001f;
    // The wow at full modulation depth, as a fraction of the delay (the scenes leave it off).
    static constexpr float kMaxModulationSweep = 0.02f;
    // The tape path's loss per pass: with the scenes' strongest feedback (0.8309) and the tone at 0
    // each repeat is still about 4 dB quieter than the one before, so the loop always dies away.
    static constexpr float kFeedbackPathGain = 0.77f;
    static constexpr float kFlushFadeSeconds = 0.01f;

    // One tap's settings; the value type of the tap patterns.
    struct DelayTapParameters
    {
        float time = 0.0f;   // fraction of the total delay D, 0 to 1
        bool stereo = false; // pan follows the stereo width
        float pan = 0.0f;    // −1 left, 0 centre, +1 right
        float level = 0.0f;  // linear gain

        // What the pattern diff asks is whether a tap would sound different. The stereo flag is
        // left out: no two patterns give one key the same time, pan and level with another flag.
        bool operator== (const DelayTapParameters& other) const noexcept
        {
            return juce::exactlyEqual (time, other.time) && juce::exactlyEqual (pan, other.pan) && juce::exactlyEqual (level, other.level);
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

    // Gives key a slot from the pool, fading in from silence; a key already registered is
    // updated instead. With every slot in use the call is dropped: a slot is never taken from a
    // tap that may still be heard, and the pool never grows on the audio thread.
    void RegisterTap (int key, const DelayTapParameters& parameters);
    // New settings for a registered tap, to which it glides. A tap that was fading out comes back
    // in its own slot, from where its fade had got to. Unknown keys: nothing.
    void UpdateTap (int key, const DelayTapParameters& parameters) noexcept;
    // Fades a registered tap out; its slot returns to the pool only once the fade is below
    // kRecycleThreshold. Unknown keys: nothing.
    void RemoveTap (int key) noexcept;

    // Takes the graph's settings for the next process. A stereo tap's pan becomes sign (pan) x
    // width: the width narrows the pattern's picture but, its range starting at 0.2, never moves
    // a tap to the centre or across it.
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
    // Total delay D in samples for the current settings, unsmoothed.
    float GetTargetDelayInSamples() const noexcept;

    std::size_t GetNumRegisteredTaps() const noexcept { return registeredTaps.size(); }
    std::size_t GetNumFreeTaps() const noexcept { return freeTaps.Size(); }
    // The slot registered under key, or nullptr.
    const DelayTap* FindTap (int key) const noexcept;

    // Written by the audio graph before every block.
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
    // The total delay as a fraction of the bar: the synced or the unsynced length.
    float LengthFraction() const noexcept { return settings.tempoSync ? settings.syncedLength : settings.unsyncedLength; }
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

    DelayParameters settings; // the graph's record as last applied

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
    static constexpr int kLengthRow = 0, kBarRow = 1, kDepthRow = 2, kSaturationRow = 3, kEnableRow = 4, kFeedbackRow = 5, kTapGainRow = 6,
                         kInputGainRow = 7, kFirstTapRow = 8, kRowsPerTap = 4;
    juce::AudioBuffer<float> trajectories;
    // What each row still holds of its smoother's resting value (see BlockSmoother::fill).
    std::array<BlockSmoother::HeldRow, kFirstTapRow + kRowsPerTap * kMaxTaps> heldRows {};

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
