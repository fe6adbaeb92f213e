// Benchmarks of the shared DSP building blocks at 48 kHz, stereo, 512-sample blocks, with the
// settings the effect chain uses (the effects themselves and the whole chain are in
// ChainEffectsBench.cpp). Each reports ns per stereo frame ("ns_per_frame") and the real-time
// factor ("rtf": seconds of audio processed per second of CPU time).

#include "dsp/BiquadFilter.h"
#include "dsp/BlockSmoother.h"
#include "dsp/LFO.h"
#include "dsp/SmallVector.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{
constexpr double kSampleRate = 48000.0;
constexpr std::size_t kBlockSize = 512;
constexpr std::uint32_t kChannels = 2;

const juce::dsp::ProcessSpec kSpec { kSampleRate, static_cast<std::uint32_t> (kBlockSize), kChannels };

// A stereo block of noise that every iteration processes in place (scaled down so that the
// chain's feedback stays bounded over millions of blocks).
struct StereoBlock
{
    StereoBlock()
    {
        std::mt19937 generator (1);
        std::uniform_real_distribution<float> distribution (-0.5f, 0.5f);
        buffer.setSize (static_cast<int> (kChannels), static_cast<int> (kBlockSize));
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int n = 0; n < buffer.getNumSamples(); ++n)
                buffer.setSample (c, n, distribution (generator));
        source.makeCopyOf (buffer);
    }

    juce::dsp::AudioBlock<float> Refill()
    {
        buffer.makeCopyOf (source, true);
        return juce::dsp::AudioBlock<float> (buffer);
    }

    juce::AudioBuffer<float> buffer, source;
};

void ReportPerFrame (benchmark::State& state)
{
    const auto frames = static_cast<double> (kBlockSize);
    state.counters["ns_per_frame"] = benchmark::Counter (frames * 1.0e-9,
                                                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["rtf"] = benchmark::Counter (frames / kSampleRate, benchmark::Counter::kIsIterationInvariantRate);
}

// The delay's and reverb's use: one smoothing step and one sample per channel and frame, towards
// a target that stays put (arg 1: recompute the coefficients every step, the old behaviour).
void BM_BiquadSmoothedPerSample (benchmark::State& state)
{
    SmallVector<BiquadFilter, 2> filters;
    filters.resize (kChannels);
    for (auto& filter : filters)
    {
        filter.prepare ({ kSampleRate, static_cast<std::uint32_t> (kBlockSize), 1 });
        filter.SetAlwaysRecomputeCoefficients (state.range (0) != 0);
    }
    const BiquadParameters::Variant target = BiquadParameters::HighPassParameters { 244.7, 0.5 };
    StereoBlock audio;

    for (auto _ : state)
    {
        auto block = audio.Refill();
        for (std::size_t c = 0; c < kChannels; ++c)
        {
            auto* samples = block.getChannelPointer (c);
            for (std::size_t n = 0; n < kBlockSize; ++n)
            {
                filters[c].UpdateParametersSmoothed (target);
                samples[n] = filters[c].ProcessSample (samples[n], 0);
            }
        }
        benchmark::DoNotOptimize (block.getChannelPointer (0));
    }
    ReportPerFrame (state);
}
BENCHMARK (BM_BiquadSmoothedPerSample)->ArgName ("always_recompute")->Arg (1)->Arg (0);

// The graph's side-chain filter: one smoothing step per sample of the block, then the block.
void BM_BiquadSideChain (benchmark::State& state)
{
    BiquadFilter filter;
    filter.prepare (kSpec);
    filter.SetAlwaysRecomputeCoefficients (state.range (0) != 0);
    const BiquadParameters::Variant target = BiquadParameters::BandPassPeakUnityParameters { 56.1, 0.636 };
    StereoBlock audio;

    for (auto _ : state)
    {
        for (std::size_t n = 0; n < kBlockSize; ++n)
            filter.UpdateParametersSmoothed (target);
        auto block = audio.Refill();
        filter.process (juce::dsp::ProcessContextReplacing<float> (block));
        benchmark::DoNotOptimize (block.getChannelPointer (0));
    }
    ReportPerFrame (state);
}
BENCHMARK (BM_BiquadSideChain)->ArgName ("always_recompute")->Arg (1)->Arg (0);

// The soft-mode filter: fixed coefficients, block processing only.
void BM_BiquadBlock (benchmark::State& state)
{
    BiquadFilter filter;
    filter.prepare (kSpec);
    filter.UpdateParameters (BiquadParameters::LowPassParameters { 17500.0, 0.2 });
    StereoBlock audio;

    for (auto _ : state)
    {
        auto block = audio.Refill();
        filter.process (juce::dsp::ProcessContextReplacing<float> (block));
        benchmark::DoNotOptimize (block.getChannelPointer (0));
    }
    ReportPerFrame (state);
}
BENCHMARK (BM_BiquadBlock);

void BM_BlockSmoother (benchmark::State& state)
{
    BlockSmoother smoother (0.1f);
    StereoBlock audio;
    float target = 1.0f;

    for (auto _ : state)
    {
        auto block = audio.Refill();
        for (std::size_t c = 0; c < kChannels; ++c)
        {
            auto* samples = block.getChannelPointer (c);
            for (std::size_t n = 0; n < kBlockSize; ++n)
                samples[n] *= smoother.next (target, static_cast<int> (c));
        }
        smoother.commit();
        target = 1.0f - target;
        benchmark::DoNotOptimize (block.getChannelPointer (0));
    }
    ReportPerFrame (state);
}
BENCHMARK (BM_BlockSmoother);

// One phaser sweep LFO per channel (exponential curve, base 1000).
void BM_LFO (benchmark::State& state)
{
    LFO lfos[kChannels];
    for (auto& lfo : lfos)
    {
        lfo.prepare (kSpec);
        lfo.modulation = &LFO::Modulation::Saw;
        lfo.curveBase = 1000.0f;
        lfo.rate = 0.25f;
    }
    juce::AudioBuffer<float> values (1, static_cast<int> (kBlockSize));

    for (auto _ : state)
    {
        for (auto& lfo : lfos)
        {
            juce::dsp::AudioBlock<float> block (values);
            lfo.process (juce::dsp::ProcessContextReplacing<float> (block));
        }
        benchmark::DoNotOptimize (values.getReadPointer (0));
    }
    ReportPerFrame (state);
}
BENCHMARK (BM_LFO);

} // namespace
