// Benchmarks of every effect of the chain and of the whole chain at 48 kHz, stereo, 512-sample
// blocks, for two settings:
//   0 "default": every parameter at its default;
//   1 "heavy":   scene "garden of eden", delay mode "Two-Tap", the three macros at 1.
// Each effect runs alone with the settings record the audio graph derives from those parameters
// (taken from a real graph, so the benchmark follows the mapping). The chain is measured twice:
// the processor's processBlock (trim, levels and scope included) and the audio graph alone.
// The effects run the heavy setting at 32-sample blocks too ("block:32"), and so does the
// processor (BM_ProcessBlockIn, both settings): the work done once per block, spread over fewer
// frames. BM_ProcessBlockIn also runs with every effect bypassed ("heavy:2"): the processor's and
// the graph's own share of that work, which no effect can take off.
//
// The delay and both compressors also run once per instruction set their kernels were compiled
// for (BM_Delay/AVX2/heavy:0/block:512 and so on); the others run the best one the processor has.
//
// Each benchmark reports ns per stereo frame ("ns_per_frame", printed with an "s" suffix) and the
// real-time factor ("rtf": seconds of audio processed per second of CPU time). The budget for the
// whole chain is 104 ns per stereo frame.
//
// Instruction counts (reproducible where wall-clock time is not), e.g. for the heavy reverb:
//   valgrind --tool=callgrind --toggle-collect='*TimedBlock*BM_Reverb*'
//       build/bin/lunavere-bench --benchmark_filter='BM_Reverb/heavy:1/block:512' --benchmark_min_time=0
//   (one command line)
// counts the one timed block (512 frames) after the warm-up.

#include "dsp/AudioGraph.h"
#include "dsp/BiquadFilter.h"
#include "dsp/Compressor.h"
#include "dsp/Delay.h"
#include "dsp/DelayController.h"
#include "dsp/DelayPresets.h"
#include "dsp/MultibandCompressor.h"
#include "dsp/Phaser.h"
#include "dsp/Reverb.h"
#include "dsp/ReverbRandom.h"
#include "dsp/SimdTargets.h"
#include "dsp/TvMetering.h"
#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <random>

namespace
{
constexpr double kChainSampleRate = 48000.0;
constexpr int kChainBlockSize = 512;
const juce::dsp::ProcessSpec kChainSpec { kChainSampleRate, static_cast<juce::uint32> (kChainBlockSize), 2 };

// Noise (about -15 dBFS RMS) that each iteration copies in before processing in place, so
// feedback stays bounded.
struct NoiseBlock
{
    NoiseBlock()
    {
        std::mt19937 generator (2);
        std::uniform_real_distribution<float> distribution (-0.3f, 0.3f);
        source.setSize (2, kChainBlockSize);
        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < kChainBlockSize; ++n)
                source.setSample (c, n, distribution (generator));
        buffer.makeCopyOf (source);
        block = juce::dsp::AudioBlock<float> (buffer);
    }

    // The context is made after the block is set: it copies the block as its input block.
    juce::dsp::ProcessContextReplacing<float> Refill()
    {
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, source, c, 0, kChainBlockSize);
        return juce::dsp::ProcessContextReplacing<float> (block);
    }

    juce::AudioBuffer<float> source, buffer;
    juce::dsp::AudioBlock<float> block;
};

// About one second of blocks before timing, so that every glide has settled and the benchmark
// (and a profile of a single iteration) sees the steady state.
template <typename Step>
void WarmUp (Step&& step)
{
    for (int b = 0; b < 100; ++b)
        step();
}

// The block size an effect benchmark runs at (its "block" argument): 512, or 32 as a host with
// small buffers calls the effect.
int BlockSizeOf (const benchmark::State& state)
{
    return static_cast<int> (state.range (1));
}

juce::dsp::ProcessSpec SpecFor (int blockSize)
{
    return { kChainSampleRate, static_cast<juce::uint32> (blockSize), 2 };
}

// The 512 frames of the noise, refilled, as consecutive pieces of blockSize frames: run (piece)
// for each.
template <typename Run>
void InPieces (NoiseBlock& noise, int blockSize, Run&& run)
{
    noise.Refill();
    for (int start = 0; start < kChainBlockSize; start += blockSize)
    {
        auto piece = noise.block.getSubBlock (static_cast<std::size_t> (start),
                                              static_cast<std::size_t> (std::min (blockSize, kChainBlockSize - start)));
        run (piece);
    }
}

// One timed block; kept out of line so that a profiler can count exactly the timed blocks.
template <typename Step>
[[gnu::noinline]] void TimedBlock (Step& step)
{
    step();
}

void ReportPerStereoFrame (benchmark::State& state)
{
    const auto frames = static_cast<double> (kChainBlockSize);
    state.counters["ns_per_frame"] = benchmark::Counter (frames * 1.0e-9,
                                                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["rtf"] = benchmark::Counter (frames / kChainSampleRate, benchmark::Counter::kIsIterationInvariantRate);
}

// A host's play head at 120 BPM, transport running.
class FixedPlayHead final : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (120.0);
        info.setIsPlaying (true);
        return info;
    }
};

void SetParameter (juce::AudioProcessor& processor, const juce::String& id, float value)
{
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (ranged->getParameterID() == id)
                ranged->setValueNotifyingHost (ranged->convertTo0to1 (value));
}

// Arg 0 "default", 1 "heavy", 2 every effect bypassed.
void ApplySetting (juce::AudioProcessor& processor, std::int64_t setting)
{
    if (setting == 0)
        return;
    if (setting == 2)
    {
        for (auto id : { "p_bypass", "d_bypass", "r_bypass", "c_bypass", "mc_bypass" })
            SetParameter (processor, id, 1.0f);
        return;
    }
    SetParameter (processor, "scene_select", 1.0f);
    SetParameter (processor, "d_mode", 1.0f);
    for (auto id : { "main_1", "main_2", "main_3" })
        SetParameter (processor, id, 1.0f);
}

// A prepared processor at one of the two settings, with its play head.
struct ChainUnderTest
{
    explicit ChainUnderTest (std::int64_t setting, int blockSize = kChainBlockSize)
    {
        ReverbRandom::SetSeed (1);
        processor.setPlayHead (&playHead);
        ApplySetting (processor, setting);
        processor.prepareToPlay (kChainSampleRate, blockSize);
        ReverbRandom::ClearSeed();
    }

    FixedPlayHead playHead;
    AudioPluginAudioProcessor processor;
};

// The settings records the audio graph derives for one setting (after one processed block).
struct GraphSettings
{
    explicit GraphSettings (std::int64_t setting)
    {
        ChainUnderTest chain (setting);
        juce::AudioBuffer<float> buffer (2, kChainBlockSize);
        buffer.clear();
        juce::MidiBuffer midi;
        chain.processor.processBlock (buffer, midi);

        const auto& graph = chain.processor.audioGraph;
        phaser = graph.GetPhaserParameters();
        delay = graph.GetDelayParameters();
        reverb = graph.GetReverbParameters();
        compressor = graph.GetCompressorParameters();
        multiband = graph.GetMultibandCompressorParameters();
    }

    PhaserParameters phaser;
    DelayParameters delay;
    ReverbParameters reverb;
    CompressorParameters compressor;
    MultibandCompressorParameters multiband;
};

struct SilentVisitor : NotificationQueue::Visitor
{
    void operator() (const NotificationQueue::PlaybackDidStart&) override {}
    void operator() (const NotificationQueue::PlaybackDidEnd&) override {}
    void operator() (const NotificationQueue::CycleLengthDidChange&) override {}
};

void BM_Phaser (benchmark::State& state)
{
    const GraphSettings settings (state.range (0));
    const auto blockSize = BlockSizeOf (state);
    Phaser phaser;
    phaser.prepare (SpecFor (blockSize));
    phaser.tempo = 120.0f;
    phaser.idle = false;
    phaser.SetEnabledAtOnce (true);

    const juce::ScopedNoDenormals noDenormals;
    NoiseBlock noise;
    const auto step = [&] {
        InPieces (noise, blockSize, [&] (juce::dsp::AudioBlock<float>& piece) {
            phaser.ApplyParameters (settings.phaser);
            phaser.process (juce::dsp::ProcessContextReplacing<float> (piece));
        });
        benchmark::ClobberMemory();
    };
    WarmUp (step);
    for (auto _ : state)
        TimedBlock (step);
    ReportPerStereoFrame (state);
}

void BM_Delay (benchmark::State& state)
{
    const GraphSettings settings (state.range (0));
    SilentVisitor visitor;
    NotificationQueue queue (visitor);
    const auto blockSize = BlockSizeOf (state);
    Delay delay (queue);
    DelayController controller (delay);
    delay.prepare (SpecFor (blockSize));
    delay.tempo = 120.0f;
    controller.SetMode (settings.delay.mode);
    delay.SetEnabled (true);
    delay.idle = false;

    const juce::ScopedNoDenormals noDenormals;
    NoiseBlock noise;
    const auto step = [&] {
        InPieces (noise, blockSize, [&] (juce::dsp::AudioBlock<float>& piece) {
            delay.ApplyParameters (settings.delay);
            delay.process (juce::dsp::ProcessContextReplacing<float> (piece));
        });
        benchmark::ClobberMemory();
        queue.Drain();
    };
    WarmUp (step);
    for (auto _ : state)
        TimedBlock (step);
    ReportPerStereoFrame (state);
}

void BM_Reverb (benchmark::State& state)
{
    const GraphSettings settings (state.range (0));
    ReverbRandom::SetSeed (1);
    const auto blockSize = BlockSizeOf (state);
    Reverb reverb;
    reverb.prepare (SpecFor (blockSize));
    ReverbRandom::ClearSeed();
    reverb.idle = false;
    reverb.SetEnabled (true);

    const juce::ScopedNoDenormals noDenormals;
    NoiseBlock noise;
    const auto step = [&] {
        InPieces (noise, blockSize, [&] (juce::dsp::AudioBlock<float>& piece) {
            reverb.ApplyParameters (settings.reverb);
            reverb.process (juce::dsp::ProcessContextReplacing<float> (piece));
        });
        benchmark::ClobberMemory();
    };
    WarmUp (step);
    for (auto _ : state)
        TimedBlock (step);
    ReportPerStereoFrame (state);
}

// The compressor stage as the graph runs it: the side-chain copy, its band-pass (one glide step
// per sample), then the compressor.
void BM_Compressor (benchmark::State& state)
{
    const GraphSettings settings (state.range (0));
    const auto blockSize = BlockSizeOf (state);
    Compressor compressor (true);
    compressor.prepare (SpecFor (blockSize));
    compressor.idle = false;
    compressor.SetEnabledAtOnce (true);
    BiquadFilter sideChainFilter;
    sideChainFilter.prepare (SpecFor (blockSize));
    juce::AudioBuffer<float> sideChainBuffer (2, blockSize);
    const BiquadParameters::Variant bandPass { BiquadParameters::BandPassPeakUnityParameters { settings.compressor.sideChainFrequency,
                                                                                               settings.compressor.sideChainQuality } };

    const juce::ScopedNoDenormals noDenormals;
    NoiseBlock noise;
    const auto step = [&] {
        InPieces (noise, blockSize, [&] (juce::dsp::AudioBlock<float>& piece) {
            const auto n = static_cast<int> (piece.getNumSamples());
            for (int c = 0; c < 2; ++c)
                sideChainBuffer.copyFrom (c, 0, piece.getChannelPointer (static_cast<std::size_t> (c)), n);
            // As the graph steps the side-chain filter: one glide step per sample until it settles.
            for (int i = 0; i < n && ! sideChainFilter.IsSettledAt (bandPass); ++i)
                sideChainFilter.UpdateParametersSmoothed (bandPass);
            auto sideChain = juce::dsp::AudioBlock<float> (sideChainBuffer).getSubBlock (0, piece.getNumSamples());
            sideChainFilter.process (juce::dsp::ProcessContextReplacing<float> (sideChain));

            compressor.ApplyParameters (settings.compressor);
            compressor.SetSideChain (sideChain);
            compressor.process (juce::dsp::ProcessContextReplacing<float> (piece));
        });
        benchmark::ClobberMemory();
    };
    WarmUp (step);
    for (auto _ : state)
        TimedBlock (step);
    ReportPerStereoFrame (state);
}

void BM_MultibandCompressor (benchmark::State& state)
{
    const GraphSettings settings (state.range (0));
    const auto blockSize = BlockSizeOf (state);
    MultibandCompressor compressor;
    compressor.prepare (SpecFor (blockSize));
    compressor.ApplyParameters (settings.multiband);
    compressor.SetEnabled (true);
    compressor.idle = false;

    const juce::ScopedNoDenormals noDenormals;
    NoiseBlock noise;
    const auto step = [&] {
        InPieces (noise, blockSize,
                  [&] (juce::dsp::AudioBlock<float>& piece) { compressor.process (juce::dsp::ProcessContextReplacing<float> (piece)); });
        benchmark::ClobberMemory();
    };
    WarmUp (step);
    for (auto _ : state)
        TimedBlock (step);
    ReportPerStereoFrame (state);
}

// The soft-mode low-pass (off by default) and the TV meter: fixed filters, block processing.
void BM_SoftModeFilter (benchmark::State& state)
{
    BiquadFilter filter;
    filter.prepare (kChainSpec);
    filter.UpdateParameters (BiquadParameters::LowPassParameters { 17500.0, 0.2 });

    const juce::ScopedNoDenormals noDenormals;
    NoiseBlock noise;
    const auto step = [&] {
        filter.process (noise.Refill());
        benchmark::ClobberMemory();
    };
    WarmUp (step);
    for (auto _ : state)
        TimedBlock (step);
    ReportPerStereoFrame (state);
}

void BM_TvMetering (benchmark::State& state)
{
    TvMetering metering;
    metering.prepare (kChainSpec);

    const juce::ScopedNoDenormals noDenormals;
    NoiseBlock noise;
    const auto step = [&] {
        metering.process (noise.Refill());
        benchmark::ClobberMemory();
    };
    WarmUp (step);
    for (auto _ : state)
        TimedBlock (step);
    ReportPerStereoFrame (state);
}

// The whole chain as the host calls it.
void BM_ProcessBlock (benchmark::State& state)
{
    ChainUnderTest chain (state.range (0));
    juce::MidiBuffer midi;
    NoiseBlock noise;
    const auto step = [&] {
        noise.Refill();
        chain.processor.processBlock (noise.buffer, midi);
        benchmark::ClobberMemory();
    };
    WarmUp (step);
    for (auto _ : state)
        TimedBlock (step);
    ReportPerStereoFrame (state);
}

// Silence after the chain has rung out and rests: the processor's cost on an idle track.
void BM_ProcessBlockRungOut (benchmark::State& state)
{
    ChainUnderTest chain (state.range (0));
    chain.processor.setNonRealtime (true);
    juce::MidiBuffer midi;
    NoiseBlock noise;
    juce::AudioBuffer<float> silence (2, kChainBlockSize);
    for (int b = 0; b < 200; ++b)
    {
        noise.Refill();
        chain.processor.processBlock (noise.buffer, midi);
    }
    // The tail is reported to -60 dB; the memory has to fall to -140 dB.
    const auto rest = 3.0 * chain.processor.audioGraph.GetTailSeconds() + 2.0 * AudioGraph::kRestSettleSeconds + 5.0;
    for (int b = 0; b < static_cast<int> (rest * kChainSampleRate / kChainBlockSize); ++b)
    {
        silence.clear();
        chain.processor.processBlock (silence, midi);
    }
    const auto step = [&] {
        silence.clear();
        chain.processor.processBlock (silence, midi);
        benchmark::ClobberMemory();
    };
    const auto restedBefore = chain.processor.audioGraph.GetRestedBlocks();
    for (auto _ : state)
        TimedBlock (step);
    if (chain.processor.audioGraph.GetRestedBlocks() == restedBefore)
        state.SkipWithError ("the chain never rested");
    ReportPerStereoFrame (state);
}

// The processor as a host with small buffers drives it: 512 frames as blocks of range (1)
// samples, prepared for that size (the per-block work, spread over fewer frames).
void BM_ProcessBlockIn (benchmark::State& state)
{
    const auto blockSize = static_cast<int> (state.range (1));
    ChainUnderTest chain (state.range (0), blockSize);
    juce::MidiBuffer midi;
    NoiseBlock noise;
    const auto step = [&] {
        noise.Refill();
        for (int start = 0; start < kChainBlockSize; start += blockSize)
        {
            juce::AudioBuffer<float> piece (noise.buffer.getArrayOfWritePointers(), 2, start,
                                            std::min (blockSize, kChainBlockSize - start));
            chain.processor.processBlock (piece, midi);
        }
        benchmark::ClobberMemory();
    };
    WarmUp (step);
    for (auto _ : state)
        TimedBlock (step);
    ReportPerStereoFrame (state);
}

// The audio graph alone (offline, so a pause of the benchmark never flushes the lines).
void RunAudioGraph (benchmark::State& state, bool exactMath)
{
    ChainUnderTest chain (state.range (0));
    auto& graph = chain.processor.audioGraph;
    graph.tempo = 120.0f;
    graph.realtime = false;
    graph.SetExactMath (exactMath);

    const juce::ScopedNoDenormals noDenormals;
    NoiseBlock noise;
    const auto step = [&] {
        graph.process (noise.Refill());
        benchmark::ClobberMemory();
    };
    WarmUp (step);
    for (auto _ : state)
        TimedBlock (step);
    ReportPerStereoFrame (state);
}

void BM_AudioGraph (benchmark::State& state)
{
    RunAudioGraph (state, false);
}

// The chain on every instruction set this processor has (BM_AudioGraph runs the best one), and
// with the exact maths the fast paths are held to.
const bool registeredPerInstructionSet = [] {
    for (const auto target : SimdTargets::Available())
        benchmark::RegisterBenchmark (("BM_AudioGraphOn/" + SimdTargets::Name (target)).c_str(),
                                      [target] (benchmark::State& state) {
                                          SimdTargets::ForceForTest (target);
                                          RunAudioGraph (state, false);
                                          SimdTargets::ForceForTest (0);
                                      })
            ->ArgName ("heavy")
            ->Arg (0)
            ->Arg (1);
    benchmark::RegisterBenchmark ("BM_AudioGraphExactMath", [] (benchmark::State& state) { RunAudioGraph (state, true); })
        ->ArgName ("heavy")
        ->Arg (0)
        ->Arg (1);
    return true;
}();

void Settings (benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgName ("heavy")->Arg (0)->Arg (1);
}

// Both settings at 512-sample blocks.
void SettingsIn512 (benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames ({ "heavy", "block" })->Args ({ 0, kChainBlockSize })->Args ({ 1, kChainBlockSize });
}

// And the heavy one at 32 as well.
void SettingsAndBlocks (benchmark::internal::Benchmark* benchmark)
{
    SettingsIn512 (benchmark);
    benchmark->Args ({ 1, 32 });
}

BENCHMARK (BM_Phaser)->Apply (SettingsAndBlocks);
BENCHMARK (BM_Delay)->Apply (SettingsAndBlocks);
BENCHMARK (BM_Reverb)->Apply (SettingsAndBlocks);
BENCHMARK (BM_Compressor)->Apply (SettingsAndBlocks);
BENCHMARK (BM_MultibandCompressor)->Apply (SettingsAndBlocks);
BENCHMARK (BM_SoftModeFilter);
BENCHMARK (BM_TvMetering);
BENCHMARK (BM_ProcessBlock)->Apply (Settings);
BENCHMARK (BM_ProcessBlockRungOut)->Apply (Settings);
BENCHMARK (BM_ProcessBlockIn)->ArgNames ({ "heavy", "block" })->ArgsProduct ({ { 0, 1, 2 }, { 32, 512 } });
BENCHMARK (BM_AudioGraph)->Apply (Settings);

// The effects with instruction-set kernels once more on every instruction set this processor has
// (the benchmarks above run the best one), e.g. BM_Delay/SSE4/heavy:1/block:512.
const bool registeredPerTarget = [] {
    using Function = void (*) (benchmark::State&);
    const std::pair<const char*, Function> perTarget[] { { "BM_Delay", BM_Delay },
                                                         { "BM_Compressor", BM_Compressor },
                                                         { "BM_MultibandCompressor", BM_MultibandCompressor } };
    for (const auto target : SimdTargets::Available())
        for (const auto& [name, function] : perTarget)
        {
            const auto onTarget = [target, function = function] (benchmark::State& state) {
                SimdTargets::ForceForTest (target);
                function (state);
                SimdTargets::ForceForTest (0);
            };
            benchmark::RegisterBenchmark ((std::string (name) + "/" + SimdTargets::Name (target)).c_str(), onTarget)->Apply (SettingsIn512);
        }
    return true;
}();
} // namespace
