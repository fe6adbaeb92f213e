#include "PictureComponent.h"

PictureComponent::PictureComponent (EmbeddedPicture embedded, int width, int height)
    : juce::ImageComponent (juce::String()),
      picture (embedded, 1, width, height)
{
}

void PictureComponent::paint (juce::Graphics& g)
{
    picture.Draw (g, 0, getLocalBounds());
}
