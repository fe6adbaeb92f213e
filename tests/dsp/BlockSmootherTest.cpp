#include "dsp/BlockSmoother.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

TEST (BlockSmoother, CoversSixtyThreePercentOfAJumpInOneTimeConstant)
{
    BlockSmoother smoother (0.1f);
    smoother.sampleRate = 48000.0;

    EXPECT_FLOAT_EQ (smoother.next (1.0f, 0), 1.0f / 4800.0f);
    float value = 0.0f;
    for (int i = 1; i < 4800; ++i)
        value = smoother.next (1.0f, 0);

    EXPECT_NEAR (value, 1.0 - std::pow (1.0 - 1.0 / 4800.0, 4800.0), 1.0e-4);
    EXPECT_NEAR (value, 0.632, 1.0e-3);
}

// Every channel of a block replays the same trajectory, and the next block continues from the
// value the block ended on.
TEST (BlockSmoother, ChannelsOfABlockShareOneTrajectory)
{
    BlockSmoother smoother (0.01f);
    smoother.sampleRate = 48000.0;
    std::vector<float> targets (64);
    for (std::size_t n = 0; n < targets.size(); ++n)
        targets[n] = n < 20 ? 1.0f : -0.5f;

    std::vector<float> trajectories[2];
    for (int channel = 0; channel < 2; ++channel)
        for (const float target : targets)
            trajectories[channel].push_back (smoother.next (target, channel));
    smoother.commit();

    EXPECT_EQ (trajectories[0], trajectories[1]);
    EXPECT_NE (trajectories[0].front(), trajectories[0].back());

    const float last = trajectories[0].back();
    const float expectedNext = static_cast<float> (last + (0.25f - last) / (0.01 * 48000.0));
    EXPECT_FLOAT_EQ (smoother.next (0.25f, 0), expectedNext);
}

TEST (BlockSmoother, ReturningToAChannelRestartsFromTheBlockStart)
{
    BlockSmoother smoother (0.05f);
    smoother.sampleRate = 44100.0;
    smoother.blockStartValue = 0.5f;

    auto run = [&smoother] (int channel) {
        std::vector<float> values;
        for (int i = 0; i < 32; ++i)
            values.push_back (smoother.next (1.0f, channel));
        return values;
    };

    const auto first = run (0);
    EXPECT_FLOAT_EQ (first.front(), static_cast<float> (0.5 + 0.5 / (0.05 * 44100.0)));
    EXPECT_EQ (run (1), first);
    EXPECT_EQ (run (0), first);
}

// Stepped with channel 0 only and committed after each block, it is a plain per-sample one-pole.
TEST (BlockSmoother, MonoUseIsAContinuousOnePole)
{
    BlockSmoother blockwise (0.02f);
    BlockSmoother continuous (0.02f);

    for (int block = 0; block < 4; ++block)
    {
        for (int i = 0; i < 100; ++i)
            EXPECT_EQ (blockwise.next (2.0f, 0), continuous.next (2.0f, 0));
        blockwise.commit();
    }
}

TEST (BlockSmoother, ArrivesExactlyAtLargeTargets)
{
    // A delay of 48000 samples smoothed over 0.2 s: float rounding must not leave it short.
    BlockSmoother smoother (0.2f);
    smoother.sampleRate = 48000.0;
    float value = 0.0f;
    for (int i = 0; i < 48000 * 6; ++i)
        value = smoother.next (48000.0f, 0);
    EXPECT_EQ (value, 48000.0f);

    // Without the rounding stall, the first steps still follow the one-pole law exactly.
    BlockSmoother fresh (0.2f);
    fresh.sampleRate = 48000.0;
    EXPECT_FLOAT_EQ (fresh.next (48000.0f, 0), 48000.0f / 9600.0f);
}

// fill against stepping sample by sample, bit for bit, and its "one value throughout" answer: at
// rest on the target (also on +0), not from -0 (whose first step gives +0) and not while gliding.
TEST (BlockSmoother, FillStepsLikeNextAndSaysWhenTheBlockIsConstant)
{
    struct Case
    {
        float start, target;
        bool constant;
    };
    for (const auto& test : { Case { 0.5f, 0.5f, true }, Case { 0.0f, 0.0f, true }, Case { 0.0f, -0.0f, true }, Case { -0.0f, 0.0f, false },
                              Case { -0.0f, -0.0f, false }, Case { 0.2f, 0.7f, false }, Case { 0.3f, 0.0f, false } })
    {
        BlockSmoother filled, stepped;
        for (auto* smoother : { &filled, &stepped })
        {
            smoother->blockStartValue = smoother->currentValue = test.start;
            smoother->sampleRate = 48000.0;
        }

        float out[64];
        const bool constant = filled.fill (test.target, out, 64);
        EXPECT_EQ (constant, test.constant) << test.start << " -> " << test.target;
        for (int n = 0; n < 64; ++n)
        {
            const auto expected = stepped.next (test.target, 0);
            ASSERT_EQ (std::memcmp (&out[n], &expected, sizeof (float)), 0) << test.start << " -> " << test.target << ", sample " << n;
        }
    }
}

// A row filled through a HeldRow holds, after every block, what a plain fill writes, whatever
// the row held before: rests that skip the write, blocks that grow past what the row holds, and a
// glide away and back to the value it rested on.
TEST (BlockSmoother, AHeldRowHoldsWhatAPlainFillWrites)
{
    BlockSmoother held (0.0002f), plain (0.0002f); // about ten samples: a glide ends within 400
    for (auto* smoother : { &held, &plain })
    {
        smoother->sampleRate = 48000.0;
        smoother->jumpTo (0.5f);
    }
    BlockSmoother::HeldRow memory;
    std::vector<float> row (512, 0.0f), expected (512, 0.0f);

    struct Step
    {
        float target;
        std::size_t samples;
    };
    const Step steps[] { { 0.5f, 16 }, { 0.5f, 32 }, { 0.5f, 32 }, { 0.9f, 4 }, { 0.5f, 400 },
                         { 0.5f, 32 }, { 0.5f, 64 }, { 0.5f, 64 }, { 0.5f, 8 } };
    for (std::size_t i = 0; i < std::size (steps); ++i)
    {
        const auto [target, samples] = steps[i];
        const bool restsHeld = held.fill (target, row.data(), samples, memory);
        const bool restsPlain = plain.fill (target, expected.data(), samples);
        held.commit();
        plain.commit();
        EXPECT_EQ (restsHeld, restsPlain) << "step " << i;
        EXPECT_EQ (std::memcmp (row.data(), expected.data(), samples * sizeof (float)), 0) << "step " << i;
    }
    EXPECT_TRUE (plain.fill (0.5f, expected.data(), 8)) << "the glide back should have come to rest";
}
