#include "dsp/LFO.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace
{
constexpr double kSampleRate = 1000.0; // with rate 1 Hz, sample n of a cycle sits at phase n / 1000

std::vector<float> Render (LFO& lfo, std::size_t count, std::vector<float>* secondChannel = nullptr)
{
    // Both fills lie outside the 0 to 1 output range, so a sample that process leaves unwritten
    // stands out in either channel.
    std::vector<float> values (count, -1.0f);
    std::vector<float> other (count, -2.0f);
    float* channels[] = { values.data(), other.data() };
    juce::dsp::AudioBlock<float> block (channels, 2, count);
    lfo.process (juce::dsp::ProcessContextReplacing<float> (block));
    if (secondChannel != nullptr)
        *secondChannel = other;
    return values;
}

struct ShapeCase
{
    // Used as the test name suffix, so it must be unique and hold only letters, digits or
    // underscores.
    const char* name;
    LFO::Function modulation;
    std::function<double (double)> expected;
};

class LFOShape : public ::testing::TestWithParam<ShapeCase>
{
};
} // namespace

// One cycle of each shape, with a phase offset, plain and through the exponential curve.
TEST_P (LFOShape, FollowsItsFormulaOverACycle)
{
    const auto& shape = GetParam();

    for (const bool curved : { false, true })
    {
        LFO lfo;
        // The rate is not set here, so the expected values rely on a default of 1 Hz.
        lfo.prepare ({ kSampleRate, 1000, 2 });
        lfo.modulation = shape.modulation;
        lfo.phaseOffset = 0.25f;
        lfo.exponentialCurve = curved;
        lfo.curveBase = 1000.0f;

        std::vector<float> untouched;
        const auto values = Render (lfo, 1000, &untouched);

        for (std::size_t n = 0; n < values.size(); ++n)
        {
            // Sample 0 is expected at 0.001 + 0.25 = 0.251, and sample 749 at 0.75 + 0.25, which
            // wraps to 0.
            const double t = std::fmod ((static_cast<double> (n) + 1.0) / kSampleRate + 0.25, 1.0);
            double v = shape.expected (t);
            // The curve keeps 0 and 1 fixed and bends the middle down: 0.5 becomes about 0.031.
            if (curved)
                v = (std::pow (1000.0, v) - 1.0) / 999.0;
            ASSERT_NEAR (values[n], v, 2.0e-4) << (curved ? "curved, " : "plain, ") << "sample " << n;
            ASSERT_GE (values[n], -1.0e-6f);
            ASSERT_LE (values[n], 1.0f + 1.0e-6f);
        }
        EXPECT_EQ (untouched, std::vector<float> (1000, -2.0f)) << "only channel 0 is written";
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P (Shapes,
                          LFOShape,
                          ::testing::Values (ShapeCase { "Sine", &LFO::Modulation::Sine, [] (double x) { return 0.5 - 0.5 * std::cos (2.0 * M_PI * x); } },
                                             ShapeCase { "Saw", &LFO::Modulation::Saw, [] (double x) { return x; } },
                                             ShapeCase { "SawInverted", &LFO::Modulation::SawInverted, [] (double x) { return 1.0 - x; } },
                                             ShapeCase { "Triangle", &LFO::Modulation::Triangle, [] (double x) { return x < 0.5 ? 2.0 * x : 2.0 * (1.0 - x); } }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });
// clang-format on

// The phase stays in [0, 1) and matches fmod (phase + rate / fs, 1) step for step, bit for bit,
// with an offset that wraps the shape's argument as well.
TEST (LFO, PhaseWrapsIntoUnitIntervalAndKeepsTime)
{
    LFO lfo;
    lfo.prepare ({ 48000.0, 512, 1 });
    lfo.rate = 7.3f;
    lfo.phaseOffset = 0.9f;
    lfo.exponentialCurve = false;
    lfo.modulation = &LFO::Modulation::Saw;

    double reference = 0.0;
    int wraps = 0;
    for (int n = 1; n <= 48000 * 3; ++n)
    {
        const float value = lfo.NextValue();
        const double previous = reference;
        // The rate goes through float as in the LFO's field, since 7.3 as a double differs and
        // would break the exact comparison.
        reference = std::fmod (reference + static_cast<double> (7.3f) / 48000.0, 1.0);
        // A step is about 0.00015, so the phase can only fall when it wraps.
        if (reference < previous)
            ++wraps;

        ASSERT_EQ (lfo.phase, reference) << "sample " << n;
        ASSERT_EQ (value, static_cast<float> (std::fmod (reference + static_cast<double> (0.9f), 1.0))) << "sample " << n;
        ASSERT_GE (lfo.phase, 0.0);
        ASSERT_LT (lfo.phase, 1.0);
    }

    // 3 × 7.3 = 21.9 cycles, hence 21 full wraps and a final phase near 0.9.
    EXPECT_EQ (wraps, 21); // 3 s at 7.3 Hz
    EXPECT_NEAR (lfo.phase, std::fmod (3.0 * static_cast<double> (7.3f), 1.0), 1.0e-6);
}

// Advance and FillBlock move the phase in runs within a binade instead of one addition per
// sample; the phases must stay those of the additions, bit for bit: across binades and wraps,
// from 0, with an increment too small to move the phase, with one that ties half way between
// two multiples of the phase's ulp (rounded to even, so it depends on the phase), and with
// increments of 0.5 and more (taken one step at a time).
TEST (LFO, BlockPhasesAreThoseOfOneStepAtATime)
{
    struct Case
    {
        const char* name;
        double sampleRate;
        float rate;
        double phase;
    };
    const Case cases[] {
        { "slow sweep across 0.5", 48000.0, 0.1f, 0.3 },
        { "fast, from 0, wrapping", 44100.0, 7.3f, 0.0 },
        { "too small to move at 0.75", 48000.0, 1.0e-12f, 0.75 },
        { "just below a binade's end", 48000.0, 3.0f, 0.5 - 3.0e-17 },
        { "half an ulp over, from an odd multiple: ties", 1048576.0, 0x1.8p-33f, 0.75 + 0x1p-53 },
        { "ties near 1, then wraps", 1048576.0, 0x1.8p-33f, 1.0 - 0x1p-40 },
        { "0.4 of a cycle per step", 48000.0, 19200.0f, 0.2 },
        { "more than half a cycle per step", 48000.0, 30000.0f, 0.1 },
        { "standing still at 0", 48000.0, 0.0f, 0.0 },
        { "standing still at 0.6", 48000.0, 0.0f, 0.6 },
        { "standing still at -0", 48000.0, 0.0f, -0.0 },
    };
    const std::size_t pieces[] { 1, 7, 64, 513, 4000, 20000, 3 };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LFO advanced, filled, stepped;
        for (auto* lfo : { &advanced, &filled, &stepped })
        {
            lfo->prepare ({ c.sampleRate, 20000, 1 });
            lfo->rate = c.rate;
            lfo->phase = c.phase;
            lfo->exponentialCurve = false;
            lfo->modulation = &LFO::Modulation::Saw;
        }
        const double increment = static_cast<double> (c.rate) / c.sampleRate;
        double reference = c.phase;
        std::vector<float> values (20000), expected (20000);
        std::size_t total = 0;
        for (const auto piece : pieces)
        {
            for (std::size_t n = 0; n < piece; ++n)
            {
                const double sum = reference + increment;
                reference = sum >= 1.0 ? sum - 1.0 : sum;
                expected[n] = stepped.NextValue();
            }
            total += piece;
            advanced.Advance (piece);
            filled.FillBlock (values.data(), piece);
            ASSERT_EQ (advanced.phase, reference) << "after " << total << " steps";
            ASSERT_EQ (filled.phase, reference) << "after " << total << " steps";
            ASSERT_EQ (stepped.phase, reference) << "after " << total << " steps";
            for (std::size_t n = 0; n < piece; ++n)
                ASSERT_EQ (values[n], expected[n]) << "step " << n << " of a piece of " << piece;
        }
    }
}

TEST (LFO, RateZeroHoldsItsValueAndResetKeepsThePhase)
{
    LFO lfo;
    lfo.prepare ({ 48000.0, 512, 1 });
    lfo.rate = 0.0f;
    lfo.phase = 0.3;
    lfo.exponentialCurve = false;

    const auto values = Render (lfo, 512);
    // With a zero step the phase stays at 0.3, giving about 0.655 from the default shape.
    for (const float value : values)
        ASSERT_FLOAT_EQ (value, LFO::Modulation::Sine (0.3f));

    lfo.reset();
    EXPECT_EQ (lfo.phase, 0.3);
}

TEST (LFO, ProcessDoesNotAllocate)
{
    LFO lfo;
    lfo.prepare ({ 48000.0, 512, 1 });
    std::vector<float> values (512);
    float* channels[] = { values.data() };
    juce::dsp::AudioBlock<float> block (channels, 1, values.size());

    // Constructed after the buffers and prepare, so their allocations stay out of the count.
    AllocationCounter allocations;
    for (int i = 0; i < 16; ++i)
        lfo.process (juce::dsp::ProcessContextReplacing<float> (block));
    EXPECT_EQ (allocations.count(), 0);
}
