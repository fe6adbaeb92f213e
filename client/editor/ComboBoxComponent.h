#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "CustomLookAndFeel.h"
#include "RelativeBounds.h"

class AudioPluginAudioProcessor;

/** The scene selector: a combo box bound to "scene_select" that shows only its text over the
    background; its popup lists "okinawa sunset" and "garden of eden". Covers the whole editor;
    passes clicks to the combo box (the editor further limits them while the disc moves).
    Message thread only. */
class ComboBoxComponent : public juce::Component,
                          private juce::KeyListener
{
public:
    explicit ComboBoxComponent (AudioPluginAudioProcessor&);
    ~ComboBoxComponent() override;

    void resized() override;

    juce::ComboBox comboBox;

private:
    // From the keyboard the menu opens with Return; the arrow keys, which would switch the scene
    // behind the disc's back, do nothing.
    bool keyPressed (const juce::KeyPress& key, juce::Component*) override;
    using juce::Component::keyPressed;

    AudioPluginAudioProcessor& processor;
    juce::ComboBoxParameterAttachment attachment;
    CustomLookAndFeel lookAndFeel;
    // Where the scene name sits on the 1920 x 1080 background, as fractions of it.
    RelativeBounds<double> bounds { 0.21812283992767334, 0.11977899074554443, 0.13255780935287476, 0.03405463695526123 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ComboBoxComponent)
};
