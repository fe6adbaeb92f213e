#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <vector>

#include "DelayRing.h"

/** N delay lines that are always pushed together, block by block, read with DelayRing's
    semantics (those of a framework line of T = maximum delay + 2 slots, at least 4 per line), but
    with one write position and one power-of-two ring size for all of them, in one allocation
    (row c starts at c × size).

    So whether the next block lies in one piece is one check for the group, where separate rings
    would each check their own, and the rows' places need no pointer of their own. The ring size
    is the longest line's; the shorter lines keep more history than they read.

    Audio thread only after Prepare; nothing allocates after it. */
template <std::size_t N>
class DelayRingGroup
{
public:
    /** Sizes the rings for lines of maximumDelays[c] (plus 2) slots and blocks of up to maxBlock
        samples, and clears them. Allocates. */
    void Prepare (const std::array<int, N>& maximumDelays, int maxBlock)
    {
        int longest = 4;
        for (std::size_t c = 0; c < N; ++c)
        {
            lengths[c] = std::max (4, maximumDelays[c] + 2);
            longest = std::max (longest, lengths[c]);
        }
        const auto rowSize = DelayRing::RingSize (longest, maxBlock);
        memory.assign (rowSize * N, 0.0f);
        size = rowSize;
        mask = rowSize - 1;
        write = 0;
    }

    /** The largest magnitude anywhere in the memory. */
    float Peak() const noexcept { return DelayRing::PeakOf (memory); }

    void Clear() noexcept
    {
        std::fill (memory.begin(), memory.end(), 0.0f);
        write = 0;
    }

    /** T of line c: the framework line's slot count (its maximum delay is T - 2). */
    int GetLength (std::size_t c) const noexcept { return lengths[c]; }
    int GetMaximumDelay (std::size_t c) const noexcept { return lengths[c] - 2; }

    /** Pushes a block of numSamples samples into every line, samples[c] into line c; afterwards
        the block reads are relative to it. */
    void PushBlocks (const float* const* samples, std::size_t numSamples) noexcept
    {
        const auto start = write & mask;
        const auto first = std::min (numSamples, size - start);
        for (std::size_t c = 0; c < N; ++c)
        {
            auto* row = memory.data() + c * size;
            std::memcpy (row + start, samples[c], first * sizeof (float));
            if (first < numSamples)
                std::memcpy (row, samples[c] + first, (numSamples - first) * sizeof (float));
        }
        write += numSamples;
    }

    /** Where the next numSamples pushes of each line go, when they lie in the memory in one piece
        (else false): the caller may write them there itself and then CommitBlocks. */
    bool NextBlocksInPlace (std::size_t numSamples, std::array<float*, N>& slots) noexcept
    {
        const auto start = write & mask;
        if (start + numSamples > size)
            return false;
        for (std::size_t c = 0; c < N; ++c)
            slots[c] = memory.data() + c * size + start;
        return true;
    }

    /** Counts numSamples samples of every line written through NextBlocksInPlace as pushed. */
    void CommitBlocks (std::size_t numSamples) noexcept { write += numSamples; }

    /** After a push of numSamples samples: the sample at position n of that block of line c read k
        back (k = 0 is the block's own sample n), for 0 <= k <= T - 2. */
    float BackFromBlock (std::size_t c, std::size_t numSamples, std::size_t n, int k) const noexcept
    {
        return memory[c * size + ((write - numSamples + n - static_cast<std::size_t> (k)) & mask)];
    }

    /** After a push of numSamples samples: position n of that block of line c read a fractional
        delay back (0 <= delay <= T - 2), the two neighbouring samples interpolated linearly as
        the framework line does (a whole delay reads exactly that sample). */
    float BackFromBlockLinear (std::size_t c, std::size_t numSamples, std::size_t n, float delay) const noexcept
    {
        const auto whole = static_cast<int> (delay); // not negative: truncation is the floor
        const auto fraction = delay - static_cast<float> (whole);
        const auto value1 = BackFromBlock (c, numSamples, n, whole);
        const auto value2 = BackFromBlock (c, numSamples, n, whole + 1);
        return value1 + fraction * (value2 - value1);
    }

    /** After a push of numSamples samples: positions [0, numSamples) of that block of line c read
        a fixed k back (0 <= k <= T - 2) where they lie in the ring in one piece, else nullptr
        (then CopyFromBlock). Valid until the next push. */
    const float* FromBlockInPlace (std::size_t c, std::size_t numSamples, int k) const noexcept
    {
        const auto start = (write - numSamples - static_cast<std::size_t> (k)) & mask;
        return start + numSamples <= size ? memory.data() + c * size + start : nullptr;
    }

    /** After a push of numSamples samples: copies positions [0, numSamples) of that block of line
        c read a fixed k back (0 <= k <= T - 2) into out. */
    void CopyFromBlock (std::size_t c, std::size_t numSamples, int k, float* out) const noexcept
    {
        const auto* row = memory.data() + c * size;
        const auto start = (write - numSamples - static_cast<std::size_t> (k)) & mask;
        const auto first = std::min (numSamples, size - start);
        std::memcpy (out, row + start, first * sizeof (float));
        std::memcpy (out + first, row, (numSamples - first) * sizeof (float));
    }

private:
    std::vector<float> memory;
    std::size_t size = 0; // of each line's ring (a power of two)
    std::size_t mask = 0;
    std::size_t write = 0; // counts pushes; the slot of the next push is write & mask
    std::array<int, N> lengths {};
};
