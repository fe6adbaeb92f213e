// Benchmarks of the chain's heavier effects (delay, reverb, multiband compressor) at 48 kHz,
// stereo, 512-sample blocks, with the settings the audio graph gives them. Each reports ns per
// stereo frame ("ns_per_frame") and the real-time factor ("rtf": seconds of audio processed per
// second of CPU time).

#include "dsp/Delay.h"
#include "dsp/DelayController.h"
#include "dsp/DelayPresets.h"
#include "dsp/MultibandCompressor.h"
#include "dsp/Reverb.h"
#include "dsp/ReverbRandom.h"

#include <benchmark/benchmark.h>

#include <random>

namespace
{
constexpr double kChainSampleRate = 48000.0;
constexpr int kChainBlockSize = 512;
const juce::dsp::ProcessSpec kChainSpec { kChainSampleRate, static_cast<juce::uint32> (kChainBlockSize), 2 };

// Noise that each iteration copies in before processing in place, so feedback stays bounded.
struct NoiseBlock
{
    NoiseBlock()
    {
        std::mt19937 generator (2);
        std::uniform_real_distribution<float> distribution (-0.25f, 0.25f);
        source.setSize (2, kChainBlockSize);
        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < kChainBlockSize; ++n)
                source.setSample (c, n, distribution (generator));
        buffer.makeCopyOf (source);
        block = juce::dsp::AudioBlock<float> (buffer);
    }

    const juce::dsp::ProcessContextReplacing<float>& Refill()
    {
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, source, c, 0, kChainBlockSize);
        return context;
    }

    juce::AudioBuffer<float> source, buffer;
    juce::dsp::AudioBlock<float> block;
    juce::dsp::ProcessContextReplacing<float> context { block };
};

void ReportPerStereoFrame (benchmark::State& state)
{
    const auto frames = static_cast<double> (kChainBlockSize);
    state.counters["ns_per_frame"] = benchmark::Counter (frames * 1.0e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["rtf"] = benchmark::Counter (frames / kChainSampleRate, benchmark::Counter::kIsIterationInvariantRate);
}

struct SilentVisitor : NotificationQueue::Visitor
{
    void operator() (const NotificationQueue::PlaybackDidStart&) override {}
    void operator() (const NotificationQueue::PlaybackDidEnd&) override {}
    void operator() (const NotificationQueue::CycleLengthDidChange&) override {}
};

// Arg: delay mode (0 "Simple": one tap, 1 "Two-Tap": four taps).
void BM_Delay (benchmark::State& state)
{
    SilentVisitor visitor;
    NotificationQueue queue (visitor);
    Delay delay (queue);
    DelayController controller (delay);
    delay.prepare (kChainSpec);

    const auto mode = static_cast<int> (state.range (0));
    DelayParameters settings;
    settings.mode = mode;
    settings.syncedLength = 0.5f;
    settings.feedback = 0.8309f;
    settings.tone = 0.5f;
    settings.wetLevel = 0.5f;
    settings.stereoWidth = 0.8f;
    settings.cycleBars = DelayPresets::CycleBarsForMode (mode);
    settings.cycleScale = DelayPresets::CycleScaleForMode (mode);
    controller.SetMode (mode);
    delay.enableTarget = 1.0f;
    delay.idle = false;

    NoiseBlock noise;
    for (auto _ : state)
    {
        delay.ApplyParameters (settings);
        delay.process (noise.Refill());
        benchmark::ClobberMemory();
        queue.Drain();
    }
    ReportPerStereoFrame (state);
}
BENCHMARK (BM_Delay)->Arg (0)->Arg (1);

// The "garden of eden" settings at the middle of the macros.
void BM_Reverb (benchmark::State& state)
{
    ReverbRandom::SetSeed (1);
    Reverb reverb;
    reverb.prepare (kChainSpec);
    ReverbRandom::ClearSeed();

    ReverbParameters settings;
    settings.networkFeedbackGain = 0.89f;
    settings.networkSizeTarget = 1.0f;
    settings.diffusionSizeTarget = 0.8f;
    settings.mix = 0.4f;
    settings.networkModulationDepthTarget = 0.4f;
    settings.networkModulationRate = 0.4f;
    settings.earlyGain = 0.5f;
    settings.networkLowPassQuality = 0.7f;
    settings.networkLowPassFrequency = 10600.0f;
    settings.networkHighPassQuality = 0.7f;
    settings.networkHighPassFrequency = 345.0f;
    settings.earlyHighPassQuality = 0.2367f;
    reverb.idle = false;
    reverb.fadeTarget = 1.0f;

    NoiseBlock noise;
    for (auto _ : state)
    {
        reverb.ApplyParameters (settings);
        reverb.process (noise.Refill());
        benchmark::ClobberMemory();
    }
    ReportPerStereoFrame (state);
}
BENCHMARK (BM_Reverb);

// The "okinawa sunset" band settings.
void BM_MultibandCompressor (benchmark::State& state)
{
    MultibandCompressor compressor;
    compressor.prepare (kChainSpec);

    auto& p = compressor.parameters;
    p.lowMidCrossover = 150.53f;
    p.midHighCrossover = 500.0f;
    p.low = { -28.94f, 4.06f, 9.6f, 208.1f, 0.0f, 1.0f };
    p.mid = { -23.4f, 3.0f, 11.3f, 317.6f, 0.0f, 0.5f };
    p.high = { -32.0f, 1.574f, 15.69f, 200.0f, 0.0f, 0.5f };
    compressor.enableTarget = 1.0f;
    compressor.idle = false;

    NoiseBlock noise;
    for (auto _ : state)
    {
        compressor.process (noise.Refill());
        benchmark::ClobberMemory();
    }
    ReportPerStereoFrame (state);
}
BENCHMARK (BM_MultibandCompressor);
} // namespace
