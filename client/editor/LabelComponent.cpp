/*
 * Places three centred labels at fixed fractions of its own size and supplies the macro words by
 * scene. The labels start empty; their owner sets the texts through GetLabel.
 */
#include "LabelComponent.h"

namespace
{
const char* const kWords[6] = { "etherealness", "energy", "atmosphere", "dreamstate", "deep love", "beauty" };
} // namespace

LabelComponent::LabelComponent()
    : fractions { { { 0.19776701927185059, 0.8851847723126411, 0.09865385293960571, 0.034507714211940765 },
                    { 0.32803818583488464, 0.8851847723126411, 0.0988539457321167, 0.034507714211940765 },
                    { 0.45830923318862915, 0.8851847723126411, 0.0988539457321167, 0.034507714211940765 } } }
{
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = kWords[i];

    for (auto& label : labels)
    {
        addAndMakeVisible (label);
        label.setJustificationType (juce::Justification::centred);
        label.setFont (juce::Font (juce::FontOptions (13.0f, juce::Font::plain)));
        label.setLookAndFeel (&lookAndFeel);
        label.setInterceptsMouseClicks (false, false);
    }
    setInterceptsMouseClicks (false, false);
}

// The look is declared after the labels and so is destroyed first; they must drop it here.
LabelComponent::~LabelComponent()
{
    for (auto& label : labels)
        label.setLookAndFeel (nullptr);
}

const juce::String& LabelComponent::WordFor (int scene, int index)
{
    // Static, so the returned reference stays valid after the call.
    static const juce::String words[6] = { kWords[0], kWords[1], kWords[2], kWords[3], kWords[4], kWords[5] };
    // Three words per scene: scene 1, index 2 gives entry 5. The clamp keeps other arguments
    // inside the table.
    return words[juce::jlimit (0, 5, 3 * scene + index)];
}

void LabelComponent::resized()
{
    for (size_t i = 0; i < labels.size(); ++i)
        labels[i].setBounds (fractions[i].In (getWidth(), getHeight()));
}
