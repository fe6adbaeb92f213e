/*
 * Finds the plug-in in a bundle and makes instances of it. Scan must succeed first, because Create
 * builds from the description it stores.
 */
#include "Host.h"

#include "Report.h"

bool Host::Scan()
{
    juce::OwnedArray<juce::PluginDescription> found;
    format->findAllTypesForFile (found, bundle);
    // LV2 plug-ins are identified by URI, so that is tried when the path finds nothing.
    if (found.isEmpty() && formatName == "LV2")
        format->findAllTypesForFile (found, "urn:lunavere:lunavere");
    Report (found.size() == 1, "scan finds one plug-in in " + bundle, juce::String (found.size()) + " found");
    if (found.isEmpty())
        return false;
    // Copied because found deletes its entries on return.
    description = *found[0];
    Report (description.name == "Lunavere", "scanned name is Lunavere", description.name);
    Report (! description.isInstrument, "scanned as an effect, not an instrument");
    return true;
}

std::unique_ptr<juce::AudioPluginInstance> Host::Create (double sampleRate, int blockSize) const
{
    juce::String error;
    auto instance = formats.createPluginInstance (description, sampleRate, blockSize, error);
    if (instance == nullptr)
        Report (false, "instantiate", error);
    return instance;
}
