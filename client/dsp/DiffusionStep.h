#pragma once

#include "DelayRingGroup.h"
#include "FastMath.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <vector>

/** One diffusion stage of the reverb: N short delay lines of random lengths spread evenly over
    [0, maximum delay], followed by a scaled Hadamard mix of the N channels.

    Works block by block: the size glide is computed once for all lines, each line writes the
    whole block into its ring and reads it back (one copy while the delay stands still), and the
    mix runs over whole channels.

    Every prepare draws new lengths (see ReverbRandom); reset clears the lines and keeps them.
    Runs on the audio thread; process allocates nothing. */
template <size_t N>
class DiffusionStep : public juce::dsp::ProcessorBase
{
public:
    /** maximumDelayMs is the upper end of the length range; the second argument has no effect. */
    explicit DiffusionStep (float maximumDelayMs, float unused = 0.0f);
    ~DiffusionStep() override = default;

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept override;
    void reset() noexcept override;

    /** One block with the lines' input and the mix's output apart: inputs[c] enters line c (no
        inputs: the block was written through InputSlots already), outputs[k] receives mix output k.
        Inputs and outputs may be the same memory, but an output must not be another stage's
        line that this one reads. */
    void Process (const float* const* inputs, float* const* outputs, std::size_t numChannels, std::size_t numSamples) noexcept;

    /** Where the next block of numSamples samples enters each line, when it lies in one piece in
        every line's memory (else false): a stage before this one can mix straight into them, and
        this one's Process then takes no inputs, which saves copying the block into the lines. */
    bool InputSlots (std::size_t numSamples, std::array<float*, N>& slots) noexcept;

    // The largest magnitude in the lines.
    float StatePeak() const noexcept { return lines.Peak(); }

    /** Fraction of each line's full length that is used; glides with a 0.1 s time constant. */
    void SetSizeTarget (float newSizeTarget) noexcept { sizeTarget = newSizeTarget; }
    float GetSizeCurrent() const noexcept { return sizeCurrent; }

    /** Full length T of line c in samples (the framework line's size). */
    int GetLineLength (size_t channel) const noexcept;

    const juce::dsp::Matrix<float>& GetMixingMatrix() const noexcept { return mixingMatrix; }

    static constexpr float kSizeGlideSeconds = 0.1f;
    static constexpr double kReadGlideSeconds = 0.002;

    // Test switch: the mix summed term by term in order (exact) or with the vectorised kernel,
    // whose fused multiply-adds round differently (the default).
    void SetExactMath (bool shouldUseExactMath) noexcept { exactMath = shouldUseExactMath; }

private:
    // The block enters the lines: from inputs, or already written there through InputSlots.
    void Push (const float* const* inputs, std::size_t numSamples) noexcept;
    // After the push, line c's block read at one whole delay k: in place in the ring, or copied
    // into `delayed` where it wraps.
    const float* ReadWhole (size_t c, std::size_t numSamples, int k) noexcept;

    float sampleRate = 48000.0f;
    float minimumDelayMs = 0.0f;
    float maximumDelayMs;
    float sizeTarget = 0.65f;
    float sizeCurrent = 0.65f;
    float sizeStep = 1.0f / (kSizeGlideSeconds * 48000.0f); // one step of the size glide, per sample
    DelayRingGroup<N> lines;
    juce::dsp::Matrix<float> mixingMatrix { N, N };
    std::array<float, N * N> mixingCoefficients {}; // the same, row after row, for the mix kernel
    bool mixHasHadamardZeros = false;               // its zeros where the kernel knows them
    juce::AudioBuffer<float> delayed;               // the lines' outputs of one block, the mix's input
    std::vector<float> sizes;                       // the size glide over one block
    bool exactMath = FastMath::kExactByDefault;
    // Where each line is read, in samples: the whole-sample delay of the size, followed by a short
    // glide so that a moving size reads between samples instead of jumping from one to the next.
    std::array<double, N> readPositions {};
    // The size at which every line's read position rests on its whole delay (settledDelays), or
    // -1 while any glides.
    float settledSize = -1.0f;
    std::array<int, N> settledDelays {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DiffusionStep)
};
