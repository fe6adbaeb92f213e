/*
 * Drives the plug-in's processor block by block and checks what it does around its effects: trim,
 * level meters, channel copying, bus rules, transport and tempo. The fixture bypasses the effects,
 * so the output can be predicted from the input and the trim alone. Its Run feeds constant blocks,
 * while tests that need another signal call processBlock themselves. The last two tests use a
 * plain processor without the bypass, one to count allocations and one to check what the plug-in
 * tells the host about itself.
 */
#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"
#include "support/AllocationCounter.h"
#include "support/ProcessorHarness.h"

namespace
{
constexpr double kSampleRate = 48000.0;

// Counts the transport callbacks and forwards each one to the base class, so the processor's own
// handling still runs.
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
        // Processing happens in place, so the input is written again before each block; otherwise
        // the trim would act on its own previous output. On return the buffer holds the output of
        // the last block.
        for (int b = 0; b < numBlocks; ++b)
        {
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.5f, buffer.getNumSamples());
            processor.processBlock (buffer, midi);
        }
    }

    // 10 ms at 48 kHz, so ten blocks make up the trim's time constant of 0.1 s.
    int blockSize = 480;
    // Declared before the processor, which keeps a raw pointer to it: members are destroyed in
    // reverse order, so the play head outlives its user.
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
    // Dividing by the input level of 0.5 leaves the gain alone, here -0.0025 dB.
    EXPECT_NEAR (ToDb (buffer.getSample (0, 0) / 0.5), -12.0f / 4800.0f, 1e-5f);

    // After one time constant (0.1 s = 4800 samples) the glide has covered 1 - 1/e of the jump.
    Run (buffer, 9); // 10 blocks of 480 = 4800 samples
    // The glide runs in decibels, not in linear gain: -12 * 0.632 is about -7.59 dB.
    EXPECT_NEAR (ToDb (buffer.getSample (0, blockSize - 1) / 0.5), -12.0f * (1.0f - std::exp (-1.0f)), 0.01f);

    // Settled (1 s = 10 time constants and more): 10^(-0.6) of the input, on both channels. The
    // single-precision glide comes to rest within a few thousandths of a dB of its target.
    Run (buffer, 100);
    EXPECT_NEAR (ToDb (buffer.getSample (0, blockSize - 1) / 0.5), -12.0f, 0.005f);
    EXPECT_NEAR (ToDb (buffer.getSample (1, blockSize - 1) / 0.5), -12.0f, 0.005f);
}

TEST_F (BypassedProcessor, OutputLevelsAreRmsInDbWithAFloor)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (int i = 0; i < blockSize; ++i)
    {
        // 480 samples hold exactly ten cycles of 1 kHz, so no partial cycle disturbs the RMS: 0.5
        // / sqrt (2) is about 0.354, or -9.03 dB.
        buffer.setSample (0, i, 0.5f * std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / kSampleRate));
        buffer.setSample (1, i, 0.0f);
    }
    processor.processBlock (buffer, midi);
    EXPECT_NEAR (processor.outputLevelLeftDb.load(), ToDb (0.5 / std::sqrt (2.0)), 0.01f);
    EXPECT_FLOAT_EQ (processor.outputLevelRightDb.load(), -100.0f);

    // A block without samples must bring the levels down to the floor and the peak to zero,
    // instead of leaving the sine's values on show.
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
    // SetUp prepared the processor for its default buses, so the new layout needs a prepare of its
    // own before the next block.
    processor.prepareToPlay (kSampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::Random random (1);
    for (int i = 0; i < blockSize; ++i)
    {
        buffer.setSample (0, i, random.nextFloat() - 0.5f);
        buffer.setSample (1, i, 123.0f); // whatever the host left in the unused channel
    }
    processor.processBlock (buffer, midi);
    for (int i = 0; i < blockSize; ++i)
        ASSERT_EQ (buffer.getSample (1, i), buffer.getSample (0, i)) << i;
}

TEST_F (BypassedProcessor, BusLayoutsNeedAStereoOutput)
{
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
        // This only asks about a layout and does not apply it, so the rows do not influence each
        // other.
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), accepted) << in.getDescription() << " -> " << out.getDescription();
    }
}

TEST_F (BypassedProcessor, TransportChangesAreReportedOncePerChange)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    // Counting from 0, playback starts at entries 1 and 6 and stops at 4 and 7, hence two of each.
    // The leading false checks that a processor at rest reports no end.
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
    Run (buffer, 3);
    // The third start comes from the one block that still had a position; the three blocks without
    // it add neither a start nor an end.
    EXPECT_EQ (processor.starts, 3);
    EXPECT_EQ (processor.ends, 2);
    EXPECT_TRUE (processor.hostPlaying);
}

TEST_F (BypassedProcessor, HostTempoReachesTheGraph)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    playHead.bpm = 97.5;
    Run (buffer, 1);
    EXPECT_FLOAT_EQ (processor.audioGraph.tempo, 97.5f);

    playHead.bpm = 0.0; // no tempo reported
    Run (buffer, 1);
    EXPECT_FLOAT_EQ (processor.audioGraph.tempo, 0.0f);

    processor.setPlayHead (nullptr);
    Run (buffer, 1);
    EXPECT_FLOAT_EQ (processor.audioGraph.tempo, 0.0f);
}

TEST_F (BypassedProcessor, BlocksLargerThanPreparedMatchTheSameAudioInPreparedBlocks)
{
    SetParameter (processor, "trim", -6.0f);
    // The reference gets its trim before prepareToPlay, the fixture's processor after it. The
    // outputs can match only if both glides begin at the same gain.
    CountingProcessor reference;
    BypassAllEffects (reference);
    SetParameter (reference, "trim", -6.0f);
    reference.prepareToPlay (kSampleRate, blockSize);

    juce::Random random (3);
    // 3373 samples: seven full blocks and a rest of 13. That is shorter than the trim's time
    // constant of 4800 samples, so the comparison takes place in the middle of the glide.
    juce::AudioBuffer<float> big (2, blockSize * 7 + 13);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < big.getNumSamples(); ++i)
            big.setSample (ch, i, random.nextFloat() - 0.5f);
    // The copy has its own samples, so processing `big` leaves this input untouched.
    juce::AudioBuffer<float> pieces (big);

    processor.processBlock (big, midi);
    for (int start = 0; start < pieces.getNumSamples(); start += blockSize)
    {
        const auto n = std::min (blockSize, pieces.getNumSamples() - start);
        // Refers to the memory of `pieces`, so each result lands in its place there for the
        // comparison below.
        juce::AudioBuffer<float> piece (pieces.getArrayOfWritePointers(), 2, start, n);
        reference.processBlock (piece, midi);
    }
    // The match must be exact, with no tolerance: the gain has to advance sample by sample,
    // wherever the block borders fall.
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
    const auto fill = [&] {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (ch, i, random.nextFloat() - 0.5f);
    };
    fill();
    processor.processBlock (buffer, midi); // the first block registers the delay pattern

    for (int b = 0; b < 200; ++b)
    {
        fill();
        // Stopped for blocks 0 to 49, playing for 50 to 99, and so on, so two starts and one stop
        // fall inside the counted blocks.
        playHead.playing = (b / 50) % 2 == 1;
        // Created after the input and the play head are set, so that the count covers processBlock
        // alone; a fresh counter per block lets the message name the block that allocated.
        const AllocationCounter counter;
        processor.processBlock (buffer, midi);
        ASSERT_EQ (counter.count(), 0) << "block " << b;
    }
}

TEST (Processor, Identity)
{
    // Nothing is prepared here: these answers must hold as soon as the processor is constructed.
    AudioPluginAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "Lunavere");
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getMainBusNumInputChannels(), 2);
    EXPECT_EQ (processor.getMainBusNumOutputChannels(), 2);
}
