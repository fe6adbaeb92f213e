#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cmath>

/** Where a child sits, as fractions of its parent's width and height: the window is one picture
    scaled as a whole, so every control keeps its place on the picture at any size. In gives the
    child's bounds in pixels, each value rounded to the nearest pixel (ties to even) in the
    precision of T. */
template <typename T>
struct RelativeBounds
{
    T x, y, width, height;

    juce::Rectangle<int> In (int parentWidth, int parentHeight) const noexcept
    {
        const auto w = static_cast<T> (parentWidth);
        const auto h = static_cast<T> (parentHeight);
        const auto pixels = [] (T value) { return static_cast<int> (std::nearbyint (value)); };
        return { pixels (x * w), pixels (y * h), pixels (width * w), pixels (height * h) };
    }
};
