#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The transport that an offline render reports to the plug-in, as a DAW's play head would:
    a fixed tempo (or none), a playing flag and the running sample position. */
class OfflinePlayHead final : public juce::AudioPlayHead
{
public:
    OfflinePlayHead (double tempoBpm, bool isPlaying, double sampleRateHz)
        : tempo (tempoBpm),
          playing (isPlaying),
          sampleRate (sampleRateHz)
    {
    }

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        if (tempo > 0.0)
        {
            info.setBpm (tempo);
            info.setTimeSignature (TimeSignature { 4, 4 });
            info.setPpqPosition (static_cast<double> (samplePosition) / sampleRate * tempo / 60.0);
        }
        info.setIsPlaying (playing);
        info.setTimeInSamples (samplePosition);
        info.setTimeInSeconds (static_cast<double> (samplePosition) / sampleRate);
        return info;
    }

    void Advance (int numSamples) noexcept { samplePosition += numSamples; }

private:
    double tempo;
    bool playing;
    double sampleRate;
    juce::int64 samplePosition = 0;
};
