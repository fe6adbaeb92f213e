#pragma once

#include "BlockSmoother.h"
#include "Bypassable.h"
#include "Compressor.h"
#include "CrossoverKernels.h"

#include <juce_dsp/juce_dsp.h>

// Settings record the audio graph fills before every block of the multiband compressor.
struct MultibandCompressorParameters
{
    float lowMidCrossover = 150.53f; // Hz
    float midHighCrossover = 500.0f; // Hz
    BandParameters low;
    BandParameters mid;
    BandParameters high;
};

// Three-band compressor: two fourth-order Linkwitz-Riley crossovers split the signal into low,
// mid and high bands (the low band does not pass the second crossover), each band is compressed
// by its own level with its own Compressor (no dry mix inside), and the band sum is crossfaded
// with the input by an enable fade.
//
// The audio graph applies the settings and writes the bypass state (SetEnabled, idle) between
// blocks. Audio thread only; process allocates nothing.
class MultibandCompressor : public juce::dsp::ProcessorBase,
                            public Bypassable
{
public:
    MultibandCompressor();
    ~MultibandCompressor() override;

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    // In place on a stereo block.
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept override;
    // Resets the three band compressors; crossovers, buffers and the fade keep their state.
    void reset() noexcept override;

    // Takes the graph's record; the crossovers and bands follow it from the next process.
    void ApplyParameters (const MultibandCompressorParameters& newParameters) noexcept { parameters = newParameters; }

    // Clears the crossovers' state as well as the band compressors': the recovery after
    // non-finite samples got into the filters.
    void ClearFilterState() noexcept;

    // Test switch: with exact math the original sample-by-sample path and the band compressors'
    // exact path (see Compressor::SetExactMath); without (the default), block stages several
    // samples at a time and the three band envelopes followed side by side.
    void SetExactMath (bool shouldUseExactMath) noexcept;

    // For a silent block once every band is at rest (see Compressor::Rest).
    void Rest (std::size_t numSamples) noexcept;
    // Every band compressor at rest and the crossovers' memory below level.
    bool IsAtRest (float level) const noexcept;

private:
    using Crossover = juce::dsp::LinkwitzRileyFilter<float>;

    void ProcessExact (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;
    void ProcessFast (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;
    // Both crossovers through the framework filters, channel by channel and sample by sample
    // (the exact path, and blocks of more than two channels).
    void SplitSampleBySample (const juce::dsp::AudioBlock<float>& block, std::size_t numChannels, std::size_t numSamples) noexcept;

    MultibandCompressorParameters parameters;

    Crossover lowMidCrossover;
    Crossover midHighCrossover;
    // The fast path's crossovers (the same filters, computed side by side), with their own state.
    CrossoverKernels::Split split;
    double sampleRate = 48000.0;

    juce::AudioBuffer<float> lowBand;
    juce::AudioBuffer<float> midBand;
    juce::AudioBuffer<float> highBand;
    juce::AudioBuffer<float> dryBuffer;

    Compressor lowCompressor { false };
    Compressor midCompressor { false };
    Compressor highCompressor { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MultibandCompressor)
};
