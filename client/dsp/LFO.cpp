#include "LFO.h"

#include <cmath>

namespace
{
// fmod (x, 1) with the two common cases done without the library call; the results are the same
// (for 1 <= x < 2, x - 1 is exact).
double WrapUnit (double x) noexcept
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

void LFO::reset() noexcept {}

float LFO::NextValue() noexcept
{
    phase = WrapUnit (phase + rate / sampleRate);
    const auto t = static_cast<float> (WrapUnit (phase + phaseOffset));

    auto value = easing (modulation (t));
    if (exponentialCurve)
        value = (std::pow (curveBase, value) - 1.0f) / (curveBase - 1.0f);

    return value;
}

void LFO::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    auto& block = context.getOutputBlock();
    if (block.getNumChannels() == 0)
        return;

    auto* samples = block.getChannelPointer (0);
    for (std::size_t n = 0; n < block.getNumSamples(); ++n)
        samples[n] = NextValue();
}
