#include "DiffusionStep.h"

#include "MatrixOperations.h"
#include "ReverbKernels.h"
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

// The whole-sample delay at which a size reads a line: size × (T − 2), clamped to the line.
template <size_t N>
int WholeDelay (const DelayRingGroup<N>& lines, size_t c, float size) noexcept
{
    const auto usable = static_cast<float> (lines.GetMaximumDelay (c));   // T − 2
    return static_cast<int> (juce::jlimit (0.0f, usable, size * usable)); // not negative: truncation is the floor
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
        {
            mixingMatrix (i, j) *= scale;
            mixingCoefficients[i * N + j] = mixingMatrix (i, j);
        }
    if constexpr (N == ReverbKernels::kMixChannels)
        mixHasHadamardZeros = ReverbKernels::HasHadamardZeros (mixingCoefficients.data());
}

template <size_t N>
void DiffusionStep<N>::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = static_cast<float> (spec.sampleRate);
    sizeStep = 1.0f / (kSizeGlideSeconds * sampleRate);
    const auto span = (maximumDelayMs - minimumDelayMs) / static_cast<float> (N);

    std::mt19937 generator (ReverbRandom::NextDiffusionSeed());
    constexpr auto slots = MakeSlotOrder<N>();

    const auto maxBlock = static_cast<int> (juce::jmax (1u, spec.maximumBlockSize));

    std::array<int, N> maximumDelays {};
    for (size_t c = 0; c < N; ++c)
    {
        const auto u = static_cast<double> (generator()) * 0x1p-32;
        const auto ms = minimumDelayMs + span * (static_cast<double> (slots[c]) + u);
        const auto samples = ms / 1000.0 * spec.sampleRate;
        maximumDelays[c] = static_cast<int> (std::ceil (samples));
    }
    lines.Prepare (maximumDelays, maxBlock);
    for (size_t c = 0; c < N; ++c)
        readPositions[c] = WholeDelay (lines, c, sizeCurrent);

    settledSize = -1.0f;
    delayed.setSize (static_cast<int> (N), maxBlock);
    delayed.clear();
    sizes.assign (static_cast<size_t> (maxBlock), 0.0f);
}

template <size_t N>
void DiffusionStep<N>::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    auto& block = context.getOutputBlock();
    const auto numChannels = juce::jmin (block.getNumChannels(), N);
    std::array<float*, N> channels {};
    for (size_t c = 0; c < numChannels; ++c)
        channels[c] = block.getChannelPointer (c);
    Process (channels.data(), channels.data(), numChannels, block.getNumSamples());
}

template <size_t N>
bool DiffusionStep<N>::InputSlots (std::size_t numSamples, std::array<float*, N>& slots) noexcept
{
    return numSamples <= sizes.size() && lines.NextBlocksInPlace (numSamples, slots);
}

template <size_t N>
inline void DiffusionStep<N>::Push (const float* const* inputs, std::size_t numSamples) noexcept
{
    if (inputs != nullptr)
        lines.PushBlocks (inputs, numSamples);
    else
        lines.CommitBlocks (numSamples);
}

template <size_t N>
inline const float* DiffusionStep<N>::ReadWhole (size_t c, std::size_t numSamples, int k) noexcept
{
    if (const auto* inPlace = lines.FromBlockInPlace (c, numSamples, k))
        return inPlace;
    auto* out = delayed.getWritePointer (static_cast<int> (c));
    lines.CopyFromBlock (c, numSamples, k, out);
    return out;
}

template <size_t N>
void DiffusionStep<N>::Process (const float* const* inputs, float* const* outputs, std::size_t numChannels, std::size_t numSamples) noexcept
{
    // The steady state, as the general path below takes it, with nothing to check per line: the
    // size rests where every line's read has arrived, so each line is read at its kept delay.
    if constexpr (N == ReverbKernels::kMixChannels)
        if (! exactMath && numChannels == N && numSamples > 0 && numSamples <= sizes.size() && juce::exactlyEqual (sizeCurrent, settledSize)
            && juce::exactlyEqual (sizeCurrent + (sizeTarget - sizeCurrent) * sizeStep, sizeCurrent))
        {
            Push (inputs, numSamples);
            std::array<const float*, N> x;
            for (size_t c = 0; c < N; ++c)
                x[c] = ReadWhole (c, numSamples, settledDelays[c]);
            ReverbKernels::Mix (x.data(), outputs, mixingCoefficients.data(), numSamples, mixHasHadamardZeros);
            return;
        }

    numSamples = juce::jmin (numSamples, sizes.size());
    numChannels = juce::jmin (numChannels, N);

    if (numSamples == 0)
        return;

    // The size glide, the same for every line. At rest (the step rounds back to the same value)
    // every further step is the same, and a size that rests from the first sample on is the size
    // of the whole block, with no need to write it out.
    const auto step = sizeStep;
    auto size = sizeCurrent;
    const bool sizeRests = juce::exactlyEqual (size + (sizeTarget - size) * step, size);
    for (size_t n = 0; n < numSamples && ! sizeRests; ++n)
    {
        const auto next = size + (sizeTarget - size) * step;
        if (juce::exactlyEqual (next, size))
        {
            std::fill (sizes.begin() + static_cast<std::ptrdiff_t> (n), sizes.begin() + static_cast<std::ptrdiff_t> (numSamples), size);
            break;
        }
        size = next;
        sizes[n] = size;
    }
    if (numChannels > 0)
        sizeCurrent = size;
    const auto sizeAt = [&] (size_t n) { return sizeRests ? size : sizes[n]; };

    // Each line: write the block, then read it back at the whole-sample delay of each sample's
    // size. While that delay moves, the read position glides after it over a few milliseconds and
    // reads between samples: stepping from sample to sample would click. At rest it is the whole
    // delay again. The glide is monotonic, so equal delays at both ends (and a read position
    // already there) mean one delay for the whole block.
    // x[c] is what line c gives the mix: its ring itself while the delay stands still and the
    // block lies there in one piece, else a copy or the glide's reads in `delayed`.
    const auto readStep = std::min (1.0, 1.0 / (kReadGlideSeconds * static_cast<double> (sampleRate)));
    // Once the size rests and every read position has arrived, each line's delay is the one kept
    // from the block that found them so, as long as the size stays there.
    const bool settled = sizeRests && juce::exactlyEqual (size, settledSize);
    bool allArrived = sizeRests;
    // The lines move together: a line missing from the block takes silence.
    if (inputs != nullptr && numChannels < N && numChannels > 0)
    {
        std::array<const float*, N> padded {};
        for (size_t c = 0; c < N; ++c)
        {
            if (c < numChannels)
                padded[c] = inputs[c];
            else
            {
                auto* silence = delayed.getWritePointer (static_cast<int> (c));
                std::fill (silence, silence + numSamples, 0.0f);
                padded[c] = silence;
            }
        }
        lines.PushBlocks (padded.data(), numSamples);
    }
    else if (numChannels > 0)
        Push (inputs, numSamples);

    std::array<const float*, N> x {};
    for (size_t c = 0; c < numChannels; ++c)
    {
        if (settled)
        {
            x[c] = ReadWhole (c, numSamples, settledDelays[c]);
            continue;
        }

        auto& position = readPositions[c];
        const auto first = WholeDelay (lines, c, sizeAt (0));
        if ((sizeRests || first == WholeDelay (lines, c, sizes[numSamples - 1]))
            && juce::exactlyEqual (position, static_cast<double> (first)))
        {
            settledDelays[c] = first;
            x[c] = ReadWhole (c, numSamples, first);
        }
        else
        {
            allArrived = false;
            auto* out = delayed.getWritePointer (static_cast<int> (c));
            x[c] = out;
            for (size_t n = 0; n < numSamples; ++n)
            {
                const auto wanted = static_cast<double> (WholeDelay (lines, c, sizeAt (n)));
                position += (wanted - position) * readStep;
                if (std::abs (wanted - position) < 1.0e-6)
                    position = wanted;
                out[n] = lines.BackFromBlockLinear (c, numSamples, n, static_cast<float> (position));
            }
        }
    }

    if (! settled)
        settledSize = allArrived && numChannels == N ? size : -1.0f;

    // Mix: y_k = Σ_j x_j · M[j][k], summed in the order of j from +0 (a line missing from the
    // block contributes a zero product, which never changes such a sum).
    for (size_t j = numChannels; j < N; ++j)
        x[j] = x[0];

    if constexpr (N == ReverbKernels::kMixChannels)
        if (! exactMath && numChannels == N)
        {
            ReverbKernels::Mix (x.data(), outputs, mixingCoefficients.data(), numSamples, mixHasHadamardZeros);
            return;
        }

    for (size_t k = 0; k < numChannels; ++k)
    {
        std::array<float, N> m {};
        for (size_t j = 0; j < numChannels; ++j)
            m[j] = mixingMatrix (j, k);

        auto* y = outputs[k];
        for (size_t n = 0; n < numSamples; ++n)
        {
            auto sum = 0.0f;
            for (size_t j = 0; j < N; ++j)
                sum += x[j][n] * m[j];
            y[n] = sum;
        }
    }
}

template <size_t N>
void DiffusionStep<N>::reset() noexcept
{
    lines.Clear();

    delayed.clear();
}

template <size_t N>
int DiffusionStep<N>::GetLineLength (size_t channel) const noexcept
{
    return lines.GetLength (channel);
}

template class DiffusionStep<6>;
