/*
 * Reroutes tooltip text into a label and paints it centred on a box fitted to its width.
 * drawTooltip paints nothing and only sets the text; drawLabel reads it back from the stored label
 * and takes just the size from the label it is given.
 */
#include "TooltipLookAndFeel.h"

TooltipLookAndFeel::TooltipLookAndFeel (juce::Label* label)
    : statusLabel (label)
{
}

void TooltipLookAndFeel::drawTooltip (juce::Graphics&, const juce::String& text, int, int)
{
    if (statusLabel != nullptr)
        statusLabel->setText (text, juce::sendNotification);
}

void TooltipLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    const auto w = static_cast<float> (label.getWidth());
    const auto h = static_cast<float> (label.getHeight());
    const auto text = statusLabel != nullptr ? statusLabel->getText() : juce::String();

    juce::AttributedString attributed;
    attributed.append (text, juce::Font (juce::FontOptions (14.0f)), juce::Colours::white);
    attributed.setWordWrap (juce::AttributedString::byWord);
    attributed.setLineSpacing (0.0f);
    attributed.setJustification (juce::Justification::centred);

    juce::TextLayout layout;
    layout.createLayout (attributed, w);
    const auto textWidth = layout.getWidth();

    const auto x0 = (w - textWidth) * 0.5f;
    // With w = 400 and text 100 wide, x0 is 150 and the box spans 138 to 262. Empty text gets no
    // padding, which would otherwise leave a bare 24-pixel box.
    const auto pad = text.isEmpty() ? 0.0f : 12.0f;

    g.setColour (juce::Colour (0x80000000));
    g.fillRect (juce::Rectangle<float> (x0 - pad, 0.0f, std::max (0.0f, w - 2.0f * x0 + 2.0f * pad), std::max (0.0f, h)));

    layout.draw (g, { x0, 0.0f, std::max (0.0f, w - 2.0f * x0), std::max (0.0f, h) });
}
