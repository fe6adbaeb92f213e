// Hosts occasionally hand a plug-in NaN or infinity (a broken upstream plug-in, an uninitialised
// buffer). Whatever comes in, the host must never get a non-finite sample back, and the effect
// must not stay broken: at the latest one block after the burst the output is finite again, and
// the delay and the reverb still ring afterwards.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "processor/PluginProcessor.h"
#include "support/ProcessorHarness.h"
#include "support/TestSignals.h"

namespace
{
constexpr double kSampleRate = 48000.0;
constexpr int kBlock = 512;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

struct Burst
{
    const char* name;
    float left, right; // the values written into the block
    int start, length; // where in the block
};

const Burst kBursts[] = {
    { "64 NaN", kNaN, kNaN, 200, 64 },
    { "64 +inf", kInf, kInf, 200, 64 },
    { "64 -inf", -kInf, -kInf, 200, 64 },
    { "one NaN sample on the left", kNaN, 0.1f, 300, 1 },
    { "a whole block of NaN left, +inf right", kNaN, kInf, 0, kBlock },
    { "64 finite but huge (1e30)", 1.0e30f, -1.0e30f, 200, 64 },
};

/** Index of the first non-finite sample of the block, or -1. */
int FirstNonFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                return ch * buffer.getNumSamples() + i;
    return -1;
}

/** Peak of the block, assuming it is finite. */
struct Harness
{
    Harness (int scene, int delayMode)
    {
        processor.setPlayHead (&playHead);
        // Offline: in real time a pause of over 500 ms between blocks on a loaded machine would
        // flush the echoes and the tail that these tests listen for.
        processor.setNonRealtime (true);
        SetParameter (processor, "scene_select", static_cast<float> (scene));
        SetParameter (processor, "d_mode", static_cast<float> (delayMode));
        processor.prepareToPlay (kSampleRate, kBlock);
    }

    /** Processes one block; the caller fills it. Returns false (with a failure naming the block) if
        the output holds a non-finite sample. */
    bool Process (const char* what)
    {
        processor.processBlock (buffer, midi);
        const auto bad = FirstNonFinite (buffer);
        EXPECT_EQ (bad, -1) << what << ": non-finite output at channel " << bad / kBlock << ", sample " << bad % kBlock;
        return bad == -1;
    }

    void FillNoise (float amplitude) { FillWithNoise (buffer, random, amplitude); }

    /** Blocks of silence; the largest peak of their output. */
    float Silence (int blocks)
    {
        float peak = 0.0f;
        for (int b = 0; b < blocks; ++b)
        {
            buffer.clear();
            if (! Process ("silence"))
                return -1.0f;
            peak = std::max (peak, Peak (buffer));
        }
        return peak;
    }

    void FeedBurst (const Burst& burst, float noiseAmplitude)
    {
        FillNoise (noiseAmplitude);
        for (int i = burst.start; i < burst.start + burst.length; ++i)
        {
            buffer.setSample (0, i, burst.left);
            buffer.setSample (1, i, burst.right);
        }
    }

    static int Blocks (double seconds) { return static_cast<int> (seconds * kSampleRate / kBlock) + 1; }

    TestPlayHead playHead;
    AudioPluginAudioProcessor processor;
    juce::AudioBuffer<float> buffer { 2, kBlock };
    juce::MidiBuffer midi;
    juce::Random random { 17 };
};

class NonFiniteInput : public ::testing::TestWithParam<std::tuple<int, int>>
{
};
} // namespace

// The whole chain, one scene and delay mode per case, every kind of burst in turn while music plays.
TEST_P (NonFiniteInput, OutputStaysFiniteAndTheChainKeepsSounding)
{
    const auto [scene, mode] = GetParam();
    Harness h (scene, mode);

    for (int b = 0; b < Harness::Blocks (0.5); ++b)
    {
        h.FillNoise (0.3f);
        ASSERT_TRUE (h.Process ("warm-up"));
    }

    for (const auto& burst : kBursts)
    {
        SCOPED_TRACE (burst.name);
        h.FeedBurst (burst, 0.3f);
        h.Process ("the block holding the burst");

        h.FillNoise (0.3f);
        ASSERT_TRUE (h.Process ("the block after the burst"));

        for (int b = 0; b < Harness::Blocks (0.3); ++b)
        {
            h.FillNoise (0.3f);
            ASSERT_TRUE (h.Process ("later blocks"));
        }
    }

    // Still an effect: music comes through, and something (echoes, reverb) rings on after it stops.
    float during = 0.0f;
    for (int b = 0; b < Harness::Blocks (0.2); ++b)
    {
        h.FillNoise (0.3f);
        ASSERT_TRUE (h.Process ("music after the bursts"));
        during = std::max (during, h.buffer.getRMSLevel (0, 0, kBlock));
    }
    EXPECT_GT (during, 0.01f) << "the chain passes music after the bursts";
    h.Silence (Harness::Blocks (0.3));
    EXPECT_GT (h.Silence (Harness::Blocks (2.0)), 1.0e-3f) << "nothing rings on 0.3 s after the music stopped";
}

INSTANTIATE_TEST_SUITE_P (EveryScenesAndDelayMode, NonFiniteInput,
                          ::testing::Combine (::testing::Values (0, 1), ::testing::Values (0, 1, 2, 3)), [] (const auto& testInfo) {
                              return std::string (std::get<0> (testInfo.param) == 0 ? "OkinawaSunset" : "GardenOfEden") + "_DelayMode"
                                     + std::to_string (std::get<1> (testInfo.param));
                          });

// The delay and the reverb alone: after a burst fed while they were silent, an impulse still comes
// back as echoes (delay) or a tail (reverb) later than 50 ms after it.
TEST (NonFiniteInputRecovery, DelayStillEchoesAndReverbStillRings)
{
    struct Case
    {
        const char* effect;
        const char* keepOn;
        int scene, mode;
    };
    const Case cases[] = {
        { "delay, simple", "d_bypass", 0, 0 },          { "delay, two-tap", "d_bypass", 1, 1 },
        { "delay, simple (early)", "d_bypass", 0, 2 },  { "delay, ping-pong", "d_bypass", 1, 3 },
        { "reverb, okinawa sunset", "r_bypass", 0, 0 }, { "reverb, garden of eden", "r_bypass", 1, 0 },
    };

    for (const auto& c : cases)
    {
        for (const auto& burst : kBursts)
        {
            SCOPED_TRACE (std::string (c.effect) + ", after " + burst.name);
            Harness h (c.scene, c.mode);
            for (auto id : { "c_bypass", "d_bypass", "mc_bypass", "p_bypass", "r_bypass" })
                SetParameter (h.processor, id, std::string (id) == c.keepOn ? 0.0f : 1.0f);
            ASSERT_GE (h.Silence (20), 0.0f); // bypass fades settle

            h.FeedBurst (burst, 0.0f);
            h.Process ("the block holding the burst");
            ASSERT_GE (h.Silence (Harness::Blocks (0.5)), 0.0f);

            // A unit impulse; nothing before 50 ms counts, so the dry path cannot pass the test.
            h.buffer.clear();
            h.buffer.setSample (0, 0, 1.0f);
            h.buffer.setSample (1, 0, 1.0f);
            ASSERT_TRUE (h.Process ("the impulse"));
            const auto before50ms = Harness::Blocks (0.05);
            ASSERT_GE (h.Silence (before50ms), 0.0f);
            EXPECT_GT (h.Silence (Harness::Blocks (3.0)), 1.0e-2f) << "no echo or tail after the burst";
        }
    }
}
