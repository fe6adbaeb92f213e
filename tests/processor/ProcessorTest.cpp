/*
 * Drives the plugin processor block by block, as a host would, and checks what comes out: samples,
 * meters, transport callbacks, tempo, saved state and allocations. The fixture tests bypass the
 * effects, so the output can be compared with closed-form values or sample by sample, while most
 * of the plain tests run the default chain and look at its tails and its recovery. processBlock
 * works in place, so a test fills the buffer before the call and reads the result from the same
 * memory. Wherever audio is processed, prepareToPlay has to come first. Comparisons between whole
 * renders depend on seeding both the noise and the reverb draws, and some tests add a control run
 * that must differ, to show that the check can fail.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "dsp/ReverbRandom.h"
#include "processor/PluginProcessor.h"
#include "support/AllocationCounter.h"
#include "support/ProcessorHarness.h"
#include "support/TestSignals.h"

namespace
{
// At this rate the fixture's 480-sample block lasts 10 ms and the trim's 0.1 s time constant is
// 4800 samples, which the expected values below are worked out from.
constexpr double kSampleRate = 48000.0;

// Counts the transport callbacks and passes each one on to the base class, so the processor
// behaves as it does without the counting.
struct CountingProcessor : AudioPluginAudioProcessor
{
    void OnPlaybackDidStart() override
    {
        ++starts;
        AudioPluginAudioProcessor::OnPlaybackDidStart();
    }
    void OnPlaybackDidEnd() override
    {
        ++ends;
        AudioPluginAudioProcessor::OnPlaybackDidEnd();
    }
    int starts = 0;
    int ends = 0;
};

/** A processor with every effect bypassed, prepared at 48 kHz. */
struct BypassedProcessor : ::testing::Test
{
    void SetUp() override
    {
        BypassAllEffects (processor);
        processor.setPlayHead (&playHead);
        processor.prepareToPlay (kSampleRate, blockSize);
    }

    /** Processes `seconds` of a constant-amplitude signal and returns the last block's first sample. */
    void Run (juce::AudioBuffer<float>& buffer, int numBlocks)
    {
        // The buffer is refilled before each block because processBlock overwrites it; otherwise
        // the gain would be applied again to the previous output. After the call the buffer holds
        // the last block's output, which is what the tests read.
        for (int b = 0; b < numBlocks; ++b)
        {
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.5f, buffer.getNumSamples());
            processor.processBlock (buffer, midi);
        }
    }

    int blockSize = 480;
    // Declared before the processor and so destroyed after it: setPlayHead keeps a plain pointer
    // and takes no ownership.
    TestPlayHead playHead;
    CountingProcessor processor;
    juce::MidiBuffer midi;
};
} // namespace

TEST_F (BypassedProcessor, TrimSettlesToItsGainAndGlidesWithTenthOfASecond)
{
    SetParameter (processor, "trim", -12.0f);
    juce::AudioBuffer<float> buffer (2, blockSize);

    // First sample glides from 0 dB: one step of 1/4800 of the way to -12 dB.
    Run (buffer, 1);
    // Dividing by the 0.5 input leaves the gain alone. The expected step is -12 / 4800 = -0.0025
    // dB, and the tolerance is 0.4 % of it, so a jump or a glide that starts a sample late fails.
    EXPECT_NEAR (ToDb (buffer.getSample (0, 0) / 0.5), -12.0f / 4800.0f, 1e-5f);

    // After one time constant (0.1 s = 4800 samples) the glide has covered 1 - 1/e of the jump.
    Run (buffer, 9); // 10 blocks of 480 = 4800 samples
    // The last sample of the tenth block is the 4800th step of the glide: -12 x 0.632 = about
    // -7.59 dB.
    EXPECT_NEAR (ToDb (buffer.getSample (0, blockSize - 1) / 0.5), -12.0f * (1.0f - std::exp (-1.0f)), 0.01f);

    // Settled (1 s = 10 time constants and more): 10^(-0.6) of the input, on both channels. The
    // single-precision glide comes to rest within a few thousandths of a dB of its target.
    Run (buffer, 100);
    // By now 110 blocks, or 11 time constants, have run. The exponential itself has only 12 x
    // e^-11, about 0.0002 dB, left to go, so nearly all of the tolerance is there for rounding.
    EXPECT_NEAR (ToDb (buffer.getSample (0, blockSize - 1) / 0.5), -12.0f, 0.005f);
    EXPECT_NEAR (ToDb (buffer.getSample (1, blockSize - 1) / 0.5), -12.0f, 0.005f);
}

TEST_F (BypassedProcessor, OutputLevelsAreRmsInDbWithAFloor)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (int i = 0; i < blockSize; ++i)
    {
        // 480 samples hold exactly ten cycles of 1 kHz, so the block's RMS is the amplitude over
        // the square root of two with no error from a partial cycle: 0.354, or about -9.03 dB.
        buffer.setSample (0, i, 0.5f * std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / kSampleRate));
        buffer.setSample (1, i, 0.0f);
    }
    processor.processBlock (buffer, midi);
    EXPECT_NEAR (processor.outputLevelLeftDb.load(), ToDb (0.5 / std::sqrt (2.0)), 0.01f);
    // A silent channel has an RMS of zero, whose logarithm is minus infinity; the meter has to
    // report its floor of -100 dB instead.
    EXPECT_FLOAT_EQ (processor.outputLevelRightDb.load(), -100.0f);

    // With no samples there is nothing to average. The left meter stood at about -9 dB after the
    // block before, so it must actively drop to the floor, neither keeping the old reading nor
    // dividing zero by zero.
    juce::AudioBuffer<float> empty (2, 0);
    processor.processBlock (empty, midi);
    EXPECT_FLOAT_EQ (processor.outputLevelLeftDb.load(), -100.0f);
    EXPECT_FLOAT_EQ (processor.outputLevelRightDb.load(), -100.0f);
    EXPECT_FLOAT_EQ (processor.scopePeak.load(), 0.0f);
}

TEST_F (BypassedProcessor, MonoInputIsCopiedToBothOutputs)
{
    juce::AudioProcessor::BusesLayout monoIn;
    monoIn.inputBuses.add (juce::AudioChannelSet::mono());
    monoIn.outputBuses.add (juce::AudioChannelSet::stereo());
    ASSERT_TRUE (processor.setBusesLayout (monoIn));
    // SetUp prepared the processor for the default layout, so it is prepared again for the new one
    // before any audio runs.
    processor.prepareToPlay (kSampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::Random random (1);
    for (int i = 0; i < blockSize; ++i)
    {
        buffer.setSample (0, i, random.nextFloat() - 0.5f);
        // Far outside the noise's range of -0.5 to 0.5, so any of it that reached an output would
        // show in the comparison.
        buffer.setSample (1, i, 123.0f); // whatever the host left in the unused channel
    }
    processor.processBlock (buffer, midi);
    for (int i = 0; i < blockSize; ++i)
        ASSERT_EQ (buffer.getSample (1, i), buffer.getSample (0, i)) << i;
}

TEST_F (BypassedProcessor, BusLayoutsNeedAStereoOutput)
{
    // Each row is input, output and whether the pair is accepted. Mono and stereo inputs both pass
    // with a stereo output, and the last row shows that more than two output channels are refused
    // just as one is.
    const std::tuple<juce::AudioChannelSet, juce::AudioChannelSet, bool> cases[] = {
        { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo(), true },
        { juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo(), true },
        { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono(), false },
        { juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono(), false },
        { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::create5point1(), false },
    };
    for (const auto& [in, out, accepted] : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (in);
        layout.outputBuses.add (out);
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), accepted) << in.getDescription() << " -> " << out.getDescription();
    }
}

TEST_F (BypassedProcessor, TransportChangesAreReportedOncePerChange)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    // Traced from the stopped state: the first false changes nothing, then true starts (1), two
    // repeats are ignored, false ends (1), a repeat is ignored, true starts (2) and false ends
    // (2).
    const bool transport[] = { false, true, true, true, false, false, true, false };
    for (auto playing : transport)
    {
        playHead.playing = playing;
        Run (buffer, 1);
    }
    EXPECT_EQ (processor.starts, 2);
    EXPECT_EQ (processor.ends, 2);

    // A host without a position leaves the playing state as it was.
    playHead.playing = true;
    Run (buffer, 1);
    playHead.hasPosition = false;
    // Taking a missing position for a stopped transport would report an end here and bring ends to
    // 3.
    Run (buffer, 3);
    EXPECT_EQ (processor.starts, 3);
    EXPECT_EQ (processor.ends, 2);
    EXPECT_TRUE (processor.hostPlaying);
}

TEST_F (BypassedProcessor, HostTempoReachesTheGraph)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    // 97.5 is exact in single precision, so narrowing the host's double loses nothing.
    playHead.bpm = 97.5;
    Run (buffer, 1);
    EXPECT_FLOAT_EQ (processor.audioGraph.tempo, 97.5f);

    playHead.bpm = 0.0; // no tempo reported
    Run (buffer, 1);
    EXPECT_FLOAT_EQ (processor.audioGraph.tempo, 0.0f);

    // A block must also run with no play head at all, and the tempo stays at zero.
    processor.setPlayHead (nullptr);
    Run (buffer, 1);
    EXPECT_FLOAT_EQ (processor.audioGraph.tempo, 0.0f);
}

TEST_F (BypassedProcessor, BlocksLargerThanPreparedMatchTheSameAudioInPreparedBlocks)
{
    SetParameter (processor, "trim", -6.0f);
    CountingProcessor reference;
    BypassAllEffects (reference);
    // The reference gets its trim before prepareToPlay and the fixture's processor after it. The
    // exact match therefore also needs both glides to start from the same gain, whichever order is
    // used.
    SetParameter (reference, "trim", -6.0f);
    reference.prepareToPlay (kSampleRate, blockSize);

    juce::Random random (3);
    // Seven full blocks and 13 samples, 3373 in all, so the split has to cope with a short
    // remainder as well.
    juce::AudioBuffer<float> big (2, blockSize * 7 + 13);
    FillWithNoise (big, random, 0.5f);
    // Copied before any processing, since processBlock will overwrite the noise in the big buffer.
    juce::AudioBuffer<float> pieces (big);

    processor.processBlock (big, midi);
    for (int start = 0; start < pieces.getNumSamples(); start += blockSize)
    {
        const auto n = std::min (blockSize, pieces.getNumSamples() - start);
        // This buffer refers to the memory of pieces and copies nothing, so the reference's output
        // lands in place there, ready for the comparison. The last piece is 3373 - 7 x 480 = 13
        // samples long.
        juce::AudioBuffer<float> piece (pieces.getArrayOfWritePointers(), 2, start, n);
        reference.processBlock (piece, midi);
    }
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < big.getNumSamples(); ++i)
            ASSERT_EQ (big.getSample (ch, i), pieces.getSample (ch, i)) << ch << ":" << i;
}

TEST (Processor, ProcessBlockAllocatesNothing)
{
    AudioPluginAudioProcessor processor;
    TestPlayHead playHead;
    processor.setPlayHead (&playHead);
    processor.prepareToPlay (kSampleRate, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    juce::Random random (5);
    const auto fill = [&] { FillWithNoise (buffer, random, 0.5f); };
    fill();
    processor.processBlock (buffer, midi); // the first block registers the delay pattern

    for (int b = 0; b < 200; ++b)
    {
        fill();
        // The transport changes every 50 blocks: stopped, playing, stopped, playing. The counted
        // blocks thus include two starts and one stop, not just steady running.
        playHead.playing = (b / 50) % 2 == 1;
        // Created after the noise and the transport are set, so that only processBlock lies
        // between it and the reading of the count.
        const AllocationCounter counter;
        processor.processBlock (buffer, midi);
        ASSERT_EQ (counter.count(), 0) << "block " << b;
    }
}

TEST (Processor, Identity)
{
    AudioPluginAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "Lunavere");
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getProgramName (0), "Default"); // an unnamed program fails VST3 validation
    // The first argument of getBus is the direction: true for input, false for output.
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getMainBusNumInputChannels(), 2);
    EXPECT_EQ (processor.getMainBusNumOutputChannels(), 2);
}

namespace
{
constexpr int kBlock = 512;

/** Fills `buffer` with noise at about -12 dBFS for `noisy` true, else silence. */
void Fill (juce::AudioBuffer<float>& buffer, juce::Random& random, bool noisy)
{
    // The noise runs from -0.25 to 0.25. A silent block draws no random numbers, so it leaves the
    // generator where it was.
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, noisy ? 0.5f * (random.nextFloat() - 0.5f) : 0.0f);
}

/** The default chain rendered offline (reverb draws seeded, so renders compare sample by sample):
    half a second of noise, then silence for the echoes and the reverb. The host reports
    `firstTempo` (0: no tempo) while the noise plays and 120 BPM after it. */
std::vector<float> RenderWithFirstTempo (double firstTempo, int blocks)
{
    // The seed is shared by all processors, so it is set again for each render, and before the
    // processor is built, so that no draw can come ahead of it.
    ReverbRandom::SetSeed (11);
    AudioPluginAudioProcessor processor;
    TestPlayHead playHead;
    processor.setPlayHead (&playHead);
    processor.setNonRealtime (true);
    processor.prepareToPlay (kSampleRate, kBlock);

    juce::AudioBuffer<float> buffer (2, kBlock);
    juce::MidiBuffer midi;
    juce::Random random (5);
    std::vector<float> out;
    for (int b = 0; b < blocks; ++b)
    {
        // True for blocks 0 to 46: 46 x 512 = 23552 is below 24000 and 47 x 512 = 24064 is not.
        const bool noisy = b * kBlock < kSampleRate / 2;
        // Renders differ only in the tempo of the noisy blocks; from there on all see 120 BPM, so
        // a difference in the tail comes from what the first tempo left behind.
        playHead.bpm = noisy ? firstTempo : 120.0;
        Fill (buffer, random, noisy);
        processor.processBlock (buffer, midi);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + kBlock);
    }
    return out;
}
} // namespace

TEST (Processor, AHostTempoNoSongCanHaveCountsAsNoTempo)
{
    constexpr int blocks = 200; // about two seconds: echoes and reverb ring on after the input
    const auto reference = RenderWithFirstTempo (0.0, blocks);
    // Starts at sample 51200, about 1.07 s, well after the noise stops at 24064, so only echoes
    // and reverb can be in it.
    const auto tail = std::vector<float> (reference.begin() + kBlock * 100, reference.end());
    ASSERT_GT (*std::max_element (tail.begin(), tail.end()), 1e-3f) << "the reference has no tail to compare";

    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // Covers values that are not finite, a negative one and ones that are too large; 1000.5
    // already has to count as too large.
    for (const auto tempo : { nan, inf, -inf, -120.0, 1.0e6, 1000.5 })
    {
        const auto rendered = RenderWithFirstTempo (tempo, blocks);
        ASSERT_EQ (rendered.size(), reference.size());
        // The size stands for no difference found, and the loop stops at the first mismatch so
        // that the message can name its position. A NaN sample counts as a mismatch, as it never
        // equals anything.
        size_t firstDifference = rendered.size();
        for (size_t i = 0; i < rendered.size() && firstDifference == rendered.size(); ++i)
            if (! juce::exactlyEqual (rendered[i], reference[i]))
                firstDifference = i;
        EXPECT_EQ (firstDifference, rendered.size()) << "tempo " << tempo << " differs from no tempo at sample " << firstDifference;
    }
    // A real tempo in those blocks is used (the renders differ), so the comparison can fail.
    EXPECT_NE (RenderWithFirstTempo (60.0, blocks), reference);
}

TEST (Processor, ResetSilencesEchoesReverbAndMetersWithoutAllocating)
{
    // The run without a reset is the control: it proves that this input leaves a tail, so silence
    // in the other run is the reset's doing.
    for (const bool withReset : { false, true })
    {
        AudioPluginAudioProcessor processor;
        processor.setNonRealtime (true);
        processor.prepareToPlay (kSampleRate, kBlock);
        juce::AudioBuffer<float> buffer (2, kBlock);
        juce::MidiBuffer midi;
        juce::Random random (3);
        for (int b = 0; b < 50; ++b)
        {
            Fill (buffer, random, true);
            processor.processBlock (buffer, midi);
        }

        if (withReset)
        {
            const AllocationCounter counter;
            processor.reset(); // what a host calls between runs (VST3 processing off, LV2 activate)
            EXPECT_EQ (counter.count(), 0);
            EXPECT_EQ (processor.outputLevelLeftDb.load(), -100.0f);
            EXPECT_EQ (processor.outputLevelRightDb.load(), -100.0f);
            EXPECT_EQ (processor.audioGraph.compressionMeter.load(), 0.0f);
            EXPECT_EQ (processor.audioGraph.GetTvMetering().GetLevel(), 0.0f);
        }

        float tailPeak = 0.0f;
        for (int b = 0; b < 50; ++b)
        {
            Fill (buffer, random, false);
            processor.processBlock (buffer, midi);
            tailPeak = std::max (tailPeak, Peak (buffer));
        }
        if (withReset)
        {
            // Exactly zero and not merely quiet: with silent input, anything left in a delay line
            // or filter would still show up as a small value.
            EXPECT_EQ (tailPeak, 0.0f) << "the previous run's sound after reset";
        }
        else
        {
            EXPECT_GT (tailPeak, 1e-3f) << "no tail without reset: the check above proves nothing";
        }

        // Processing goes on as usual after a reset: no prepare needed.
        Fill (buffer, random, true);
        processor.processBlock (buffer, midi);
        EXPECT_GT (Peak (buffer), 1e-3f);
    }
}

TEST (Processor, LogoAdvancesByTheSamplesOfEachBlockWhenBlocksAreShorterThanAnnounced)
{
    AudioPluginAudioProcessor processor;
    processor.prepareToPlay (kSampleRate, kBlock);
    ASSERT_NE (processor.logoSource, nullptr);
    processor.logoPlaying = true;
    juce::MidiBuffer midi;
    juce::int64 shown = 0;
    // The expected positions are 100, 137, 649, 650 and 900. Advancing by the announced block size
    // would already give 512 after the first block.
    for (const int length : { 100, 37, 512, 1, 250 })
    {
        juce::AudioBuffer<float> buffer (2, length);
        buffer.clear();
        processor.processBlock (buffer, midi);
        shown += length;
        EXPECT_EQ (processor.logoSource->getNextReadPosition(), shown) << "after a block of " << length;
    }
}

TEST (Processor, NonFiniteAutomationIsClampedAtTheParameterAndTheSoundGoesOn)
{
    AudioPluginAudioProcessor processor;
    processor.setNonRealtime (true);
    processor.prepareToPlay (kSampleRate, kBlock);
    juce::AudioBuffer<float> buffer (2, kBlock);
    juce::MidiBuffer midi;
    juce::Random random (9);

    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // The same processor goes through all three values, so each round also starts from whatever
    // the previous one left behind.
    for (const auto bad : { nan, inf, -inf })
    {
        // As a host's automation arrives: normalised values through the parameters' host interface.
        for (auto* p : processor.getParameters())
            p->setValueNotifyingHost (bad);
        // Continuous parameters hold the end of their range the value points to (NaN: the start).
        for (auto* p : processor.getParameters())
        {
            if (auto* floating = dynamic_cast<juce::AudioParameterFloat*> (p))
            {
                // The comparison with zero is false for NaN as well as for minus infinity, so both
                // expect the start of the range and only plus infinity expects the end.
                EXPECT_EQ (floating->get(), bad > 0.0f ? floating->range.end : floating->range.start)
                    << floating->getParameterID() << " after " << bad;
            }
        }

        // The project saved now loads again, every value as the chain used it.
        juce::MemoryBlock saved;
        processor.getStateInformation (saved);
        AudioPluginAudioProcessor reloaded;
        EXPECT_TRUE (reloaded.RestoreState (saved.getData(), static_cast<int> (saved.getSize()))) << "after " << bad;
        for (int i = 0; i < processor.getParameters().size(); ++i)
        {
            // Parameters are paired by index, which works because both processors are of the same
            // class and create them in the same order.
            auto* before = dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[i]);
            auto* after = dynamic_cast<juce::RangedAudioParameter*> (reloaded.getParameters()[i]);
            // Compares the value a parameter's own getter gives, an on/off state, a choice index
            // or a number in real units, and not the normalised value the host sent.
            const auto used = [] (juce::RangedAudioParameter* p) {
                if (auto* b = dynamic_cast<juce::AudioParameterBool*> (p))
                    return b->get() ? 1.0f : 0.0f;
                if (auto* c = dynamic_cast<juce::AudioParameterChoice*> (p))
                    return static_cast<float> (c->getIndex());
                // Casting to a reference throws if the parameter is none of the three kinds, so a
                // new kind fails the test and is not skipped unnoticed.
                return dynamic_cast<juce::AudioParameterFloat&> (*p).get();
            };
            EXPECT_EQ (used (after), used (before)) << before->getParameterID() << " after " << bad;
        }
        // Only finiteness is checked here, since with the controls at the ends of their ranges the
        // output may rightly be very quiet.
        for (int b = 0; b < 20; ++b)
        {
            Fill (buffer, random, true);
            processor.processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < kBlock; ++i)
                    ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
        }

        // Back to the defaults: the chain sounds again (nothing stuck at NaN, e.g. the trim glide).
        for (auto* p : processor.getParameters())
            p->setValueNotifyingHost (p->getDefaultValue());
        // 40 blocks are about 0.43 s, over four of the trim's time constants, so its glide is
        // nearly finished when the last block's peak is read.
        for (int b = 0; b < 40; ++b)
        {
            Fill (buffer, random, true);
            processor.processBlock (buffer, midi);
        }
        EXPECT_GT (Peak (buffer), 1e-2f) << "silent after " << bad;
    }
}
