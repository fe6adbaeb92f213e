#pragma once

#include <array>
#include <memory>

#include <juce_audio_processors/juce_audio_processors.h>

#include "CustomLookAndFeel.h"
#include "RelativeBounds.h"

class AudioPluginAudioProcessor;

/** The nine sprite-sheet dials: the three macro dials (0 to 2), delay length (3, bound to the
    synced or the unsynced length as "Dly: BPM Sync" says), stereo width, tape, compressor
    threshold, output trim and wet level. Covers the whole editor and places each dial at
    fractions of its size; takes no clicks itself. Each dial takes the keyboard focus (arrows move
    it by a step, Page Up and Page Down by a tenth of its range) and carries a title for screen
    readers. Message thread only. */
class ImageSliderComponent : public juce::Component,
                             private juce::KeyListener
{
public:
    static constexpr int kNumDials = 9;
    static constexpr int kDelayLengthDial = 3;
    static constexpr int kTrimDial = 7;

    explicit ImageSliderComponent (AudioPluginAudioProcessor&);
    ~ImageSliderComponent() override;

    void resized() override;

    /** Binds the delay-length dial to "d_length_synced" (note names) or "d_length_unsynced"
        (milliseconds). */
    void ChangeDelayTimeAttachment (bool synced);

    /** Sets the macro dials' tooltips, and their accessible titles (the scene's macro words),
        for the first or the second scene. */
    void UpdateMainParamTooltips (bool secondScene);

    /** Accessible titles of the dials that are not macros (3 to 8). */
    static const char* const kDialTitles[kNumDials];

    juce::Slider& GetDial (int index) noexcept { return dials[static_cast<size_t> (index)]; }
    CustomLookAndFeel& GetLookAndFeel() noexcept { return lookAndFeel; }

    // The dials' value texts.
    static juce::String PercentText (double value);
    static juce::String DecibelText (double value);
    static juce::String MillisecondText (double value);
    static juce::String NoteText (double value);

private:
    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;
    using juce::Component::keyPressed;

    std::array<juce::Slider, kNumDials> dials;
    AudioPluginAudioProcessor& processor;
    std::array<std::unique_ptr<juce::SliderParameterAttachment>, 3> macroAttachments;
    std::unique_ptr<juce::SliderParameterAttachment> syncedLengthAttachment;
    std::unique_ptr<juce::SliderParameterAttachment> unsyncedLengthAttachment;
    std::array<std::unique_ptr<juce::SliderParameterAttachment>, 5> otherAttachments;
    CustomLookAndFeel lookAndFeel;
    std::array<RelativeBounds<double>, kNumDials> fractions;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageSliderComponent)
};
