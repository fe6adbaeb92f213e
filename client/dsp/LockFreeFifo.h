#pragma once

#include <array>
#include <atomic>
#include <cstddef>

/** Single-reader single-writer lock-free FIFO of trivially copyable values: a ring of
    Capacity + 1 slots with atomic read and write indices. Pushing into a full FIFO and popping
    from an empty one do nothing. Never allocates; safe on the audio thread. */
template <typename T, std::size_t Capacity>
class LockFreeFifo
{
public:
    static constexpr std::size_t kCapacity = Capacity;

    /** Writer: appends value; returns false (and drops it) when full. */
    bool Push (const T& value) noexcept
    {
        const auto write = writeIndex.load();
        const auto next = Advance (write);
        if (next == readIndex.load())
            return false;

        slots[write] = value;
        writeIndex.store (next);
        return true;
    }

    /** Reader: takes the oldest value; returns false and leaves value untouched when empty. */
    bool Pop (T& value) noexcept
    {
        const auto read = readIndex.load();
        if (read == writeIndex.load())
            return false;

        value = slots[read];
        readIndex.store (Advance (read));
        return true;
    }

    /** Empties the FIFO. Only while neither end is in use. */
    void Clear() noexcept
    {
        readIndex.store (0);
        writeIndex.store (0);
    }

    std::size_t Size() const noexcept
    {
        const auto read = readIndex.load();
        const auto write = writeIndex.load();
        return write >= read ? write - read : write + Capacity + 1 - read;
    }

    bool IsEmpty() const noexcept { return Size() == 0; }

private:
    static std::size_t Advance (std::size_t index) noexcept { return index == Capacity ? 0 : index + 1; }

    std::array<T, Capacity + 1> slots {};
    std::atomic<std::size_t> readIndex { 0 };
    std::atomic<std::size_t> writeIndex { 0 };
};
