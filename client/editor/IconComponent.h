#pragma once

#include <optional>

#include <juce_gui_basics/juce_gui_basics.h>

/** Draws one glyph of the icon font (normally a BoxIcons constant), as tall as the component's
    smaller side, optionally mirrored top to bottom. Its owner sets the members directly and
    repaints it. Message thread only. */
class IconComponent : public juce::Component
{
public:
    void paint (juce::Graphics&) override;

    juce::String glyph;
    std::optional<juce::Colour> colour;
    bool flip = false;
};
