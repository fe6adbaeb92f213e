/*
 * Draws a single picture through a SpriteSheet member, at index 0, stretched to fill the
 * component's current bounds.
 */
#include "PictureComponent.h"

PictureComponent::PictureComponent (EmbeddedPicture embedded, int width, int height)
    : juce::ImageComponent (juce::String()),
      picture (embedded, 1, width, height, juce::RectanglePlacement::fillDestination)
{
}

void PictureComponent::paint (juce::Graphics& g)
{
    picture.Draw (g, 0, getLocalBounds());
}
