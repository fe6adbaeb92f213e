// The block-wise building blocks against straightforward sample-by-sample references written
// with the framework's delay line and the modules' own per-sample operations: the outputs must be
// identical bit for bit (the block forms only reorder independent work).

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <utility>

#include "dsp/BlockSmoother.h"
#include "dsp/DelayRing.h"
#include "dsp/DiffusionStep.h"
#include "dsp/FDN.h"
#include "dsp/LFO.h"
#include "dsp/MatrixOperations.h"
#include "dsp/ReverbRandom.h"

namespace
{
// Both sides take their glide coefficients and prepare specs from this one rate, so a change here
// moves the blocks and their references together.
constexpr double kSampleRate = 48000.0;

// Compares the stored bytes, so +0 and -0 count as different although == calls them equal, and a
// NaN matches a NaN with the same bits.
bool SameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}

// Fills channel after channel from one seeded generator, so the same seed and shape give the same
// buffer again. The tests with two runs depend on that.
juce::AudioBuffer<float> Noise (int channels, int numSamples, unsigned seed)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<float> distribution (-0.5f, 0.5f);
    juce::AudioBuffer<float> buffer (channels, numSamples);
    for (int c = 0; c < channels; ++c)
        for (int n = 0; n < numSamples; ++n)
            buffer.setSample (c, n, distribution (generator));
    return buffer;
}

// Walks the shape of expected, so actual needs at least as many channels and samples. ASSERT_TRUE
// leaves this helper at the first mismatch, which keeps one early difference from flooding the
// log.
void ExpectSameBits (const juce::AudioBuffer<float>& expected, const juce::AudioBuffer<float>& actual, const char* what)
{
    for (int c = 0; c < expected.getNumChannels(); ++c)
        for (int n = 0; n < expected.getNumSamples(); ++n)
            ASSERT_TRUE (SameBits (expected.getSample (c, n), actual.getSample (c, n)))
                << what << ", channel " << c << ", sample " << n << ": " << actual.getSample (c, n) << " instead of "
                << expected.getSample (c, n);
}
} // namespace

// Reads before a push (taps and the feedback read of a line) and the push, with delays over the
// whole range including 0 and the clamps, as the framework line does them.
TEST (DelayRing, ReadsAndPushesLikeTheFrameworkLine)
{
    for (const int maximumDelay : { 2, 37, 1000 })
    {
        juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> line (maximumDelay);
        line.prepare ({ kSampleRate, 64, 1 });
        DelayRing ring;
        ring.Prepare (maximumDelay, 64);

        std::mt19937 generator (static_cast<unsigned> (maximumDelay));
        // The range overshoots at both ends, from -2 up to 3 past the maximum, so reads beyond
        // either limit are compared too.
        std::uniform_real_distribution<float> delays (-2.0f, static_cast<float> (maximumDelay) + 3.0f);
        std::uniform_real_distribution<float> samples (-1.0f, 1.0f);
        for (int n = 0; n < 20000; ++n)
        {
            for (int tap = 0; tap < 3; ++tap)
            {
                auto delay = delays (generator);
                if (tap == 0 && n % 7 == 0)
                    delay = std::floor (delay); // whole delays, 0 among them
                // popSample takes a negative delay to mean "keep the one already set", so the
                // framework read gets at least 0 while the ring gets the raw value. The read
                // position may advance only on the third tap: the three reads belong to one sample
                // and are followed by a single push.
                const auto expected = line.popSample (0, std::max (0.0f, delay), tap == 2);
                ASSERT_TRUE (SameBits (expected, ring.ReadLinear (delay)))
                    << "delay " << maximumDelay << ", sample " << n << ", read " << delay;
            }
            const auto x = samples (generator);
            line.pushSample (0, x);
            ring.Push (x);
        }
    }
}

// fill gives every step next (target, 0) would, and leaves the smoother as those steps would.
TEST (BlockSmoother, FillMatchesStepByStep)
{
    struct Case
    {
        // The three fields are set independently because next restarts from the block start value
        // when the channel differs from the last one. With { 0.5, 0.7, 0.7, 0 } it carries on from
        // 0.7 and is at rest; with last channel 1 it restarts from 0.5 and glides to 0.7.
        float start, current, target;
        int lastChannel;
    };
    // clang-format off
    const Case cases[] {
        { 0.0f, 0.0f, 1.0f, -1 }, { 1.0f, 1.0f, 1.0f, 0 }, { 0.5f, 0.7f, 0.7f, 0 },   { 0.5f, 0.7f, 0.7f, 1 },
        { 0.0f, -0.0f, 0.0f, 0 }, { -0.0f, 0.0f, -0.0f, 1 }, { 0.3f, 0.3f, 0.3000001f, 0 }, { 2.0f, 9.0f, -4.0f, 1 },
    };
    // clang-format on

    for (const auto& test : cases)
        for (const std::size_t length : { std::size_t { 0 }, std::size_t { 1 }, std::size_t { 512 } })
        {
            BlockSmoother stepped (0.01f);
            stepped.blockStartValue = test.start;
            stepped.currentValue = test.current;
            stepped.lastChannel = test.lastChannel;
            // Copied only after the state is set, so both smoothers begin identical. At length 0
            // the value loop checks nothing, and only the step after commit shows whether fill
            // left the state alone.
            auto filled = stepped;

            std::vector<float> values (length);
            filled.fill (test.target, values.data(), length);
            for (std::size_t n = 0; n < length; ++n)
                ASSERT_TRUE (SameBits (stepped.next (test.target, 0), values[n])) << "start " << test.start << ", step " << n;

            // Equal outputs alone would not reveal a wrong end state. Committing both and taking
            // one more step compares what the next block would start from.
            stepped.commit();
            filled.commit();
            EXPECT_TRUE (SameBits (stepped.next (test.target, 0), filled.next (test.target, 0))) << "start " << test.start;
        }
}

// LFOs filled in step share one phase computation; each gives what its own NextValue would.
TEST (LFO, FillInStepMatchesNextValue)
{
    const LFO::Function shapes[] { &LFO::Modulation::Triangle, &LFO::Modulation::Saw, &LFO::Modulation::SawInverted,
                                   &LFO::Modulation::Sine };
    std::array<LFO, 8> lfos, references;
    // Eight LFOs cover the four shapes twice, first plain and then with the exponential curve:
    // number 5 is a curved Saw (5 % 4 = 1) with offset 0.625. With the phase at 0.9, an offset of
    // 1/8 or more takes the sum past one (0.9 + 0.125 = 1.025).
    for (std::size_t i = 0; i < lfos.size(); ++i)
    {
        for (auto* lfo : { &lfos[i], &references[i] })
        {
            lfo->prepare ({ kSampleRate, 512, 1 });
            lfo->rate = 3.7f;
            lfo->phase = 0.9;
            lfo->phaseOffset = static_cast<float> (i) / 8.0f;
            lfo->modulation = shapes[i % 4];
            lfo->exponentialCurve = i >= 4;
            lfo->curveBase = 50.0f;
            lfo->exactMath = true;
        }
    }

    std::array<LFO*, 8> pointers;
    std::array<std::vector<float>, 8> values;
    std::array<float*, 8> outputs;
    for (std::size_t i = 0; i < lfos.size(); ++i)
    {
        pointers[i] = &lfos[i];
        // Sized before data() is taken, since a later resize could move the storage and leave the
        // pointer in outputs dangling. 700 samples is also more than the 512 given to prepare.
        values[i].resize (700);
        outputs[i] = values[i].data();
    }
    LFO::FillInStep (pointers.data(), outputs.data(), lfos.size(), 700);

    for (std::size_t i = 0; i < lfos.size(); ++i)
    {
        for (std::size_t n = 0; n < 700; ++n)
            ASSERT_TRUE (SameBits (references[i].NextValue(), values[i][n])) << "LFO " << i << ", sample " << n;
        // The phase must agree exactly as well, or the next block would drift from the
        // step-by-step run.
        EXPECT_EQ (lfos[i].phase, references[i].phase);
    }
}

namespace
{
// The diffusion stage sample by sample: per line a framework line, pushed then read where the
// read position has glided towards the whole-sample delay of the gliding size, then the rows
// through the mixing matrix.
struct ReferenceDiffusion
{
    // Copies the mixing matrix and takes the line lengths from the step under test, so only the
    // processing is compared, not the random setup. The step must already be prepared.
    explicit ReferenceDiffusion (const DiffusionStep<6>& step, float size)
        : matrix (step.GetMixingMatrix()),
          sizeCurrent (size)
    {
        for (size_t c = 0; c < 6; ++c)
        {
            // A line's length counts two samples more than its largest usable delay: length 100
            // gives 98. At size 0.65 the read then starts at 63, as 63.7 is truncated.
            lines[c].setMaximumDelayInSamples (step.GetLineLength (c) - 2);
            lines[c].prepare ({ kSampleRate, 512, 1 });
            const auto usable = static_cast<float> (lines[c].getMaximumDelayInSamples());
            positions[c] = static_cast<int> (juce::jlimit (0.0f, usable, size * usable));
        }
    }

    void Process (juce::AudioBuffer<float>& buffer, int start, int length)
    {
        // The size glide is computed in float and the read glide in double. Changing either type
        // changes the rounding, and with it the bit-exact match.
        const auto step = 1.0f / (DiffusionStep<6>::kSizeGlideSeconds * static_cast<float> (kSampleRate));
        const auto readStep = 1.0 / (DiffusionStep<6>::kReadGlideSeconds * kSampleRate);
        const auto sizeAtStart = sizeCurrent;
        for (size_t c = 0; c < 6; ++c)
        {
            sizeCurrent = sizeAtStart;
            const auto usable = static_cast<float> (lines[c].getMaximumDelayInSamples());
            for (int n = start; n < start + length; ++n)
            {
                sizeCurrent += (sizeTarget - sizeCurrent) * step;
                // The size gives a whole-sample goal, and only the read position moves through
                // fractions on its way there.
                const auto wanted = static_cast<double> (static_cast<int> (juce::jlimit (0.0f, usable, sizeCurrent * usable)));
                auto& position = positions[c];
                position += (wanted - position) * readStep;
                // A one-pole only creeps up on its goal, so the last 1e-6 is skipped: at
                // 62.9999995 with 63 wanted, the position becomes exactly 63 and the read falls on
                // a whole sample.
                if (std::abs (wanted - position) < 1.0e-6)
                    position = wanted;
                // Pushing first means that a delay of 0 returns the sample just written.
                lines[c].pushSample (0, buffer.getSample (static_cast<int> (c), n));
                buffer.setSample (static_cast<int> (c), n, lines[c].popSample (0, static_cast<float> (position)));
            }
        }
        // The mix is a second pass because each row needs the delayed samples of all six channels,
        // which the loop above writes into the buffer one channel at a time.
        juce::dsp::Matrix<float> row (1, 6), out (1, 6);
        for (int n = start; n < start + length; ++n)
        {
            for (size_t c = 0; c < 6; ++c)
                row (0, c) = buffer.getSample (static_cast<int> (c), n);
            out.clear();
            MatrixOperations::NonAllocatingMultiply (out, row, matrix);
            for (size_t c = 0; c < 6; ++c)
                buffer.setSample (static_cast<int> (c), n, out (0, c));
        }
    }

    juce::dsp::Matrix<float> matrix;
    std::array<juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear>, 6> lines;
    std::array<double, 6> positions {};
    float sizeCurrent;
    float sizeTarget = 0.65f;
};
} // namespace

TEST (DiffusionStep, BlockProcessingMatchesSampleBySample)
{
    // The seed covers construction and prepare, so the random setup repeats from run to run. It is
    // cleared before any audio is processed.
    ReverbRandom::SetSeed (3);
    DiffusionStep<6> step (175.0f);
    step.prepare ({ kSampleRate, 512, 6 });
    ReverbRandom::ClearSeed();
    // The reference sums the mix term by term; the vectorised mix is held to the exact one
    // elsewhere (the chain's fast-path tests).
    step.SetExactMath (true);
    ReferenceDiffusion reference (step, step.GetSizeCurrent());

    // Six seconds hold 288000 samples while the 680 blocks below use 178285, so the block counts
    // end the run. The tail stays as copied in both buffers.
    auto actual = Noise (6, 6 * 48000, 1);
    juce::AudioBuffer<float> expected;
    expected.makeCopyOf (actual);

    // Settled, then gliding down and up again, in blocks of several sizes; then held long enough
    // to settle at a new size, and at the first one again.
    int start = 0;
    // Counts on across the size changes, so the pattern of 512, 137, 137 samples does not restart
    // with each new size.
    int block = 0;
    for (const auto [size, blocks] : std::initializer_list<std::pair<float, int>> {
             { 0.65f, 20 }, { 0.2f, 20 }, { 1.0f, 20 }, { 0.6f, 20 }, { 0.3f, 300 }, { 0.65f, 300 } })
        for (int i = 0; i < blocks && start < actual.getNumSamples(); ++i, ++block)
        {
            const auto length = std::min (block % 3 == 0 ? 512 : 137, actual.getNumSamples() - start);
            step.SetSizeTarget (size);
            reference.sizeTarget = size;
            // The sub-block is a view into actual, so the step replaces the samples in place, just
            // as the reference does in expected.
            auto piece = juce::dsp::AudioBlock<float> (actual).getSubBlock (static_cast<size_t> (start), static_cast<size_t> (length));
            step.process (juce::dsp::ProcessContextReplacing<float> (piece));
            reference.Process (expected, start, length);
            start += length;
        }
    ExpectSameBits (expected, actual, "diffusion");
}

// A block with fewer channels than lines: the missing lines take silence, so a later block with
// every channel reads them as a run that gave them silent channels would.
TEST (DiffusionStep, MissingChannelsEnterTheLinesAsSilence)
{
    const auto run = [] (bool fewerChannels) {
        ReverbRandom::SetSeed (5);
        DiffusionStep<6> step (100.0f);
        step.prepare ({ kSampleRate, 512, 6 });
        ReverbRandom::ClearSeed();
        step.SetExactMath (true); // the sum a block of four channels takes
        auto buffer = Noise (6, 48000, 2);
        // A multiple of the 480-sample block (50 blocks), so the change from four to six channels
        // falls on a block boundary.
        const int split = 24000;
        // Silenced in both runs: the six-channel run really feeds zeros to the last two lines,
        // which is what the four-channel run has to be equal to.
        for (int c = 4; c < 6; ++c)
            buffer.clear (c, 0, split);
        for (int start = 0; start < buffer.getNumSamples(); start += 480)
        {
            const auto channels = fewerChannels && start < split ? 4u : 6u;
            auto piece =
                juce::dsp::AudioBlock<float> (buffer).getSubsetChannelBlock (0, channels).getSubBlock (static_cast<size_t> (start), 480);
            step.process (juce::dsp::ProcessContextReplacing<float> (piece));
        }
        return buffer;
    };
    const auto expected = run (false);
    auto actual = run (true);
    // The six-channel run writes its mix over these two channels before the split, while the
    // four-channel run leaves them silent. Copying them across removes that expected difference;
    // channels 0 to 3 and everything after the split are still compared.
    for (int c = 4; c < 6; ++c)
        juce::FloatVectorOperations::copy (actual.getWritePointer (c), expected.getReadPointer (c), 24000); // never output
    ExpectSameBits (expected, actual, "four channels, then six");
}

namespace
{
// The network sample by sample: framework lines read at the modulated, sized delays, the two
// filters stepped and run per line, the feedback matrix over the row, the sum written back.
struct ReferenceNetwork
{
    explicit ReferenceNetwork (const FDN<12>& network)
        : matrix (network.GetFeedbackMatrix()),
          sizeCurrent (network.sizeCurrent),
          depthCurrent (network.modulationDepthCurrent)
    {
        for (size_t c = 0; c < 12; ++c)
        {
            lines[c].setMaximumDelayInSamples (network.GetLineLength (c) - 2);
            lines[c].prepare ({ kSampleRate, 512, 1 });
            lfos[c].prepare ({ kSampleRate, 512, 1 });
            lfos[c].phaseOffset = std::fmod (static_cast<float> (c) * 180.0f / 12.0f, 360.0f) / 360.0f;
            lfos[c].modulation = &LFO::Modulation::Triangle;
            lfos[c].exponentialCurve = false;
        }
        lowPass.prepare ({ kSampleRate, 512, 12 });
        highPass.prepare ({ kSampleRate, 512, 12 });
        lowPass.SetExactMath (true);
        highPass.SetExactMath (true);
        gain.sampleRate = kSampleRate;
    }

    void Process (const FDN<12>& settings, juce::AudioBuffer<float>& buffer, int start, int length)
    {
        const auto glide = 1.0f / (FDN<12>::kGlideSeconds * static_cast<float> (kSampleRate));
        const BiquadParameters::Variant lowTarget { BiquadParameters::LowPassParameters { settings.lowPassFrequency,
                                                                                          settings.lowPassQuality } };
        const BiquadParameters::Variant highTarget { BiquadParameters::HighPassParameters { settings.highPassFrequency,
                                                                                            settings.highPassQuality } };
        if (std::exchange (firstBlock, false))
            gain.jumpTo (settings.feedbackGain); // the gain glides from the second block on
        std::array<std::vector<float>, 12> modulation;
        // The LFOs do not depend on the audio, so their values for the whole block can be worked
        // out before the sample loop. The rate is fixed within a block.
        for (size_t j = 0; j < 12; ++j)
        {
            lfos[j].rate = settings.modulationRate;
            for (int n = 0; n < length; ++n)
                modulation[j].push_back (lfos[j].NextValue());
        }

        juce::dsp::Matrix<float> row (1, 12), out (1, 12);
        for (int n = 0; n < length; ++n)
        {
            // Filters, depth, size and gain each advance once per sample before any line is read,
            // so the twelve lines share one set of values.
            lowPass.UpdateParametersSmoothed (lowTarget);
            highPass.UpdateParametersSmoothed (highTarget);
            depthCurrent += (settings.modulationDepthTarget - depthCurrent) * glide;
            sizeCurrent += (settings.sizeTarget - sizeCurrent) * glide;
            // Staying on channel 0 without a commit makes this a continuous per-sample glide
            // across blocks.
            const auto feedbackGain = gain.next (settings.feedbackGain, 0);
            for (size_t j = 0; j < 12; ++j)
            {
                // Adding 2 recovers the line length t. For t = 2302, size 0.5, depth 0.3 and a
                // modulation value of 1, the delay is 0.5 * (2000 + 90) = 1045. With size, depth
                // and modulation all 1 it is 2300, exactly the upper limit t - 2.
                const auto t = static_cast<float> (lines[j].getMaximumDelayInSamples() + 2);
                const auto delay = juce::jlimit (
                    0.0f, t - 2.0f, sizeCurrent * ((t - 302.0f) + 300.0f * depthCurrent * modulation[j][static_cast<size_t> (n)]));
                // Every line is read before any is pushed, so the matrix sees only earlier
                // samples. The index j also picks the filter state belonging to that line.
                row (0, j) = feedbackGain * highPass.ProcessSample (lowPass.ProcessSample (lines[j].popSample (0, delay), j), j);
            }
            out.clear();
            MatrixOperations::NonAllocatingMultiply (out, row, matrix);
            for (size_t j = 0; j < 12; ++j)
            {
                // Input plus feedback is both what enters the line and what goes out.
                const auto v = buffer.getSample (static_cast<int> (j), start + n) + out (0, j);
                lines[j].pushSample (0, v);
                buffer.setSample (static_cast<int> (j), start + n, v);
            }
        }
    }

    juce::dsp::Matrix<float> matrix;
    std::array<juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear>, 12> lines;
    std::array<LFO, 12> lfos;
    BiquadFilter lowPass, highPass;
    BlockSmoother gain { BlockSmoother::kSettingGlideSeconds };
    bool firstBlock = true;
    float sizeCurrent, depthCurrent;
};
} // namespace

TEST (FDN, BlockProcessingMatchesSampleBySample)
{
    ReverbRandom::SetSeed (4);
    FDN<12> network;
    network.prepare ({ kSampleRate, 512, 12 });
    // Operation for operation like the reference; the vectorised run is held to it elsewhere.
    network.SetExactMath (true);
    ReverbRandom::ClearSeed();
    // Built after prepare because it copies the matrix, line lengths and current size and depth
    // from the network.
    ReferenceNetwork reference (network);

    auto actual = Noise (12, 5 * 48000, 2);
    juce::AudioBuffer<float> expected;
    expected.makeCopyOf (actual);

    // Settings that glide (gain, size, depth, both filters), including sizes short enough that a block
    // reads what it wrote itself.
    struct Settings
    {
        float gain, size, depth, rate, lowPass, highPass;
    };
    // The third row has the short delays: at size 0.02 and depth 1, a line of 2302 samples is read
    // at most 46 samples back, well inside a block of 301 or 512.
    const Settings settings[] { { 0.9f, 0.8f, 0.1f, 0.1f, 8000.0f, 20.0f },
                                { 0.95f, 1.0f, 0.6f, 0.6f, 12800.0f, 500.0f },
                                { 0.5f, 0.02f, 1.0f, 2.0f, 3000.0f, 190.0f },
                                { 0.86f, 0.5f, 0.3f, 0.3f, 18000.0f, 244.7f } };
    int start = 0;
    int block = 0;
    for (const auto& s : settings)
        for (int i = 0; i < 50 && start < actual.getNumSamples(); ++i, ++block)
        {
            network.feedbackGain = s.gain;
            network.sizeTarget = s.size;
            network.modulationDepthTarget = s.depth;
            network.modulationRate = s.rate;
            network.lowPassFrequency = s.lowPass;
            network.highPassFrequency = s.highPass;
            const auto length = std::min (block % 2 == 0 ? 512 : 301, actual.getNumSamples() - start);
            auto piece = juce::dsp::AudioBlock<float> (actual).getSubBlock (static_cast<size_t> (start), static_cast<size_t> (length));
            network.process (juce::dsp::ProcessContextReplacing<float> (piece));
            // Takes only the settings and targets from the network and glides its own copies, so
            // the network's progress through the block does not leak into the reference.
            reference.Process (network, expected, start, length);
            start += length;
        }
    ExpectSameBits (expected, actual, "network");
}
