#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The instruction sets the DSP kernels were compiled for, and which one runs.
//
// The kernels are built with Highway once per x86 instruction set (SSSE3, SSE4, AVX2, AVX-512)
// plus a portable fallback; the first call picks the best one the processor has. Choose() makes
// that pick ahead of time, off the audio thread (the audio graph calls it from prepare), so the
// first block does no CPU detection. Tests and the benchmark run every target in turn with
// ForceForTest.
namespace SimdTargets
{
// Detects the processor's instruction sets and selects the best compiled kernels.
void Choose() noexcept;

// Every target that was compiled in and that this processor can run, best first.
std::vector<std::int64_t> Available();

// Runs only `target` from now on (one of Available()); 0 goes back to the best.
void ForceForTest (std::int64_t target) noexcept;

// The name of a target ("AVX2", "SSE4", "EMU128", ...) and of the one the kernels run now.
std::string Name (std::int64_t target);
std::string ActiveName();

// Highway's index of the chosen target into every kernel's dispatch table: set when the library
// loads and by Choose() (0, before that, makes a call choose). HWY_DYNAMIC_DISPATCH asks the
// Highway library for it on every call, which at small blocks costs as much as a short kernel.
extern std::atomic<std::size_t> chosenIndex;
} // namespace SimdTargets

// A kernel's dispatch, where Highway is included: one load and an indirect call.
#define KERNEL_DISPATCH(FUNC_NAME) (*(HWY_DISPATCH_TABLE (FUNC_NAME)[SimdTargets::chosenIndex.load (std::memory_order_relaxed)]))
