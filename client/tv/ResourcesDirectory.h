#pragma once

#include <juce_core/juce_core.h>

/** The folder that holds the scene pictures ("frames_pool", "frames_jungle") next to the running
    plug-in: "Contents/Resources" of a VST3 or macOS bundle, "Resources" inside an LV2 bundle,
    "Resources" beside a Standalone program. */
juce::File GetResourcesDirectory();

/** A child of that folder, e.g. GetResourcesDirectory ("frames_pool"). */
juce::File GetResourcesDirectory (const juce::String& name);

/** The resources folder that belongs to a given module file (the loaded plug-in binary or the
    Standalone program); what GetResourcesDirectory applies to the running module. */
juce::File ResourcesDirectoryForModule (const juce::File& moduleFile);
