#pragma once

#include "ParameterTree.h"

/** Creates the reverb group of the parameter layout and fills its handles in `tree`. */
std::unique_ptr<juce::AudioProcessorParameterGroup> CreateReverbTree (ParameterTree& tree);
