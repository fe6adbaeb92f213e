// The faster per-sample paths against the exact ones: the polynomials against the library
// functions they replace, the phaser's window shortcut against its formula, and whole effects and
// the whole chain run both ways, which must agree to within -120 dB (error energy relative to the
// signal's) on realistic signals.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "dsp/BiquadFilter.h"
#include "dsp/Compressor.h"
#include "dsp/Delay.h"
#include "dsp/DelayController.h"
#include "dsp/DelayPresets.h"
#include "dsp/MultibandCompressor.h"
#include "dsp/FastMath.h"
#include "dsp/Phaser.h"
#include "dsp/ReverbRandom.h"
#include "dsp/SimdTargets.h"
#include "processor/PluginProcessor.h"
#include "support/ProcessorHarness.h"
#include "support/SimdTargetLoop.h"
#include "support/TestSignals.h"

namespace
{
constexpr double kSampleRate = 48000.0;
constexpr int kBlock = 512;

// 10 log10 of the error energy over the reference's energy.
/** The fast path within -120 dB of the exact one, and not the same bits: a switch that chose
    the same path both times would make the comparison pass without testing anything. */
void ExpectCloseButNotIdentical (double errorDb, const testing::Message& where = {})
{
    EXPECT_LT (errorDb, -120.0) << where;
    EXPECT_TRUE (std::isfinite (errorDb)) << where << ": fast and exact paths gave identical output, the switch changed nothing";
}

double ErrorDb (const juce::AudioBuffer<float>& reference, const juce::AudioBuffer<float>& other)
{
    double signal = 0.0, error = 0.0;
    for (int c = 0; c < reference.getNumChannels(); ++c)
        for (int n = 0; n < reference.getNumSamples(); ++n)
        {
            const double r = reference.getSample (c, n);
            const double d = r - other.getSample (c, n);
            signal += r * r;
            error += d * d;
        }
    if (error <= 0.0)
        return -std::numeric_limits<double>::infinity();
    return 10.0 * std::log10 (error / signal);
}

// Results numbered in the order measured, for the test report (--gtest_output=xml).
int recorded = 0;
} // namespace

TEST (FastMath, Exp2MatchesTheLibraryAcrossItsRange)
{
    std::mt19937 generator (1);
    for (const auto& [low, high] : { std::pair { -1.0, 1.0 }, { -20.0, 0.0 }, { 0.0, 10.0 }, { -1000.0, 1000.0 } })
    {
        std::uniform_real_distribution<double> y (low, high);
        for (int i = 0; i < 100000; ++i)
        {
            const auto v = y (generator);
            const auto exact = std::exp2 (v);
            ASSERT_NEAR (FastMath::Exp2 (v) / exact, 1.0, 1.0e-14) << "2^" << v;
        }
    }
    EXPECT_EQ (FastMath::Exp2 (0.0), 1.0);
    EXPECT_EQ (FastMath::Exp2 (3.0), 8.0);
}

TEST (FastMath, SinCosMatchesTheLibraryOnZeroToPi)
{
    for (int i = 0; i <= 200000; ++i)
    {
        const double w = juce::MathConstants<double>::pi * i / 200000.0;
        double s, c;
        FastMath::SinCos (w, s, c);
        ASSERT_NEAR (s, std::sin (w), 1.0e-15) << w;
        ASSERT_NEAR (c, std::cos (w), 1.0e-15) << w;
    }
}

// The window's shortcut returns exactly what the formula gives, for every single-precision x
// whose angle falls in the flat stretch (the premise: single-precision tanh is 1 there).
TEST (Phaser, SoftSquareWindowShortcutIsExactForEveryFloatItCovers)
{
    const auto formula = [] (float x) { return 0.5f + 0.5f * std::tanh (50.0f * std::sin (3.4557521f * x - 0.2f)); };
    const float first = (Phaser::kSoftSquareFlatFrom + 0.2f) / 3.4557521f - 0.01f;
    const float last = (Phaser::kSoftSquareFlatTo + 0.2f) / 3.4557521f + 0.01f;

    std::int64_t checked = 0;
    for (float x = first; x <= last; x = std::nextafter (x, 2.0f))
    {
        const auto expected = formula (x);
        const auto actual = Phaser::SoftSquareModulator (x);
        if (std::memcmp (&expected, &actual, sizeof (float)) != 0)
            FAIL() << "x = " << x << ": " << actual << " instead of " << expected;
        ++checked;
    }
    EXPECT_GT (checked, 10'000'000);
}

// Frequency glides through every response type: exact and fast coefficients filter alike.
TEST (BiquadFilter, FastGlideCoefficientsAgreeWithExactOnes)
{
    using namespace BiquadParameters;
    const std::vector<std::pair<Variant, Variant>> glides {
        { AllPassParameters { 100.0, 0.4 }, AllPassParameters { 18000.0, 0.4 } },
        { LowPassParameters { 18000.0, 0.7 }, LowPassParameters { 8400.0, 0.7 } },
        { HighPassParameters { 20.0, 0.3 }, HighPassParameters { 500.0, 0.3 } },
        { BandPassPeakUnityParameters { 470.0, 0.05 }, BandPassPeakUnityParameters { 50.0, 0.94 } },
        { PeakingParameters { 300.0, 1.0, 6.0 }, PeakingParameters { 3000.0, 2.0, -6.0 } },
        { LowShelfParameters { 100.0, 0.7, -9.0 }, LowShelfParameters { 800.0, 0.7, 3.0 } },
        { NotchParameters { 1000.0, 4.0 }, NotchParameters { 12000.0, 4.0 } },
    };

    const auto input = MusicLike (3 * 48000, 3);
    int glidesThatDiffer = 0;
    for (std::size_t g = 0; g < glides.size(); ++g)
    {
        juce::AudioBuffer<float> outputs[2];
        for (int exact = 0; exact < 2; ++exact)
        {
            BiquadFilter filter;
            filter.prepare ({ kSampleRate, kBlock, 2 });
            filter.SetExactMath (exact == 1);
            filter.UpdateParameters (glides[g].first);
            auto& out = outputs[exact];
            out.makeCopyOf (input);
            for (int n = 0; n < out.getNumSamples(); ++n)
            {
                filter.UpdateParametersSmoothed (n < out.getNumSamples() / 3 ? glides[g].second : glides[g].first);
                for (int c = 0; c < 2; ++c)
                    out.setSample (c, n, filter.ProcessSample (out.getSample (c, n), static_cast<std::size_t> (c)));
            }
        }
        const auto errorDb = ErrorDb (outputs[1], outputs[0]);
        RecordProperty ("error_db_" + std::to_string (++recorded), std::to_string (errorDb));
        EXPECT_LT (errorDb, -120.0) << "glide " << g;
        // A polynomial sine within an ulp of the library's often rounds to the same float sample;
        // the switch must still change the output of some glides.
        glidesThatDiffer += std::isfinite (errorDb) ? 1 : 0;
    }
    EXPECT_GT (glidesThatDiffer, 0) << "fast and exact paths gave identical output for every glide";
}

// The phaser is the heaviest user of both fast paths (sweep curve and glide coefficients).
TEST (Phaser, FastAndExactPathsAgreeWithinMinus120dB)
{
    struct Case
    {
        int direction;
        std::uint64_t notches;
        float lower, feedback, spread;
        int block; // host block size: 100 leaves a last chunk that is no whole number of vectors
    };
    const Case cases[] { { 0, 4, 100.0f, 0.0f, 0.0f, kBlock },
                         { 1, 4, 200.0f, 0.68f, 0.0f, kBlock },
                         { 0, 12, 50.0f, 0.38f, 0.5f, kBlock },
                         { 1, 3, 120.0f, 0.5f, 0.0f, 100 } };

    const auto input = MusicLike (375 * kBlock, 4);
    for (const auto& test : cases)
    {
        juce::AudioBuffer<float> outputs[2];
        for (int exact = 0; exact < 2; ++exact)
        {
            Phaser phaser;
            phaser.SetExactMath (exact == 1);
            phaser.prepare ({ kSampleRate, kBlock, 2 });
            phaser.tempo = 128.0f;
            phaser.idle = false;
            phaser.SetEnabled (true);
            PhaserParameters parameters;
            parameters.direction = test.direction;
            parameters.notchCount = test.notches;
            parameters.lowerFrequency = test.lower;
            parameters.feedback = test.feedback;
            parameters.stereoSpread = test.spread;

            auto& out = outputs[exact];
            out.makeCopyOf (input);
            for (int start = 0; start < out.getNumSamples(); start += test.block)
            {
                phaser.ApplyParameters (parameters);
                const auto length = std::min (test.block, out.getNumSamples() - start);
                auto block = juce::dsp::AudioBlock<float> (out).getSubBlock (static_cast<size_t> (start), static_cast<size_t> (length));
                phaser.process (juce::dsp::ProcessContextReplacing<float> (block));
            }
        }
        const auto errorDb = ErrorDb (outputs[1], outputs[0]);
        RecordProperty ("error_db_" + std::to_string (++recorded), std::to_string (errorDb));
        ExpectCloseButNotIdentical (errorDb, testing::Message() << "direction " << test.direction << ", " << test.notches
                                                                << " notches, blocks of " << test.block);
    }
}

// The fast path against the exact one for every case, per instruction set: within -120 dB, and
// on every instruction set some case not the same bits (a polynomial within an ulp of the
// library's often rounds to the same float sample, but a switch that changed nothing anywhere
// would make the comparison pass without testing anything).
template <typename Case, typename Render>
void ExpectFastPathCloseOnEveryTarget (const std::vector<Case>& cases, Render&& render)
{
    std::vector<juce::AudioBuffer<float>> exact;
    for (const auto& test : cases)
        exact.push_back (render (test, true));

    ForEachSimdTarget ([&] (const std::string& target) {
        int casesThatDiffer = 0;
        for (std::size_t c = 0; c < cases.size(); ++c)
        {
            const auto errorDb = ErrorDb (exact[c], render (cases[c], false));
            testing::Test::RecordProperty ("error_db_" + std::to_string (++recorded),
                                           target + " case " + std::to_string (c) + ": " + std::to_string (errorDb));
            EXPECT_LT (errorDb, -120.0) << "case " << c << " on " << target;
            casesThatDiffer += std::isfinite (errorDb) ? 1 : 0;
        }
        EXPECT_GT (casesThatDiffer, 0) << "fast and exact paths gave identical output in every case on " << target;
    });
}

// Heavy gain reduction with fast attack, and the main compressor as both scenes set it (auto
// threshold and a partial mix in the first), over five seconds: the envelope feeds back into
// itself, so its error must not grow. The auto threshold also runs in blocks of 32 samples, whose
// level history (four seconds of blocks, 6000 of them) the fast path keeps a running total of,
// past a whole lap of it.
TEST (Compressor, FastAndExactPathsAgreeWithinMinus120dB)
{
    struct Case
    {
        float threshold, ratio, attack, release, makeup, mix;
        bool autoThreshold;
        int block = kBlock;
    };
    const std::vector<Case> cases { { -30.0f, 8.0f, 1.0f, 80.0f, 5.0f, 1.0f, false },
                                    { -20.0f, 4.734f, 5.0f, 200.0f, 8.0f, 0.75f, true },
                                    { -20.0f, 4.734f, 5.0f, 200.0f, 8.0f, 0.75f, true, 32 },
                                    { -40.0f, 3.298f, 21.37f, 200.0f, 8.0f, 1.0f, false } };

    auto input = MusicLike (480 * kBlock, 5);
    input.applyGain (4.0f);
    ExpectFastPathCloseOnEveryTarget (cases, [&] (const Case& test, bool exact) {
        Compressor compressor (true);
        compressor.SetExactMath (exact);
        compressor.prepare ({ kSampleRate, static_cast<juce::uint32> (test.block), 2 });
        compressor.SetEnabled (true);
        CompressorParameters parameters;
        parameters.threshold = test.threshold;
        parameters.ratio = test.ratio;
        parameters.attack = test.attack;
        parameters.release = test.release;
        parameters.makeupGain = test.makeup;
        parameters.mix = test.mix;
        parameters.autoThreshold = test.autoThreshold;

        juce::AudioBuffer<float> out;
        out.makeCopyOf (input);
        for (int start = 0; start < out.getNumSamples(); start += test.block)
        {
            auto block = juce::dsp::AudioBlock<float> (out).getSubBlock (static_cast<size_t> (start),
                                                                         static_cast<size_t> (test.block)); // whole blocks
            compressor.ApplyParameters (parameters);
            compressor.SetSideChain (block);
            compressor.process (juce::dsp::ProcessContextReplacing<float> (block));
        }
        return out;
    });
}

// Both scenes' band settings (macros at 0.5 and at 1), fading in, over three seconds.
TEST (MultibandCompressor, FastAndExactPathsAgreeWithinMinus120dB)
{
    const auto band = [] (float threshold, float ratio, float attack, float release, float balance) {
        return BandParameters { threshold, ratio, attack, release, 0.0f, balance };
    };
    MultibandCompressorParameters sunset, eden;
    sunset.low = band (-28.94f, 4.06f, 9.6f, 208.1f, 1.0f);
    sunset.mid = band (-23.4f, 3.0f, 11.3f, 317.6f, 0.5f);
    sunset.high = band (-32.0f, 1.574f, 15.69f, 200.0f, 0.5f);
    eden.low = band (-33.19f, 4.06f, 1.2f, 208.1f, 1.0f);
    eden.mid = band (-21.49f, 3.0f, 11.3f, 317.6f, 0.5f);
    eden.high = band (-24.0f, 1.574f, 15.69f, 200.0f, 0.5f);

    auto input = MusicLike (300 * kBlock, 8);
    input.applyGain (2.0f);
    ExpectFastPathCloseOnEveryTarget (std::vector { sunset, eden }, [&] (const MultibandCompressorParameters& settings, bool exact) {
        MultibandCompressor compressor;
        compressor.SetExactMath (exact);
        compressor.prepare ({ kSampleRate, kBlock, 2 });
        compressor.ApplyParameters (settings);
        compressor.SetEnabled (true);
        juce::AudioBuffer<float> out;
        out.makeCopyOf (input);
        ProcessInBlocks (compressor, out, kBlock);
        return out;
    });
}

// Every delay mode with both scenes' feedback, the tone's saturation and band limits (one tone
// gliding mid-way) and a narrowed stereo width, over four seconds from a fresh start (so the delay
// time glides up from 0 through delays shorter than a block): the repeats feed back, so their
// error must not grow.
TEST (Delay, FastAndExactPathsAgreeWithinMinus120dB)
{
    struct Case
    {
        int mode;
        float feedback, tone, laterTone, width;
    };
    const std::vector<Case> cases { { 0, 0.4821f, 0.0f, 0.0f, 1.0f },
                                    { 1, 0.8309f, 0.3f, 0.8f, 0.6f },
                                    { 2, 0.4821f, 1.0f, 1.0f, 1.0f },
                                    { 3, 0.8309f, 0.0f, 0.5f, 0.2f } };

    struct IgnoreNotifications : NotificationQueue::Visitor
    {
        void operator() (const NotificationQueue::PlaybackDidStart&) override {}
        void operator() (const NotificationQueue::PlaybackDidEnd&) override {}
        void operator() (const NotificationQueue::CycleLengthDidChange&) override {}
    };

    const auto input = MusicLike (375 * kBlock, 9);
    ExpectFastPathCloseOnEveryTarget (cases, [&] (const Case& test, bool exact) {
        IgnoreNotifications visitor;
        NotificationQueue queue (visitor);
        Delay delay (queue);
        delay.SetExactMath (exact);
        delay.prepare ({ kSampleRate, kBlock, 2 });
        DelayController controller (delay);
        controller.SetMode (test.mode);
        delay.tempo = 128.0f;
        delay.SetEnabled (true);

        DelayParameters parameters;
        parameters.mode = test.mode;
        parameters.syncedLength = 0.375f;
        parameters.cycleBars = DelayPresets::CycleBarsForMode (test.mode);
        parameters.cycleScale = DelayPresets::CycleScaleForMode (test.mode);
        parameters.feedback = test.feedback;
        parameters.wetLevel = 0.7f;
        parameters.stereoWidth = test.width;

        juce::AudioBuffer<float> out;
        out.makeCopyOf (input);
        for (int start = 0; start < out.getNumSamples(); start += kBlock)
        {
            parameters.tone = start < out.getNumSamples() / 2 ? test.tone : test.laterTone;
            delay.ApplyParameters (parameters);
            auto block = juce::dsp::AudioBlock<float> (out).getSubBlock (static_cast<size_t> (start), kBlock);
            delay.process (juce::dsp::ProcessContextReplacing<float> (block));
            queue.Drain();
        }
        return out;
    });
}

// The whole chain on both scenes and all four delay modes, with macros from rest to extreme.
struct ChainCase
{
    int scene, mode;
    float macros;
};
constexpr ChainCase kChainCases[] { { 0, 0, 0.5f }, { 0, 1, 1.0f }, { 0, 2, 0.8f }, { 0, 3, 0.0f },
                                    { 1, 0, 0.3f }, { 1, 1, 1.0f }, { 1, 2, 0.6f }, { 1, 3, 0.0f } };

// A parameter the host moves before the block with that index.
struct Move
{
    int block;
    const char* id;
    float value;
};

juce::AudioBuffer<float> RenderChain (const ChainCase& test, bool exact, const juce::AudioBuffer<float>& input,
                                      const std::vector<Move>& moves = {})
{
    ReverbRandom::SetSeed (7);
    AudioPluginAudioProcessor processor;
    TestPlayHead playHead;
    processor.setPlayHead (&playHead);
    processor.setNonRealtime (true);
    SetParameter (processor, "scene_select", static_cast<float> (test.scene));
    SetParameter (processor, "d_mode", static_cast<float> (test.mode));
    for (auto id : { "main_1", "main_2", "main_3" })
        SetParameter (processor, id, test.macros);
    processor.prepareToPlay (kSampleRate, kBlock);
    ReverbRandom::ClearSeed();
    processor.audioGraph.SetExactMath (exact);

    juce::AudioBuffer<float> out;
    out.makeCopyOf (input);
    juce::MidiBuffer midi;
    for (int start = 0; start < out.getNumSamples(); start += kBlock)
    {
        for (const auto& move : moves)
            if (move.block == start / kBlock)
                SetParameter (processor, move.id, move.value);
        juce::AudioBuffer<float> piece (out.getArrayOfWritePointers(), 2, start, kBlock);
        processor.processBlock (piece, midi);
    }
    return out;
}

// FNV-1a over the bits of every sample, channel after channel.
std::uint64_t Fingerprint (const juce::AudioBuffer<float>& buffer)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int n = 0; n < buffer.getNumSamples(); ++n)
        {
            std::uint32_t bits;
            const float sample = buffer.getSample (c, n);
            std::memcpy (&bits, &sample, sizeof (bits));
            for (int byte = 0; byte < 4; ++byte)
            {
                hash ^= (bits >> (8 * byte)) & 0xffu;
                hash *= 1099511628211ull;
            }
        }
    return hash;
}

// Every instruction set the processor has runs the fast chain; each must stay within -120 dB of
// the exact chain on every case.
TEST (AudioGraph, EveryInstructionSetAgreesWithTheExactChainWithinMinus120dB)
{
    ASSERT_FALSE (SimdTargets::Available().empty());
    const auto input = MusicLike (375 * kBlock, 6);
    std::vector<juce::AudioBuffer<float>> exact;
    for (const auto& test : kChainCases)
        exact.push_back (RenderChain (test, true, input));

    ForEachSimdTarget ([&] (const std::string& target) {
        for (std::size_t c = 0; c < std::size (kChainCases); ++c)
        {
            const auto& test = kChainCases[c];
            const auto errorDb = ErrorDb (exact[c], RenderChain (test, false, input));
            RecordProperty ("error_db_" + std::to_string (++recorded),
                            target + " case " + std::to_string (c) + ": " + std::to_string (errorDb));
            ExpectCloseButNotIdentical (errorDb, testing::Message() << target << ", scene " << test.scene << ", mode " << test.mode
                                                                    << ", macros " << test.macros);
        }
    });
}

// The same while the host moves what glides or fades instead of stepping: the macros jump (mixes
// and feedback gains glide), the delay mode changes (the echoes fade out, the line is cleared
// inside a block, the input fades in, the taps' pans glide), the scene changes and effects are
// switched off and on again.
TEST (AudioGraph, EveryInstructionSetAgreesWithTheExactChainWhileSettingsMove)
{
    const std::vector<Move> moves { { 40, "main_1", 1.0f },    { 40, "main_2", 0.0f },       { 70, "d_mode", 2.0f },
                                    { 100, "main_3", 1.0f },   { 130, "d_mode", 1.0f },      { 160, "scene_select", 1.0f },
                                    { 190, "main_1", 0.2f },   { 190, "main_2", 1.0f },      { 220, "d_bypass", 1.0f },
                                    { 230, "c_bypass", 1.0f }, { 250, "d_bypass", 0.0f },    { 260, "c_bypass", 0.0f },
                                    { 280, "d_mode", 3.0f },   { 300, "scene_select", 0.0f } };
    const auto input = MusicLike (375 * kBlock, 8);
    const ChainCase start { 0, 0, 0.5f };
    const auto exact = RenderChain (start, true, input, moves);

    ForEachSimdTarget ([&] (const std::string& target) {
        const auto errorDb = ErrorDb (exact, RenderChain (start, false, input, moves));
        RecordProperty ("error_db_" + std::to_string (++recorded), target + ": " + std::to_string (errorDb));
        ExpectCloseButNotIdentical (errorDb, testing::Message() << target);
    });
}

// The exact-math chain is the reference the fast paths are held to, so it must not move: these
// are the fingerprints of its renders. A change here is a change of sound and needs a deliberate
// new recording (the failure message shows the new value). Recorded before the fast paths were
// vectorised, and again when the settings that scale the audio began to glide and the lines'
// input to fade in after a clear (the first 10 ms of every render changed then).
TEST (AudioGraph, ExactChainRendersKeepTheirRecordedFingerprints)
{
    constexpr std::uint64_t kRecorded[] { 14418601126310225849ull, 11380626050877657751ull, 5128268011602765249ull,
                                          12001585572443111468ull, 4925831709387852562ull,  7529469043787482848ull,
                                          13964166961778008087ull, 7063632521487186273ull };
    static_assert (std::size (kRecorded) == std::size (kChainCases));

    const auto input = MusicLike (375 * kBlock, 6);
    for (std::size_t i = 0; i < std::size (kChainCases); ++i)
    {
        const auto fingerprint = Fingerprint (RenderChain (kChainCases[i], true, input));
        EXPECT_EQ (fingerprint, kRecorded[i]) << "scene " << kChainCases[i].scene << ", mode " << kChainCases[i].mode;
    }
}
