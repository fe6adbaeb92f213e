#pragma once

#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

/** The order in which Tab and Shift-Tab walk the editor's controls, and in which a screen reader
    lists them: a fixed list the editor gives, section by section as the window reads, rather
    than the framework's top-to-bottom order inside each control container (which would visit
    every dial before any button). Controls that are hidden, disabled or take no keyboard focus
    are skipped; the walk wraps around at both ends. Message thread only. */
class EditorFocusOrder : public juce::ComponentTraverser
{
public:
    /** `keyboardOnly`: only what takes the keyboard focus (Tab); otherwise also the pictures a
        screen reader describes. */
    EditorFocusOrder (std::vector<juce::Component*> controlsInOrder, bool keyboardOnly);

    juce::Component* getDefaultComponent (juce::Component* parentComponent) override;
    juce::Component* getNextComponent (juce::Component* current) override;
    juce::Component* getPreviousComponent (juce::Component* current) override;
    std::vector<juce::Component*> getAllComponents (juce::Component* parentComponent) override;

private:
    juce::Component* Step (juce::Component* current, int direction) const;
    bool Reachable (const juce::Component* control) const;

    std::vector<juce::Component*> order;
    bool keyboardOnly;
};
