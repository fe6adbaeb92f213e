#pragma once

#include "ParameterTree.h"

/** Creates the compressor group of the parameter layout and fills its handles in `tree`. */
std::unique_ptr<juce::AudioProcessorParameterGroup> CreateCompressorTree (ParameterTree& tree);
