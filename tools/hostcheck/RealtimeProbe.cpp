/*
 * Counts a thread's mutex locks by standing in for pthread_mutex_lock, and takes its allocation
 * count from AllocationCounter. LocatePlugin sets the address range that attributes locks to the
 * plug-in; Arm and Disarm then bracket the measured stretch on one thread. Counters belong to each
 * thread, but the stack buffers are shared, and the Take functions empty them.
 */
#include "RealtimeProbe.h"

#include "support/AllocationCounter.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <execinfo.h>
#include <link.h>
#include <pthread.h>

// The allocations are counted by the suite's AllocationCounter, whose malloc family this
// executable exports; the probe adds the locks and the call stacks. The counters are thread-locals
// of the executable (initial-exec TLS: no allocation on first use).
namespace
{
thread_local int armedDepth = 0;
thread_local RealtimeProbe::Counts counts;
thread_local long allocationsAtArm = 0;
thread_local bool capturing = false;

// Half-open range. While both ends are zero no caller falls inside, so locksInPlugin stays 0.
std::atomic<std::uintptr_t> pluginBegin { 0 };
std::atomic<std::uintptr_t> pluginEnd { 0 };

constexpr int kMaxStacks = 4;
constexpr int kStackDepth = 14;
struct Stack
{
    std::array<void*, kStackDepth> frames {};
    int depth = 0;
};
std::array<Stack, kMaxStacks> stacks;
std::atomic<int> numStacks { 0 };
std::array<Stack, kMaxStacks> lockStacks;
std::atomic<int> numLockStacks { 0 };

void Capture (std::array<Stack, kMaxStacks>& where, std::atomic<int>& count) noexcept
{
    const auto slot = count.load (std::memory_order_relaxed);
    // Once four stacks are held, later ones are dropped while the counters go on.
    if (slot >= kMaxStacks)
        return;
    const AllocationCounter::Uncounted uncounted;
    // backtrace may itself lock a mutex; without this flag that lock would be recorded and lead
    // back into Capture.
    capturing = true;
    // Load and store are separate steps, so this relies on one thread capturing at a time.
    count.store (slot + 1, std::memory_order_relaxed);
    auto& stack = where[static_cast<size_t> (slot)];
    stack.depth = backtrace (stack.frames.data(), kStackDepth);
    capturing = false;
}

std::vector<std::string> Symbolise (std::array<Stack, kMaxStacks>& where, std::atomic<int>& count)
{
    std::vector<std::string> result;
    const auto n = std::min (count.load(), kMaxStacks);
    for (int i = 0; i < n; ++i)
    {
        auto& stack = where[static_cast<size_t> (i)];
        std::string text;
        if (auto** symbols = backtrace_symbols (stack.frames.data(), stack.depth))
        {
            // Starts at 1 because frame 0 is the capturing code itself.
            for (int f = 1; f < stack.depth; ++f)
                text += std::string ("      ") + symbols[f] + "\n";
            // One block holds the array and its strings, so this single free releases both.
            std::free (symbols);
        }
        result.push_back (text);
    }
    count = 0;
    return result;
}

using LockFunction = int (*) (pthread_mutex_t*);
LockFunction realLock = nullptr;
LockFunction realTryLock = nullptr;

void ResolveLockFunctions() noexcept
{
    if (realLock == nullptr)
    {
        // RTLD_NEXT skips this executable's own definition, which would otherwise call itself
        // forever.
        realLock = reinterpret_cast<LockFunction> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
        realTryLock = reinterpret_cast<LockFunction> (dlsym (RTLD_NEXT, "pthread_mutex_trylock"));
    }
}

void RecordAllocationStack() noexcept
{
    Capture (stacks, numStacks);
}

[[gnu::constructor]] void Initialise()
{
    ResolveLockFunctions();
    // backtrace() loads libgcc's unwinder on first use, which allocates: do that now.
    void* frames[4];
    backtrace (frames, 4);
    AllocationCounter::setObserver (RecordAllocationStack);
}
} // namespace

extern "C"
{
int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    // Repeated here because another object's start-up code may lock before Initialise has run.
    ResolveLockFunctions();
    if (armedDepth > 0 && ! capturing)
    {
        ++counts.locks;
        // The return address shows only the direct caller: a lock the plug-in reaches through
        // another library counts in locks but not in locksInPlugin.
        const auto caller = reinterpret_cast<std::uintptr_t> (__builtin_return_address (0));
        if (caller >= pluginBegin.load (std::memory_order_relaxed) && caller < pluginEnd.load (std::memory_order_relaxed))
            ++counts.locksInPlugin;
        Capture (lockStacks, numLockStacks);
        // Success means the mutex is already taken, so locking again would be wrong. Failure
        // counts as a wait, and the blocking call below then acquires it.
        if (realTryLock (mutex) == 0)
            return 0;
        ++counts.lockWaits;
    }
    return realLock (mutex);
}
}

namespace RealtimeProbe
{
void Arm() noexcept
{
    // Only the outermost Arm resets, so a nested Disarm returns everything counted since that
    // first Arm.
    if (armedDepth++ == 0)
    {
        counts = {};
        allocationsAtArm = AllocationCounter::total();
    }
    AllocationCounter::arm();
}

Counts Disarm() noexcept
{
    auto result = counts;
    // The difference of two running totals: 120 at Arm and 123 here give 3.
    result.allocations = AllocationCounter::total() - allocationsAtArm;
    if (armedDepth > 0)
    {
        --armedDepth;
        AllocationCounter::disarm();
    }
    return result;
}

bool LocatePlugin (const char* nameFragment)
{
    struct Search
    {
        const char* fragment;
        std::uintptr_t begin = 0, end = 0;
    } search { nameFragment };

    dl_iterate_phdr (
        [] (dl_phdr_info* info, size_t, void* data) -> int {
            auto& s = *static_cast<Search*> (data);
            if (info->dlpi_name == nullptr || std::strstr (info->dlpi_name, s.fragment) == nullptr)
                return 0;
            for (int i = 0; i < info->dlpi_phnum; ++i)
            {
                const auto& header = info->dlpi_phdr[i];
                if (header.p_type != PT_LOAD || (header.p_flags & PF_X) == 0)
                    continue;
                const auto begin = info->dlpi_addr + header.p_vaddr;
                // Merges the executable segments into one span from lowest start to highest end:
                // 0x1000-0x3000 and 0x5000-0x6000 become 0x1000-0x6000.
                if (s.begin == 0 || begin < s.begin)
                    s.begin = begin;
                s.end = std::max<std::uintptr_t> (s.end, begin + header.p_memsz);
            }
            // Nonzero stops the walk at the first matching object that has executable code.
            return s.begin != 0 ? 1 : 0;
        },
        &search);

    pluginBegin = search.begin;
    pluginEnd = search.end;
    return search.begin != 0;
}

std::vector<std::string> TakeAllocationStacks()
{
    return Symbolise (stacks, numStacks);
}

std::vector<std::string> TakeLockStacks()
{
    return Symbolise (lockStacks, numLockStacks);
}
} // namespace RealtimeProbe
