#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "IconComponent.h"

/** The grip near the editor's bottom-right corner. Dragging it resizes the target through its
    bounds constrainer (the editor then snaps to one of its sizes). It draws nothing itself; its
    icon, the expand glyph mirrored top to bottom, darkens while the pointer is on it.
    Message thread only. */
class ResizeHandle : public juce::Component
{
public:
    ResizeHandle (juce::Component& target, juce::ComponentBoundsConstrainer* constrainer);

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void resized() override;

    IconComponent& GetIcon() noexcept { return icon; }

private:
    void UpdateIconColour();

    juce::WeakReference<juce::Component> target;
    juce::ComponentBoundsConstrainer* constrainer;
    juce::Rectangle<int> startBounds;
    IconComponent icon;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ResizeHandle)
};
