#include "Typefaces.h"

#include "EmbeddedResources.h"

const juce::Typeface::Ptr kOrloTypeface = juce::Typeface::createSystemTypefaceFor (
    assets_SourceCodeProRegular_ttf, static_cast<size_t> (assets_SourceCodeProRegular_ttf_size));

const juce::Typeface::Ptr kBoxIconsTypeface = juce::Typeface::createSystemTypefaceFor (assets_boxicons_ttf,
                                                                                       static_cast<size_t> (assets_boxicons_ttf_size));

// Legacy metrics: the icons were sized with the framework's earlier idea of a font's height, in
// which a glyph fills the height it is given; the newer portable metrics would draw them smaller.
const juce::Font kBoxIconsFont { juce::FontOptions { kBoxIconsTypeface }.withHeight (14.0f).withMetricsKind (
    juce::TypefaceMetricsKind::legacy) };
