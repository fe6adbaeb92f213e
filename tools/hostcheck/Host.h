#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The bundle under test, seen through JUCE's hosting of one format, as a DAW sees it: found by
    a scan, then instantiated as often as a check needs. */
struct Host
{
    juce::String formatName; // "VST3" or "LV2"
    juce::AudioPluginFormatManager formats;
    juce::AudioPluginFormat* format = nullptr;
    juce::PluginDescription description;
    juce::String bundle;

    /** Scans the bundle as a host's plug-in scan would and keeps what it found for Create().
        Reports what the scan saw; false when it found nothing to instantiate. */
    bool Scan();

    /** A new instance of the scanned plug-in; null, reported as a failure, when it cannot be made. */
    std::unique_ptr<juce::AudioPluginInstance> Create (double sampleRate = 48000.0, int blockSize = 512) const;
};
