#pragma once

#include "BiquadFilter.h"
#include "BlockSmoother.h"
#include "Bypassable.h"
#include "DiffusionStep.h"
#include "FDN.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <vector>

// Settings record the audio graph fills before every block of the reverb.
struct ReverbParameters
{
    float networkFeedbackGain = 0.9f;
    float networkSizeTarget = 0.8f;
    float diffusionSizeTarget = 0.65f;
    float mix = 0.5f;
    float networkModulationDepthTarget = 0.1f;
    float networkModulationRate = 0.1f; // Hz
    float earlyGain = 0.75f;
    float networkLowPassQuality = 0.2f;
    float networkLowPassFrequency = 8000.0f; // Hz
    float networkHighPassQuality = 0.3f;
    float networkHighPassFrequency = 20.0f; // Hz
    float earlyHighPassQuality = 0.3f;
};

// Stereo reverb.
//
// The two sides are diffused apart and only the tail is shared: each input side has its own chain
// of diffusion stages, so that early reflections stay on the side of what made them, and only the
// feedback network mixes all twelve channels, whose different line lengths keep the two halves of
// the tail decorrelated and the tail wide. The early signal is tapped from the chains while the
// echoes are still thickening (after stages 1 to 3), before they turn into a wash, and is
// high-passed because it sits close to the dry signal and would only thicken its bass; its level
// is set apart from the tail's (the third macro drives it).
//
// The audio graph writes the settings and the bypass state (SetEnabled, idle) between blocks and
// calls reset once when the reverb goes idle. Audio thread only; process allocates nothing.
class Reverb : public juce::dsp::ProcessorBase,
               public Bypassable
{
public:
    Reverb();
    ~Reverb() override;

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    // In place on a stereo block (channel 0 left, channel 1 right).
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept override;
    // Clears every line, filter and buffer but keeps their lengths and sizes: nothing is allocated,
    // so the graph can flush the reverb on the audio thread and process again in the same block.
    // Sets the was-reset flag, which lets the graph reset an idle reverb only once.
    void reset() noexcept override;

    void ApplyParameters (const ReverbParameters& parameters) noexcept;

    // Test switch for the filters' glide coefficients (see BiquadFilter::SetExactMath).
    void SetExactMath (bool shouldUseExactMath) noexcept
    {
        network.SetExactMath (shouldUseExactMath);
        earlyHighPass.SetExactMath (shouldUseExactMath);
        for (auto* stage : stages)
            stage->SetExactMath (shouldUseExactMath);
    }

    bool WasReset() const noexcept { return wasReset; }

    // For a silent block once the tail has died away: the network's LFOs move on as process would
    // move them; the lines, whose content is below hearing, stay as they are.
    void Rest (std::size_t numSamples) noexcept { network.Rest (numSamples); }
    // The largest magnitude in every line and filter memory.
    float StatePeak() const noexcept;

    const DiffusionStep<6>& GetDiffusionStep (std::size_t index) const noexcept { return *stages[index]; }
    const FDN<12>& GetNetwork() const noexcept { return network; }

    static constexpr std::size_t kStagesPerSide = 4;
    static constexpr std::size_t kChannelsPerSide = 6;       // the network's twelve lines are both sides' six
    static constexpr double kEarlyHighPassFrequency = 200.0; // keeps the early reflections out of the bass
    static constexpr double kInputFadeSeconds = 0.01;        // hides the step into emptied lines, too short to hear as a fade
    // Longer at every stage, so each stage spreads what the one before made over a wider time.
    static constexpr std::array<float, kStagesPerSide> kStageMaximumDelaysMs { 100.0f, 175.0f, 250.0f, 325.0f };

private:
    bool wasReset = false;

    DiffusionStep<6> left1 { kStageMaximumDelaysMs[0] }, left2 { kStageMaximumDelaysMs[1] }, left3 { kStageMaximumDelaysMs[2] },
        left4 { kStageMaximumDelaysMs[3] };
    DiffusionStep<6> right1 { kStageMaximumDelaysMs[0] }, right2 { kStageMaximumDelaysMs[1] }, right3 { kStageMaximumDelaysMs[2] },
        right4 { kStageMaximumDelaysMs[3] };
    // Left stages 0..3, then right stages 0..3.
    std::array<DiffusionStep<6>*, 2 * kStagesPerSide> stages { &left1, &left2, &left3, &left4, &right1, &right2, &right3, &right4 };
    FDN<12> network;

    juce::AudioBuffer<float> dryBuffer;
    juce::AudioBuffer<float> workBuffer;
    juce::AudioBuffer<float> wetBuffer;
    juce::AudioBuffer<float> gainBuffer; // the crossfade's gain of each frame, then the mix glide's

    BiquadFilter earlyHighPass;

    float mix = 0.5f;
    float earlyGain = 0.75f;
    float earlyHighPassQuality = 0.3f;

    double sampleRate = 48000.0;

    // Mix and early gain glide to each new value instead of stepping where a block starts (both
    // stepped once per sample frame, like the fade); the first values after prepare are taken at
    // once.
    BlockSmoother mixGlide { BlockSmoother::kSettingGlideSeconds };
    BlockSmoother earlyGainGlide { BlockSmoother::kSettingGlideSeconds };
    std::vector<float> earlyGains; // the early gain over one block
    bool takeSettingsAtOnce = true;

    // After a reset the lines are empty: the input entering them fades in over kInputFadeSeconds,
    // or the first reflections of whatever plays at that moment would start with a step.
    int inputFadeSamples = 480;
    int inputFadeDone = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Reverb)
};
