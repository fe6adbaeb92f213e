#include "dsp/SmallVector.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using Vector = SmallVector<std::string, 2>;

// Strings too long to live inside a std::string, so that a copy where a move was due allocates.
std::vector<std::string> Expected (std::size_t size)
{
    std::vector<std::string> items;
    for (std::size_t i = 0; i < size; ++i)
        items.emplace_back (40, static_cast<char> ('a' + i));
    return items;
}

Vector Filled (std::size_t size)
{
    Vector vector;
    for (auto& item : Expected (size))
        vector.push_back (std::move (item));
    return vector;
}

std::vector<std::string> Contents (const Vector& vector)
{
    return { vector.begin(), vector.end() };
}
} // namespace

// A move takes a heap buffer over as it is and moves inline elements one by one, allocating
// nothing either way, and leaves the source empty; a copy leaves the source as it was. Sizes on
// both sides of the inline room, moved into new, inline and heap vectors.
TEST (SmallVector, MovesAndCopiesKeepEveryElementInOrder)
{
    for (const std::size_t size : { 0u, 1u, 2u, 5u })
    {
        SCOPED_TRACE ("size " + std::to_string (size));
        const bool onHeap = size > Vector::inlineCapacity();

        {
            auto source = Filled (size);
            const auto* buffer = source.begin();
            const AllocationCounter allocations;
            const Vector moved (std::move (source));
            EXPECT_EQ (allocations.count(), 0);
            EXPECT_EQ (Contents (moved), Expected (size));
            EXPECT_TRUE (source.empty());
            EXPECT_EQ (moved.isOnHeap(), onHeap);
            EXPECT_EQ (moved.begin() == buffer, onHeap);
        }

        for (const std::size_t targetSize : { 1u, 3u })
        {
            SCOPED_TRACE ("into a vector of " + std::to_string (targetSize));
            auto source = Filled (size);
            auto target = Filled (targetSize);
            {
                const AllocationCounter allocations;
                target = std::move (source);
                EXPECT_EQ (allocations.count(), 0);
            }
            EXPECT_EQ (Contents (target), Expected (size));
            EXPECT_TRUE (source.empty());
        }

        const auto original = Filled (size);
        const Vector copy (original);
        EXPECT_EQ (Contents (copy), Expected (size));
        EXPECT_EQ (Contents (original), Expected (size));
    }
}
