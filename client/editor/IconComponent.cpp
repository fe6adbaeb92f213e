/*
 * Paints the glyph centred on one line, using the label text colour when no colour is set.
 */
#include "IconComponent.h"

#include "Typefaces.h"

void IconComponent::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();

    g.setColour (colour.has_value() ? *colour : findColour (juce::Label::textColourId, false));

    auto font = kBoxIconsFont;
    font.setHeight (static_cast<float> (std::min (w, h)));
    g.setFont (font);

    // Maps y to h - y; without the h offset the glyph would land above the component.
    if (flip)
        g.addTransform (juce::AffineTransform (1.0f, 0.0f, 0.0f, 0.0f, -1.0f, static_cast<float> (h)));

    g.drawFittedText (glyph, 0, 0, w, h, juce::Justification::centred, 1);
}
