#include "dsp/DelayController.h"
#include "dsp/DelayPresets.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
struct IgnoreNotifications : NotificationQueue::Visitor
{
    void operator() (const NotificationQueue::PlaybackDidStart&) override {}
    void operator() (const NotificationQueue::PlaybackDidEnd&) override {}
    void operator() (const NotificationQueue::CycleLengthDidChange&) override {}
};

struct ControllerRig
{
    ControllerRig() { delay.prepare ({ 48000.0, 256, 2 }); }

    void ProcessBlock()
    {
        juce::AudioBuffer<float> buffer (2, 256);
        buffer.clear();
        juce::dsp::AudioBlock<float> block (buffer);
        delay.process (juce::dsp::ProcessContextReplacing<float> (block));
    }

    IgnoreNotifications visitor;
    NotificationQueue queue { visitor };
    Delay delay { queue };
    DelayController controller { delay };
};

bool SameTap (const Delay::DelayTapParameters& a, const Delay::DelayTapParameters& b)
{
    return a == b && a.stereo == b.stereo;
}
} // namespace

// Each pattern change registers the keys that arrive, updates the keys whose time, pan or level
// differ, removes (fades out) the keys that leave, leaves equal taps in their slots, and flushes.
TEST (DelayController, PatternChangesTouchExactlyTheDifferingTaps)
{
    struct Case
    {
        int from;
        int to;
    };

    // Includes the first block (from the empty pattern), Ping-Pong → Two-Tap (0, 1 updated, 2, 3
    // registered), Two-Tap → Simple (0 updated, 1..3 removed), Simple → Simple (early) (nothing).
    const Case cases[] { { 4, 0 }, { 4, 1 }, { 3, 1 }, { 1, 3 }, { 1, 0 }, { 0, 1 }, { 0, 2 }, { 2, 0 }, { 3, 0 }, { 0, 4 } };

    for (const auto& [from, to] : cases)
    {
        SCOPED_TRACE (testing::Message() << from << " -> " << to);
        ControllerRig rig;
        rig.controller.SetMode (from);
        rig.ProcessBlock();

        std::map<int, const Delay::DelayTap*> slotsBefore;
        for (const auto& [key, tap] : *DelayPresets::ForMode (from))
            slotsBefore[key] = rig.delay.FindTap (key);

        rig.controller.SetMode (to);

        const auto& target = *DelayPresets::ForMode (to);
        for (const auto& [key, parameters] : target)
        {
            const auto* tap = rig.delay.FindTap (key);
            ASSERT_NE (tap, nullptr) << "key " << key;
            EXPECT_TRUE (SameTap (tap->parameters, parameters)) << "key " << key;
            EXPECT_FALSE (tap->removing) << "key " << key;
            if (slotsBefore.count (key) > 0)
            {
                EXPECT_EQ (tap, slotsBefore[key]) << "a kept key keeps its slot, key " << key;
            }
        }

        for (const auto& [key, slot] : slotsBefore)
            if (target.find (key) == nullptr)
            {
                EXPECT_EQ (rig.delay.FindTap (key), slot) << "key " << key;
                EXPECT_TRUE (slot->removing) << "key " << key;
            }

        EXPECT_TRUE (rig.delay.IsCleared());
        EXPECT_EQ (rig.controller.GetMode(), to);
    }
}

// Equal maps ("Simple" and "Simple (early)") produce no tap call at all: the tap keeps gliding
// from where it was, but the line is flushed all the same.
TEST (DelayController, EqualPatternsLeaveTheTapAloneButFlush)
{
    ControllerRig rig;
    rig.controller.SetMode (0);
    for (int i = 0; i < 10; ++i)
        rig.ProcessBlock();

    const auto* tap = rig.delay.FindTap (0);
    const auto fade = tap->fadeSmoother.blockStartValue;
    ASSERT_GT (fade, 0.0f);
    ASSERT_FALSE (rig.delay.IsCleared());

    rig.controller.SetMode (2);
    EXPECT_EQ (rig.delay.FindTap (0), tap);
    EXPECT_EQ (tap->fadeSmoother.blockStartValue, fade);
    EXPECT_TRUE (rig.delay.IsCleared());
}

// Modes above 4 keep the taps (but flush and are remembered); setting the current mode again does
// nothing, not even a flush.
TEST (DelayController, UnknownAndRepeatedModes)
{
    ControllerRig rig;
    rig.controller.SetMode (1);
    rig.ProcessBlock();

    rig.controller.SetMode (9);
    EXPECT_EQ (rig.controller.GetMode(), 9);
    EXPECT_EQ (rig.delay.GetNumRegisteredTaps(), 4u);
    EXPECT_TRUE (rig.delay.IsCleared());
    EXPECT_EQ (rig.controller.GetPattern().identity(), DelayPresets::TwoTap.identity());

    rig.ProcessBlock();
    rig.controller.SetMode (9);
    EXPECT_FALSE (rig.delay.IsCleared());

    // Back to a real mode: the diff starts from the pattern still registered.
    rig.controller.SetMode (3);
    EXPECT_TRUE (rig.delay.FindTap (2)->removing);
    EXPECT_FALSE (rig.delay.FindTap (0)->removing);
}

// Walking the difference allocates nothing; only the delay's map node for a new key may.
TEST (DelayController, DiffDoesNotAllocate)
{
    ControllerRig rig;
    rig.controller.SetMode (1);

    AllocationCounter counter;
    rig.controller.SetMode (3); // updates and removals only
    rig.controller.SetMode (0);
    rig.controller.SetMode (2);
    EXPECT_EQ (counter.count(), 0);
}
