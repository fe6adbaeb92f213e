#pragma once

#include <juce_graphics/juce_graphics.h>

/** The two embedded fonts, loaded once when the module is loaded and released when it unloads.
    kOrloTypeface (Source Code Pro Regular) is the look-and-feel's text face; kBoxIconsFont draws
    the BoxIcons glyphs. A font that fails to load leaves its pointer null. */
extern const juce::Typeface::Ptr kOrloTypeface;
extern const juce::Typeface::Ptr kBoxIconsTypeface;
extern const juce::Font kBoxIconsFont;
