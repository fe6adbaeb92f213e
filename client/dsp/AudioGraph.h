#pragma once

#include <atomic>

#include <juce_dsp/juce_dsp.h>

#include "parameters/ParameterTree.h"
#include "processor/NotificationQueue.h"

/** The plug-in's effect chain, run in place on every block by the processor. */
class AudioGraph : public juce::dsp::ProcessorBase
{
public:
    AudioGraph (ParameterTree& parameterTree, NotificationQueue& notificationQueue);
    ~AudioGraph() override;

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void process (const juce::dsp::ProcessContextReplacing<float>& context) override;
    void reset() override;

    /** Asks the main compressor to refill its level history on its next block. */
    void RefillCompressorHistory() noexcept;

    /** Gain reduction of the main compressor in dB (0 or negative); read by the editor. */
    std::atomic<float> compressionMeter { 0.0f };

    /** Host tempo in BPM, written by the processor before every block (0 = none reported). */
    float tempo = 120.0f;

private:
    NotificationQueue& notificationQueue;
    ParameterTree& parameterTree;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioGraph)
};
