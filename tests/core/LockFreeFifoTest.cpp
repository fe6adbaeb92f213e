// The one ring between two threads (core/LockFreeFifo.h): values one at a time and in blocks,
// across the wrap of the slots, full and empty, and with the two ends on two threads.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/LockFreeFifo.h"
#include "support/AllocationCounter.h"

namespace
{
using Ring = LockFreeFifo<int, 7>; // 8 slots

/** Takes everything waiting, noting the values and the length of each run handed out. */
std::vector<int> TakeAll (Ring& ring, std::vector<size_t>* runs = nullptr)
{
    std::vector<int> values;
    ring.PopAll ([&] (std::span<const int> run) {
        values.insert (values.end(), run.begin(), run.end());
        if (runs != nullptr)
            runs->push_back (run.size());
    });
    return values;
}
} // namespace

TEST (LockFreeFifo, HoldsItsCapacityAndDropsWhatDoesNotFit)
{
    Ring ring;
    for (int i = 0; i < 7; ++i)
        EXPECT_TRUE (ring.Push (i));
    EXPECT_FALSE (ring.Push (7));
    EXPECT_EQ (ring.Size(), 7u);

    int value = -1;
    ASSERT_TRUE (ring.Pop (value));
    EXPECT_EQ (value, 0);
    // One slot free again: a block of three keeps its first value only.
    EXPECT_EQ (ring.PushSome (3, [] (int i) { return 100 + i; }), 1);
    EXPECT_EQ (TakeAll (ring), (std::vector<int> { 1, 2, 3, 4, 5, 6, 100 }));

    EXPECT_FALSE (ring.Pop (value));
    EXPECT_EQ (value, 0); // untouched when empty
    EXPECT_EQ (TakeAll (ring), std::vector<int> {});
    EXPECT_EQ (ring.PushSome (-5, [] (int) { return 0; }), 0); // a negative count writes nothing
    EXPECT_TRUE (ring.IsEmpty());
}

TEST (LockFreeFifo, BlocksAcrossTheWrapComeBackInOrderAsTwoRuns)
{
    // { values already read (the start of the free space), block written, runs expected }
    struct Case
    {
        int offset;
        int count;
        std::vector<size_t> runs;
    };
    const Case cases[] = {
        { 0, 5, { 5 } },    // slots 0-4
        { 3, 5, { 5 } },    // slots 3-7, up to the last slot
        { 6, 5, { 2, 3 } }, // slots 6-7, then 0-2
        { 7, 7, { 1, 6 } }, // slot 7, then 0-5: full
    };
    for (const auto& c : cases)
    {
        Ring ring;
        for (int i = 0; i < c.offset; ++i)
            ring.Push (-1);
        TakeAll (ring);

        EXPECT_EQ (ring.PushSome (c.count, [] (int i) { return i; }), c.count) << c.offset;
        std::vector<size_t> runs;
        const auto values = TakeAll (ring, &runs);
        EXPECT_EQ (runs, c.runs) << c.offset;
        ASSERT_EQ (values.size(), static_cast<size_t> (c.count)) << c.offset;
        for (int i = 0; i < c.count; ++i)
            EXPECT_EQ (values[static_cast<size_t> (i)], i) << c.offset;
        EXPECT_TRUE (ring.IsEmpty());
    }
}

TEST (LockFreeFifo, BothEndsAreAllocationFree)
{
    LockFreeFifo<double, 400> ring;
    const AllocationCounter counter;
    for (int i = 0; i < 1000; ++i)
    {
        ring.Push (i);
        ring.PushSome (3, [] (int k) { return k * 0.5; });
        double value = 0.0;
        ring.Pop (value);
        ring.PopAll ([] (std::span<const double>) {});
    }
    EXPECT_EQ (counter.count(), 0);
}

TEST (LockFreeFifo, BlocksFromAnotherThreadArriveWholeAndInOrder)
{
    // The writer sends blocks of varying length, as the audio thread sends the vectorscope its
    // samples; the reader checks every value, so a slot read before it was written, or written
    // again before it was read, shows up as a wrong number (and ThreadSanitizer names the race).
    LockFreeFifo<int, 127> ring;
    constexpr int kCount = 300000;
    std::atomic<bool> readerDone { false };

    std::thread writer ([&] {
        int next = 0;
        for (int block = 1; next < kCount; block = block % 97 + 1)
        {
            const auto length = std::min (block, kCount - next);
            int sent = 0;
            while (sent < length && ! readerDone.load())
            {
                sent += ring.PushSome (length - sent, [&] (int i) { return next + sent + i; });
                if (sent < length)
                    std::this_thread::yield(); // full: wait for the reader
            }
            next += length;
        }
    });

    int expected = 0;
    bool inOrder = true;
    while (expected < kCount && inOrder)
    {
        ring.PopAll ([&] (std::span<const int> run) {
            for (const auto value : run)
                inOrder = inOrder && value == expected++;
        });
        std::this_thread::yield();
    }
    readerDone.store (true);
    writer.join();

    EXPECT_TRUE (inOrder);
    EXPECT_EQ (expected, kCount);
}
