#pragma once

#include "ParameterTree.h"

/** Creates the vectorscope group of the parameter layout and fills its handles in `tree`. */
std::unique_ptr<juce::AudioProcessorParameterGroup> CreateVectorscopeTree (ParameterTree& tree);
