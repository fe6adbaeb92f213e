/*
 * Pushes notifications into the queue and checks what Drain hands to the visitor. Cycle lengths
 * carry sequence numbers, so a lost, repeated or reordered entry shows as a wrong value. The last
 * test pushes and drains on two threads.
 */
#include <gtest/gtest.h>

#include <thread>

#include "core/NotificationQueue.h"
#include "support/AllocationCounter.h"

namespace
{
/** Records the cycle lengths it is handed (used as sequence numbers) and counts the rest. */
struct RecordingVisitor : NotificationQueue::Visitor
{
    void operator() (const NotificationQueue::PlaybackDidStart&) override { ++starts; }
    void operator() (const NotificationQueue::PlaybackDidEnd&) override { ++ends; }
    void operator() (const NotificationQueue::CycleLengthDidChange& n) override { lengths.push_back (n.lengthMs); }

    int starts = 0;
    int ends = 0;
    std::vector<float> lengths;
};

NotificationQueue::Notification Numbered (int i)
{
    // A float holds whole numbers exactly up to 2^24, far above the largest used here (199999), so
    // exact comparison works.
    return NotificationQueue::CycleLengthDidChange { static_cast<float> (i) };
}
} // namespace

TEST (NotificationQueue, HoldsFourHundredAndDropsTheNewest)
{
    RecordingVisitor visitor;
    NotificationQueue queue (visitor);
    // Pushes 0 to 400; the last one finds the queue full, so 400 is the value missing below.
    for (int i = 0; i < 401; ++i)
        queue.Push (Numbered (i));
    queue.Drain();

    ASSERT_EQ (visitor.lengths.size(), 400u);
    for (int i = 0; i < 400; ++i)
        EXPECT_EQ (visitor.lengths[(size_t) i], static_cast<float> (i));

    queue.Drain();
    EXPECT_EQ (visitor.lengths.size(), 400u);
}

TEST (NotificationQueue, WrapsAroundInOrder)
{
    RecordingVisitor visitor;
    NotificationQueue queue (visitor);
    for (int i = 0; i < 1000; ++i)
    {
        queue.Push (Numbered (i));
        // A second entry when i is 0, 3, ... 999 (334 times) makes 1334 in all, over three times
        // the capacity.
        if (i % 3 == 0)
            queue.Push (NotificationQueue::PlaybackDidStart {});
        queue.Drain();
    }
    ASSERT_EQ (visitor.lengths.size(), 1000u);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ (visitor.lengths[(size_t) i], static_cast<float> (i));
    EXPECT_EQ (visitor.starts, 334);
}

TEST (NotificationQueue, PushIsAllocationFree)
{
    RecordingVisitor visitor;
    NotificationQueue queue (visitor);
    const AllocationCounter counter;
    // 500 is past the capacity, so refused pushes are covered too.
    for (int i = 0; i < 500; ++i)
        queue.Push (NotificationQueue::PlaybackDidEnd {});
    EXPECT_EQ (counter.count(), 0);
}

TEST (NotificationQueue, ConcurrentProducerAndConsumerKeepEverythingInOrder)
{
    RecordingVisitor visitor;
    NotificationQueue queue (visitor);
    constexpr int kCount = 200000;
    constexpr int kBurst = 300; // less than the capacity, so nothing may be dropped
    std::atomic<size_t> delivered { 0 };

    std::thread producer ([&] {
        for (int i = 0; i < kCount; ++i)
        {
            queue.Push (Numbered (i));
            // After a full burst the producer waits until at most 100 entries are undelivered: at
            // i = 299, until 200 have arrived. The next 300 then fill the queue to 400 at most. A
            // larger burst could lose an entry, and the drain loop would never reach kCount.
            if (i % kBurst == kBurst - 1)
                while (delivered.load() + 100 < static_cast<size_t> (i + 1))
                    std::this_thread::yield(); // like an audio callback waiting for its next block
        }
    });
    while (delivered.load() < kCount)
    {
        queue.Drain();
        // Only this thread touches the vector while both run; the producer reads the atomic count
        // instead.
        delivered.store (visitor.lengths.size());
        std::this_thread::yield();
    }
    producer.join();

    ASSERT_EQ (visitor.lengths.size(), static_cast<size_t> (kCount));
    for (size_t i = 0; i < visitor.lengths.size(); ++i)
        ASSERT_EQ (visitor.lengths[i], static_cast<float> (i));
}
