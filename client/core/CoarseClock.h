#pragma once

#include <juce_core/juce_core.h>

#include <time.h> // clock_gettime and its clocks where the system has them

/** Milliseconds of a monotonic clock, for spans of a few hundred milliseconds and up, cheap
    enough to read once per audio block.

    Where the system has one (Linux), this is the kernel's coarse monotonic clock: a read of the
    time the kernel last ticked, a few milliseconds of resolution, about 3 ns a read, where the
    exact clock takes about 20 ns and JUCE's millisecond counter also stores into a counter it
    shares between threads. Elsewhere, or should the call fail, it is JUCE's millisecond counter.
    Wraps like it, after 49 days. */
namespace CoarseClock
{
inline juce::uint32 Milliseconds() noexcept
{
#ifdef CLOCK_MONOTONIC_COARSE
    timespec now {};
    if (clock_gettime (CLOCK_MONOTONIC_COARSE, &now) == 0)
        return static_cast<juce::uint32> (static_cast<juce::uint64> (now.tv_sec) * 1000u
                                          + static_cast<juce::uint64> (now.tv_nsec) / 1000000u);
#endif
    return juce::Time::getMillisecondCounter();
}
} // namespace CoarseClock
