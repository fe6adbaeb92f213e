#include "VectorscopeController.h"

VectorscopeController::VectorscopeController()
    : points (static_cast<size_t> (kHistorySize * 2), 0.0f)
{
}

void VectorscopeController::WriteBuffer (const juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    if (buffer.getNumChannels() < 2)
        return;

    const auto* left = buffer.getReadPointer (0);
    const auto* right = buffer.getReadPointer (1);
    ring.PushSome (std::min (numSamples, buffer.getNumSamples()), [left, right] (int i) { return Sample { left[i], right[i] }; });
}

int VectorscopeController::AddPoints (std::span<const Sample> run, float scale, int dotsPerRun) noexcept
{
    // Spread the dots evenly over the run rather than taking its first few: a run is a
    // continuous stretch of audio, and evenly spaced dots show its shape.
    const auto step = (static_cast<int> (run.size()) + dotsPerRun - 1) / dotsPerRun;
    int added = 0;
    for (size_t k = 0; k < run.size(); k += static_cast<size_t> (step), ++added)
    {
        // Side to the right, mid upwards. A mono sample at the scale lands at 0.2 of the height,
        // which leaves room for louder samples than the published peak (that peak only covers
        // the start of each block); side is drawn half as wide again because the screen is
        // wider than high.
        const auto [left, right] = run[k];
        const auto i = static_cast<size_t> (pointIndex) * 2;
        points[i] = (right - left) / scale * 0.1f * 1.5f;
        points[i + 1] = (left + right) / scale * 0.1f;
        pointIndex = (pointIndex + 1) % kHistorySize;
    }
    return added;
}

int VectorscopeController::ReadPoints() noexcept
{
    if (ring.IsEmpty())
        return 0;

    // The floor keeps silence (a published peak of 0) from blowing the dots up to infinity.
    const auto peak = scaleReference != nullptr ? scaleReference->load() : 0.0f;
    const auto scale = levelNormalisation ? std::max (0.001f, peak) : kFixedScale;

    const auto dotsPerRun = std::max (1, juce::roundToInt (200.0f * pointDensity));

    int added = 0;
    ring.PopAll ([&] (std::span<const Sample> run) { added += AddPoints (run, scale, dotsPerRun); });
    return added;
}

juce::Point<float> VectorscopeController::GetPoint (int i) const noexcept
{
    const auto index = static_cast<size_t> ((pointIndex + i) % kHistorySize) * 2;
    return { points[index], points[index + 1] };
}
