#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "VectorscopeController.h"

/** The stereo scope. It pulls new samples only when it paints, so with the window closed the
    ring fills once and the audio thread's part shrinks to finding it full.

    The dots are drawn oldest first so the newest lie on top, with alpha 0.5 (age / 4000)^6: the
    steep power keeps about the last second bright and lets older dots sink into the dark screen
    instead of smearing it, and never fully opaque, so a dense cloud still shows its shape.
    Repainted by the editor's 50 ms timer; message thread only. */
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
    juce::Colour dotColour { 0xff9ad2ba }; // pale phosphor green, like an oscilloscope's trace
    VectorscopeController* controller;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VectorscopeComponent)
};
