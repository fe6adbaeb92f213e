/*
 * Drives a plug-in block by block with the test signal and gathers output statistics.
 * PrepareAndRun does not release the instance; that is left to the caller.
 */
#include "HostedProcessing.h"

void ProcessBlock (juce::AudioPluginInstance& instance, juce::AudioBuffer<float>& buffer, int numSamples, TestSignal& signal,
                   OutputStats& stats)
{
    // Refers to the buffer's own samples, so processing happens in place and PrepareAndRun can
    // measure buffer afterwards.
    juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), numSamples);
    signal.Fill (view, numSamples);
    juce::MidiBuffer midi;
    instance.processBlock (view, midi);
    stats.Take (view, numSamples);
}

RunResult PrepareAndRun (juce::AudioPluginInstance& instance, int blocks,
                         const std::function<float (const juce::AudioBuffer<float>&)>& measure)
{
    constexpr int kBlock = 512;
    instance.prepareToPlay (48000.0, kBlock);
    juce::AudioBuffer<float> buffer (2, kBlock);
    TestSignal signal (48000.0);
    RunResult result;
    for (int b = 0; b < blocks; ++b)
    {
        ProcessBlock (instance, buffer, kBlock, signal, result.stats);
        result.sound += measure (buffer);
    }
    return result;
}
