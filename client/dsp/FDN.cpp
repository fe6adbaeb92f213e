#include "FDN.h"

#include "MatrixOperations.h"
#include "ReverbRandom.h"

#include <random>

namespace
{
// Slot of each channel within the length range: even slots first, then odd ones.
template <std::size_t N>
constexpr std::array<std::size_t, N> MakeSlotOrder()
{
    std::array<std::size_t, N> order {};
    std::size_t c = 0;
    for (std::size_t k = 0; k < N; k += 2)
        order[c++] = k;
    for (std::size_t k = 1; k < N; k += 2)
        order[c++] = k;
    return order;
}
} // namespace

template <std::size_t N>
FDN<N>::FDN()
{
    // Householder reflection H = I − 2vvᵀ with v a random positive unit vector.
    std::array<double, N> v {};
    double norm = 0.0;
    for (auto& component : v)
    {
        component = static_cast<double> (ReverbRandom::NextFeedbackValue()) * 0x1p-31;
        norm += component * component;
    }
    norm = std::sqrt (norm);
    for (auto& component : v)
        component = norm > 0.0 ? component / norm : 1.0 / std::sqrt (static_cast<double> (N));

    for (std::size_t i = 0; i < N; ++i)
        for (std::size_t j = 0; j < N; ++j)
            feedbackMatrix (i, j) = static_cast<float> ((i == j ? 1.0 : 0.0) - 2.0 * v[i] * v[j]);
}

template <std::size_t N>
void FDN<N>::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = static_cast<float> (spec.sampleRate);

    feedbackBuffer.setSize (static_cast<int> (N), 1, false, false, true);
    feedbackBuffer.clear();
    modulationBuffer.setSize (static_cast<int> (N), static_cast<int> (spec.maximumBlockSize), false, false, true);
    modulationBuffer.clear();

    lowPass.prepare (spec);
    highPass.prepare (spec);

    const juce::dsp::ProcessSpec monoSpec { spec.sampleRate, spec.maximumBlockSize, 1 };
    for (std::size_t i = 0; i < N; ++i)
    {
        auto& lfo = lfos[i];
        lfo.prepare (monoSpec);
        lfo.phaseOffset = std::fmod (static_cast<float> (i) * 180.0f / static_cast<float> (N), 360.0f) / 360.0f;
        lfo.rate = modulationRate;
        lfo.modulation = &LFO::Modulation::Triangle;
        lfo.exponentialCurve = false;
    }

    const auto span = (kMaximumDelayMs - kMinimumDelayMs) / static_cast<double> (N);
    constexpr auto slots = MakeSlotOrder<N>();

    for (std::size_t c = 0; c < N; ++c)
    {
        ++seedCounter;
        std::mt19937 generator (static_cast<std::mt19937::result_type> (seedCounter));
        const auto u = static_cast<double> (generator()) * 0x1p-32;
        const auto ms = kMinimumDelayMs + span * (static_cast<double> (slots[c]) + u);
        const auto samples = ms / 1000.0 * spec.sampleRate;

        auto& line = lines[c];
        line.setMaximumDelayInSamples (static_cast<int> (std::ceil (samples)) + kModulationRoom);
        line.prepare (monoSpec);
        lineDelays[c] = juce::jlimit (0.0f, static_cast<float> (line.getMaximumDelayInSamples()), static_cast<float> (samples));
        line.setDelay (lineDelays[c]);
    }

    rowIn = juce::dsp::Matrix<float> (1, N);
    rowOut = juce::dsp::Matrix<float> (1, N);
}

template <std::size_t N>
void FDN<N>::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    auto& block = context.getOutputBlock();
    const auto numSamples = std::min (block.getNumSamples(), static_cast<std::size_t> (modulationBuffer.getNumSamples()));
    const auto numChannels = std::min (block.getNumChannels(), N);

    if (numSamples == 0)
        return;

    // 1. Modulation values for the block, one LFO per line.
    for (std::size_t i = 0; i < N; ++i)
    {
        auto& lfo = lfos[i];
        lfo.rate = modulationRate;
        auto* values = modulationBuffer.getWritePointer (static_cast<int> (i));
        for (std::size_t n = 0; n < numSamples; ++n)
            values[n] = lfo.NextValue();
    }

    const auto glide = 1.0f / (kGlideSeconds * sampleRate);
    const BiquadParameters::Variant lowPassTarget { BiquadParameters::LowPassParameters { lowPassFrequency, lowPassQuality } };
    const BiquadParameters::Variant highPassTarget { BiquadParameters::HighPassParameters { highPassFrequency, highPassQuality } };

    std::array<float, N> lineLengths {};
    for (std::size_t j = 0; j < N; ++j)
        lineLengths[j] = static_cast<float> (GetLineLength (j));

    auto* in = rowIn.getRawDataPointer();
    auto* out = rowOut.getRawDataPointer();

    for (std::size_t n = 0; n < numSamples; ++n)
    {
        // a, b: one smoothing step of the filters, the modulation depth and the size.
        lowPass.UpdateParametersSmoothed (lowPassTarget);
        highPass.UpdateParametersSmoothed (highPassTarget);
        modulationDepthCurrent += (modulationDepthTarget - modulationDepthCurrent) * glide;
        sizeCurrent += (sizeTarget - sizeCurrent) * glide;

        // c: read every line at its modulated, sized delay and filter it.
        for (std::size_t j = 0; j < N; ++j)
        {
            const auto lfo = modulationBuffer.getSample (static_cast<int> (j), static_cast<int> (n));
            const auto t = lineLengths[j];
            const auto delay = juce::jlimit (0.0f, t - 2.0f,
                                             sizeCurrent * ((t - 302.0f) + 300.0f * modulationDepthCurrent * lfo));
            const auto read = lines[j].popSample (0, delay);
            in[j] = feedbackGain * highPass.ProcessSample (lowPass.ProcessSample (read, j), j);
        }

        // d: g = (gain · f) × H.
        std::fill (out, out + N, 0.0f);
        MatrixOperations::NonAllocatingMultiply (rowOut, rowIn, feedbackMatrix);

        // e: input plus feedback enters the lines and is the output.
        for (std::size_t j = 0; j < N; ++j)
        {
            const auto x = j < numChannels ? block.getSample (static_cast<int> (j), static_cast<int> (n)) : 0.0f;
            const auto v = x + out[j];
            lines[j].pushSample (0, v);
            if (j < numChannels)
                block.setSample (static_cast<int> (j), static_cast<int> (n), v);
        }
    }
}

template <std::size_t N>
void FDN<N>::reset() noexcept
{
    for (auto& line : lines)
        line.reset();

    for (auto& lfo : lfos)
        lfo.reset();

    feedbackBuffer.clear();
    modulationBuffer.clear();
    lowPass.reset();
    highPass.reset();
    rowIn.clear();
    rowOut.clear();
}

template class FDN<12>;
