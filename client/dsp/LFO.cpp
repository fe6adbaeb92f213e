#include "LFO.h"

#include <cmath>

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
    phase = std::fmod (phase + rate / sampleRate, 1.0);
    const auto t = static_cast<float> (std::fmod (phase + phaseOffset, 1.0));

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
