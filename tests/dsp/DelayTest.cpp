#include "dsp/Delay.h"
#include "dsp/DelayController.h"
#include "dsp/DelayPresets.h"
#include "support/AllocationCounter.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr double kSampleRate = 48000.0;
constexpr int kBlockSize = 512;

// The delay's length and bar smoothers stop a hair short of their targets (the float glide stalls
// once a step is below half a float step), about 0.07 % of D; timing checks allow 0.1 %.
constexpr float kTimingTolerance = 0.001f;

struct CycleLengthRecorder : NotificationQueue::Visitor
{
    void operator() (const NotificationQueue::PlaybackDidStart&) override {}
    void operator() (const NotificationQueue::PlaybackDidEnd&) override {}
    void operator() (const NotificationQueue::CycleLengthDidChange& n) override { lengths.push_back (n.lengthMs); }

    std::vector<float> lengths;
};

float Db (float ratio)
{
    return 20.0f * std::log10 (ratio);
}

// The delay as the audio graph drives it: settings applied before every block.
struct DelayRig
{
    explicit DelayRig (int channels = 2)
        : numChannels (channels)
    {
        settings.tempoSync = true;
        settings.syncedLength = 0.5f;
        settings.feedback = 0.5f;
        settings.wetLevel = 1.0f;
        settings.tone = 0.0f;
        delay.SetEnabled (true);
        delay.prepare ({ kSampleRate, static_cast<juce::uint32> (kBlockSize), static_cast<juce::uint32> (numChannels) });
    }

    void SetMode (int mode)
    {
        settings.mode = mode;
        settings.cycleBars = DelayPresets::CycleBarsForMode (mode);
        settings.cycleScale = DelayPresets::CycleScaleForMode (mode);
        controller.SetMode (mode);
    }

    void ProcessBlock (juce::dsp::AudioBlock<float> block)
    {
        delay.ApplyParameters (settings);
        delay.process (juce::dsp::ProcessContextReplacing<float> (block));
    }

    // Processes the whole buffer in blocks of kBlockSize.
    void Process (juce::AudioBuffer<float>& buffer)
    {
        for (int start = 0; start < buffer.getNumSamples(); start += kBlockSize)
        {
            const auto length = std::min (kBlockSize, buffer.getNumSamples() - start);
            ProcessBlock (juce::dsp::AudioBlock<float> (buffer).getSubBlock (static_cast<size_t> (start), static_cast<size_t> (length)));
        }
    }

    // Lets every glide (fades, lengths, filter frequencies) settle on silence.
    void Settle (double seconds = 3.0)
    {
        juce::AudioBuffer<float> silence (numChannels, static_cast<int> (seconds * kSampleRate));
        silence.clear();
        Process (silence);
    }

    // D for the current settings: length × bar (four beats at the tempo) × cycle bars × scale.
    float ExpectedDelay() const
    {
        return settings.syncedLength * static_cast<float> (kSampleRate * 60.0 / delay.tempo * 4.0) * settings.cycleBars
               * settings.cycleScale;
    }

    int numChannels;
    CycleLengthRecorder recorder;
    NotificationQueue queue { recorder };
    Delay delay { queue };
    DelayController controller { delay };
    DelayParameters settings;
};

juce::AudioBuffer<float> Impulse (int channels, int length)
{
    juce::AudioBuffer<float> buffer (channels, length);
    buffer.clear();
    for (int c = 0; c < channels; ++c)
        buffer.setSample (c, 0, 1.0f);
    return buffer;
}

juce::AudioBuffer<float> SineBurst (int channels, int length, float frequency, float amplitude, int burstLength)
{
    juce::AudioBuffer<float> buffer (channels, length);
    buffer.clear();
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < burstLength; ++i)
            buffer.setSample (c, i,
                              amplitude * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * frequency * i / kSampleRate)));
    return buffer;
}

int PeakIndex (const juce::AudioBuffer<float>& buffer, int channel, int from, int to)
{
    int best = from;
    for (int i = from; i < to; ++i)
        if (std::abs (buffer.getSample (channel, i)) > std::abs (buffer.getSample (channel, best)))
            best = i;
    return best;
}

// Level of the k-th echo of a burst that started at 0: RMS of the burst's steady middle part.
float EchoLevel (const juce::AudioBuffer<float>& buffer, int channel, float delay, int k, int burstLength)
{
    const auto start = static_cast<int> (std::round (delay * static_cast<float> (k))) + burstLength / 4;
    return buffer.getRMSLevel (channel, start, burstLength / 2);
}
} // namespace

// With the defaults (tempo 120, synced length 1/2 bar, "Simple") D is 48000 samples. An impulse
// comes back at D, 2D and 3D, each pass through the feedback path scaling it by 0.77 × feedback.
TEST (Delay, ImpulseRepeatsAtMultiplesOfTheDelayTime)
{
    DelayRig rig;
    rig.SetMode (0);
    rig.Settle();

    const auto d = rig.ExpectedDelay();
    ASSERT_FLOAT_EQ (d, 48000.0f);

    auto buffer = Impulse (2, static_cast<int> (3.3f * d));
    rig.Process (buffer);

    for (int c = 0; c < 2; ++c)
        for (int k = 1; k <= 3; ++k)
        {
            const auto expected = d * static_cast<float> (k);
            const auto peak = PeakIndex (buffer, c, static_cast<int> (expected - 0.01f * d), static_cast<int> (expected + 0.01f * d));
            EXPECT_NEAR (static_cast<float> (peak), expected, kTimingTolerance * expected) << "echo " << k;
        }

    // Nothing in between: the line only sounds at the echoes.
    EXPECT_LT (buffer.getMagnitude (0, 1000, static_cast<int> (0.9f * d)), 1.0e-3f);
}

// Per pass the feedback path scales by 0.77 (and feedback); at 1 kHz the tone-0 filters
// (100 Hz high-pass, 18 kHz low-pass) are flat, so the echo levels are exact powers.
TEST (Delay, EchoLevelsFollowTheFeedbackPathLoss)
{
    for (const auto feedback : { 0.25f, 0.5f, 0.9f })
    {
        DelayRig rig;
        rig.settings.feedback = feedback;
        rig.SetMode (0);
        rig.Settle();

        constexpr int burst = 4800;
        const auto amplitude = 0.5f;
        const auto d = rig.ExpectedDelay();
        auto buffer = SineBurst (2, static_cast<int> (3.2f * d), 1000.0f, amplitude, burst);
        rig.Process (buffer);

        const auto input = amplitude / std::sqrt (2.0f);
        for (int k = 1; k <= 3; ++k)
        {
            const auto expectedDb = Db (std::pow (0.77f, static_cast<float> (k)) * std::pow (feedback, static_cast<float> (k - 1)));
            EXPECT_NEAR (Db (EchoLevel (buffer, 0, d, k, burst) / input), expectedDb, 0.1f) << "feedback " << feedback << " echo " << k;
        }
    }
}

// Tone 1 narrows the feedback path to 1.3 to 10 kHz and saturates it: low and very high tones
// almost vanish from the repeats, and loud repeats are squashed while quiet ones are not.
TEST (Delay, ToneBandLimitsAndSaturatesTheRepeats)
{
    const auto firstEcho = [] (float tone, float frequency, float amplitude) {
        DelayRig rig;
        rig.settings.tone = tone;
        rig.settings.feedback = 0.0f;
        rig.SetMode (0);
        rig.Settle();

        constexpr int burst = 9600;
        const auto d = rig.ExpectedDelay();
        auto buffer = SineBurst (2, static_cast<int> (1.3f * d), frequency, amplitude, burst);
        rig.Process (buffer);
        return Db (EchoLevel (buffer, 0, d, 1, burst) / (amplitude / std::sqrt (2.0f)));
    };

    // Band limits (quiet input, so the saturation is nearly linear).
    EXPECT_LT (firstEcho (1.0f, 200.0f, 0.01f), firstEcho (0.0f, 200.0f, 0.01f) - 20.0f);
    EXPECT_LT (firstEcho (1.0f, 16000.0f, 0.01f), firstEcho (0.0f, 16000.0f, 0.01f) - 6.0f);
    EXPECT_NEAR (firstEcho (1.0f, 3000.0f, 0.01f), firstEcho (0.0f, 3000.0f, 0.01f), 3.0f);

    // Saturation: at tone 0 the path is linear, at tone 1 a loud echo loses gain.
    EXPECT_NEAR (firstEcho (0.0f, 3000.0f, 0.9f), firstEcho (0.0f, 3000.0f, 0.01f), 0.1f);
    EXPECT_LT (firstEcho (1.0f, 3000.0f, 0.9f), firstEcho (1.0f, 3000.0f, 0.01f) - 6.0f);
}

// Pan law: the near side of a stereo tap plays at full level, the far side at 1 − width.
TEST (Delay, StereoPatternsFollowPanLawAndWidth)
{
    struct Case
    {
        int mode;
        float width;
        std::vector<std::pair<float, int>> taps; // (time as a fraction of D, side 0 left / 1 right)
    };

    const std::vector<Case> cases {
        { 3, 1.0f, { { 0.5f, 0 }, { 1.0f, 1 } } },
        { 3, 0.5f, { { 0.5f, 0 }, { 1.0f, 1 } } },
        { 3, 0.2f, { { 0.5f, 0 }, { 1.0f, 1 } } },
        { 1, 1.0f, { { 0.4375f, 0 }, { 0.5f, 0 }, { 0.9375f, 1 }, { 1.0f, 1 } } },
        { 1, 0.6f, { { 0.4375f, 0 }, { 0.5f, 0 }, { 0.9375f, 1 }, { 1.0f, 1 } } },
    };

    for (const auto& testCase : cases)
    {
        DelayRig rig;
        rig.settings.syncedLength = 0.25f; // with two cycle bars D is again 48000
        rig.settings.feedback = 0.0f;
        rig.settings.stereoWidth = testCase.width;
        rig.SetMode (testCase.mode);
        rig.Settle();

        const auto d = rig.ExpectedDelay();
        ASSERT_FLOAT_EQ (d, 48000.0f);

        auto buffer = Impulse (2, static_cast<int> (1.1f * d));
        rig.Process (buffer);

        // The centred reference: an echo reaches its near side at 0.77 times the filtered impulse.
        for (const auto& [time, side] : testCase.taps)
        {
            const auto centre = static_cast<int> (time * d);
            const auto near = buffer.getMagnitude (side, centre - 100, 200);
            const auto far = buffer.getMagnitude (1 - side, centre - 100, 200);

            EXPECT_GT (near, 0.3f) << "mode " << testCase.mode << " tap at " << time;
            EXPECT_NEAR (far / near, 1.0f - testCase.width, 1.0e-3f)
                << "mode " << testCase.mode << " width " << testCase.width << " tap at " << time;
        }
    }
}

TEST (Delay, StereoWidthRewritesOnlyStereoTapsAndRestores)
{
    DelayRig rig;
    rig.SetMode (3);
    rig.delay.RegisterTap (7, { 0.25f, false, -1.0f, 1.0f });

    for (const auto width : { 1.0f, 0.5f, 1.0f, 0.2f })
    {
        rig.settings.stereoWidth = width;
        rig.delay.ApplyParameters (rig.settings);
        EXPECT_FLOAT_EQ (rig.delay.FindTap (0)->parameters.pan, -width);
        EXPECT_FLOAT_EQ (rig.delay.FindTap (1)->parameters.pan, width);
        EXPECT_FLOAT_EQ (rig.delay.FindTap (7)->parameters.pan, -1.0f);
    }
}

// A centred tap and identical inputs: both channels see the same smoother trajectories, so the
// outputs are identical to the bit, also while taps fade and times glide.
TEST (Delay, ChannelsReplayIdenticalTrajectories)
{
    DelayRig rig;
    rig.settings.syncedLength = 0.02f;
    rig.SetMode (0);
    rig.delay.RegisterTap (5, { 0.3f, false, 0.0f, 0.7f });

    juce::Random random (1);
    juce::AudioBuffer<float> buffer (2, 20 * kBlockSize);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const auto x = random.nextFloat() * 2.0f - 1.0f;
        buffer.setSample (0, i, x);
        buffer.setSample (1, i, x);
    }

    for (int block = 0; block < 20; ++block)
    {
        if (block == 8)
            rig.delay.UpdateTap (5, { 0.9f, false, 0.0f, 0.2f });
        if (block == 12)
            rig.delay.RemoveTap (0);
        rig.ProcessBlock (juce::dsp::AudioBlock<float> (buffer).getSubBlock (static_cast<size_t> (block * kBlockSize), kBlockSize));
    }

    for (int i = 0; i < buffer.getNumSamples(); ++i)
        ASSERT_EQ (buffer.getSample (0, i), buffer.getSample (1, i)) << i;
}

// The shortest tap reads one sample back; channels beyond the second get no taps at all.
TEST (Delay, TapTimeZeroReadsOneSampleAndExtraChannelsGetNoTaps)
{
    DelayRig rig (3);
    rig.settings.feedback = 0.0f;
    rig.delay.RegisterTap (0, { 0.0f, false, 0.0f, 1.0f });
    rig.Settle (1.5);

    auto buffer = Impulse (3, kBlockSize);
    rig.Process (buffer);

    // The echo starts right after the dry impulse (a delay of 2 or more would leave sample 1 silent).
    for (int c = 0; c < 2; ++c)
        EXPECT_GT (std::abs (buffer.getSample (c, 1)), 0.3f);
    EXPECT_EQ (buffer.getSample (2, 0), 1.0f);
    EXPECT_EQ (buffer.getMagnitude (2, 1, kBlockSize - 1), 0.0f);
}

// With the enable fade at 0 the delay is bit-transparent, whatever its taps and feedback.
TEST (Delay, DisabledDelayIsBitTransparent)
{
    DelayRig rig;
    rig.delay.SetEnabled (false);
    rig.settings.syncedLength = 0.01f;
    rig.settings.tone = 1.0f;
    rig.SetMode (1);

    juce::Random random (2);
    juce::AudioBuffer<float> buffer (2, 8 * kBlockSize);
    FillWithNoise (buffer, random);

    juce::AudioBuffer<float> input (buffer);
    rig.Process (buffer);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            ASSERT_EQ (buffer.getSample (c, i), input.getSample (c, i));
}

// A removed tap fades with 0.2 s and its slot returns to the pool once the fade is below 0.0001:
// ln(10^4) × 0.2 s ≈ 1.84 s later. Registering it again before that revives the same slot.
TEST (Delay, RemovedTapFadesThenIsRecycled)
{
    DelayRig rig;
    rig.SetMode (0);
    rig.Settle (2.0);
    ASSERT_EQ (rig.delay.GetNumFreeTaps(), 11u);

    const auto* slot = rig.delay.FindTap (0);
    juce::AudioBuffer<float> block (2, kBlockSize);
    block.clear();
    const auto processBlocks = [&] (int count) {
        for (int i = 0; i < count; ++i)
            rig.Process (block);
    };

    // About 1.07 s after removal the tap is faint but still there; registering revives its slot.
    rig.delay.RemoveTap (0);
    processBlocks (100);
    ASSERT_EQ (rig.delay.FindTap (0), slot);
    EXPECT_LT (slot->fadeSmoother.currentValue, 0.01f);
    rig.delay.RegisterTap (0, DelayPresets::Simple[0]);
    EXPECT_FALSE (slot->removing);
    processBlocks (200);
    EXPECT_EQ (rig.delay.FindTap (0), slot);
    EXPECT_GT (slot->fadeSmoother.currentValue, 0.99f);

    rig.delay.RemoveTap (0);
    int blocks = 0;
    while (rig.delay.FindTap (0) != nullptr && blocks < 1000)
    {
        rig.Process (block);
        ++blocks;
    }

    const auto seconds = blocks * kBlockSize / kSampleRate;
    EXPECT_NEAR (seconds, std::log (1.0e4) * 0.2, 0.05);
    EXPECT_EQ (rig.delay.GetNumRegisteredTaps(), 0u);
    EXPECT_EQ (rig.delay.GetNumFreeTaps(), 12u);
}

TEST (Delay, ThirteenthTapIsIgnoredUntilASlotIsFree)
{
    DelayRig rig;
    for (int key = 0; key < 12; ++key)
        rig.delay.RegisterTap (key, { 0.1f * static_cast<float> (key % 10), false, 0.0f, 0.5f });

    rig.delay.RegisterTap (12, { 0.5f, false, 0.0f, 1.0f });
    EXPECT_EQ (rig.delay.GetNumRegisteredTaps(), 12u);
    EXPECT_EQ (rig.delay.FindTap (12), nullptr);

    // Registering a known key is an update; unknown keys are ignored by update and remove.
    rig.delay.RegisterTap (3, { 0.75f, false, 0.5f, 0.25f });
    EXPECT_FLOAT_EQ (rig.delay.FindTap (3)->parameters.time, 0.75f);
    rig.delay.UpdateTap (40, { 1.0f, false, 0.0f, 1.0f });
    rig.delay.RemoveTap (41);
    EXPECT_EQ (rig.delay.GetNumRegisteredTaps(), 12u);

    rig.delay.RemoveTap (4);
    rig.Settle (2.5);
    rig.delay.RegisterTap (12, { 0.5f, false, 0.0f, 1.0f });
    EXPECT_NE (rig.delay.FindTap (12), nullptr);
    EXPECT_EQ (rig.delay.FindTap (4), nullptr);
}

// A repeated prepare keeps the registered taps in their slots and returns only the free ones.
TEST (Delay, RepreparingKeepsRegisteredTaps)
{
    DelayRig rig;
    rig.SetMode (1);
    const auto* slot = rig.delay.FindTap (2);
    rig.delay.prepare ({ 44100.0, 256, 2 });
    EXPECT_EQ (rig.delay.FindTap (2), slot);
    EXPECT_EQ (rig.delay.GetNumRegisteredTaps(), 4u);
    EXPECT_EQ (rig.delay.GetNumFreeTaps(), 8u);
}

// The cycle length (bar × synced length) is reported when it changes, and only then.
TEST (Delay, CycleLengthIsPostedOnlyWhenItChanges)
{
    DelayRig rig;
    rig.SetMode (0);
    juce::AudioBuffer<float> block (2, kBlockSize);
    block.clear();

    const auto run = [&] (int blocks) {
        for (int i = 0; i < blocks; ++i)
            rig.Process (block);
        rig.queue.Drain();
        auto lengths = rig.recorder.lengths;
        rig.recorder.lengths.clear();
        return lengths;
    };

    // prepare reports the bar (2000 ms at 120 BPM); the first block the cycle, 1/2 bar.
    EXPECT_EQ (run (5), (std::vector<float> { 2000.0f, 1000.0f }));

    rig.delay.tempo = 90.0f;
    EXPECT_EQ (run (5).size(), 1u);
    rig.delay.tempo = 120.0f;
    EXPECT_EQ (run (5), std::vector<float> { 1000.0f });

    // Without tempo sync the bar is always at 120 BPM: a tempo change posts nothing.
    rig.settings.tempoSync = false;
    rig.delay.tempo = 75.0f;
    EXPECT_TRUE (run (3).empty());

    // Tempo sync with no host tempo: the longest line, 10 s, times the synced length.
    rig.settings.tempoSync = true;
    rig.delay.tempo = 0.0f;
    EXPECT_EQ (run (3), std::vector<float> { 5000.0f });
}

// After prepare, process allocates nothing, also while taps are updated, removed and recycled;
// registering a new key inserts exactly one map node.
TEST (Delay, ProcessDoesNotAllocate)
{
    DelayRig rig;
    rig.SetMode (1);
    rig.settings.tone = 0.6f;
    rig.settings.modulationDepth = 1.0f;

    juce::Random random (3);
    juce::AudioBuffer<float> block (2, kBlockSize);

    for (int i = 0; i < 400; ++i)
    {
        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < kBlockSize; ++n)
                block.setSample (c, n, random.nextFloat() - 0.5f);

        if (i == 50)
            rig.SetMode (3); // updates 0 and 1, removes 2 and 3
        if (i == 100)
        {
            AllocationCounter counter;
            rig.SetMode (1); // may revive or re-register 2 and 3
            EXPECT_LE (counter.count(), 2);
        }

        AllocationCounter counter;
        rig.Process (block);
        ASSERT_EQ (counter.count(), 0) << "block " << i;
    }
}
