#pragma once

#include <cstdint>

/** The reverb's three sources of randomness, in one place so that they can be made reproducible.

    Unseeded (the default) they behave as the reverb always has: diffusion stages seed their
    length generator from the system's random device, so every prepare draws new lengths, and the
    network's feedback vector comes from the runtime's process-wide rand(). After SetSeed both come
    from one deterministic sequence that restarts at every SetSeed call, so a test or an offline
    render that seeds before constructing and preparing its reverbs gets the same sound every run.
    The network's own seed counter is deterministic already and is not affected.

    Call from the thread that constructs and prepares reverbs, never while they run. */
class ReverbRandom
{
public:
    /** Makes the following draws deterministic, starting a fresh sequence from seed. */
    static void SetSeed (std::uint64_t seed) noexcept;

    /** Returns to the default, non-deterministic sources. */
    static void ClearSeed() noexcept;

    static bool IsSeeded() noexcept;

    /** A 32-bit seed for one diffusion stage's length generator: the random device, or the next
        value of the seeded sequence. */
    static std::uint32_t NextDiffusionSeed();

    /** One raw component of the feedback vector in [0, 2^31): rand(), or the seeded sequence. */
    static std::uint32_t NextFeedbackValue();
};
