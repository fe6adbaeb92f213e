#pragma once

#include "ParameterTree.h"

/** Creates the phaser group of the parameter layout and fills its handles in `tree`. */
std::unique_ptr<juce::AudioProcessorParameterGroup> CreatePhaserTree (ParameterTree& tree);

/** Sweep directions of the phaser, the choices of "p_mode". */
extern const juce::StringArray kPhaserModes;
