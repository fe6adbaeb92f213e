/*
 * Builds the phaser group and defines the mode names that its choice parameter offers.
 */
#include "PhaserTree.h"

#include "ParameterFactory.h"

// The header's extern declaration gives this const array external linkage; without it other files
// could not link to it.
const juce::StringArray kPhaserModes { "Up", "Down" };

std::unique_ptr<juce::AudioProcessorParameterGroup> CreatePhaserTree (ParameterTree& tree)
{
    using namespace ParameterFactory;
    auto group = Group ("phaser", "Phaser");
    group->addChild (Make (tree.phaserMode, "p_mode", "Phs: Mode", kPhaserModes, 0));
    group->addChild (Make (tree.phaserBypass, "p_bypass", "Phs: Bypass", false));
    return group;
}
