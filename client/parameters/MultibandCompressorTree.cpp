/*
 * Builds a group that holds a single switch, the bypass, off by default, and hands its ownership
 * to the caller.
 */
#include "MultibandCompressorTree.h"

#include "ParameterFactory.h"

std::unique_ptr<juce::AudioProcessorParameterGroup> CreateMultibandCompressorTree (ParameterTree& tree)
{
    using namespace ParameterFactory;
    auto group = Group ("multiband_compressor", "Multiband Compressor");
    group->addChild (Make (tree.multibandCompressorBypass, "mc_bypass", "Mbd: Bypass", false));
    return group;
}
