#include "VectorscopeController.h"

VectorscopeController::VectorscopeController() : points (static_cast<size_t> (kHistorySize * 2), 0.0f)
{
    ring.clear();
}

void VectorscopeController::WriteBuffer (const juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    const auto count = std::min (fifo.getFreeSpace(), numSamples);
    if (count < 1 || buffer.getNumChannels() < 2)
        return;

    int start1, size1, start2, size2;
    fifo.prepareToWrite (count, start1, size1, start2, size2);
    for (int ch = 0; ch < 2; ++ch)
    {
        if (size1 > 0)
            ring.copyFrom (ch, start1, buffer, ch, 0, size1);
        if (size2 > 0)
            ring.copyFrom (ch, start2, buffer, ch, size1, size2);
    }
    fifo.finishedWrite (size1 + size2);
}

void VectorscopeController::AddPoint (int ringPosition, float scale) noexcept
{
    const auto left = ring.getSample (0, ringPosition);
    const auto right = ring.getSample (1, ringPosition);
    const auto i = static_cast<size_t> (pointIndex) * 2;
    points[i] = (right - left) / scale * 0.1f * 1.5f;
    points[i + 1] = (left + right) / scale * 0.1f;
    pointIndex = (pointIndex + 1) % kHistorySize;
}

int VectorscopeController::ReadPoints() noexcept
{
    const auto n = std::min (fifo.getNumReady(), kRingCapacity);
    if (n <= 0)
        return 0;

    const auto peak = scaleReference != nullptr ? scaleReference->load() : 0.0f;
    const auto scale = levelNormalisation ? std::max (0.001f, peak) : kFixedScale;
    const auto dotsPerPart = std::max (1, juce::roundToInt (200.0f * pointDensity));

    int start1, size1, start2, size2;
    fifo.prepareToRead (n, start1, size1, start2, size2);

    int added = 0;
    for (const auto& [start, size] : { std::pair { start1, size1 }, std::pair { start2, size2 } })
    {
        if (size <= 0)
            continue;
        const auto step = (size + dotsPerPart - 1) / dotsPerPart;
        for (int k = 0; k < size; k += step, ++added)
            AddPoint (start + k, scale);
    }

    fifo.finishedRead (size1 + size2);
    return added;
}

juce::Point<float> VectorscopeController::GetPoint (int i) const noexcept
{
    const auto index = static_cast<size_t> ((pointIndex + i) % kHistorySize) * 2;
    return { points[index], points[index + 1] };
}
