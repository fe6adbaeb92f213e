#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <iterator>
#include <vector>

// The plug-in's parameters as a host sees them: by display name, in host order, with normalised
// values.

/** The plug-in's own parameters, in the order a VST3 host lists them. */
inline const char* const kParameterNames[] = {
    "Cmp: Compression Amount",
    "Cmp: Auto Threshold",
    "Cmp: Bypass",
    "Dly: Mode",
    "Dly: BPM Sync",
    "Dly: Delay Length (synced)",
    "Dly: Delay Length (unsynced)",
    "Dly: Stereo Width",
    "Dly: High Pass Cutoff (Hz)",
    "Dly: Wet Level",
    "Dly: Bypass",
    "Mbd: Bypass",
    "Phs: Mode",
    "Phs: Bypass",
    "Rvb: Bypass",
    "Vsc: Processing",
    "Main: Parameter 1",
    "Main: Parameter 2",
    "Main: Parameter 3",
    "Main: Output Trim",
    "Main: Scene Select",
    "Main: Soft Mode",
};
inline constexpr int kNumParameters = static_cast<int> (std::size (kParameterNames));

/** The plug-in's own parameters, in host order, leaving out what the format adds (the VST3
    wrapper's bypass parameter). */
std::vector<juce::AudioProcessorParameter*> OwnParameters (juce::AudioPluginInstance& instance);

/** The plug-in's own parameter of that display name, or null. */
juce::AudioProcessorParameter* FindParameter (juce::AudioPluginInstance& instance, const juce::String& name);

/** Sets a choice parameter (given by name) to index `index` of `numChoices`. */
void SetChoice (juce::AudioPluginInstance& instance, const juce::String& name, int index, int numChoices);

/** Number of values a stepped parameter of the plug-in can take (0 for continuous ones). */
int StepsOf (juce::AudioProcessorParameter& p);

/** The normalised values of the plug-in's own parameters, in host order. */
std::vector<float> Snapshot (juce::AudioPluginInstance& instance);

/** Names of the parameters whose values differ by more than `tolerance`. */
juce::String Differences (juce::AudioPluginInstance& instance, const std::vector<float>& a, const std::vector<float>& b,
                          float tolerance = 1.0e-4f);
