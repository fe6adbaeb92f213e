#pragma once

#include <cstdint>
#include <string>
#include <vector>

/** Counts heap allocations and mutex acquisitions made by the calling thread while it is armed.

    The allocations are the test suite's AllocationCounter's (tests/support): the host-check binary
    links it, so it defines malloc, calloc, realloc and the aligned allocators itself, forwarding to
    glibc, and exports them. It defines pthread_mutex_lock the same way here. A plug-in loaded with
    dlopen calls these through its PLT, so its allocations (operator new included: libstdc++
    allocates through malloc) and locks land here too. A lock is counted as a wait when it could
    not be taken at once.
*/
namespace RealtimeProbe
{
struct Counts
{
    long allocations = 0;
    long locks = 0;         // pthread_mutex_lock calls
    long lockWaits = 0;     // of which found the mutex held by another thread
    long locksInPlugin = 0; // of which were called from the plug-in's own code
};

/** Starts counting on this thread (nestable). */
void Arm() noexcept;
/** Stops counting on this thread and returns what was counted since the matching Arm(). */
Counts Disarm() noexcept;

/** The code range of the loaded plug-in binary (the first loaded object whose path contains
    `nameFragment`), used to tell the plug-in's own lock calls from the host's. False if not found. */
bool LocatePlugin (const char* nameFragment);

/** Call stacks (symbolised, one string per stack) of the first few allocations counted since the
    last call; for telling where an unexpected allocation comes from. */
std::vector<std::string> TakeAllocationStacks();
/** The same for mutex locks. */
std::vector<std::string> TakeLockStacks();
} // namespace RealtimeProbe
