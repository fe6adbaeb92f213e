#pragma once

#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>

/** Binds a radio group of buttons to a choice parameter: button i stands for choice i. A click
    that turns a button on sets the parameter (one complete gesture); a parameter change turns the
    matching button on, without echoing back to the parameter. Message thread only. */
class RadioGroupAttachment : public juce::Button::Listener
{
public:
    RadioGroupAttachment (juce::RangedAudioParameter& parameter, std::vector<std::reference_wrapper<juce::Button>> buttons,
                          const juce::String& groupName);
    ~RadioGroupAttachment() override;

    void buttonClicked (juce::Button*) override;
    void buttonStateChanged (juce::Button*) override;

private:
    void ParameterChanged (float value);
    void ButtonChanged (juce::Button*);

    juce::ParameterAttachment attachment;
    std::vector<std::reference_wrapper<juce::Button>> buttons;
    bool updating = false;
    float lastValue = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RadioGroupAttachment)
};
