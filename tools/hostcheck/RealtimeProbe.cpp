#include "RealtimeProbe.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <execinfo.h>
#include <link.h>
#include <pthread.h>

// The counters are thread-locals of the executable (initial-exec TLS: no allocation on first use).
namespace
{
thread_local int armedDepth = 0;
thread_local RealtimeProbe::Counts counts;
thread_local bool capturing = false;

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
    if (slot >= kMaxStacks)
        return;
    capturing = true;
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
            for (int f = 1; f < stack.depth; ++f)
                text += std::string ("      ") + symbols[f] + "\n";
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
        realLock = reinterpret_cast<LockFunction> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
        realTryLock = reinterpret_cast<LockFunction> (dlsym (RTLD_NEXT, "pthread_mutex_trylock"));
    }
}

[[gnu::constructor]] void Initialise()
{
    ResolveLockFunctions();
    // backtrace() loads libgcc's unwinder on first use, which allocates: do that now.
    void* frames[4];
    backtrace (frames, 4);
}

inline void CountAllocation() noexcept
{
    if (armedDepth <= 0 || capturing)
        return;
    ++counts.allocations;
    Capture (stacks, numStacks);
}
} // namespace

extern "C"
{
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void* __libc_memalign (size_t, size_t);

void* malloc (size_t size)
{
    CountAllocation();
    return __libc_malloc (size);
}

void* calloc (size_t count, size_t size)
{
    CountAllocation();
    return __libc_calloc (count, size);
}

void* realloc (void* pointer, size_t size)
{
    CountAllocation();
    return __libc_realloc (pointer, size);
}

void* memalign (size_t alignment, size_t size)
{
    CountAllocation();
    return __libc_memalign (alignment, size);
}

void* aligned_alloc (size_t alignment, size_t size)
{
    CountAllocation();
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** result, size_t alignment, size_t size)
{
    CountAllocation();
    *result = __libc_memalign (alignment, size);
    return *result != nullptr ? 0 : 12; // ENOMEM
}

int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    ResolveLockFunctions();
    if (armedDepth > 0 && ! capturing)
    {
        ++counts.locks;
        const auto caller = reinterpret_cast<std::uintptr_t> (__builtin_return_address (0));
        if (caller >= pluginBegin.load (std::memory_order_relaxed) && caller < pluginEnd.load (std::memory_order_relaxed))
            ++counts.locksInPlugin;
        Capture (lockStacks, numLockStacks);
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
    if (armedDepth++ == 0)
        counts = {};
}

Counts Disarm() noexcept
{
    const auto result = counts;
    if (armedDepth > 0)
        --armedDepth;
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
                if (s.begin == 0 || begin < s.begin)
                    s.begin = begin;
                s.end = std::max<std::uintptr_t> (s.end, begin + header.p_memsz);
            }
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
