#include "HostedProcessing.h"

void ProcessBlock (juce::AudioPluginInstance& instance, juce::AudioBuffer<float>& buffer, int numSamples,
                   TestSignal& signal, OutputStats& stats)
{
    juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), numSamples);
    signal.Fill (view, numSamples);
    juce::MidiBuffer midi;
    instance.processBlock (view, midi);
    stats.Take (view, numSamples);
}
