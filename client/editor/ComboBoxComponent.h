#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "CustomLookAndFeel.h"

class AudioPluginAudioProcessor;

/** The scene selector: a combo box bound to "scene_select" that shows only its text over the
    background; its popup lists "okinawa sunset" and "garden of eden". Covers the whole editor;
    passes clicks to the combo box (the editor further limits them while the disc moves).
    Message thread only. */
class ComboBoxComponent : public juce::Component
{
public:
    explicit ComboBoxComponent (AudioPluginAudioProcessor&);
    ~ComboBoxComponent() override;

    void resized() override;

    juce::ComboBox comboBox;

private:
    AudioPluginAudioProcessor& processor;
    juce::ComboBoxParameterAttachment attachment;
    CustomLookAndFeel lookAndFeel;
    double x = 0.21812283992767334, y = 0.11977899074554443, width = 0.13255780935287476,
           height = 0.03405463695526123;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ComboBoxComponent)
};
