#pragma once

#include <juce_graphics/juce_graphics.h>

/** The two embedded fonts. kOrloTypeface (Source Code Pro Regular) is the text face of the whole
    window, through the plug-in's LookAndFeel; kBoxIconsFont draws the BoxIcons glyphs, so icons
    are text that scales with the window instead of pictures at fixed sizes.

    They are made once, when the module loads, and shared by every instance and every editor:
    two small fonts cost little, and each editor then finds them ready. A font that fails to load
    leaves its pointer null and text falls back to a system face. */
extern const juce::Typeface::Ptr kOrloTypeface;
extern const juce::Typeface::Ptr kBoxIconsTypeface;
extern const juce::Font kBoxIconsFont;
