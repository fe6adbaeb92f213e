/*
 * Finds, sets and compares plug-in parameters through the host's view of them. The lookups by
 * name, the snapshots and the comparison all go through OwnParameters, so position i means the
 * same parameter in a Snapshot and in Differences.
 */
#include "PluginParameters.h"

#include <cmath>

std::vector<juce::AudioProcessorParameter*> OwnParameters (juce::AudioPluginInstance& instance)
{
    std::vector<juce::AudioProcessorParameter*> result;
    for (auto* p : instance.getParameters())
        if (p != instance.getBypassParameter())
            result.push_back (p);
    return result;
}

juce::AudioProcessorParameter* FindParameter (juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (auto* p : OwnParameters (instance))
        if (p->getName (100) == name)
            return p;
    return nullptr;
}

void SetChoice (juce::AudioPluginInstance& instance, const juce::String& name, int index, int numChoices)
{
    // Spreads the indices evenly over 0..1: index 1 of 4 becomes 1/3, index 3 becomes 1.
    // numChoices must be at least 2, and an unknown name changes nothing.
    if (auto* p = FindParameter (instance, name))
        p->setValueNotifyingHost (static_cast<float> (index) / static_cast<float> (numChoices - 1));
}

int StepsOf (juce::AudioProcessorParameter& p)
{
    const auto name = p.getName (100);
    if (name == "Dly: Delay Length (synced)")
        return 8;
    if (name == "Dly: Mode")
        return 4;
    // The suffix test covers the bypass switch of every section, such as "Cmp: Bypass" and "Rvb:
    // Bypass".
    if (name.endsWith ("Bypass") || name == "Cmp: Auto Threshold" || name == "Dly: BPM Sync" || name == "Phs: Mode"
        || name == "Vsc: Processing" || name == "Main: Scene Select" || name == "Main: Soft Mode")
        return 2;
    return 0;
}

std::vector<float> Snapshot (juce::AudioPluginInstance& instance)
{
    std::vector<float> values;
    for (auto* p : OwnParameters (instance))
        values.push_back (p->getValue());
    return values;
}

juce::String Differences (juce::AudioPluginInstance& instance, const std::vector<float>& a, const std::vector<float>& b, float tolerance)
{
    juce::StringArray differing;
    const auto params = OwnParameters (instance);
    // Checked first because the loop below indexes b, and params too, by a's positions.
    if (a.size() != b.size())
        return "parameter count " + juce::String ((int) a.size()) + " vs " + juce::String ((int) b.size());
    for (size_t i = 0; i < a.size(); ++i)
        if (std::abs (a[i] - b[i]) > tolerance)
            differing.add (params[i]->getName (100) + " " + juce::String (a[i], 4) + " vs " + juce::String (b[i], 4));
    return differing.joinIntoString ("; ");
}
