#include "LFO.h"

#include "FastMath.h"
#include "SweepKernels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace
{
// fmod (x, 1) with the two common cases done without the library call; the results are the same
// (for 1 <= x < 2, x - 1 is exact).
inline double WrapUnit (double x) noexcept
{
    if (x >= 0.0 && x < 1.0)
        return x;
    if (x >= 1.0 && x < 2.0)
        return x - 1.0;
    return std::fmod (x, 1.0);
}
} // namespace

float LFO::Modulation::Sine (float x) noexcept
{
    return 0.5f - 0.5f * std::cos (juce::MathConstants<float>::twoPi * x);
}

float LFO::Modulation::Saw (float x) noexcept
{
    return x;
}

float LFO::Modulation::SawInverted (float x) noexcept
{
    return 1.0f - x;
}

float LFO::Modulation::Triangle (float x) noexcept
{
    return x < 0.5f ? 2.0f * x : 2.0f * (1.0f - x);
}

float LFO::Easing::Linear (float x) noexcept
{
    return x;
}

//==============================================================================
void LFO::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
}

void LFO::reset() noexcept
{
}

float LFO::NextValue() noexcept
{
    phase = WrapUnit (phase + rate / sampleRate);
    const auto t = static_cast<float> (WrapUnit (phase + phaseOffset));

    auto value = easing (modulation (t));
    if (exponentialCurve)
        value = (std::pow (curveBase, value) - 1.0f) / (curveBase - 1.0f);

    return value;
}

namespace
{
constexpr std::size_t kChunk = 64;

// The vectorised form of the LFO's shape: a plain one with linear easing.
std::optional<SweepKernels::Shape> KernelShapeOf (const LFO& lfo) noexcept
{
    if (lfo.easing != &LFO::Easing::Linear)
        return std::nullopt;
    if (lfo.modulation == &LFO::Modulation::Triangle)
        return SweepKernels::Shape::Triangle;
    if (lfo.modulation == &LFO::Modulation::Saw)
        return SweepKernels::Shape::Saw;
    if (lfo.modulation == &LFO::Modulation::SawInverted)
        return SweepKernels::Shape::SawInverted;
    return std::nullopt;
}

// shape at the (already advanced) phases of a chunk plus the LFO's offset: the kernel for a plain
// shape (the same operations, so the same values) where the offset is one it wraps, else the
// shape inlined.
template <typename Shape>
void ShapeValues (const LFO& lfo, const double* phases, float* out, std::size_t numSamples, std::optional<SweepKernels::Shape> kernelShape,
                  Shape&& shape) noexcept
{
    const double offset = lfo.phaseOffset;
    if (kernelShape.has_value() && offset >= 0.0 && offset < 1.0)
    {
        SweepKernels::ShapeAt (phases, offset, *kernelShape, out, numSamples);
        return;
    }
    for (std::size_t n = 0; n < numSamples; ++n)
        out[n] = shape (static_cast<float> (WrapUnit (phases[n] + offset)));
}

// NextValue's value for the (already advanced) phases of a chunk.
template <typename Shape>
void ValuesAt (const LFO& lfo, const double* phases, float* out, std::size_t numSamples, bool applyCurve, Shape&& shape) noexcept
{
    if (! lfo.exponentialCurve && lfo.blockModulation != nullptr && ! lfo.exactMath && lfo.easing == &LFO::Easing::Linear)
    {
        // The block modulation takes the wrapped phases: the saw's values.
        ShapeValues (lfo, phases, out, numSamples, SweepKernels::Shape::Saw, [] (float x) { return x; });
        lfo.blockModulation (out, numSamples);
        return;
    }

    ShapeValues (lfo, phases, out, numSamples, KernelShapeOf (lfo), shape);
    if (! lfo.exponentialCurve || ! applyCurve)
        return;

    const float base = lfo.curveBase;
    if (lfo.exactMath)
    {
        for (std::size_t n = 0; n < numSamples; ++n)
            out[n] = (std::pow (base, out[n]) - 1.0f) / (base - 1.0f);
    }
    else
    {
        // base^v as 2^(v log2 base) in double precision: rounds to the same float as the library's
        // single-precision pow all but a vanishing fraction of the time.
        SweepKernels::ExponentialCurve (out, out, numSamples, std::log2 (static_cast<double> (base)), base);
    }
}

void ValuesAt (const LFO& lfo, const double* phases, float* out, std::size_t numSamples, bool applyCurve) noexcept
{
    if (lfo.easing == &LFO::Easing::Linear && lfo.modulation == &LFO::Modulation::Triangle)
        ValuesAt (lfo, phases, out, numSamples, applyCurve, [] (float x) { return x < 0.5f ? 2.0f * x : 2.0f * (1.0f - x); });
    else if (lfo.easing == &LFO::Easing::Linear && lfo.modulation == &LFO::Modulation::Saw)
        ValuesAt (lfo, phases, out, numSamples, applyCurve, [] (float x) { return x; });
    else if (lfo.easing == &LFO::Easing::Linear && lfo.modulation == &LFO::Modulation::SawInverted)
        ValuesAt (lfo, phases, out, numSamples, applyCurve, [] (float x) { return 1.0f - x; });
    else if (lfo.easing == &LFO::Easing::Linear)
        ValuesAt (lfo, phases, out, numSamples, applyCurve, [&lfo] (float x) { return lfo.modulation (x); });
    else
        ValuesAt (lfo, phases, out, numSamples, applyCurve, [&lfo] (float x) { return lfo.easing (lfo.modulation (x)); });
}

// Advances phase by numSamples steps of phase = WrapUnit (phase + increment), keeping every
// intermediate phase in phases when it is not null; the results are those of the steps, bit for
// bit. Within one binade [2^(e-1), 2^e) of the unit interval the phase is a multiple of the
// binade's ulp u, so a sum that stays in the binade rounds the increment to the same multiple k u
// every time (unless the increment lies exactly half way between two multiples: then the rounding
// goes to the even result and depends on the phase). Such a run of steps gives phase + j k u,
// exact in double, without the chain of additions. Steps near the binade's end, a wrap, a tie and
// the unusual (a phase outside [0, 1) or too small to be normal, a negative or large increment) go
// one at a time.
// Step counts 1, 2, ... as doubles, for AdvancePhases' runs: a table rather than a conversion per
// sample, so that the loop writing a run vectorises.
constexpr auto kStepCounts = [] {
    std::array<double, kChunk> counts {};
    for (std::size_t j = 0; j < kChunk; ++j)
        counts[j] = static_cast<double> (j + 1);
    return counts;
}();

// phases, when not null, has room for numSamples <= kChunk phases.
void AdvancePhases (double& phase, double increment, double* phases, std::size_t numSamples) noexcept
{
    jassert (phases == nullptr || numSamples <= kChunk);

    // A phase that stands still (a rate of 0, as a synced rate is without a host tempo): every
    // step gives it back. (Not -0, which the first step would turn into +0.)
    if (juce::exactlyEqual (increment, 0.0) && phase >= 0.0 && phase < 1.0 && ! std::signbit (phase))
    {
        if (phases != nullptr)
            std::fill (phases, phases + numSamples, phase);
        return;
    }

    const bool regular = increment >= 0.0 && increment < 0.5;
    std::size_t n = 0;
    while (n < numSamples)
    {
        std::size_t run = 0;
        double stride = 0.0;
        if (regular && phase >= 0x1p-1022 && phase < 1.0)
        {
            int exponent = 0;
            std::frexp (phase, &exponent); // phase in [2^(exponent - 1), 2^exponent)
            const double top = std::ldexp (1.0, exponent);
            const double ulp = std::ldexp (1.0, exponent - 53);
            const double units = increment / ulp; // exact: ulp is a power of two
            const double whole = std::floor (units);
            const double fraction = units - whole;
            if (! juce::exactlyEqual (fraction, 0.5))
            {
                stride = (fraction < 0.5 ? whole : whole + 1.0) * ulp;
                // Steps whose sum stays below the binade's end: phase + (j - 1) stride + increment
                // < top for j up to the run, with one step of margin for the rounding of this
                // estimate.
                const double room = (top - phase) - increment;
                const double fits = stride > 0.0 ? std::floor (room / stride) : static_cast<double> (numSamples);
                if (fits >= 2.0)
                    run = static_cast<std::size_t> (std::min (fits - 1.0, static_cast<double> (numSamples - n)));
            }
        }

        if (run == 0)
        {
            phase = WrapUnit (phase + increment);
            if (phases != nullptr)
                phases[n] = phase;
            ++n;
            continue;
        }

        if (phases != nullptr)
            for (std::size_t j = 0; j < run; ++j)
                phases[n + j] = phase + kStepCounts[j] * stride;
        phase += static_cast<double> (run) * stride;
        n += run;
    }
}
} // namespace

void LFO::FillBlock (float* out, std::size_t numSamples, bool applyCurve) noexcept
{
    // The same increment NextValue adds (rate and sample rate do not change within a block).
    const double increment = rate / sampleRate;
    double phases[kChunk];
    for (std::size_t start = 0; start < numSamples; start += kChunk)
    {
        const auto count = std::min (kChunk, numSamples - start);
        AdvancePhases (phase, increment, phases, count);
        ValuesAt (*this, phases, out + start, count, applyCurve);
    }
}

void LFO::Advance (std::size_t numSamples) noexcept
{
    AdvancePhases (phase, rate / sampleRate, nullptr, numSamples);
}

bool LFO::InStep (const LFO* const* lfos, std::size_t count) noexcept
{
    if (count == 0)
        return true;
    const auto& first = *lfos[0];
    for (std::size_t i = 1; i < count; ++i)
        if (! juce::exactlyEqual (lfos[i]->phase, first.phase) || ! juce::exactlyEqual (lfos[i]->rate, first.rate)
            || ! juce::exactlyEqual (lfos[i]->sampleRate, first.sampleRate))
            return false;
    return true;
}

void LFO::Skip (std::size_t numSamples) noexcept
{
    phase = WrapUnit (phase + static_cast<double> (numSamples) * (rate / sampleRate));
}

void LFO::SkipInStep (LFO* const* lfos, std::size_t count, std::size_t numSamples) noexcept
{
    if (count == 0)
        return;

    if (! InStep (lfos, count))
    {
        for (std::size_t i = 0; i < count; ++i)
            lfos[i]->Skip (numSamples);
        return;
    }

    lfos[0]->Skip (numSamples);
    for (std::size_t i = 1; i < count; ++i)
        lfos[i]->phase = lfos[0]->phase;
}

void LFO::FillInStep (LFO* const* lfos, float* const* outs, std::size_t count, std::size_t numSamples, bool applyCurve) noexcept
{
    if (count == 0)
        return;

    const auto& first = *lfos[0];
    if (! InStep (lfos, count))
    {
        for (std::size_t i = 0; i < count; ++i)
            lfos[i]->FillBlock (outs[i], numSamples, applyCurve);
        return;
    }

    double phase = first.phase;
    const double increment = first.rate / first.sampleRate;
    double phases[kChunk];
    for (std::size_t start = 0; start < numSamples; start += kChunk)
    {
        const auto length = std::min (kChunk, numSamples - start);
        AdvancePhases (phase, increment, phases, length);
        for (std::size_t i = 0; i < count; ++i)
            ValuesAt (*lfos[i], phases, outs[i] + start, length, applyCurve);
    }

    for (std::size_t i = 0; i < count; ++i)
        lfos[i]->phase = phase;
}

void LFO::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    auto& block = context.getOutputBlock();
    if (block.getNumChannels() == 0)
        return;

    FillBlock (block.getChannelPointer (0), block.getNumSamples());
}
