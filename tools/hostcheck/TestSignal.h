#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** A test input: one second of tone and noise, half a second of silence, repeating; peaks below 0.5. */
struct TestSignal
{
    explicit TestSignal (double rate, int seed = 42)
        : sampleRate (rate),
          random (seed)
    {
    }

    /** Writes the next `numSamples` of the signal into the start of `buffer` (left, and right
        when it has a second channel). */
    void Fill (juce::AudioBuffer<float>& buffer, int numSamples);

    double sampleRate;
    juce::Random random;
    juce::int64 position = 0;
};
