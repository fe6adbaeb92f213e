#pragma once

#include "ParameterTree.h"

/** Creates the multiband compressor group of the parameter layout and fills its handles in `tree`. */
std::unique_ptr<juce::AudioProcessorParameterGroup> CreateMultibandCompressorTree (ParameterTree& tree);
