#pragma once

#include "BiquadFilter.h"
#include "BlockSmoother.h"
#include "DelayRing.h"
#include "LFO.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cstdint>
#include <vector>

// Feedback delay network of the reverb's tail: N modulated delay lines of 75 to 200 ms whose
// outputs are low-passed, high-passed, scaled by the feedback gain and mixed by a Householder
// reflection (I − 2vvᵀ, v a random positive unit vector) before being added to the input and
// written back. The output is what enters the lines.
//
// Line lengths come from a per-instance seed counter that every prepare advances by N, so the
// first prepare of every instance gives the same lengths and each further prepare a new set.
// The settings are plain fields written by the reverb before every block. Audio thread only;
// process allocates nothing.
//
// The lines are at least 75 ms long, so a block is worked in runs of samples whose reads only
// reach samples written before the run (normally the whole block): all reads of the run first,
// then the two filters over all lines sample by sample (the lines side by side, so the
// recursions overlap), the feedback matrix, and the writes. Every value is computed with the same
// operations in the same order as sample-by-sample processing.
template <std::size_t N>
class FDN : public juce::dsp::ProcessorBase
{
public:
    FDN();
    ~FDN() override = default;

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept override;
    void reset() noexcept override;

    // Moves the modulation LFOs on by numSamples, as process would (see LFO::Skip).
    void Rest (std::size_t numSamples) noexcept;
    // The largest magnitude in the lines and the filters' memory.
    float StatePeak() const noexcept;

    // Test switch for the filters' glide coefficients (see BiquadFilter::SetExactMath).
    void SetExactMath (bool shouldUseExactMath) noexcept
    {
        lowPass.SetExactMath (shouldUseExactMath);
        highPass.SetExactMath (shouldUseExactMath);
        exactMath = shouldUseExactMath;
    }

    // Delay of line c in samples (before size and modulation) and its full length T.
    float GetLineDelay (std::size_t channel) const noexcept { return lineDelays[channel]; }
    int GetLineLength (std::size_t channel) const noexcept { return lines[channel].GetLength(); }
    std::uint64_t GetSeedCounter() const noexcept { return seedCounter; }
    const juce::dsp::Matrix<float>& GetFeedbackMatrix() const noexcept { return feedbackMatrix; }

    float feedbackGain = 0.9f;
    float lowPassQuality = 0.2f;
    float lowPassFrequency = 8000.0f; // Hz
    float highPassQuality = 0.3f;
    float highPassFrequency = 20.0f; // Hz
    float modulationDepthCurrent = 0.1f;
    float modulationDepthTarget = 0.1f; // 0 to 1: up to 300 samples of sweep
    float modulationRate = 0.1f;        // Hz
    float sizeCurrent = 0.8f;
    float sizeTarget = 0.8f;

    static constexpr float kMinimumDelayMs = 75.0f;
    static constexpr float kMaximumDelayMs = 200.0f;
    static constexpr int kModulationRoom = 300; // extra samples per line for the sweep
    static constexpr float kGlideSeconds = 0.1f;

private:
    void ProcessRun (const juce::dsp::AudioBlock<float>& block, std::size_t start, std::size_t length, std::size_t numChannels) noexcept;
    // The run's filters, gain and matrix with the scalar-order arithmetic (the exact path).
    void FilterAndMixExactly (std::size_t start, std::size_t length) noexcept;

    std::uint64_t seedCounter = 10;
    float sampleRate = 48000.0f;
    std::array<DelayRing, N> lines;
    std::array<float, N> lineDelays {};
    std::array<LFO, N> lfos;
    juce::AudioBuffer<float> modulationBuffer;
    juce::AudioBuffer<float> delayBuffer; // every line's delay over the block
    std::vector<float> frames;            // one run's values, frame by frame (N per frame)
    std::vector<float> mixed;             // the matrix's output, frame by frame
    // The filters' coefficients, per sample.
    std::vector<BiquadFilter::Coefficients> lowPassCoefficients, highPassCoefficients;
    BiquadFilter lowPass;
    BiquadFilter highPass;

    // Frames are laid out with room for the widest vector, so the kernels can load whole lanes.
    static constexpr std::size_t kStride = (N + 15) / 16 * 16;
    // The fast path's copy of the feedback matrix (row j at j * kStride, zero past N), and its
    // switch.
    std::array<float, N * kStride> paddedMatrix {};
    // The sections' histories of every line, in the rows the fast path's kernel reads and writes
    // in place: the low-pass's x[n-1], x[n-2], y[n-1], y[n-2], then the high-pass's, each row
    // kStride long (line j at j). Both paths keep them here, so no block copies them in and out.
    enum StateRow : std::size_t
    {
        kLowX1,
        kLowX2,
        kLowY1,
        kLowY2,
        kHighX1,
        kHighX2,
        kHighY1,
        kHighY2,
        kStateRows
    };
    std::array<double, kStateRows * kStride> sectionState {};
    double* StateRowOf (StateRow row) noexcept { return sectionState.data() + row * kStride; }
    bool exactMath = FastMath::kExactByDefault;
    // Set for a block whose filters, depth and size were at rest throughout.
    bool constantCoefficients = false;
    juce::dsp::Matrix<float> feedbackMatrix { N, N };

    // The feedback gain glides to each new value instead of stepping where a block starts; the
    // first value after prepare is taken at once.
    BlockSmoother feedbackGainGlide { BlockSmoother::kSettingGlideSeconds };
    std::vector<float> feedbackGains; // over one block
    bool takeGainAtOnce = true;
    bool constantGain = true; // the glide at rest for the whole block

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FDN)
};
