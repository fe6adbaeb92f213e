#include "ComboBoxComponent.h"

#include "processor/PluginProcessor.h"

namespace
{
int Scale (double fraction, int size)
{
    return static_cast<int> (std::nearbyint (fraction * size));
}
} // namespace

ComboBoxComponent::ComboBoxComponent (AudioPluginAudioProcessor& p)
    : processor (p),
      attachment (*processor.parameterTree.sceneSelect, comboBox)
{
    comboBox.setLookAndFeel (&lookAndFeel);
    addAndMakeVisible (comboBox);
    comboBox.addItem ("okinawa sunset", 1);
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
    comboBox.removeKeyListener (this);
    comboBox.setLookAndFeel (nullptr);
}

bool ComboBoxComponent::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    return key == juce::KeyPress::upKey || key == juce::KeyPress::downKey || key == juce::KeyPress::leftKey
        || key == juce::KeyPress::rightKey;
}

void ComboBoxComponent::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    comboBox.setBounds (Scale (x, w), Scale (y, h), Scale (width, w), Scale (height, h));
}
