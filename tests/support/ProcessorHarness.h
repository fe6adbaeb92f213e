#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** A play head whose tempo and transport the test sets, as a DAW would report them. */
class TestPlayHead final : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! hasPosition)
            return {};
        PositionInfo info;
        if (! juce::exactlyEqual (bpm, 0.0)) // whatever the host says, NaN and negative included; 0 = none
            info.setBpm (bpm);
        info.setIsPlaying (playing);
        return info;
    }

    bool hasPosition = true;
    double bpm = 120.0;
    bool playing = false;
};

/** Sets a parameter to a value in its own units (dB, 0..1, choice index, 0/1) as a host would. */
inline void SetParameter (juce::AudioProcessor& processor, const juce::String& id, float value)
{
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            if (ranged->getParameterID() == id)
            {
                ranged->setValueNotifyingHost (ranged->convertTo0to1 (value));
                return;
            }
    throw std::runtime_error ("unknown parameter " + id.toStdString());
}

/** Turns every effect of the chain off, so the processor only applies its own trim. */
inline void BypassAllEffects (juce::AudioProcessor& processor)
{
    for (auto id : { "c_bypass", "d_bypass", "mc_bypass", "p_bypass", "r_bypass" })
        SetParameter (processor, id, 1.0f);
}

/** The largest magnitude over every channel of `buffer`. */
inline float Peak (const juce::AudioBuffer<float>& buffer)
{
    return buffer.getMagnitude (0, buffer.getNumSamples());
}

inline float ToDb (double gain)
{
    return static_cast<float> (20.0 * std::log10 (gain));
}
