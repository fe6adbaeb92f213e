/*
 * Ties a two-item combo box to the scene parameter and fits it to the editor's size. The
 * attachment carries choices between box and parameter, while this component listens to the box's
 * keys to swallow the plain arrows.
 */
#include "ComboBoxComponent.h"

#include "processor/PluginProcessor.h"

ComboBoxComponent::ComboBoxComponent (AudioPluginAudioProcessor& p)
    : processor (p),
      attachment (*processor.parameterTree.sceneSelect, comboBox)
{
    comboBox.setLookAndFeel (&lookAndFeel);
    addAndMakeVisible (comboBox);
    comboBox.addItem ("okinawa sunset", 1);
    // Ids are the parameter's index plus one, because a combo box keeps id 0 for no selection:
    // index 1 selects id 2.
    comboBox.addItem ("garden of eden", 2);
    // The items arrive after the attachment, so select the current scene again.
    comboBox.setSelectedId (processor.parameterTree.sceneSelect->getIndex() + 1, juce::sendNotificationAsync);
    comboBox.setJustificationType (juce::Justification::centred);
    comboBox.setTitle ("scene");
    comboBox.setDescription ("Scene: opens the list of scenes");
    comboBox.addKeyListener (this);
    setInterceptsMouseClicks (false, true);
}

ComboBoxComponent::~ComboBoxComponent()
{
    // The look-and-feel is declared after the box and so destroyed before it; the box must let go
    // of it here.
    comboBox.removeKeyListener (this);
    comboBox.setLookAndFeel (nullptr);
}

bool ComboBoxComponent::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // Returning true marks the key as used, so it never reaches the box's own handling.
    return key == juce::KeyPress::upKey || key == juce::KeyPress::downKey || key == juce::KeyPress::leftKey
           || key == juce::KeyPress::rightKey;
}

void ComboBoxComponent::resized()
{
    comboBox.setBounds (bounds.In (getWidth(), getHeight()));
}
