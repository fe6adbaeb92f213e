/*
 * Turns a drag on the grip into new bounds for another component. mouseDown records the starting
 * bounds, each mouseDrag works out a size from them and mouseUp closes the resize. The target is
 * held weakly, so a drag does nothing once it is gone.
 */
#include "ResizeHandle.h"

#include "BoxIcons.h"

ResizeHandle::ResizeHandle (juce::Component& targetComponent, juce::ComponentBoundsConstrainer* boundsConstrainer)
    : target (&targetComponent),
      constrainer (boundsConstrainer)
{
    addAndMakeVisible (icon);
    // Lets the pointer through to the handle, which does the dragging.
    icon.setInterceptsMouseClicks (false, false);
    icon.glyph = BoxIcons::kBxExpandAlt;
    icon.flip = true;

    setRepaintsOnMouseActivity (true);
    setMouseCursor (juce::MouseCursor::BottomRightCornerResizeCursor);
    UpdateIconColour();
}

void ResizeHandle::UpdateIconColour()
{
    // Dragging counts too, so the icon stays dark when the pointer runs ahead of the grip.
    icon.colour = juce::Colour (isMouseOverOrDragging() ? 0xcc000000u : 0x66000000u);
    icon.repaint();
}

void ResizeHandle::mouseEnter (const juce::MouseEvent&)
{
    UpdateIconColour();
}

void ResizeHandle::mouseExit (const juce::MouseEvent&)
{
    UpdateIconColour();
}

void ResizeHandle::mouseDown (const juce::MouseEvent& e)
{
    if (target == nullptr)
        return;

    startBounds = target->getBounds();

    // Only a target that is itself the desktop window's component can offer the resize to the
    // host.
    if (auto* peer = target->getPeer(); peer != nullptr && &peer->getComponent() == target.get())
    {
        const auto screen = localPointToGlobal (e.position);
        const auto local = peer->globalToLocal (screen).roundToInt();
        peer->startHostManagedResize (local, juce::ResizableBorderComponent::Zone (12));
    }

    if (constrainer != nullptr)
        constrainer->resizeStart();
}

void ResizeHandle::mouseDrag (const juce::MouseEvent& e)
{
    if (target == nullptr)
        return;

    // Measured from the start, not the last step: 960 x 540 dragged by (100, -20) gives 1060 x
    // 520.
    const auto r = startBounds.withSize (std::max (0, startBounds.getWidth() + e.getDistanceFromDragStartX()),
                                         std::max (0, startBounds.getHeight() + e.getDistanceFromDragStartY()));

    if (constrainer != nullptr)
        constrainer->setBoundsForComponent (target.get(), r, false, false, true, true);
    else if (auto* positioner = target->getPositioner())
        positioner->applyNewBounds (r);
    else
        target->setBounds (r);
}

void ResizeHandle::mouseUp (const juce::MouseEvent&)
{
    if (constrainer != nullptr)
        constrainer->resizeEnd();
}

void ResizeHandle::resized()
{
    icon.setBounds (getLocalBounds());
}
