#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** A short stereo drum-and-chord loop (4 bars at 120 BPM) synthesised on the spot, so the demo
    needs no downloaded audio: kick, snare, hi-hats and a slow chord progression. */
namespace DemoLoop
{
constexpr double kTempo = 120.0;

juce::AudioBuffer<float> Synthesise (double sampleRate);
} // namespace DemoLoop
