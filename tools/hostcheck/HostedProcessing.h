#pragma once

#include "OutputStats.h"
#include "TestSignal.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** Processes one block of `numSamples` from `signal` into `buffer` (which must be large enough). */
void ProcessBlock (juce::AudioPluginInstance& instance, juce::AudioBuffer<float>& buffer, int numSamples,
                   TestSignal& signal, OutputStats& stats);
