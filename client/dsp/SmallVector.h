#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

// A vector that keeps up to kInlineCapacity elements inside the object itself and only moves to
// the heap when it grows beyond that. Used for per-channel LFOs and filters (inline room for two
// channels) and for the phaser's active notch list (inline room for twelve), so that sizing them
// in prepare and appending to them on the audio thread never touches the allocator for the
// channel and notch counts the plug-in uses.
template <typename T, std::size_t kInlineCapacity>
class SmallVector
{
public:
    using value_type = T;
    using size_type = std::size_t;
    using iterator = T*;
    using const_iterator = const T*;

    SmallVector() noexcept = default;

    SmallVector (const SmallVector& other)
    {
        reserve (other.count);
        for (const auto& item : other)
            new (elements + count++) T (item);
    }

    SmallVector (SmallVector&& other) noexcept (std::is_nothrow_move_constructible_v<T>) { takeContentsFrom (other); }

    SmallVector& operator= (const SmallVector& other)
    {
        if (this != &other)
        {
            SmallVector copy (other);
            takeContentsFrom (copy);
        }
        return *this;
    }

    SmallVector& operator= (SmallVector&& other) noexcept (std::is_nothrow_move_constructible_v<T>)
    {
        if (this != &other)
        {
            SmallVector moved (std::move (other));
            takeContentsFrom (moved);
        }
        return *this;
    }

    ~SmallVector()
    {
        clear();
        releaseHeap();
    }

    //==============================================================================
    size_type size() const noexcept { return count; }
    bool empty() const noexcept { return count == 0; }
    size_type capacityNow() const noexcept { return capacity; }
    static constexpr size_type inlineCapacity() noexcept { return kInlineCapacity; }
    bool isOnHeap() const noexcept { return elements != inlineElements(); }

    T& operator[] (size_type index) noexcept { return elements[index]; }
    const T& operator[] (size_type index) const noexcept { return elements[index]; }
    T& front() noexcept { return elements[0]; }
    T& back() noexcept { return elements[count - 1]; }

    iterator begin() noexcept { return elements; }
    iterator end() noexcept { return elements + count; }
    const_iterator begin() const noexcept { return elements; }
    const_iterator end() const noexcept { return elements + count; }

    //==============================================================================
    void reserve (size_type wanted)
    {
        if (wanted <= capacity)
            return;

        auto* fresh = static_cast<T*> (::operator new (wanted * sizeof (T), std::align_val_t { alignof (T) }));

        for (size_type i = 0; i < count; ++i)
        {
            new (fresh + i) T (std::move_if_noexcept (elements[i]));
            elements[i].~T();
        }

        releaseHeap();
        elements = fresh;
        capacity = wanted;
    }

    template <typename... Args>
    T& emplace_back (Args&&... args)
    {
        if (count == capacity)
            reserve (capacity * 2);

        auto* item = new (elements + count) T (std::forward<Args> (args)...);
        ++count;
        return *item;
    }

    void push_back (const T& item) { emplace_back (item); }
    void push_back (T&& item) { emplace_back (std::move (item)); }

    void pop_back() noexcept { elements[--count].~T(); }

    // Grows with default-constructed elements or shrinks from the end.
    void resize (size_type newSize)
    {
        reserve (newSize);
        while (count < newSize)
            new (elements + count++) T();
        while (count > newSize)
            pop_back();
    }

    void clear() noexcept
    {
        while (count > 0)
            pop_back();
    }

    // Removes every element for which predicate returns true, keeping the order of the others.
    // Returns the number of elements removed.
    template <typename Predicate>
    size_type RemoveIf (Predicate&& predicate)
    {
        size_type kept = 0;
        for (size_type i = 0; i < count; ++i)
        {
            if (predicate (elements[i]))
                continue;
            if (kept != i)
                elements[kept] = std::move (elements[i]);
            ++kept;
        }

        const auto removed = count - kept;
        while (count > kept)
            pop_back();
        return removed;
    }

private:
    T* inlineElements() noexcept { return reinterpret_cast<T*> (inlineStorage); }
    const T* inlineElements() const noexcept { return reinterpret_cast<const T*> (inlineStorage); }

    void releaseHeap() noexcept
    {
        if (isOnHeap())
            ::operator delete (elements, std::align_val_t { alignof (T) });
        elements = inlineElements();
        capacity = kInlineCapacity;
    }

    void takeContentsFrom (SmallVector& other)
    {
        // Heap storage changes hands; inline elements are moved one by one. Leaves other empty,
        // except when both are on the heap: then the two swap (the assignments' other is a
        // temporary; the move constructor's this starts inline).
        if (isOnHeap() && other.isOnHeap())
        {
            std::swap (elements, other.elements);
            std::swap (count, other.count);
            std::swap (capacity, other.capacity);
            return;
        }

        clear();
        releaseHeap();

        if (other.isOnHeap())
        {
            elements = std::exchange (other.elements, other.inlineElements());
            count = std::exchange (other.count, 0);
            capacity = std::exchange (other.capacity, kInlineCapacity);
            return;
        }

        for (auto& item : other)
            new (elements + count++) T (std::move (item));
        other.clear();
    }

    static_assert (kInlineCapacity > 0, "SmallVector needs inline room for at least one element");

    alignas (T) unsigned char inlineStorage[sizeof (T) * kInlineCapacity];
    T* elements = inlineElements();
    size_type count = 0;
    size_type capacity = kInlineCapacity;
};
