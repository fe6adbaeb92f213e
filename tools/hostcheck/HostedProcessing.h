#pragma once

#include "OutputStats.h"
#include "TestSignal.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

/** Processes one block of `numSamples` from `signal` into `buffer` (which must be large enough). */
void ProcessBlock (juce::AudioPluginInstance& instance, juce::AudioBuffer<float>& buffer, int numSamples, TestSignal& signal,
                   OutputStats& stats);

/** What PrepareAndRun measured. */
struct RunResult
{
    OutputStats stats;
    float sound = 0.0f; // the sum of the measure over the blocks
};

/** Prepares `instance` for 48 kHz in blocks of 512 and sends it `blocks` blocks of the test signal;
    `measure` takes each processed block (a level, to tell that it sounds). */
RunResult PrepareAndRun (juce::AudioPluginInstance& instance, int blocks,
                         const std::function<float (const juce::AudioBuffer<float>&)>& measure);
