#include "AudioGraph.h"

AudioGraph::AudioGraph (ParameterTree& tree, NotificationQueue& queue)
    : notificationQueue (queue),
      parameterTree (tree)
{
}

AudioGraph::~AudioGraph() = default;

void AudioGraph::prepare (const juce::dsp::ProcessSpec&)
{
}

void AudioGraph::process (const juce::dsp::ProcessContextReplacing<float>&)
{
}

void AudioGraph::reset()
{
}

void AudioGraph::RefillCompressorHistory() noexcept
{
}
