/*
 * Each Make call fills a handle in `tree` and passes ownership to the group.
 */
#include "CompressorTree.h"

#include "ParameterFactory.h"

std::unique_ptr<juce::AudioProcessorParameterGroup> CreateCompressorTree (ParameterTree& tree)
{
    using namespace ParameterFactory;
    auto group = Group ("compressor", "Compressor");
    // Saved states match parameters by id, so renaming "c_threshold" would orphan the values
    // stored under it.
    group->addChild (Make (tree.compressorThreshold, "c_threshold", "Cmp: Compression Amount", Range (0.0f, 1.0f), 0.5f));
    group->addChild (Make (tree.compressorAutoThreshold, "c_auto_threshold", "Cmp: Auto Threshold", false));
    group->addChild (Make (tree.compressorBypass, "c_bypass", "Cmp: Bypass", false));
    return group;
}
