#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Output never legitimately exceeds this (+18 dBFS) for inputs that peak below 0.5: the chain ends
// in compressors, and the trim adds at most 12 dB.
inline constexpr float kOutputBound = 8.0f;

/** What came out of the plug-in: how much, its peak, and how many samples were not finite. */
struct OutputStats
{
    long samples = 0;
    long nonFinite = 0;
    float peak = 0.0f;

    /** Counts the first `numSamples` frames of `buffer`'s first `numChannels` channels. */
    void Take (const juce::AudioBuffer<float>& buffer, int numSamples, int numChannels = 2);

    /** Adds what another run counted. */
    void Merge (const OutputStats& other);

    /** Every sample finite and within kOutputBound. */
    bool Ok() const { return nonFinite == 0 && peak <= kOutputBound; }

    /** Frames, peak and non-finite samples, for a report's detail. */
    juce::String Describe() const;
};
