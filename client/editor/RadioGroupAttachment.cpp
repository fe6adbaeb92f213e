/*
 * Keeps a choice parameter and its buttons in step in both directions. Parameter values arrive in
 * ParameterChanged, both button callbacks end in ButtonChanged, and `updating` keeps the first
 * from triggering the second.
 */
#include "RadioGroupAttachment.h"

RadioGroupAttachment::RadioGroupAttachment (juce::RangedAudioParameter& parameter,
                                            std::vector<std::reference_wrapper<juce::Button>> groupButtons, const juce::String& groupName)
    : attachment (parameter, [this] (float value) { ParameterChanged (value); }),
      buttons (std::move (groupButtons))
{
    for (auto& button : buttons)
    {
        button.get().setComponentID (groupName);
        button.get().setClickingTogglesState (true);
        button.get().addListener (this);
    }
    // Comes last because it calls ParameterChanged, which needs the buttons set up.
    attachment.sendInitialUpdate();
}

RadioGroupAttachment::~RadioGroupAttachment()
{
    for (auto& button : buttons)
        button.get().removeListener (this);
}

void RadioGroupAttachment::ParameterChanged (float value)
{
    lastValue = value;
    const juce::ScopedValueSetter<bool> guard (updating, true);
    const auto index = static_cast<size_t> (value);
    // Synchronous, so the buttons' callbacks run while `updating` is still true. A value past the
    // last button changes nothing.
    if (index < buttons.size())
        buttons[index].get().setToggleState (true, juce::sendNotificationSync);
}

void RadioGroupAttachment::ButtonChanged (juce::Button* button)
{
    if (updating)
        return;

    for (size_t i = 0; i < buttons.size(); ++i)
    {
        if (&buttons[i].get() != button)
            continue;
        // The button being switched off reports too; only the one now on writes its index.
        if (button->getToggleState())
            attachment.setValueAsCompleteGesture (static_cast<float> (i));
        return;
    }
}

void RadioGroupAttachment::buttonClicked (juce::Button* button)
{
    ButtonChanged (button);
}

void RadioGroupAttachment::buttonStateChanged (juce::Button* button)
{
    ButtonChanged (button);
}
