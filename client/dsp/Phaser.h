#pragma once

#include "BiquadFilter.h"
#include "BlockSmoother.h"
#include "Bypassable.h"
#include "FloatMemo.h"
#include "LFO.h"
#include "SmallVector.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cstdint>
#include <vector>

// Settings record the audio graph fills before every block.
struct PhaserParameters
{
    int direction = 0;             // 0 "Up", 1 "Down"
    float rate = 0.1f;             // Hz; not read: the sweep rate follows the tempo
    std::uint64_t notchCount = 4;  // 1 to 12
    float mix = 0.5f;              // 0 to 1
    float lowerFrequency = 100.0f; // Hz
    float upperFrequency = 18000.0f;
    float stereoSpread = 0.0f;
    float feedback = 0.0f;
};

// Tempo-synchronised endless phaser.
//
// The endless rise (or fall) is an illusion that holds only while every notch is silent when its
// sawtooth wraps from one end of the range back to the other: hence a window per notch that is
// shut around the wrap, and the notches an equal part of a cycle apart, so that as many are
// audible at every moment and one enters as another leaves. The rate puts one cycle on K/2 bars
// of the host's tempo, so a new notch enters every half bar whatever the notch count K. The
// sweep is bent exponentially because a linear one would spend most of its cycle in the top
// octaves, where a notch is hardly heard.
//
// Changes must not click: notches added or dropped by a new count fade in and out over about
// half a second, and a new direction is held back until the switch level has decayed (about
// 0.92 / K s) and then applied to all notches at once, so that a burst of changes makes one swap;
// the jump of each notch's frequency at the swap is left to the all-pass filters' glide.
//
// Audio thread only. ApplyParameters runs before each process; the tempo and the bypass state
// (SetEnabled, idle) are written by the audio graph.
class Phaser : public juce::dsp::ProcessorBase,
               public Bypassable
{
public:
    static constexpr std::size_t kMaxNotches = 12;    // the densest count a setting may ask for
    static constexpr std::size_t kInlineChannels = 2; // stereo without touching the heap

    // A notch's window: a steep tanh of a sine whose positive half spans 0.91 of a cycle, so that
    // it rises through 0.5 just after the sweep starts (x = 0.058), falls just before it ends
    // (x = 0.967) and is shut across the sawtooth's wrap, where the frequency jumps.
    static float SoftSquareModulator (float x) noexcept;
    // The angles (3.4557521 x - 0.2) between which the window is exactly 1: 50 sin (angle) stays
    // at 12.3 or more there, far into the range where single-precision tanh is 1.
    static constexpr float kSoftSquareFlatFrom = 0.25f;
    static constexpr float kSoftSquareFlatTo = 2.89f;

    // Test switch: the sweep's exponential curve and the filters' glide coefficients through the
    // library functions (exact) or through the faster polynomials (the default).
    void SetExactMath (bool shouldUseExactMath) noexcept;

    struct Notch
    {
        SmallVector<LFO, kInlineChannels> sweepLfos;
        SmallVector<LFO, kInlineChannels> windowLfos;
        SmallVector<BiquadFilter, kInlineChannels> allPassFilters;
        bool fadingOut = false;
        float fade = 0.0f;
    };

    Phaser()
        : Bypassable (BypassRules::kPhaser)
    {
    }
    ~Phaser() override = default;

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept override;
    // Called when the host releases resources: clears the notch filters and gives the scratch
    // memory back, so that a plug-in left unused holds none; prepare must come before the next
    // process. LFO phases and notch fades survive, so the sweep resumes where it was.
    void reset() override;

    // Clears the notch filters and the feedback memory without touching the scratch buffers, the
    // LFO phases or the fades: the recovery after non-finite samples got into the loop.
    void ClearFilterState() noexcept;

    // For a silent block once the notches have rung out: LFOs, glides and fades move on exactly as
    // process would move them, but the notch chains do not run, so the block stays as it is.
    void Rest (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;
    // The largest magnitude in the notch filters' memory and the feedback path.
    float StatePeak() const noexcept;

    // Applies the graph's record: notch count, direction, mix, range, spread, feedback, and the
    // tempo-derived rate and phase offsets of every active notch.
    void ApplyParameters (const PhaserParameters& parameters) noexcept;
    // Gives every active notch the first one's LFO phase. Their phase offsets hold the even
    // spacing only while the phases agree: a notch that joins later starts from its own phase
    // and would bunch up with its neighbours.
    void SyncNotches() noexcept;

    std::size_t GetActiveNotchCount() const noexcept { return activeNotches.size(); }
    const Notch& GetActiveNotch (std::size_t position) const noexcept { return *activeNotches[position]; }
    bool IsDirectionSwitchPending() const noexcept { return directionSwitchPending; }
    float GetSwitchLevel() const noexcept { return switchLevel; }
    int GetDirection() const noexcept { return direction; }

    // Written by the audio graph before every block.
    float tempo = 120.0f; // beats per minute

private:
    static LFO::Function SweepShapeFor (int direction) noexcept;

    // The block when every channel shares channel 0's sweeps and coefficients (spread 0) and the
    // fast maths is on: the glides and coefficients of all notches are computed chunk by chunk
    // with the vectorised kernels, then both channels run their notch chains side by side.
    // Returns the switch level the block ends at.
    float ProcessShared (const juce::dsp::AudioBlock<float>& block, std::size_t numChannels, float lo, float hi, float q,
                         float notchFadeSamples, float switchSamples, float switchTarget) noexcept;

    int direction = 0;
    std::uint64_t notchCount = 1;
    float mix = 0.5f;
    float lowerFrequency = 100.0f;
    float upperFrequency = 18000.0f;
    float stereoSpread = 0.0f;
    float feedback = 0.0f;
    float sampleRate = 48000.0f;

    // Mix and feedback glide to each new value instead of stepping where a block starts; the
    // first values after prepare are taken at once.
    BlockSmoother mixGlide { BlockSmoother::kSettingGlideSeconds };
    BlockSmoother feedbackGlide { BlockSmoother::kSettingGlideSeconds };
    bool takeSettingsAtOnce = true;

    bool directionSwitchPending = true;
    float switchLevel = 0.0f;

    // What the active notches' LFOs were last set up for: ApplyParameters sets them up again only
    // when one of these moves (none: not since prepare).
    struct LfoLayout
    {
        std::size_t notches = 0;
        std::uint64_t count = 0;
        float rate = 0.0f, spread = 0.0f;
    };
    LfoLayout lfoLayout;

    // The base-2 logarithm of the sweeps' curve base, kept from block to block.
    FloatMemo<double> log2Of;
    std::vector<float> lastWet;

    std::array<Notch, kMaxNotches> notches;
    SmallVector<Notch*, kMaxNotches> activeNotches;

    juce::AudioBuffer<float> sweepBuffer;
    juce::AudioBuffer<float> windowBuffer;
    // Each active notch's coefficients over one block (kMaxNotches rows of maxBlockSize).
    std::vector<BiquadFilter::Coefficients> notchCoefficients;
    std::size_t maxBlockSize = 0;

    // ProcessShared's scratch: each notch's glided frequencies and coefficient ratios over one
    // chunk, its fade over the block for every channel, and the enable fade's gains.
    static constexpr std::size_t kChunk = 64;
    std::vector<float> glidedFrequencies;
    std::vector<double> ratiosB0, ratiosB1, ratiosB2;
    std::vector<float> fadeTracks;
    std::vector<float> enableGains;
    std::vector<float> mixGains, feedbackGains; // the mix and feedback glides over one block

    bool exactMath = FastMath::kExactByDefault;
    bool resting = false; // within Rest: the notch chains are skipped
};
