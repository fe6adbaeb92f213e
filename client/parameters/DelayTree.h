#pragma once

#include "ParameterTree.h"

/** Creates the delay group of the parameter layout and fills its handles in `tree`. */
std::unique_ptr<juce::AudioProcessorParameterGroup> CreateDelayTree (ParameterTree& tree);
