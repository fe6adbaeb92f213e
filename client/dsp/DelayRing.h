#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include <juce_audio_basics/juce_audio_basics.h>

/** One channel of delay memory with the read semantics of a framework delay line of T slots
    (T = maximum delay + 2, at least 4), without its per-sample modulo and bounds bookkeeping.

    The memory is a power-of-two ring that keeps at least T + one block of history, so a whole
    block can be written before it is read. "k back" is the sample pushed k pushes ago; reading
    0 back before a push gives the sample pushed T pushes ago, as the framework line does (its
    read slot is the one about to be overwritten).

    Audio thread only after Prepare; nothing allocates after it. */
class DelayRing
{
public:
    /** Sizes the ring for a line of maximumDelay (plus 2) slots and blocks of up to maxBlock
        samples, and clears it. Allocates. */
    void Prepare (int maximumDelay, int maxBlock)
    {
        length = std::max (4, maximumDelay + 2);
        const auto size = RingSize (length, maxBlock);
        memory.assign (size, 0.0f);
        memorySize = size;
        mask = size - 1;
        write = 0;
    }

    /** The largest magnitude anywhere in the memory. */
    float Peak() const noexcept { return PeakOf (memory); }

    /** The ring's size for a line of length slots written in blocks of up to maxBlock samples: the
        power of two that holds the line and one more block. */
    static std::size_t RingSize (int length, int maxBlock) noexcept
    {
        std::size_t size = 1;
        while (size < static_cast<std::size_t> (length + std::max (1, maxBlock) + 2))
            size <<= 1;
        return size;
    }

    /** The largest magnitude of the samples. */
    static float PeakOf (const std::vector<float>& samples) noexcept
    {
        const auto range = juce::FloatVectorOperations::findMinAndMax (samples.data(), static_cast<int> (samples.size()));
        return std::max (-range.getStart(), range.getEnd());
    }

    void Clear() noexcept
    {
        std::fill (memory.begin(), memory.end(), 0.0f);
        write = 0;
    }

    /** T: the framework line's slot count (its maximum delay is T - 2). */
    int GetLength() const noexcept { return length; }
    int GetMaximumDelay() const noexcept { return length - 2; }

    /** The sample pushed k pushes ago (k = 0: T pushes ago), read before the next push. */
    float Back (int k) const noexcept { return memory[(write - static_cast<std::size_t> (k == 0 ? length : k)) & mask]; }

    /** The whole part of a delay as ReadLinear uses it (after clamping to [0, T - 2]). */
    int WholeDelay (float delay) const noexcept
    {
        // Not negative after the clamp, so truncation is the floor.
        return static_cast<int> (std::clamp (delay, 0.0f, static_cast<float> (length - 2)));
    }

    /** A fractional read before the next push: the delay is clamped to [0, T - 2] and the two
        neighbouring samples are interpolated linearly, exactly as the framework line does.
        ahead > 0 reads as if that many more samples had been pushed already (the read must only
        reach samples pushed before them: the whole delay at least ahead + 1, or 0 with ahead 0). */
    float ReadLinear (float delay, std::size_t ahead = 0) const noexcept
    {
        const auto clamped = std::clamp (delay, 0.0f, static_cast<float> (length - 2));
        const auto whole = static_cast<int> (clamped); // the floor: clamped is not negative
        const auto fraction = clamped - static_cast<float> (whole);
        const auto value1 = memory[(write + ahead - static_cast<std::size_t> (whole == 0 ? length : whole)) & mask];
        const auto value2 = memory[(write + ahead - static_cast<std::size_t> (whole + 1)) & mask];
        return value1 + fraction * (value2 - value1);
    }

    /** The raw ring for block readers: memory of Mask() + 1 samples, Pushes() pushes so far (the
        slot of the next push is Pushes() & Mask()). */
    const float* Data() const noexcept { return memory.data(); }
    std::size_t Mask() const noexcept { return mask; }
    std::size_t Pushes() const noexcept { return write; }

    void Push (float sample) noexcept
    {
        memory[write & mask] = sample;
        ++write;
    }

    /** Pushes a whole block. */
    void PushBlock (const float* samples, std::size_t numSamples) noexcept
    {
        const auto start = write & mask;
        const auto first = std::min (numSamples, memorySize - start);
        std::memcpy (memory.data() + start, samples, first * sizeof (float));
        if (first < numSamples)
            std::memcpy (memory.data(), samples + first, (numSamples - first) * sizeof (float));
        write += numSamples;
    }

private:
    std::vector<float> memory;
    std::size_t memorySize = 0; // memory.size(), kept for PushBlock (no vector arithmetic on every call)
    std::size_t mask = 0;
    std::size_t write = 0; // counts pushes; the slot of the next push is write & mask
    int length = 4;
};
