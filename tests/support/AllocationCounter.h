#pragma once

/** Counts heap allocations (operator new and the malloc family) made on the calling thread while
    it is armed. The tests arm it with an object around audio-thread code to prove that code
    allocates nothing; lunavere-hostcheck arms it with arm() and disarm() around whole phases of a
    plug-in it loaded with dlopen, and records where each allocation came from with an observer.

    The executable that links this unit gets counting forwarders to glibc's allocator in place of
    the global allocation functions; a library it loads reaches them too where the executable
    exports them (the host check exports the malloc family). Under a sanitizer, whose allocator
    must not be bypassed, the runtime's allocation hook counts instead. */
class AllocationCounter
{
public:
    /** Arms the counter on this thread for the object's life. */
    AllocationCounter();
    ~AllocationCounter();

    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;

    /** Allocations on this thread since construction. */
    long count() const;

    /** Arms and disarms this thread without an object, for arming that spans more than one
        scope; nests with the objects. */
    static void arm() noexcept;
    static void disarm() noexcept;

    /** Every allocation counted on this thread so far (counting happens only while armed); the
        difference across a stretch is what the stretch allocated. */
    static long total() noexcept;

    /** Called on the allocating thread after each counted allocation, e.g. to record its call
        stack; what it allocates itself is not counted. One for the process; nullptr for none. */
    using Observer = void (*)() noexcept;
    static void setObserver (Observer observer) noexcept;

    /** While an instance lives, allocations on this thread are not counted: for a probe's own
        bookkeeping while the counter is armed. */
    class Uncounted
    {
    public:
        Uncounted() noexcept;
        ~Uncounted();

        Uncounted (const Uncounted&) = delete;
        Uncounted& operator= (const Uncounted&) = delete;

    private:
        bool wasUncounted;
    };

private:
    long startCount;
};
