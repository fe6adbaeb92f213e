#pragma once

#include <array>

#include <juce_gui_basics/juce_gui_basics.h>

#include "CustomLookAndFeel.h"
#include "RelativeBounds.h"

/** The three labels under the macro dials. They show the scene's words for the macros, or the
    value of a macro dial while the pointer is on it (the editor sets the texts). Covers the whole
    editor; takes no clicks. Message thread only. */
class LabelComponent : public juce::Component
{
public:
    static constexpr int kNumLabels = 3;

    LabelComponent();
    ~LabelComponent() override;

    void resized() override;

    /** The word for macro `index` (0 to 2) in scene `scene` (0 or 1). */
    static const juce::String& WordFor (int scene, int index);

    juce::Label& GetLabel (int index) noexcept { return labels[static_cast<size_t> (index)]; }

private:
    std::array<juce::Label, kNumLabels> labels;
    CustomLookAndFeel lookAndFeel;
    std::array<RelativeBounds<double>, kNumLabels> fractions;
    std::array<juce::String, 6> words;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LabelComponent)
};
