/*
 * Builds the disc picture from a normal-size sheet and a double-size one split into two slices,
 * then paints whichever frame the `frame` member holds. Painting advances nothing, so code that
 * changes `frame` must also call for a repaint.
 */
#include "DiskComponent.h"

#include "EmbeddedResources.h"

DiskComponent::DiskComponent (juce::Button* eject, juce::Component* tv)
    : sheet ({ { assets_disk_spritesheet_jpg, &assets_disk_spritesheet_jpg_size },
               { { { assets_disk_spritesheet_slice1_2x_jpg, &assets_disk_spritesheet_slice1_2x_jpg_size },
                   { assets_disk_spritesheet_slice2_2x_jpg, &assets_disk_spritesheet_slice2_2x_jpg_size } } } },
             kFrameCount, 275, 594),
      ejectButton (eject),
      television (tv)
{
    setInterceptsMouseClicks (false, false);
    setTitle ("scene disc");
    setDescription ("The scene's disc; it ejects while the scene list is open");
    setOpaque (true); // every frame covers the whole disc area
}

void DiskComponent::paint (juce::Graphics& g)
{
    sheet.Draw (g, frame, getLocalBounds());
}
