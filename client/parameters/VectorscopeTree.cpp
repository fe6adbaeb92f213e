/*
 * Builds a group around one choice, the signal the scope shows.
 */
#include "VectorscopeTree.h"

#include "ParameterFactory.h"

std::unique_ptr<juce::AudioProcessorParameterGroup> CreateVectorscopeTree (ParameterTree& tree)
{
    using namespace ParameterFactory;
    auto group = Group ("vectorscope", "Vectorscope");
    // The processor tests for index 0 as "Pre", so the order matters; the default, 1, is "Post".
    group->addChild (
        Make (tree.vectorscopeProcessing, "v_processing_parameter", "Vsc: Processing", juce::StringArray { "Pre", "Post" }, 1));
    return group;
}
