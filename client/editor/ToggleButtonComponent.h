#pragma once

#include <array>
#include <memory>

#include <juce_audio_processors/juce_audio_processors.h>

#include "RadioGroupAttachment.h"
#include "RelativeBounds.h"
#include "ToggleButtonLookAndFeel.h"

class AudioPluginAudioProcessor;

/** The seventeen sprite-sheet buttons: five inverted bypass switches, the automatic-threshold,
    sync and soft-mode switches, three radio groups (scope source, delay pattern, phaser
    direction) and the momentary eject button (15, unbound; the editor handles its clicks).
    Covers the whole editor and places each button at fractions of its size; takes no clicks
    itself. Message thread only. */
class ToggleButtonComponent : public juce::Component,
                              private juce::KeyListener
{
public:
    static constexpr int kNumButtons = 17;
    static constexpr int kEjectButton = 15;

    struct Entry
    {
        juce::ToggleButton button;
        std::unique_ptr<ToggleButtonLookAndFeel> lookAndFeel;
        RelativeBounds<double> bounds {};
    };

    explicit ToggleButtonComponent (AudioPluginAudioProcessor&);
    ~ToggleButtonComponent() override;

    void resized() override;

    juce::ToggleButton& GetButton (int index) noexcept { return entries[static_cast<size_t> (index)].button; }
    ToggleButtonLookAndFeel& GetLookAndFeel (int index) noexcept { return *entries[static_cast<size_t> (index)].lookAndFeel; }

private:
    // Space presses the focused button as Return does (the framework's buttons take Return only).
    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;
    using juce::Component::keyPressed;

    AudioPluginAudioProcessor& processor;
    std::array<Entry, kNumButtons> entries;

    std::array<std::unique_ptr<juce::ButtonParameterAttachment>, 6> switchAttachments;
    std::unique_ptr<RadioGroupAttachment> scopeSourceGroup;
    std::unique_ptr<RadioGroupAttachment> delayPatternGroup;
    std::unique_ptr<juce::ButtonParameterAttachment> syncAttachment;
    std::unique_ptr<RadioGroupAttachment> phaserPatternGroup;
    std::unique_ptr<juce::ButtonParameterAttachment> softModeAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToggleButtonComponent)
};
