/*
 * Builds a group that holds one switch, the bypass, which is off by default.
 */
#include "ReverbTree.h"

#include "ParameterFactory.h"

std::unique_ptr<juce::AudioProcessorParameterGroup> CreateReverbTree (ParameterTree& tree)
{
    using namespace ParameterFactory;
    auto group = Group ("reverb", "Reverb");
    group->addChild (Make (tree.reverbBypass, "r_bypass", "Rvb: Bypass", false));
    return group;
}
