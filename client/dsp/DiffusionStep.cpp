#include "DiffusionStep.h"

#include "MatrixOperations.h"
#include "ReverbRandom.h"

#include <random>

namespace
{
// Slot of each channel within the length range: odd slots first, then even ones, so that
// neighbouring channels never get neighbouring lengths.
template <size_t N>
constexpr std::array<size_t, N> MakeSlotOrder()
{
    std::array<size_t, N> order {};
    size_t c = 0;
    for (size_t k = 1; k < N; k += 2)
        order[c++] = k;
    for (size_t k = 0; k < N; k += 2)
        order[c++] = k;
    return order;
}
} // namespace

template <size_t N>
DiffusionStep<N>::DiffusionStep (float maximumDelay, float)
    : maximumDelayMs (maximumDelay)
{
    MatrixOperations::FillHadamardMatrixRecursive (mixingMatrix, N, 0, 0);
    const auto scale = 1.0f / std::sqrt (static_cast<float> (N));
    for (size_t i = 0; i < N; ++i)
        for (size_t j = 0; j < N; ++j)
            mixingMatrix (i, j) *= scale;
}

template <size_t N>
void DiffusionStep<N>::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = static_cast<float> (spec.sampleRate);
    const auto span = (maximumDelayMs - minimumDelayMs) / static_cast<float> (N);

    std::mt19937 generator (ReverbRandom::NextDiffusionSeed());
    constexpr auto slots = MakeSlotOrder<N>();

    const juce::dsp::ProcessSpec lineSpec { spec.sampleRate, spec.maximumBlockSize, 1 };

    for (size_t c = 0; c < N; ++c)
    {
        const auto u = static_cast<double> (generator()) * 0x1p-32;
        const auto ms = minimumDelayMs + span * (static_cast<double> (slots[c]) + u);
        const auto samples = ms / 1000.0 * spec.sampleRate;

        lines[c].setMaximumDelayInSamples (static_cast<int> (std::ceil (samples)));
        lines[c].prepare (lineSpec);
        lines[c].reset();
    }

    const auto rows = static_cast<size_t> (juce::jmax (1u, spec.maximumBlockSize));
    inputBlock = juce::dsp::Matrix<float> (rows, N);
    outputBlock = juce::dsp::Matrix<float> (rows, N);
}

template <size_t N>
void DiffusionStep<N>::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    auto& block = context.getOutputBlock();
    const auto numSamples = juce::jmin (block.getNumSamples(), inputBlock.getNumRows());
    const auto numChannels = juce::jmin (block.getNumChannels(), N);

    if (numSamples == 0)
        return;

    const auto step = 1.0f / (kSizeGlideSeconds * sampleRate);
    const auto sizeAtBlockStart = sizeCurrent;

    for (size_t c = 0; c < numChannels; ++c)
    {
        auto* samples = block.getChannelPointer (c);
        auto& line = lines[c];
        const auto usable = static_cast<float> (line.getMaximumDelayInSamples()); // T − 2
        sizeCurrent = sizeAtBlockStart;

        for (size_t n = 0; n < numSamples; ++n)
        {
            sizeCurrent += (sizeTarget - sizeCurrent) * step;
            const auto delay = juce::jlimit (0.0f, usable, sizeCurrent * usable);
            line.pushSample (0, samples[n]);
            samples[n] = line.popSample (0, delay);
        }
    }

    // Mix: y_k = Σ_j x_j · M[j][k], one row per sample.
    outputBlock.clear();
    auto* in = inputBlock.getRawDataPointer();
    for (size_t n = 0; n < numSamples; ++n)
        for (size_t c = 0; c < N; ++c)
            in[n * N + c] = c < numChannels ? block.getSample (static_cast<int> (c), static_cast<int> (n)) : 0.0f;

    MatrixOperations::NonAllocatingMultiply (outputBlock, inputBlock, mixingMatrix, numSamples);

    const auto* out = outputBlock.getRawDataPointer();
    for (size_t c = 0; c < numChannels; ++c)
    {
        auto* samples = block.getChannelPointer (c);
        for (size_t n = 0; n < numSamples; ++n)
            samples[n] = out[n * N + c];
    }
}

template <size_t N>
void DiffusionStep<N>::reset() noexcept
{
    for (auto& line : lines)
        line.reset();

    inputBlock.clear();
    outputBlock.clear();
}

template <size_t N>
int DiffusionStep<N>::GetLineLength (size_t channel) const noexcept
{
    return lines[channel].getMaximumDelayInSamples() + 2;
}

template class DiffusionStep<6>;
