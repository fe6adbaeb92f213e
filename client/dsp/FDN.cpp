#include "FDN.h"

#include "MatrixOperations.h"
#include "ReverbKernels.h"
#include "ReverbRandom.h"

#include <cstring>
#include <limits>
#include <random>
#include <utility>

namespace
{
// Slot of each channel within the length range: even slots first, then odd ones.
template <std::size_t N>
constexpr std::array<std::size_t, N> MakeSlotOrder()
{
    // For N = 12 this gives 0, 2, 4, 6, 8, 10, 1, 3, 5, 7, 9, 11. c runs on from the first loop
    // into the second, so every slot is used exactly once and no two neighbouring channels get
    // neighbouring slots.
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
    // If every draw was zero, dividing by the norm would give NaN. Equal components of 1/√N are a
    // unit vector too; with N = 12 the matrix then has 1 − 2/12 ≈ 0.833 on the diagonal and −0.167
    // elsewhere.
    for (auto& component : v)
        component = norm > 0.0 ? component / norm : 1.0 / std::sqrt (static_cast<double> (N));

    // With v of unit length the matrix is orthogonal up to rounding, so the mix itself neither
    // adds nor removes energy. It is also symmetric, so rows and columns can be swapped without
    // changing the result.
    for (std::size_t i = 0; i < N; ++i)
        for (std::size_t j = 0; j < N; ++j)
            feedbackMatrix (i, j) = static_cast<float> ((i == j ? 1.0 : 0.0) - 2.0 * v[i] * v[j]);

    // The vectorised kernel gets the same matrix with its rows kStride apart, the spacing that
    // frames and mixed use between samples. Any change to feedbackMatrix has to be copied here as
    // well, or the two maths paths would differ.
    for (std::size_t i = 0; i < N; ++i)
        for (std::size_t j = 0; j < N; ++j)
            paddedMatrix[i * kStride + j] = feedbackMatrix (i, j);
}

template <std::size_t N>
void FDN<N>::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = static_cast<float> (spec.sampleRate);
    const auto maxBlock = static_cast<int> (std::max<juce::uint32> (1, spec.maximumBlockSize));

    modulationBuffer.setSize (static_cast<int> (N), maxBlock, false, false, true);
    modulationBuffer.clear();
    delayBuffer.setSize (static_cast<int> (N), maxBlock, false, false, true);
    delayBuffer.clear();
    frames.assign (kStride * static_cast<std::size_t> (maxBlock), 0.0f);
    mixed.assign (kStride * static_cast<std::size_t> (maxBlock), 0.0f);
    lowPassCoefficients.assign (static_cast<std::size_t> (maxBlock), {});
    highPassCoefficients.assign (static_cast<std::size_t> (maxBlock), {});
    feedbackGains.assign (static_cast<std::size_t> (maxBlock), 0.0f);
    feedbackGainGlide.sampleRate = spec.sampleRate;
    takeGainAtOnce = true;

    lowPass.prepare (spec);
    highPass.prepare (spec);
    sectionState.fill (0.0);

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
        line.Prepare (static_cast<int> (std::ceil (samples)) + kModulationRoom, maxBlock);
        lineDelays[c] = juce::jlimit (0.0f, static_cast<float> (line.GetMaximumDelay()), static_cast<float> (samples));
    }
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
    std::array<LFO*, N> lfoPointers {};
    std::array<float*, N> modulation {};
    for (std::size_t i = 0; i < N; ++i)
    {
        lfos[i].rate = modulationRate;
        lfoPointers[i] = &lfos[i];
        modulation[i] = modulationBuffer.getWritePointer (static_cast<int> (i));
    }
    LFO::FillInStep (lfoPointers.data(), modulation.data(), N, numSamples);

    // 2. Per sample: one smoothing step of the filters, the modulation depth and the size.
    const auto glide = 1.0f / (kGlideSeconds * sampleRate);
    const BiquadParameters::Variant lowPassTarget { BiquadParameters::LowPassParameters { lowPassFrequency, lowPassQuality } };
    const BiquadParameters::Variant highPassTarget { BiquadParameters::HighPassParameters { highPassFrequency, highPassQuality } };
    auto* depths = mixed.data(); // scratch until the runs
    auto* sizes = mixed.data() + numSamples;

    bool settled = false;
    std::size_t n = 0;
    for (; n < numSamples; ++n)
    {
        // Once both filters are settled the remaining steps change nothing.
        if (! settled)
        {
            settled = lowPass.IsSettledAt (lowPassTarget) && highPass.IsSettledAt (highPassTarget);
            if (! settled)
            {
                lowPass.UpdateParametersSmoothed (lowPassTarget);
                highPass.UpdateParametersSmoothed (highPassTarget);
            }
        }

        const auto depth = modulationDepthCurrent + (modulationDepthTarget - modulationDepthCurrent) * glide;
        const auto size = sizeCurrent + (sizeTarget - sizeCurrent) * glide;
        // With the filters settled and both glides at rest, every further step is the same.
        if (settled && juce::exactlyEqual (depth, modulationDepthCurrent) && juce::exactlyEqual (size, sizeCurrent))
            break;

        lowPassCoefficients[n] = lowPass.GetCoefficients();
        highPassCoefficients[n] = highPass.GetCoefficients();
        modulationDepthCurrent = depth;
        sizeCurrent = size;
        depths[n] = modulationDepthCurrent;
        sizes[n] = sizeCurrent;
    }

    // The frames from n on take the settled coefficients. At rest for the whole block, the fast
    // path reads one set for every frame, the first, and only that one is written.
    constantCoefficients = n == 0 && ! exactMath;
    const auto restEnd = constantCoefficients ? 1 : numSamples;
    for (std::size_t k = n; k < restEnd; ++k)
    {
        lowPassCoefficients[k] = lowPass.GetCoefficients();
        highPassCoefficients[k] = highPass.GetCoefficients();
    }
    std::fill (depths + n, depths + numSamples, modulationDepthCurrent);
    std::fill (sizes + n, sizes + numSamples, sizeCurrent);

    if (std::exchange (takeGainAtOnce, false))
        feedbackGainGlide.jumpTo (feedbackGain);
    constantGain = feedbackGainGlide.fill (feedbackGain, feedbackGains.data(), numSamples);

    // Every line's modulated, sized delay; the run check below needs only the shortest.
    std::array<int, N> lengths {};
    std::array<float, N> shortest {};
    for (std::size_t j = 0; j < N; ++j)
        lengths[j] = lines[j].GetLength();
    ReverbKernels::LineDelays (sizes, depths, modulation.data(), lengths.data(), delayBuffer.getArrayOfWritePointers(), shortest.data(), N,
                               numSamples);
    int shortestWholeDelay = std::numeric_limits<int>::max();
    for (std::size_t j = 0; j < N; ++j)
        shortestWholeDelay = std::min (shortestWholeDelay, lines[j].WholeDelay (shortest[j]));

    // 3. Runs of samples whose reads only reach samples written before the run: the whole block
    // when every delay is longer than it (the normal case), else runs found sample by sample.
    if (static_cast<std::size_t> (shortestWholeDelay) >= numSamples)
    {
        ProcessRun (block, 0, numSamples, numChannels);
        return;
    }

    std::size_t start = 0;
    while (start < numSamples)
    {
        std::size_t end = start + 1;
        for (; end < numSamples; ++end)
        {
            const auto ahead = static_cast<int> (end - start);
            bool readsBeforeRun = true;
            for (std::size_t j = 0; j < N && readsBeforeRun; ++j)
                readsBeforeRun = lines[j].WholeDelay (delayBuffer.getReadPointer (static_cast<int> (j))[end]) > ahead;
            if (! readsBeforeRun)
                break;
        }

        ProcessRun (block, start, end - start, numChannels);
        start = end;
    }
}

namespace
{
// Two doubles or four floats side by side: the same IEEE operation on every lane, so the results
// are those of the scalar code.
using Double2 = double __attribute__ ((vector_size (16)));
using Float2 = float __attribute__ ((vector_size (8)));
using Float4 = float __attribute__ ((vector_size (16)));

// Rounds both lanes to single precision. Through the conversion builtin: GCC 12's vectoriser
// mis-compiles the element-by-element form ({ float (y[0]), float (y[1]) }) into one that skips
// the rounding.
inline Double2 RoundedToFloat (Double2 y) noexcept
{
    return __builtin_convertvector(__builtin_convertvector(y, Float2), Double2);
}

// One second-order section on two lines: y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2, in the order
// BiquadFilter uses.
inline Double2 Section (const BiquadFilter::Coefficients& k, Double2 x, Double2& x1, Double2& x2, Double2& y1, Double2& y2) noexcept
{
    const Double2 y = Double2 { k.b0, k.b0 } * x + Double2 { k.b1, k.b1 } * x1 + Double2 { k.b2, k.b2 } * x2 - Double2 { k.a1, k.a1 } * y1
                      - Double2 { k.a2, k.a2 } * y2;
    // The older value has to move before the newer one is overwritten; the other way round, both
    // histories would hold the current sample.
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
}
} // namespace

template <std::size_t N>
void FDN<N>::ProcessRun (const juce::dsp::AudioBlock<float>& block, std::size_t start, std::size_t length, std::size_t numChannels) noexcept
{
    // c: read every line at its modulated, sized delay (the fast path line by line over its
    // delays, which are used up, then turned into frames).
    std::array<const float*, N> reads {};
    std::array<ReverbKernels::LineRead, N> lineReads {};
    for (std::size_t j = 0; j < N; ++j)
    {
        auto* delays = delayBuffer.getWritePointer (static_cast<int> (j), static_cast<int> (start));
        const auto& line = lines[j];
        if (! exactMath)
        {
            lineReads[j] = { line.Data(), line.Mask(), line.Pushes(), line.GetLength(), delays };
            reads[j] = delays;
            continue;
        }
        for (std::size_t i = 0; i < length; ++i)
            frames[i * kStride + j] = line.ReadLinear (delays[i], i);
    }
    if (! exactMath)
    {
        ReverbKernels::ReadLines (lineReads.data(), N, length);
        ReverbKernels::ToFrames (reads.data(), N, length, frames.data(), kStride);
        static_assert (sizeof (BiquadFilter::Coefficients) == 5 * sizeof (double));
        const auto first = constantCoefficients ? 0 : start;
        ReverbKernels::NetworkRun (
            frames.data(), mixed.data(), kStride, N, length, reinterpret_cast<const double*> (lowPassCoefficients.data() + first),
            reinterpret_cast<const double*> (highPassCoefficients.data() + first), constantCoefficients ? 0 : 5, sectionState.data(),
            feedbackGains.data() + (constantGain ? 0 : start), constantGain ? 0 : 1, paddedMatrix.data());
    }
    else
        FilterAndMixExactly (start, length);

    // e: input plus feedback enters the lines and is the output.
    // A line with a channel in the block is summed in place there; the others go through the
    // delay buffer (their delays are used up).
    std::array<const float*, N> inputs {};
    std::array<float*, N> values {};
    for (std::size_t j = 0; j < N; ++j)
    {
        inputs[j] = j < numChannels ? block.getChannelPointer (j) + start : nullptr;
        values[j] = j < numChannels ? block.getChannelPointer (j) + start
                                    : delayBuffer.getWritePointer (static_cast<int> (j), static_cast<int> (start));
    }
    ReverbKernels::AddFrames (mixed.data(), kStride, N, length, inputs.data(), values.data());
    for (std::size_t j = 0; j < N; ++j)
        lines[j].PushBlock (values[j], length);
}

template <std::size_t N>
void FDN<N>::FilterAndMixExactly (std::size_t start, std::size_t length) noexcept
{
    static_assert (N % 4 == 0, "the lines are worked four (and two) at a time");
    constexpr std::size_t pairs = N / 2;
    constexpr std::size_t quads = N / 4;

    // Low-pass, high-pass and gain of every line (single-precision hand-over between the
    // sections, as BiquadFilter::ProcessSample returns floats), then g = (gain · f) × H.
    std::array<Float4, N * quads> matrix;
    for (std::size_t j = 0; j < N; ++j)
        for (std::size_t q = 0; q < quads; ++q)
            for (std::size_t l = 0; l < 4; ++l)
                matrix[j * quads + q][l] = feedbackMatrix (j, 4 * q + l);

    std::array<Double2, pairs> lx1, lx2, ly1, ly2, hx1, hx2, hy1, hy2;
    const auto pairOf = [this] (StateRow row, std::size_t p) {
        const auto* values = StateRowOf (row);
        return Double2 { values[2 * p], values[2 * p + 1] };
    };
    for (std::size_t p = 0; p < pairs; ++p)
    {
        lx1[p] = pairOf (kLowX1, p);
        lx2[p] = pairOf (kLowX2, p);
        ly1[p] = pairOf (kLowY1, p);
        ly2[p] = pairOf (kLowY2, p);
        hx1[p] = pairOf (kHighX1, p);
        hx2[p] = pairOf (kHighX2, p);
        hy1[p] = pairOf (kHighY1, p);
        hy2[p] = pairOf (kHighY2, p);
    }

    for (std::size_t i = 0; i < length; ++i)
    {
        const auto& lp = lowPassCoefficients[start + i];
        const auto& hp = highPassCoefficients[start + i];
        auto* row = frames.data() + i * kStride;
        const auto gain = feedbackGains[start + i];

        for (std::size_t p = 0; p < pairs; ++p)
        {
            const Double2 x { row[2 * p], row[2 * p + 1] };
            const auto y = Section (lp, x, lx1[p], lx2[p], ly1[p], ly2[p]);
            const auto v = Section (hp, RoundedToFloat (y), hx1[p], hx2[p], hy1[p], hy2[p]);
            const Float2 w = Float2 { gain, gain } * __builtin_convertvector(v, Float2);
            row[2 * p] = w[0];
            row[2 * p + 1] = w[1];
        }

        std::array<Float4, quads> out {};
        for (std::size_t j = 0; j < N; ++j)
        {
            const Float4 a { row[j], row[j], row[j], row[j] };
            for (std::size_t q = 0; q < quads; ++q)
                out[q] += a * matrix[j * quads + q];
        }
        std::memcpy (mixed.data() + i * kStride, out.data(), N * sizeof (float));
    }

    const auto store = [this] (StateRow row, const std::array<Double2, pairs>& values) {
        auto* to = StateRowOf (row);
        for (std::size_t p = 0; p < pairs; ++p)
            for (std::size_t l = 0; l < 2; ++l)
                to[2 * p + l] = values[p][l];
    };
    store (kLowX1, lx1);
    store (kLowX2, lx2);
    store (kLowY1, ly1);
    store (kLowY2, ly2);
    store (kHighX1, hx1);
    store (kHighX2, hx2);
    store (kHighY1, hy1);
    store (kHighY2, hy2);
}

// Moves the LFOs on by numSamples without computing any audio, so their phases keep up with time
// while the network is not processed. Lines, filters and glides stay as they are.
template <std::size_t N>
void FDN<N>::Rest (std::size_t numSamples) noexcept
{
    std::array<LFO*, N> lfoPointers {};
    for (std::size_t i = 0; i < N; ++i)
    {
        lfos[i].rate = modulationRate;
        lfoPointers[i] = &lfos[i];
    }
    LFO::SkipInStep (lfoPointers.data(), N, numSamples);
}

template <std::size_t N>
float FDN<N>::StatePeak() const noexcept
{
    double peak = std::max (lowPass.HistoryPeak(), highPass.HistoryPeak());
    for (std::size_t row = 0; row < kStateRows; ++row)
        for (std::size_t j = 0; j < N; ++j)
            peak = std::max (peak, std::abs (sectionState[row * kStride + j]));
    for (const auto& line : lines)
        peak = std::max (peak, static_cast<double> (line.Peak()));
    return static_cast<float> (peak);
}

template <std::size_t N>
void FDN<N>::reset() noexcept
{
    for (auto& line : lines)
        line.Clear();

    for (auto& lfo : lfos)
        lfo.reset();

    modulationBuffer.clear();
    delayBuffer.clear();
    lowPass.reset();
    highPass.reset();
    sectionState.fill (0.0);
}

// The member templates are defined in this source file, so another line count needs its own
// instantiation here. It must be a multiple of 4, as FilterAndMixExactly asserts.
template class FDN<12>;
