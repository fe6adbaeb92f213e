/*
 * Computes left and right test samples from a running position that outlives the call, so
 * consecutive blocks join without a seam.
 */
#include "TestSignal.h"

#include <cmath>

void TestSignal::Fill (juce::AudioBuffer<float>& buffer, int numSamples)
{
    for (int i = 0; i < numSamples; ++i, ++position)
    {
        const auto t = static_cast<double> (position) / sampleRate;
        const auto sounding = std::fmod (t, 1.5) < 1.0;
        // Drawn during the silence too, so each sample uses exactly one random number.
        const auto noise = random.nextFloat() * 2.0f - 1.0f;
        const auto left = sounding
                              ? 0.25f * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t)) + 0.15f * noise
                              : 0.0f;
        // The noise has the opposite sign to the left channel, so it cancels in a mono sum.
        const auto right = sounding
                               ? 0.25f * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * 330.0 * t)) - 0.15f * noise
                               : 0.0f;
        buffer.setSample (0, i, left);
        if (buffer.getNumChannels() > 1)
            buffer.setSample (1, i, right);
    }
}
