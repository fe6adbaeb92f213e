#include "VectorscopeComponent.h"

#include <array>

VectorscopeComponent::VectorscopeComponent (VectorscopeController& c)
    : controller (&c)
{
    setOpaque (false);
    setTitle ("vectorscope");
    setDescription ("Stereo image of the dry input or of the processed output");
}

VectorscopeComponent::~VectorscopeComponent() = default;

juce::uint8 VectorscopeComponent::AlphaOf (int i) noexcept
{
    // alpha = 0.5 (i / 4000)^6 as 8 bits; the same for every paint, so worked out once.
    static const auto table = [] {
        std::array<juce::uint8, VectorscopeController::kHistorySize> alphas {};
        for (size_t k = 0; k < alphas.size(); ++k)
        {
            const auto alpha = 0.5 * std::pow (static_cast<double> (k) / VectorscopeController::kHistorySize, 6.0);
            alphas[k] = static_cast<juce::uint8> (juce::jlimit (0, 255, juce::roundToInt (alpha * 255.0)));
        }
        return alphas;
    }();
    return table[static_cast<size_t> (juce::jlimit (0, VectorscopeController::kHistorySize - 1, i))];
}

void VectorscopeComponent::paint (juce::Graphics& g)
{
    controller->ReadPoints();

    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());

    for (int i = 0; i < VectorscopeController::kHistorySize; ++i)
    {
        const auto alpha = AlphaOf (i);
        if (alpha == 0)
            continue; // fully transparent: nothing to draw

        const auto p = controller->GetPoint (i);
        const auto x = w * 0.5f + p.x * w;
        const auto y = h * 0.5f - p.y * h;
        if (! (std::abs (x) < 1.0e6f && std::abs (y) < 1.0e6f))
            continue; // far outside (or not a number): nothing to see

        // A 0.01-pixel ellipse stroked 2 pixels wide is a 2-pixel dot; an anti-aliased 2 x 2
        // square centred on the position looks the same and, unlike a stroked path, draws
        // without allocating.
        g.setColour (dotColour.withAlpha (alpha));
        g.fillRect (juce::Rectangle<float> (x - 1.0f, y - 1.0f, 2.0f, 2.0f));
    }
}
