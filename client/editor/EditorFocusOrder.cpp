/*
 * Walks a caller-given list of controls in either direction for the framework's focus queries. The
 * three single-component queries are thin calls to Step, which skips what Reachable rejects;
 * getAllComponents applies the same test to the whole list. The pointers are not owned.
 */
#include "EditorFocusOrder.h"

#include <algorithm>

EditorFocusOrder::EditorFocusOrder (std::vector<juce::Component*> controlsInOrder, bool onlyKeyboard)
    : order (std::move (controlsInOrder)),
      keyboardOnly (onlyKeyboard)
{
}

bool EditorFocusOrder::Reachable (const juce::Component* control) const
{
    return control != nullptr && control->isShowing() && control->isEnabled() && (! keyboardOnly || control->getWantsKeyboardFocus());
}

juce::Component* EditorFocusOrder::Step (juce::Component* current, int direction) const
{
    if (order.empty())
        return nullptr;

    const auto size = static_cast<int> (order.size());
    const auto found = std::find (order.begin(), order.end(), current);
    // From outside the list (the editor itself has the focus) the walk starts at an end.
    auto index = found != order.end() ? static_cast<int> (found - order.begin()) : (direction > 0 ? -1 : size);
    // One full lap at most: the current control is tried last, so it is returned when nothing else
    // is reachable.
    for (int tried = 0; tried < size; ++tried)
    {
        // C++ remainders keep the dividend's sign, hence the added size: with 5 controls, stepping
        // back from 0 gives -1, then 4.
        index = ((index + direction) % size + size) % size;
        if (Reachable (order[static_cast<size_t> (index)]))
            return order[static_cast<size_t> (index)];
    }
    return nullptr;
}

juce::Component* EditorFocusOrder::getDefaultComponent (juce::Component*)
{
    return Step (nullptr, 1);
}

juce::Component* EditorFocusOrder::getNextComponent (juce::Component* current)
{
    return Step (current, 1);
}

juce::Component* EditorFocusOrder::getPreviousComponent (juce::Component* current)
{
    return Step (current, -1);
}

std::vector<juce::Component*> EditorFocusOrder::getAllComponents (juce::Component*)
{
    std::vector<juce::Component*> reachable;
    std::copy_if (order.begin(), order.end(), std::back_inserter (reachable), [this] (auto* c) { return Reachable (c); });
    return reachable;
}
