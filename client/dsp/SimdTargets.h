#pragma once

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

// The name of a target ("AVX2", "SSE4", "EMU128", ...) and of the one that runs now.
std::string Name (std::int64_t target);
std::string ActiveName();
} // namespace SimdTargets
