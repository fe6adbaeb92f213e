/*
 * Serves draws from one shared counter sequence while a seed is set, and otherwise from the
 * system's random device or rand(). Both kinds of draw advance the same sequence, so their order
 * decides the values.
 */
#include "ReverbRandom.h"

#include <atomic>
#include <cstdlib>
#include <random>

namespace
{
std::atomic<bool> seeded { false };
std::atomic<std::uint64_t> sequenceState { 0 };

// SplitMix64: a small, well-mixed sequence; one step per draw.
std::uint64_t NextSequenceValue() noexcept
{
    // fetch_add returns the state before the step, so the increment is added again to mix the new
    // state.
    auto z = sequenceState.fetch_add (0x9E3779B97F4A7C15ull) + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
} // namespace

void ReverbRandom::SetSeed (std::uint64_t seed) noexcept
{
    // State before flag, so a thread that sees seeded turn true also finds the new sequence.
    sequenceState.store (seed);
    seeded.store (true);
}

void ReverbRandom::ClearSeed() noexcept
{
    seeded.store (false);
}

bool ReverbRandom::IsSeeded() noexcept
{
    return seeded.load();
}

std::uint32_t ReverbRandom::NextDiffusionSeed()
{
    if (seeded.load())
        return static_cast<std::uint32_t> (NextSequenceValue() >> 32);

    std::random_device device ("/dev/urandom");
    return device();
}

std::uint32_t ReverbRandom::NextFeedbackValue()
{
    if (seeded.load())
        return static_cast<std::uint32_t> (NextSequenceValue() >> 33); // 31 bits, like rand()

    return static_cast<std::uint32_t> (std::rand());
}
