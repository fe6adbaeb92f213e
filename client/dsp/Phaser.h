#pragma once

#include "BiquadFilter.h"
#include "BlockSmoother.h"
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
    int direction = 0;              // 0 "Up", 1 "Down"
    float rate = 0.1f;              // Hz; replaced by the tempo-derived rate
    std::uint64_t notchCount = 4;   // 1 to 12
    float mix = 0.5f;               // 0 to 1
    float lowerFrequency = 100.0f;  // Hz
    float upperFrequency = 18000.0f;
    float stereoSpread = 0.0f;
    float feedback = 0.0f;
};

// Tempo-synchronised endless phaser.
//
// Each notch is an all-pass biquad blended with its own input by a soft window. A sawtooth LFO
// sweeps the all-pass frequency from the lower to the upper frequency (or back, for "Down") along
// an exponential curve, and the window fades the notch in after the start of its sweep and out
// before the end. The active notches are spread evenly in phase so that new ones keep appearing
// at one end while old ones vanish at the other. Notches that leave the active list fade out
// first; a direction change waits until a switch level has decayed, then swaps the sweep shape
// and re-aligns the notches.
//
// Audio thread only. UpdateParameters runs before each process; the tempo, the idle flag and the
// enable fade target are written by the audio graph.
class Phaser : public juce::dsp::ProcessorBase
{
public:
    static constexpr std::size_t kMaxNotches = 12;
    static constexpr std::size_t kInlineChannels = 2;

    // Window that is near 0 at both ends of the cycle and near 1 in between.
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

    Phaser() = default;
    ~Phaser() override = default;

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept override;
    // Clears the notch filters and releases the scratch buffers: prepare again before processing.
    // LFO phases and notch fades survive.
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
    void UpdateParameters (const PhaserParameters& parameters) noexcept;
    // Aligns the LFO phases of the second and later active notches with the first one.
    void SyncNotches() noexcept;

    std::size_t GetActiveNotchCount() const noexcept { return activeNotches.size(); }
    const Notch& GetActiveNotch (std::size_t position) const noexcept { return *activeNotches[position]; }
    bool IsDirectionSwitchPending() const noexcept { return directionSwitchPending; }
    float GetSwitchLevel() const noexcept { return switchLevel; }
    int GetDirection() const noexcept { return direction; }

    // Owned by the audio graph.
    bool idle = true;
    float tempo = 120.0f;  // beats per minute
    float enableFadeTarget = 0.0f;
    BlockSmoother enableFade { 0.1f };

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
