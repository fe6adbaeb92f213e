#include "CrossoverKernels.h"
#include "SimdTargets.h"

// The same operations as the framework filter, one rounding each: no fused multiply-adds.
#pragma GCC optimize("fp-contract=off")

#include <algorithm>
#include <cmath>
#include <type_traits>

#include <juce_core/juce_core.h>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "dsp/CrossoverKernels.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace CrossoverKernels::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

// One sample through one fourth-order filter (two state-variable stages): low-pass output and
// the rest (the first stage's all-pass response minus the low-pass), for one lane; the framework
// filter's two-output processSample, operation for operation.
inline void StepOne (float x, float g, float h, float r2, float& s1, float& s2, float& s3, float& s4, float& low, float& rest)
{
    const float yH = (x - (r2 + g) * s1 - s2) * h;
    const float yB = g * yH + s1;
    s1 = g * yH + yB;
    const float yL = g * yB + s2;
    s2 = g * yB + yL;

    const float yH2 = (yL - (r2 + g) * s3 - s4) * h;
    const float yB2 = g * yH2 + s3;
    s3 = g * yH2 + yB2;
    const float yL2 = g * yB2 + s4;
    s4 = g * yB2 + yL2;

    low = yL2;
    rest = yL - r2 * yB + yH - yL2;
}

// The portable fallback: one sample at a time, lane by lane.
void ProcessOneByOne (Split& split, const float* inLeft, const float* inRight, float* lowLeft, float* lowRight, float* midLeft,
                      float* midRight, float* highLeft, float* highRight, std::size_t numSamples)
{
    const auto channels = inRight != nullptr ? 2 : 1;
    const float* in[2] { inLeft, inRight };
    float* low[2] { lowLeft, lowRight };
    float* mid[2] { midLeft, midRight };
    float* high[2] { highLeft, highRight };
    auto& s = split;
    for (int c = 0; c < channels; ++c)
    {
        const int a = c, b = 2 + c;
        for (std::size_t n = 0; n < numSamples; ++n)
        {
            float rest;
            StepOne (in[c][n], s.g[a], s.h[a], s.r2[a], s.s1[a], s.s2[a], s.s3[a], s.s4[a], low[c][n], rest);
            StepOne (rest, s.g[b], s.h[b], s.r2[b], s.s1[b], s.s2[b], s.s3[b], s.s4[b], mid[c][n], high[c][n]);
        }
    }
}

#if HWY_TARGET != HWY_SCALAR
using D4 = hn::CappedTag<float, 4>;
using V4 = hn::Vec<D4>;
using M4 = hn::Mask<D4>;

struct Lanes4
{
    V4 g, h, k, r2; // k = r2 + g
    V4 s1, s2, s3, s4;
};

// One step of the four filters (StepOne on every lane): lanes 0 and 1 take input x, lanes 2 and
// 3 the rest of the step before. updateMask leaves the state of the lanes it excludes unchanged
// (the first step of a block has no rest for the second crossover yet, the last one no new input
// for the first).
// One state-variable section of a lane: its high-pass, band-pass and low-pass outputs for x and
// its next two states.
struct SectionStep
{
    V4 high, band, low, state1, state2;
};

HWY_INLINE SectionStep Section (const Lanes4& f, V4 x, V4 state1, V4 state2)
{
    SectionStep out;
    out.high = hn::Mul (hn::Sub (hn::Sub (x, hn::Mul (f.k, state1)), state2), f.h);
    const auto gyH = hn::Mul (f.g, out.high);
    out.band = hn::Add (gyH, state1);
    out.state1 = hn::Add (gyH, out.band);
    const auto gyB = hn::Mul (f.g, out.band);
    out.low = hn::Add (gyB, state2);
    out.state2 = hn::Add (gyB, out.low);
    return out;
}

template <bool Masked>
HWY_INLINE void Step (Lanes4& f, V4 x, M4 updateMask, V4& low, V4& rest)
{
    // The Linkwitz-Riley pair: two sections in series, the second fed by the first's low-pass.
    const auto first = Section (f, x, f.s1, f.s2);
    const auto second = Section (f, first.low, f.s3, f.s4);
    const auto yH = first.high, yB = first.band, yL = first.low, yL2 = second.low;
    const auto s1 = first.state1, s2 = first.state2, s3 = second.state1, s4 = second.state2;

    if constexpr (Masked)
    {
        f.s1 = hn::IfThenElse (updateMask, s1, f.s1);
        f.s2 = hn::IfThenElse (updateMask, s2, f.s2);
        f.s3 = hn::IfThenElse (updateMask, s3, f.s3);
        f.s4 = hn::IfThenElse (updateMask, s4, f.s4);
    }
    else
    {
        f.s1 = s1;
        f.s2 = s2;
        f.s3 = s3;
        f.s4 = s4;
    }

    low = yL2;
    rest = hn::Sub (hn::Add (hn::Sub (yL, hn::Mul (f.r2, yB)), yH), yL2);
}
#endif

void Process (Split& split, const float* inLeft, const float* inRight, float* lowLeft, float* lowRight, float* midLeft, float* midRight,
              float* highLeft, float* highRight, std::size_t numSamples)
{
#if HWY_TARGET == HWY_SCALAR
    ProcessOneByOne (split, inLeft, inRight, lowLeft, lowRight, midLeft, midRight, highLeft, highRight, numSamples);
#else
    if (numSamples == 0)
        return;

    const D4 d;
    Lanes4 f;
    f.g = hn::LoadU (d, split.g);
    f.h = hn::LoadU (d, split.h);
    f.r2 = hn::LoadU (d, split.r2);
    f.k = hn::Add (f.r2, f.g);
    f.s1 = hn::Load (d, split.s1);
    f.s2 = hn::Load (d, split.s2);
    f.s3 = hn::Load (d, split.s3);
    f.s4 = hn::Load (d, split.s4);

    // A mono block runs silence through the right lanes and keeps their outputs.
    const bool stereo = inRight != nullptr;
    const float silence = 0.0f;
    const float* right = stereo ? inRight : &silence;
    const std::size_t rightStride = stereo ? 1 : 0;
    alignas (16) float discard[4];

    const auto lane = hn::Iota (d, 0.0f);
    const auto firstCrossover = hn::Lt (lane, hn::Set (d, 2.0f));
    const auto secondCrossover = hn::Not (firstCrossover);

    // The second crossover runs kLag steps behind the first. A step's rest depends on the whole
    // step before it, so with a lag of one the vector's state waits on both stages of both
    // crossovers every sample; with a longer lag that wait spreads over kLag steps and each step
    // waits only on its own stages' state. The results are the same: each lane still sees its own
    // samples in order.
    constexpr std::size_t kLag = 4;
    V4 pending[kLag];

    alignas (16) float low[4], rest[4];
    auto step = [&] (std::size_t t, auto masked, M4 mask) {
        const bool first = t < numSamples, second = t >= kLag;
        const auto pair = first ? hn::InterleaveLower (d, hn::Set (d, inLeft[t]), hn::Set (d, right[t * rightStride])) : hn::Zero (d);
        const auto behind = second ? pending[(t - kLag) % kLag] : hn::Zero (d);
        V4 lowV, restV;
        Step<decltype (masked)::value> (f, hn::ConcatLowerLower (d, behind, pair), mask, lowV, restV);
        hn::Store (lowV, d, low);
        hn::Store (restV, d, rest);
        if (first)
        {
            pending[t % kLag] = restV;
            lowLeft[t] = low[0];
            (stereo ? lowRight[t] : discard[0]) = low[1];
        }
        if (second)
        {
            const auto n = t - kLag;
            midLeft[n] = low[2];
            highLeft[n] = rest[2];
            (stereo ? midRight[n] : discard[1]) = low[3];
            (stereo ? highRight[n] : discard[2]) = rest[3];
        }
    };

    // Only the first crossover until the second has a rest to take, both while both have samples,
    // then only the second; with fewer samples than the lag some steps have nothing to do.
    const auto end = numSamples + kLag;
    const auto bothFrom = kLag, bothTo = std::max (numSamples, kLag);
    for (std::size_t t = 0; t < std::min (numSamples, kLag); ++t)
        step (t, std::true_type {}, firstCrossover);
    for (std::size_t t = bothFrom; t < numSamples; ++t)
        step (t, std::false_type {}, firstCrossover);
    for (std::size_t t = bothTo; t < end; ++t)
        step (t, std::true_type {}, secondCrossover);

    hn::Store (f.s1, d, split.s1);
    hn::Store (f.s2, d, split.s2);
    hn::Store (f.s3, d, split.s3);
    hn::Store (f.s4, d, split.s4);
#endif
}
} // namespace CrossoverKernels::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace CrossoverKernels
{
HWY_EXPORT (Process);

void SetCutoffs (Split& split, float lowMidHz, float midHighHz, double sampleRate) noexcept
{
    if (juce::exactlyEqual (lowMidHz, split.lowMidHz) && juce::exactlyEqual (midHighHz, split.midHighHz)
        && juce::exactlyEqual (sampleRate, split.sampleRate))
        return;
    split.lowMidHz = lowMidHz;
    split.midHighHz = midHighHz;
    split.sampleRate = sampleRate;

    // As juce::dsp::LinkwitzRileyFilter<float>::update.
    const float r2 = static_cast<float> (std::sqrt (2.0));
    const float cutoffs[2] { lowMidHz, midHighHz };
    for (int crossover = 0; crossover < 2; ++crossover)
    {
        const auto g = static_cast<float> (std::tan (3.141592653589793 * static_cast<double> (cutoffs[crossover]) / sampleRate));
        const auto h = static_cast<float> (1.0 / (1.0 + r2 * g + g * g));
        for (int channel = 0; channel < 2; ++channel)
        {
            split.g[2 * crossover + channel] = g;
            split.h[2 * crossover + channel] = h;
            split.r2[2 * crossover + channel] = r2;
        }
    }
}

void Reset (Split& split) noexcept
{
    for (auto* state : { split.s1, split.s2, split.s3, split.s4 })
        std::fill (state, state + 4, 0.0f);
}

void Process (Split& split, const float* inLeft, const float* inRight, float* lowLeft, float* lowRight, float* midLeft, float* midRight,
              float* highLeft, float* highRight, std::size_t numSamples) noexcept
{
    KERNEL_DISPATCH (Process) (split, inLeft, inRight, lowLeft, lowRight, midLeft, midRight, highLeft, highRight, numSamples);
}
} // namespace CrossoverKernels
#endif
