#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Typed, non-owning handles to the plug-in's 22 parameters, grouped by effect unit.

    Filled by CreateParameterTree while the parameter layout is built; the parameters themselves
    belong to the processor's value-tree state. Read from any thread through the parameters'
    atomic values; the handles never change after construction.
*/
struct ParameterTree
{
    // Compressor
    juce::AudioParameterFloat* compressorThreshold = nullptr;
    juce::AudioParameterBool* compressorAutoThreshold = nullptr;
    juce::AudioParameterBool* compressorBypass = nullptr;

    // Delay
    juce::AudioParameterChoice* delayMode = nullptr;
    juce::AudioParameterBool* delayBpmSync = nullptr;
    juce::AudioParameterFloat* delayLengthSynced = nullptr;
    juce::AudioParameterFloat* delayLengthUnsynced = nullptr;
    juce::AudioParameterFloat* delayStereoWidth = nullptr;
    juce::AudioParameterFloat* delayHighPassCutoff = nullptr;
    juce::AudioParameterFloat* delayWetLevel = nullptr;
    juce::AudioParameterBool* delayBypass = nullptr;

    // Multiband compressor
    juce::AudioParameterBool* multibandCompressorBypass = nullptr;

    // Phaser
    juce::AudioParameterChoice* phaserMode = nullptr;
    juce::AudioParameterBool* phaserBypass = nullptr;

    // Reverb
    juce::AudioParameterBool* reverbBypass = nullptr;

    // Vectorscope
    juce::AudioParameterChoice* vectorscopeProcessing = nullptr;

    // Main controls
    juce::AudioParameterFloat* main1 = nullptr;
    juce::AudioParameterFloat* main2 = nullptr;
    juce::AudioParameterFloat* main3 = nullptr;
    juce::AudioParameterFloat* trim = nullptr;
    juce::AudioParameterChoice* sceneSelect = nullptr;
    juce::AudioParameterBool* softMode = nullptr;
};

/** Creates the 22 parameters into `layout` (six groups, then six top-level controls, in host
    order) and returns the handles that point at them. `layout` must be empty. */
ParameterTree CreateParameterTree (juce::AudioProcessorValueTreeState::ParameterLayout& layout);
