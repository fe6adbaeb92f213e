/*
 * Gathers block measurements into running totals that can be merged across runs or threads and
 * printed.
 */
#include "OutputStats.h"

#include <algorithm>
#include <cmath>

void OutputStats::Take (const juce::AudioBuffer<float>& buffer, int numSamples, int numChannels)
{
    for (int ch = 0; ch < std::min (numChannels, buffer.getNumChannels()); ++ch)
    {
        const auto* x = buffer.getReadPointer (ch);
        for (int i = 0; i < numSamples; ++i)
        {
            // Kept out of the peak: std::max would silently drop a NaN, and an infinity would
            // stick.
            if (! std::isfinite (x[i]))
                ++nonFinite;
            else
                peak = std::max (peak, std::abs (x[i]));
        }
    }
    // Frames, not channel samples: a stereo block of 512 adds 512.
    samples += numSamples;
}

void OutputStats::Merge (const OutputStats& other)
{
    samples += other.samples;
    nonFinite += other.nonFinite;
    peak = std::max (peak, other.peak);
}

juce::String OutputStats::Describe() const
{
    return juce::String (samples) + " frames, peak " + juce::String (peak, 3) + ", non-finite samples " + juce::String (nonFinite);
}
