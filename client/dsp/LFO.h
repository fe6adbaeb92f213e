#pragma once

#include "FastMath.h"

#include <juce_dsp/juce_dsp.h>

// Low-frequency control oscillator, one value in [0, 1] per audio sample.
//
// Per sample rather than per block, because what it drives (the phaser's notch frequencies, the
// reverb's and the delay's line lengths) would step audibly at every block boundary otherwise.
// The phase is a double: at the phaser's slowest rates the step per sample is a few millionths,
// which a float phase near 1 would round by up to a percent, and the sweep would drift off the
// beat. A value is a plain function of the phase, so owners keep one LFO per channel (copied by
// value, a few fields each) and give each its own phase offset for a stereo spread; LFOs started
// together stay in step, which FillInStep uses.
class LFO : public juce::dsp::ProcessorBase
{
public:
    // Shape and easing functions map x in [0, 1] to [0, 1].
    using Function = float (*) (float);
    // A shape applied to a run of values in place: a vectorised copy of a modulation function.
    using BlockFunction = void (*) (float*, std::size_t) noexcept;

    struct Modulation
    {
        static float Sine (float x) noexcept;        // 0.5 - 0.5 cos(2 pi x)
        static float Saw (float x) noexcept;         // x
        static float SawInverted (float x) noexcept; // 1 - x
        static float Triangle (float x) noexcept;    // 2x rising, then 2(1 - x) falling
    };

    struct Easing
    {
        static float Linear (float x) noexcept; // x
    };

    LFO() = default;
    ~LFO() override = default;

    // Stores the sample rate.
    void prepare (const juce::dsp::ProcessSpec& spec) override;
    // Fills channel 0 of the block with one value per sample; other channels are left untouched.
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept override;
    // Does nothing: the phase is kept, so that a reset of the owning effect (after a gap, or when
    // the host releases resources) does not throw its sweeps back to their start.
    void reset() noexcept override;

    // Advances the phase by one sample and returns the value there.
    float NextValue() noexcept;

    // numSamples calls of NextValue into out, with the built-in shapes and easing inlined.
    // applyCurve false leaves the exponential curve to the caller: the values are the shape's.
    void FillBlock (float* out, std::size_t numSamples, bool applyCurve = true) noexcept;

    // numSamples calls of NextValue whose values are not needed: only the phase moves.
    void Advance (std::size_t numSamples) noexcept;

    // FillBlock for several LFOs at once; when they share phase, rate and sample rate (LFOs
    // started together) the phase is advanced once for all of them.
    static void FillInStep (LFO* const* lfos, float* const* outs, std::size_t count, std::size_t numSamples,
                            bool applyCurve = true) noexcept;
    // Advance in one step instead of numSamples: the phase may differ from Advance's in its last
    // bits (a few ulps after hours), which no output can show. For a chain at rest.
    void Skip (std::size_t numSamples) noexcept;
    // Skip for several LFOs, the phase moved once for LFOs in step.
    static void SkipInStep (LFO* const* lfos, std::size_t count, std::size_t numSamples) noexcept;
    static bool InStep (const LFO* const* lfos, std::size_t count) noexcept;

    double GetSampleRate() const noexcept { return sampleRate; }

    float rate = 1.0f;        // Hz
    float phaseOffset = 0.0f; // 0 to 1
    double phase = 0.0;       // 0 to 1
    // (base^v - 1) / (base - 1) after shape and easing: spreads a sweep over a frequency range
    // roughly evenly in pitch rather than in hertz (the phaser's sweep uses base 1000).
    bool exponentialCurve = true;
    float curveBase = 100.0f;
    Function modulation = &Modulation::Sine;
    Function easing = &Easing::Linear;
    // The exponential curve through the library's pow when set; otherwise through a
    // double-precision polynomial that almost always gives the same float (tests compare both).
    bool exactMath = FastMath::kExactByDefault;
    // When set (and exactMath is off), shapes whole chunks instead of calling modulation per
    // sample; it must compute the same function to within float rounding.
    BlockFunction blockModulation = nullptr;

private:
    double sampleRate = 48000.0;
};
