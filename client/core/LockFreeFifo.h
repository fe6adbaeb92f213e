#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstddef>
#include <span>
#include <type_traits>

/** The plug-in's one ring between two threads: the delay's pool of free taps, the notifications
    from the audio thread to the editor's timer and the vectorscope's samples all go through it.

    Exactly one thread writes and exactly one reads. The index handling is juce::AbstractFifo's,
    over Capacity + 1 slots held inline: it never allocates and never locks, so either end may be
    the audio thread. A slot is published by the writer's index store after it is filled, and
    handed back by the reader's index store after it is read, so neither side sees a slot the
    other is still using. Writing into a full ring drops what does not fit; reading an empty one
    takes nothing. */
template <typename T, std::size_t Capacity>
class LockFreeFifo
{
    // Slots are overwritten in place and read by copy, never constructed or destroyed.
    static_assert (std::is_trivially_copyable_v<T>);

public:
    static constexpr std::size_t kCapacity = Capacity;

    /** Writer: appends value; returns false (and drops it) when full. */
    bool Push (const T& value) noexcept
    {
        const auto scope = fifo.write (1);
        if (scope.blockSize1 == 0)
            return false;

        slots[static_cast<std::size_t> (scope.startIndex1)] = value;
        return true;
    }

    /** Writer: appends make (0), make (1), ... for as many of the count values as fit, and
        returns how many that was; the rest is dropped. */
    template <typename Make>
    int PushSome (int count, Make&& make) noexcept
    {
        const auto scope = fifo.write (count);
        int made = 0;
        scope.forEach ([&] (int slot) { slots[static_cast<std::size_t> (slot)] = make (made++); });
        return made;
    }

    /** Reader: takes the oldest value; returns false and leaves value untouched when empty. */
    bool Pop (T& value) noexcept
    {
        const auto scope = fifo.read (1);
        if (scope.blockSize1 == 0)
            return false;

        value = slots[static_cast<std::size_t> (scope.startIndex1)];
        return true;
    }

    /** Reader: takes every waiting value, handing them to use as one or two contiguous runs
        (std::span<const T>, oldest first, the second one starting at the ring's first slot).
        The slots are released after use returns. Returns the number of values taken. */
    template <typename Use>
    int PopAll (Use&& use) noexcept
    {
        const auto scope = fifo.read (fifo.getNumReady());
        if (scope.blockSize1 > 0)
            use (Run (scope.startIndex1, scope.blockSize1));
        if (scope.blockSize2 > 0)
            use (Run (scope.startIndex2, scope.blockSize2));
        return scope.blockSize1 + scope.blockSize2;
    }

    /** Empties the ring. Only while neither end is in use. */
    void Clear() noexcept { fifo.reset(); }

    std::size_t Size() const noexcept { return static_cast<std::size_t> (fifo.getNumReady()); }

    bool IsEmpty() const noexcept { return Size() == 0; }

private:
    std::span<const T> Run (int start, int length) const noexcept { return { slots.data() + start, static_cast<std::size_t> (length) }; }

    std::array<T, Capacity + 1> slots {};
    juce::AbstractFifo fifo { static_cast<int> (Capacity + 1) };
};
