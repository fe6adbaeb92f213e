#pragma once

#include "BiquadFilter.h"
#include "BiquadKernels.h"

#include <juce_dsp/juce_dsp.h>

#include <atomic>

// Measures how loud the low end of the finished signal is, block by block, for the television's
// picture shake: the block is copied, low-passed at 250 Hz (filter state carried across blocks)
// and its peak magnitude is published. The audio is never changed.
//
// process runs on the audio thread; GetLevel may be called from any thread (the OpenGL render
// thread reads it once per frame).
class TvMetering : public juce::dsp::ProcessorBase
{
public:
    TvMetering();
    ~TvMetering() override;

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    // Measures the block; the block itself is only read.
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept override;
    // process while someone watches the level, else nothing; watched again, the meter starts from
    // a clean filter history, not from the one it had when it was last watched.
    void ProcessWhileWatched (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;
    void reset() noexcept override;

    // Linear peak amplitude of the last block's low end (0 or more; about 1 at full scale).
    float GetLevel() const noexcept { return level.load(); }

    // Whoever shows the level says so while it does (any thread); the audio thread only measures
    // while someone watches, so a closed window costs nothing.
    void AddViewer() noexcept { viewers.fetch_add (1); }
    void RemoveViewer() noexcept { viewers.fetch_sub (1); }
    bool IsWatched() const noexcept { return viewers.load (std::memory_order_relaxed) > 0; }

    static constexpr double kLowPassFrequency = 250.0;
    static constexpr double kLowPassQuality = 0.7;

private:
    BiquadFilter lowPass;
    // A channel pair runs through the same low-pass side by side (BiquadKernels), with its own
    // history; more channels go through the filter itself.
    BiquadKernels::StereoSection pairLowPass;
    juce::AudioBuffer<float> workBuffer;
    std::atomic<float> level { 0.0f };
    std::atomic<int> viewers { 0 };
    bool measuring = false; // audio thread: the last block was measured

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TvMetering)
};
