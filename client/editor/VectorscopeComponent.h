#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "VectorscopeController.h"

/** The stereo scope: each paint pulls new samples from the controller and draws the last 4000
    dots, oldest first, fading from invisible to half opaque. Side spreads the dots sideways, mid
    lifts them. Repainted by the editor's 50 ms timer; message thread only. */
class VectorscopeComponent : public juce::Component
{
public:
    explicit VectorscopeComponent (VectorscopeController& controller);
    ~VectorscopeComponent() override;

    void paint (juce::Graphics&) override;
    // A picture to a screen reader: named, described, with nothing to press or set.
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override
    {
        return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::image);
    }

    /** The 8-bit alpha of history entry `i` (0 = oldest). */
    static juce::uint8 AlphaOf (int i) noexcept;

private:
    juce::Colour dotColour { 0xff9ad2ba };
    VectorscopeController* controller;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VectorscopeComponent)
};
