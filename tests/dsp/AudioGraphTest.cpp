#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <thread>
#include <time.h>
#include <vector>

#include "processor/PluginProcessor.h"
#include "dsp/ReverbRandom.h"
#include "support/ProcessorHarness.h"
#include "support/ScopedReverbSeed.h"
#include "support/TestSignals.h"

namespace
{
constexpr double kSampleRate = 48000.0;
constexpr int kBlock = 512;

/** A prepared processor whose graph the tests drive block by block. It renders offline unless a
    test asks for real time: in real time a pause of more than 500 ms between two blocks (a loaded
    machine can make one) flushes the delay and the reverb, and only the tests of that flush want it. */
struct Chain
{
    explicit Chain (double sampleRate = kSampleRate, int block = kBlock, bool realtime = false)
        : blockSize (block)
    {
        processor.setPlayHead (&playHead);
        processor.setNonRealtime (! realtime);
        processor.prepareToPlay (sampleRate, blockSize);
    }

    void Process (juce::AudioBuffer<float>& buffer) { processor.processBlock (buffer, midi); }

    /** Runs `blocks` blocks of silence. */
    void Silence (int blocks)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        for (int b = 0; b < blocks; ++b)
        {
            buffer.clear();
            Process (buffer);
        }
    }

    AudioGraph& Graph() { return processor.audioGraph; }

    int blockSize;
    TestPlayHead playHead;
    AudioPluginAudioProcessor processor;
    juce::MidiBuffer midi;
};
} // namespace

TEST (AudioGraph, SettingsFollowTheMacrosInBothScenes)
{
    struct Case
    {
        int scene;
        float p1, p2, p3;
        float attack, sideChainFrequency, phaserMix, reverbFeedback, delayFeedback, highThreshold;
    };
    const Case cases[] = {
        { 0, 0.5f, 0.0f, 0.5f, 30.0f, 56.1f, 0.5f, 0.625f, 0.4821f, -32.0f },
        { 0, 0.5f, 1.0f, 0.5f, 0.4f, 56.1f, 0.5f, 0.625f, 0.4821f, -32.0f },
        { 0, 0.0f, 0.5f, 0.5f, 5.0f, 56.1f, 0.5f, 0.45f, 0.4821f, -24.0f },
        { 0, 1.0f, 0.5f, 0.5f, 5.0f, 56.1f, 0.5f, 0.8f, 0.4821f, -40.0f },
        { 1, 0.0f, 0.0f, 0.5f, 21.37f, 470.0f, 0.0f, 0.92f, 0.8309f, -24.0f },
        { 1, 1.0f, 1.0f, 0.5f, 21.37f, 50.0f, 0.5f, 0.86f, 0.8309f, -40.0f },
    };
    for (const auto& c : cases)
    {
        Chain chain;
        SetParameter (chain.processor, "scene_select", (float) c.scene);
        SetParameter (chain.processor, "main_1", c.p1);
        SetParameter (chain.processor, "main_2", c.p2);
        SetParameter (chain.processor, "main_3", c.p3);
        chain.Silence (1);

        const auto& graph = chain.Graph();
        SCOPED_TRACE (testing::Message() << "scene " << c.scene << " p1 " << c.p1 << " p2 " << c.p2);
        EXPECT_NEAR (graph.GetCompressorParameters().attack, c.attack, c.attack * 0.01f);
        EXPECT_NEAR (graph.GetCompressorParameters().sideChainFrequency, c.sideChainFrequency, 1e-3f);
        EXPECT_NEAR (graph.GetPhaserParameters().mix, c.phaserMix, 1e-6f);
        EXPECT_NEAR (graph.GetReverbParameters().networkFeedbackGain, c.reverbFeedback, 1e-6f);
        EXPECT_NEAR (graph.GetDelayParameters().feedback, c.delayFeedback, 1e-6f);
        EXPECT_NEAR (graph.GetMultibandCompressorParameters().high.threshold, c.highThreshold, 1e-4f);
        EXPECT_FLOAT_EQ (graph.GetReverbParameters().earlyGain, c.p3);
    }
}

TEST (AudioGraph, EverythingBypassedFromTheStartPassesTheBlockUnchanged)
{
    Chain chain;
    BypassAllEffects (chain.processor);
    juce::Random random (11);
    for (int b = 0; b < 50; ++b)
    {
        auto buffer = Noise (kBlock, random, 0.5f);
        const juce::AudioBuffer<float> input (buffer);
        chain.Graph().process (juce::dsp::ProcessContextReplacing<float> (*std::make_unique<juce::dsp::AudioBlock<float>> (buffer)));
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < kBlock; ++i)
                ASSERT_EQ (buffer.getSample (ch, i), input.getSample (ch, i)) << "block " << b;
    }
    EXPECT_EQ (chain.Graph().compressionMeter.load(), 0.0f);
}

TEST (AudioGraph, BypassFadesGoIdleAndResume)
{
    Chain chain;
    juce::Random random (12);
    const auto run = [&] (int blocks) {
        for (int b = 0; b < blocks; ++b)
        {
            auto buffer = Noise (kBlock, random, 0.3f);
            chain.Process (buffer);
        }
    };
    run (2);
    auto& graph = chain.Graph();
    EXPECT_FALSE (graph.GetPhaser().idle);
    EXPECT_FALSE (graph.GetDelay().idle);
    EXPECT_FALSE (graph.GetReverb().idle);
    EXPECT_FALSE (graph.GetCompressor().idle);
    EXPECT_FALSE (graph.GetMultibandCompressor().idle);

    BypassAllEffects (chain.processor);
    // The slowest fades (100 ms) fall below 0.001 after about 0.69 s; the compressor also waits
    // for its gain reduction to release (200 ms time constant).
    run (static_cast<int> (2.5 * kSampleRate / kBlock));
    EXPECT_TRUE (graph.GetPhaser().idle);
    EXPECT_TRUE (graph.GetDelay().idle);
    EXPECT_TRUE (graph.GetReverb().idle);
    EXPECT_TRUE (graph.GetCompressor().idle);
    EXPECT_TRUE (graph.GetMultibandCompressor().idle);
    EXPECT_FALSE (graph.GetCompressor().forceZeroReduction);

    for (auto id : { "c_bypass", "d_bypass", "mc_bypass", "p_bypass", "r_bypass" })
        SetParameter (chain.processor, id, 0.0f);
    run (1);
    EXPECT_FALSE (graph.GetPhaser().idle);
    EXPECT_FALSE (graph.GetDelay().idle);
    EXPECT_FALSE (graph.GetCompressor().idle);
    run (static_cast<int> (1.0 * kSampleRate / kBlock));
    EXPECT_GT (graph.GetPhaser().GetEnableValue(), 0.99f);
    EXPECT_GT (graph.GetDelay().GetEnableValue(), 0.99f);
    EXPECT_GT (graph.GetReverb().GetEnableValue(), 0.99f);
}

namespace
{
/** Plays a 56 Hz tone through the whole chain (at the compressor's side-chain frequency, with
    compression amount 1: about 20 dB of reduction), switches one effect off and checks the block
    in which it goes idle. Its enable fade starts falling in the block after the switch (the rule
    runs after the effect's turn), by a factor 1 - 1 / (fadeSeconds × fs) per sample; the effect
    goes idle after the first block that leaves the fade below idleBelow. With releaseMs, it also
    waits for its gain reduction, released towards 0 dB at that time constant whatever the input,
    to be less than 0.1 dB. */
template <typename Effect>
void ExpectIdleOnTime (const char* bypass, Effect& (AudioGraph::*effectOf)() noexcept, double fadeSeconds, double idleBelow,
                       double releaseMs = 0.0)
{
    SCOPED_TRACE (bypass);
    constexpr int block = 64;
    // The reverb draws its line lengths at random; how much the compressor after it reduces
    // depends on them (from -10 to -23 dB over a dozen draws), so the run is seeded.
    const ScopedReverbSeed seed (7);
    Chain chain (kSampleRate, block);
    SetParameter (chain.processor, "c_threshold", 1.0f);
    int played = 0;
    const auto play = [&] {
        juce::AudioBuffer<float> buffer (2, block);
        for (int i = 0; i < block; ++i, ++played)
        {
            const auto sample = 0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 56.1 * played / kSampleRate);
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample (ch, i, static_cast<float> (sample));
        }
        chain.Process (buffer);
    };
    for (int b = 0; b < static_cast<int> (kSampleRate / block); ++b)
        play();

    auto& graph = chain.Graph();
    auto& effect = (graph.*effectOf)();
    SetParameter (chain.processor, bypass, 1.0f);
    play();
    const double fade = effect.GetEnableValue();
    const double reduction = graph.GetCompressor().GetGainReduction();
    ASSERT_GT (fade, 0.99);
    if (releaseMs > 0.0)
    {
        ASSERT_LT (reduction, -6.0);
    }

    const auto fadePerBlock = std::pow (1.0 - 1.0 / (fadeSeconds * kSampleRate), block);
    const auto releasePerBlock = releaseMs > 0.0 ? std::pow (1.0 - 1.0 / (releaseMs / 1000.0 * kSampleRate), block) : 0.0;
    int expected = 1;
    while (fade * std::pow (fadePerBlock, expected) >= idleBelow || reduction * std::pow (releasePerBlock, expected) <= -0.1)
        ++expected;

    for (int b = 1; b < expected; ++b)
    {
        play();
        ASSERT_FALSE (effect.idle) << "idle after " << b << " blocks, expected after " << expected;
    }
    play();
    EXPECT_TRUE (effect.idle) << "not idle after " << expected << " blocks";
}
} // namespace

// The fade times and idle thresholds of the bypass rules; the compressor also waits for its 200 ms
// release, its gain computer off while it fades out.
TEST (AudioGraph, EachEffectGoesIdleOnceItsFadeIsBelowItsThreshold)
{
    ExpectIdleOnTime ("p_bypass", &AudioGraph::GetPhaser, 0.1, 0.001);
    ExpectIdleOnTime ("d_bypass", &AudioGraph::GetDelay, 0.025, 0.0001);
    ExpectIdleOnTime ("r_bypass", &AudioGraph::GetReverb, 0.01, 0.001);
    ExpectIdleOnTime ("c_bypass", &AudioGraph::GetCompressor, 0.1, 0.001, 200.0);
    ExpectIdleOnTime ("mc_bypass", &AudioGraph::GetMultibandCompressor, 0.1, 0.001);
}

// The television's meter runs only while something shows it. Watched again, it starts from a
// clean filter history: a silent block then reads 0, not the ringing of the bass it last heard.
TEST (AudioGraph, TheTelevisionMeterRunsOnlyWhileWatched)
{
    Chain chain;
    auto& meter = chain.Graph().GetTvMetering();
    juce::Random random (5);
    const auto loud = [&] {
        auto buffer = Noise (kBlock, random, 0.5f);
        chain.Process (buffer);
    };

    loud();
    EXPECT_EQ (meter.GetLevel(), 0.0f) << "measured with nobody watching";

    meter.AddViewer();
    loud();
    EXPECT_GT (meter.GetLevel(), 0.0f);

    meter.RemoveViewer();
    for (auto id : { "p_bypass", "d_bypass", "r_bypass", "c_bypass", "mc_bypass" })
        SetParameter (chain.processor, id, 1.0f);
    loud();
    const auto lastLevel = meter.GetLevel();
    chain.Silence (40); // the effects fade out; their output is silent from here on

    meter.AddViewer();
    chain.Silence (1);
    EXPECT_EQ (meter.GetLevel(), 0.0f) << "the level was " << lastLevel << " when the television was last watched";
    meter.RemoveViewer();
}

// While idle the compressor keeps asking for a new level history, so that it resumes from the
// level it hears then rather than from what it heard before it was switched off: alone in the
// chain, after a loud second, switched off, idle and back on over silence, its automatic threshold
// is 0.5 × (-40 × amount) + the -85 dB of a silent history.
TEST (AudioGraph, CompressorResumesFromAFreshLevelHistory)
{
    Chain chain;
    for (auto id : { "d_bypass", "mc_bypass", "p_bypass", "r_bypass" })
        SetParameter (chain.processor, id, 1.0f);
    SetParameter (chain.processor, "c_auto_threshold", 1.0f);
    SetParameter (chain.processor, "c_threshold", 0.5f);
    juce::Random random (22);
    for (int b = 0; b < static_cast<int> (kSampleRate / kBlock); ++b)
    {
        auto buffer = Noise (kBlock, random);
        chain.Process (buffer);
    }
    auto& compressor = chain.Graph().GetCompressor();
    ASSERT_GT (compressor.GetEffectiveThreshold(), -40.0f);

    SetParameter (chain.processor, "c_bypass", 1.0f);
    chain.Silence (static_cast<int> (2.0 * kSampleRate / kBlock));
    ASSERT_TRUE (compressor.idle);

    SetParameter (chain.processor, "c_bypass", 0.0f);
    chain.Silence (2); // the switch is seen after the first block; the second one runs
    EXPECT_FLOAT_EQ (compressor.GetEffectiveThreshold(), 0.5f * -20.0f - 85.0f);
}

TEST (AudioGraph, SwitchingToSimpleEarlyFlushesWithoutTapChanges)
{
    Chain chain;
    for (auto id : { "c_bypass", "mc_bypass", "p_bypass", "r_bypass" })
        SetParameter (chain.processor, id, 1.0f);
    chain.Silence (20); // fades in

    const auto* tap = chain.Graph().GetDelay().FindTap (0);
    ASSERT_NE (tap, nullptr);
    const auto tapsBefore = chain.Graph().GetDelay().GetNumRegisteredTaps();

    // An impulse goes into the line...
    juce::AudioBuffer<float> buffer (2, kBlock);
    buffer.clear();
    buffer.setSample (0, 0, 1.0f);
    buffer.setSample (1, 0, 1.0f);
    chain.Process (buffer);

    // ...then the mode changes, which clears the line: no echo comes back a second later.
    SetParameter (chain.processor, "d_mode", 2.0f);
    float echo = 0.0f;
    for (int b = 0; b < static_cast<int> (1.5 * kSampleRate / kBlock); ++b)
    {
        buffer.clear();
        chain.Process (buffer);
        echo = std::max (echo, buffer.getMagnitude (0, kBlock));
    }
    EXPECT_LT (echo, 1.0e-6f);
    EXPECT_EQ (chain.Graph().GetDelayController().GetMode(), 2);
    EXPECT_EQ (chain.Graph().GetDelay().GetNumRegisteredTaps(), tapsBefore);
    EXPECT_FALSE (chain.Graph().GetDelay().FindTap (0)->removing);
    EXPECT_FLOAT_EQ (chain.Graph().GetDelayParameters().cycleScale, 0.875f);
}

// One pause of the host (650 ms without a block) for three chains at once: a real-time echo that
// must be flushed, the same echo in an offline render that must survive, and a full "garden of
// eden" chain whose flush must leave only silence.
TEST (AudioGraph, AGapFlushesEchoesAndTailsOnlyInRealTimeAndLeavesSilence)
{
    Chain realtimeEcho (kSampleRate, kBlock, true), offlineEcho, fullChain (kSampleRate, kBlock, true);
    for (auto* chain : { &realtimeEcho, &offlineEcho })
    {
        for (auto id : { "c_bypass", "mc_bypass", "p_bypass", "r_bypass" })
            SetParameter (chain->processor, id, 1.0f);
        chain->Silence (20);
        juce::AudioBuffer<float> impulse (2, kBlock);
        impulse.clear();
        impulse.setSample (0, 0, 1.0f);
        chain->Process (impulse);
    }
    SetParameter (fullChain.processor, "scene_select", 1.0f);
    SetParameter (fullChain.processor, "main_1", 0.0f);
    juce::Random random (15);
    for (int b = 0; b < 200; ++b)
    {
        auto buffer = Noise (kBlock, random, 0.5f);
        fullChain.Process (buffer);
    }

    std::this_thread::sleep_for (std::chrono::milliseconds (650));

    const auto loudestAfter = [] (Chain& chain, int blocks, int skip) {
        float loudest = 0.0f;
        juce::AudioBuffer<float> buffer (2, kBlock);
        for (int b = 0; b < blocks; ++b)
        {
            buffer.clear();
            chain.Process (buffer);
            if (b >= skip)
                loudest = std::max (loudest, buffer.getMagnitude (0, kBlock));
        }
        return loudest;
    };
    const auto echoBlocks = static_cast<int> (1.2 * kSampleRate / kBlock);
    EXPECT_LT (loudestAfter (realtimeEcho, echoBlocks, 0), 1.0e-6f) << "a pause of the host flushes the line";
    EXPECT_GT (loudestAfter (offlineEcho, echoBlocks, 0), 0.01f) << "an offline render keeps its echoes";
    // The phaser's own short feedback rings for a moment (10 blocks); then nothing.
    EXPECT_LT (juce::Decibels::gainToDecibels (loudestAfter (fullChain, 300, 10), -200.0f), -80.0f);
}

TEST (AudioGraph, SoftModeIsTheLowPassOfItsSettings)
{
    Chain chain;
    BypassAllEffects (chain.processor);
    SetParameter (chain.processor, "soft_mode", 1.0f);

    // Cookbook low-pass at 17.5 kHz, q 0.2.
    const auto expectedDb = [] (double f) {
        const auto w0 = juce::MathConstants<double>::twoPi * 17500.0 / kSampleRate;
        const auto alpha = std::sin (w0) / (2.0 * 0.2);
        const auto cw = std::cos (w0);
        const std::complex<double> z = std::polar (1.0, -juce::MathConstants<double>::twoPi * f / kSampleRate);
        const auto b = (1.0 - cw) / 2.0;
        const auto num = b + (1.0 - cw) * z + b * z * z;
        const auto den = (1.0 + alpha) - 2.0 * cw * z + (1.0 - alpha) * z * z;
        return 20.0 * std::log10 (std::abs (num / den));
    };
    for (const double f : { 1000.0, 5000.0, 10000.0, 15000.0 })
    {
        juce::AudioBuffer<float> buffer (2, kBlock);
        double sumIn = 0.0, sumOut = 0.0;
        for (int b = 0, n = 0; b < 40; ++b)
        {
            for (int i = 0; i < kBlock; ++i, ++n)
                for (int ch = 0; ch < 2; ++ch)
                    buffer.setSample (ch, i, 0.25f * (float) std::sin (juce::MathConstants<double>::twoPi * f * n / kSampleRate));
            if (b >= 20)
                sumIn += std::pow (buffer.getRMSLevel (0, 0, kBlock), 2.0);
            chain.Process (buffer);
            if (b >= 20)
                sumOut += std::pow (buffer.getRMSLevel (0, 0, kBlock), 2.0);
        }
        EXPECT_NEAR (10.0 * std::log10 (sumOut / sumIn), expectedDb (f), 0.05) << f << " Hz";
    }
}

TEST (AudioGraph, EchoesAndReverbFadeWithinTheReportedTail)
{
    for (const int scene : { 0, 1 })
    {
        Chain chain;
        SetParameter (chain.processor, "scene_select", (float) scene);
        SetParameter (chain.processor, "main_1", scene == 1 ? 0.0f : 1.0f); // the longest reverb
        chain.Silence (20);
        const auto tail = chain.processor.getTailLengthSeconds();
        EXPECT_GT (tail, 1.0);
        EXPECT_LE (tail, 60.0);

        juce::AudioBuffer<float> buffer (2, kBlock);
        buffer.clear();
        buffer.setSample (0, 0, 1.0f);
        buffer.setSample (1, 0, 1.0f);
        float peak = 0.0f, end = 0.0f;
        const auto blocks = static_cast<int> (tail * kSampleRate / kBlock);
        for (int b = 0; b < blocks; ++b)
        {
            chain.Process (buffer);
            const auto level = buffer.getMagnitude (0, kBlock); // both channels
            peak = std::max (peak, level);
            if (b >= blocks - 10)
                end = std::max (end, level);
            buffer.clear();
        }
        EXPECT_LT (juce::Decibels::gainToDecibels (end / peak, -200.0f), -60.0f)
            << "scene " << scene << ", tail " << tail << " s, peak " << peak << ", end " << end;
    }
}

TEST (AudioGraph, SilenceAfterLoudNoiseIsNotSlowerThanNoise)
{
    // Denormals in decaying feedback paths would make the silence far slower. Each side is timed
    // in this thread's own CPU time, so other work on the machine does not count, and the best of
    // three runs is kept, so one run slowed by cache or frequency changes does not decide.
    const auto threadSeconds = [] {
        timespec now {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double> (now.tv_sec) + 1.0e-9 * static_cast<double> (now.tv_nsec);
    };
    for (const int scene : { 0, 1 })
    {
        Chain chain;
        SetParameter (chain.processor, "scene_select", (float) scene);
        for (auto id : { "main_1", "main_2", "main_3" })
            SetParameter (chain.processor, id, 1.0f);
        juce::Random random (14);
        std::vector<juce::AudioBuffer<float>> noise;
        for (int b = 0; b < 100; ++b)
            noise.push_back (Noise (kBlock, random, 0.7f));
        juce::AudioBuffer<float> buffer (2, kBlock);
        const auto blocks = static_cast<int> (20.0 * kSampleRate / kBlock);
        const auto timeOf = [&] (bool loud) {
            const auto start = threadSeconds();
            for (int b = 0; b < blocks; ++b)
            {
                if (loud)
                    buffer.makeCopyOf (noise[static_cast<size_t> (b) % noise.size()], true);
                else
                    buffer.clear();
                chain.Process (buffer);
            }
            return threadSeconds() - start;
        };
        auto noiseSeconds = 1.0e9, silenceSeconds = 1.0e9;
        for (int run = 0; run < 3; ++run) // each silence follows loud noise
        {
            noiseSeconds = std::min (noiseSeconds, timeOf (true));
            silenceSeconds = std::min (silenceSeconds, timeOf (false));
        }
        EXPECT_LT (silenceSeconds, 3.0 * noiseSeconds)
            << "scene " << scene << ": noise " << noiseSeconds << " s, silence " << silenceSeconds << " s";
    }
}

namespace
{
/** A chain with the reverb's random line lengths fixed, so that two of them sound the same. */
std::unique_ptr<Chain> SeededChain (int scene, float macros, bool autoThreshold)
{
    ReverbRandom::SetSeed (7);
    auto chain = std::make_unique<Chain>();
    ReverbRandom::ClearSeed();
    SetParameter (chain->processor, "scene_select", static_cast<float> (scene));
    for (auto id : { "main_1", "main_2", "main_3" })
        SetParameter (chain->processor, id, macros);
    SetParameter (chain->processor, "c_auto_threshold", autoThreshold ? 1.0f : 0.0f);
    return chain;
}

/** Two seconds of chords and noise bursts, the same for every call with the same seed. */
juce::AudioBuffer<float> Phrase (unsigned seed)
{
    juce::Random random (static_cast<juce::int64> (seed));
    juce::AudioBuffer<float> buffer (2, 2 * static_cast<int> (kSampleRate));
    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < buffer.getNumSamples(); ++n)
        {
            const double t = n / kSampleRate;
            double v = 0.0;
            for (const double f : { 110.0, 164.8, 220.0, 329.6 })
                v += 0.08 * std::sin (2.0 * juce::MathConstants<double>::pi * f * (1.0 + 0.003 * c) * t);
            v += 0.3 * std::exp (-std::fmod (t, 0.5) / 0.04) * (2.0 * random.nextDouble() - 1.0);
            buffer.setSample (c, n, static_cast<float> (v));
        }
    return buffer;
}

double ThreadSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double> (now.tv_sec) + 1.0e-9 * static_cast<double> (now.tv_nsec);
}
} // namespace

// Music, a silence long enough for the chain to ring out and rest, then music again: the resting
// chain's output matches a chain that processed every block, within -120 dB of the music, and it
// really rested. The second case moves a macro and asks for a compressor history refill (a
// transport start) in the middle of the silence, with the automatic threshold on.
TEST (AudioGraph, SilenceThatHasRungOutRestsAndSoundReturnsAsIfProcessed)
{
    struct Case
    {
        int scene;
        float macros;
        bool autoThreshold, disturb;
    };
    for (const auto& test : { Case { 0, 0.5f, false, false }, Case { 1, 0.8f, true, true } })
    {
        auto resting = SeededChain (test.scene, test.macros, test.autoThreshold);
        auto reference = SeededChain (test.scene, test.macros, test.autoThreshold);
        reference->Graph().SetRestingAllowed (false);

        const auto tail = resting->Graph().GetTailSeconds();
        const auto silentBlocks = static_cast<int> ((tail + 2.0 * AudioGraph::kRestSettleSeconds + 20.0) * kSampleRate / kBlock);
        double errorEnergy = 0.0, musicEnergy = 0.0, largestSilentDifference = 0.0;

        const auto run = [&] (const juce::AudioBuffer<float>* music, int blocks, bool compare, int disturbAt) {
            juce::AudioBuffer<float> a (2, kBlock), b (2, kBlock);
            for (int k = 0; k < blocks; ++k)
            {
                if (k == disturbAt)
                    for (auto* chain : { resting.get(), reference.get() })
                    {
                        SetParameter (chain->processor, "main_2", 0.3f);
                        chain->Graph().RefillCompressorHistory();
                    }
                for (auto* buffer : { &a, &b })
                {
                    buffer->clear();
                    if (music != nullptr)
                        for (int c = 0; c < 2; ++c)
                            buffer->copyFrom (c, 0, *music, c, k * kBlock, kBlock);
                }
                resting->Process (a);
                reference->Process (b);
                for (int c = 0; c < 2; ++c)
                    for (int n = 0; n < kBlock; ++n)
                    {
                        const double difference = a.getSample (c, n) - b.getSample (c, n);
                        if (compare)
                        {
                            errorEnergy += difference * difference;
                            musicEnergy += static_cast<double> (b.getSample (c, n)) * b.getSample (c, n);
                        }
                        else
                        {
                            largestSilentDifference = std::max (largestSilentDifference, std::abs (difference));
                        }
                    }
            }
        };

        const auto phraseBlocks = Phrase (1).getNumSamples() / kBlock;
        const auto first = Phrase (1), second = Phrase (2);
        run (&first, phraseBlocks, true, -1);
        run (nullptr, silentBlocks, false, test.disturb ? silentBlocks / 2 : -1);
        const auto restedBeforeReturn = resting->Graph().GetRestedBlocks();
        run (&second, phraseBlocks, true, -1);

        const auto errorDb = 10.0 * std::log10 (errorEnergy / musicEnergy + 1.0e-300);
        EXPECT_LT (errorDb, -120.0) << "scene " << test.scene;
        EXPECT_LT (juce::Decibels::gainToDecibels (largestSilentDifference, -300.0), -120.0) << "scene " << test.scene;
        // Rested through most of what followed the tail and the settling (twice, when disturbed).
        EXPECT_GT (static_cast<double> (restedBeforeReturn) * kBlock / kSampleRate, test.disturb ? 8.0 : 15.0)
            << "scene " << test.scene << ", tail " << tail << " s";
        EXPECT_EQ (resting->Graph().GetRestedBlocks(), restedBeforeReturn) << "rested while sound played";
    }
}

// A block of silence that has rung out costs at most a tenth of a block of music, processBlock
// and all: two chains, one playing music and one resting, timed in turn in this thread's CPU time,
// best of five each. Both scenes, and a host that reports no tempo (the synced rates stand still).
TEST (AudioGraph, ABlockOfSilenceThatHasRungOutCostsATenthOfMusic)
{
    struct Case
    {
        int scene;
        double bpm; // 0: none reported
    };
    for (const auto [scene, bpm] : { Case { 0, 120.0 }, Case { 1, 120.0 }, Case { 0, 0.0 } })
    {
        auto playing = SeededChain (scene, 1.0f, false);
        auto silent = SeededChain (scene, 1.0f, false);
        playing->playHead.bpm = bpm;
        silent->playHead.bpm = bpm;
        const auto music = Phrase (3);
        const auto blocks = music.getNumSamples() / kBlock;
        juce::AudioBuffer<float> buffer (2, kBlock);
        const auto timeOf = [&] (Chain& chain, bool loud) {
            const auto start = ThreadSeconds();
            for (int k = 0; k < blocks; ++k)
            {
                buffer.clear();
                if (loud)
                    for (int c = 0; c < 2; ++c)
                        buffer.copyFrom (c, 0, music, c, k * kBlock, kBlock);
                chain.Process (buffer);
            }
            return ThreadSeconds() - start;
        };

        timeOf (*silent, true);
        silent->Silence (static_cast<int> ((3.0 * silent->Graph().GetTailSeconds() + 2.0 * AudioGraph::kRestSettleSeconds + 5.0)
                                           * kSampleRate / kBlock));
        const auto restedBefore = silent->Graph().GetRestedBlocks();
        ASSERT_GT (restedBefore, 0u) << "scene " << scene << ", " << bpm << " BPM: never rested";

        auto musicSeconds = 1.0e9, restSeconds = 1.0e9;
        for (int run = 0; run < 5; ++run)
        {
            musicSeconds = std::min (musicSeconds, timeOf (*playing, true));
            restSeconds = std::min (restSeconds, timeOf (*silent, false));
        }
        EXPECT_EQ (silent->Graph().GetRestedBlocks(), restedBefore + 5u * static_cast<std::uint64_t> (blocks));
        EXPECT_LT (restSeconds, 0.1 * musicSeconds)
            << "scene " << scene << ", " << bpm << " BPM: music " << musicSeconds << " s, rest " << restSeconds << " s";
        RecordProperty ("rest_fraction_scene_" + std::to_string (scene) + (bpm > 0.0 ? "" : "_no_tempo"),
                        std::to_string (restSeconds / musicSeconds));
    }
}
