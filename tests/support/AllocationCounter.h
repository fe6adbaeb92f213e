#pragma once

/** Counts heap allocations (operator new and the malloc family) made on the calling thread while
    an instance lives. Used to prove that audio-thread code allocates nothing. */
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();

    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;

    /** Allocations on this thread since construction. */
    long count() const;

private:
    long startCount;
};
