#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

/** Streams a WAV file through a plug-in instance block by block, as a DAW's offline bounce would,
    and writes the stereo result. The output appears under its name only when the whole render
    succeeded; a failed render leaves no partial file behind. */
class OfflineRenderer
{
public:
    struct Settings
    {
        double tempo = 120.0;
        bool playing = false;
        int blockSize = 512;
        double tailSeconds = 0.0;
        int bits = 32;
        bool showProgress = false;
    };

    struct Levels
    {
        double seconds = 0.0;
        float peakDb = -100.0f;
        float rmsDb = -100.0f;
    };

    explicit OfflineRenderer (juce::AudioProcessor& processorToUse)
        : processor (processorToUse)
    {
    }

    /** Opens `input` as WAV. Returns an error message, or empty when the file is usable. */
    juce::String Open (const juce::File& input);

    /** Sample rate of the opened input. */
    double GetSampleRate() const { return reader != nullptr ? reader->sampleRate : 0.0; }

    /** Renders the opened input into `output`. Returns an error message, or empty on success. */
    juce::String Render (const juce::File& output, const Settings& settings, Levels& levels);

    /** Writes a buffer as a WAV file (same all-or-nothing rule). */
    static juce::String WriteWav (const juce::File& output, const juce::AudioBuffer<float>& buffer, double sampleRate, int bits);

    static float ToDb (double gain) { return gain > 1.0e-5 ? static_cast<float> (20.0 * std::log10 (gain)) : -100.0f; }

private:
    juce::AudioProcessor& processor;
    std::unique_ptr<juce::AudioFormatReader> reader;
};
