/*
 * Counts heap allocations per thread by putting a counting step in front of the allocator. The
 * replaced C functions and operators, or the sanitizer's hook, all reach CountAllocation, which
 * adds to a thread-local total only while that thread is armed and not suspended, then calls the
 * process-wide observer if one is set. Counter objects and arm() share one depth, so they nest.
 * The total is never reset: a counter remembers where it started and reports the difference, so it
 * must be used and destroyed on the thread that made it.
 */
#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

// Sanitizer runtimes bring their own allocator, which must not be bypassed; there the counting
// comes from the runtime's allocation hook instead of replaced allocation functions.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define LUNAVERE_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define LUNAVERE_SANITIZED 1
#endif
#endif

#if LUNAVERE_SANITIZED
// From the sanitizer runtimes' allocator interface (declared here: GCC ships no header for it).
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*onMalloc) (const volatile void*, size_t),
                                                          void (*onFree) (const volatile void*));
#endif

// Normally the executable replaces the global allocation functions with counting forwarders to
// glibc's allocator. The counters are plain thread-locals of the executable (initial-exec TLS: no
// allocation on first use).
namespace
{
thread_local long allocationCount = 0;
thread_local int armedDepth = 0;
thread_local bool uncounted = false;
// Relaxed ordering is used throughout, so only the pointer itself is passed between threads; data
// an observer reads needs its own synchronisation.
std::atomic<AllocationCounter::Observer> observer { nullptr };

inline void CountAllocation() noexcept
{
    if (armedDepth <= 0 || uncounted)
        return;
    ++allocationCount;
    if (auto* notify = observer.load (std::memory_order_relaxed))
    {
        // An observer that allocates comes back into CountAllocation; without this flag it would
        // be called again without end. Resetting to plain false is right because the check at the
        // top returned early if it was already true.
        uncounted = true;
        notify();
        uncounted = false;
    }
}
} // namespace

#if LUNAVERE_SANITIZED

namespace
{
// clang-format off
void OnSanitizerMalloc (const volatile void*, size_t) { CountAllocation(); }
void OnSanitizerFree (const volatile void*) {}
// clang-format on
[[maybe_unused]] const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks (OnSanitizerMalloc, OnSanitizerFree);
} // namespace

#else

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

// One call counts once, whether the block grows, shrinks or moves.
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
}

void* operator new (std::size_t size)
{
    CountAllocation();
    // A zero size becomes 1 because a null result here must mean failure. Going straight to glibc,
    // not through the malloc above, keeps one new at one count.
    if (auto* p = __libc_malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size)
{
    return operator new (size);
}

void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    CountAllocation();
    return __libc_malloc (size == 0 ? 1 : size);
}

void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    return operator new (size, std::nothrow);
}

void* operator new (std::size_t size, std::align_val_t alignment)
{
    CountAllocation();
    if (auto* p = __libc_memalign (static_cast<size_t> (alignment), size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size, std::align_val_t alignment)
{
    return operator new (size, alignment);
}

// clang-format off
void operator delete (void* p) noexcept { std::free (p); }
// The aligned forms can use free too, since glibc's free accepts blocks from memalign.
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
// clang-format on

#endif // LUNAVERE_SANITIZED

AllocationCounter::AllocationCounter()
    : startCount (allocationCount)
{
    ++armedDepth;
}

AllocationCounter::~AllocationCounter()
{
    --armedDepth;
}

// Nested counters each see their own stretch: if the outer starts at 5, the inner at 7 and the
// total reaches 10, they report 5 and 3.
long AllocationCounter::count() const
{
    return allocationCount - startCount;
}

void AllocationCounter::arm() noexcept
{
    ++armedDepth;
}

// A call at depth zero is ignored, as a negative depth would make a later arm() ineffective.
void AllocationCounter::disarm() noexcept
{
    if (armedDepth > 0)
        --armedDepth;
}

long AllocationCounter::total() noexcept
{
    return allocationCount;
}

void AllocationCounter::setObserver (Observer newObserver) noexcept
{
    observer.store (newObserver, std::memory_order_relaxed);
}

// Saves the earlier state so that the end of a nested instance, or one inside an observer, does
// not resume counting too soon.
AllocationCounter::Uncounted::Uncounted() noexcept
    : wasUncounted (uncounted)
{
    uncounted = true;
}

AllocationCounter::Uncounted::~Uncounted()
{
    uncounted = wasUncounted;
}
