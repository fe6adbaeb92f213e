#pragma once

#include "Delay.h"

#include <immer/heap/cpp_heap.hpp>
#include <immer/heap/free_list_heap.hpp>
#include <immer/lock/spinlock_policy.hpp>
#include <immer/map.hpp>
#include <immer/memory_policy.hpp>
#include <immer/refcount/refcount_policy.hpp>
#include <immer/transience/no_transience_policy.hpp>

/** The delay's fixed tap patterns, one per "Dly: Mode" choice, as persistent maps from tap key to
    tap settings. Built once at static initialisation and shared by reference counting, so the
    audio thread can take and release them without allocating. */
namespace DelayPresets
{
using MemoryPolicy = immer::memory_policy<immer::free_list_heap_policy<immer::cpp_heap, 1024>, immer::refcount_policy,
                                          immer::spinlock_policy, immer::no_transience_policy>;

using TapMap = immer::map<int, Delay::DelayTapParameters, std::hash<int>, std::equal_to<int>, MemoryPolicy, 5>;

/** The "Dly: Mode" choices in list order, then the empty pattern that no choice selects (the
    controller starts from it). Any other mode number leaves the taps as they are. */
enum Mode : int
{
    kSimpleMode,
    kTwoTapMode,
    kSimpleEarlyMode,
    kPingPongMode,
    kNoneMode
};

extern const TapMap None;
extern const TapMap Simple;
extern const TapMap TwoTap;
extern const TapMap BeatSkip;
extern const TapMap PingPong;

/** The pattern of a mode, or nullptr for a number that is no mode, which leaves the taps as they are. */
const TapMap* ForMode (int mode) noexcept;

/** Cycle multipliers of each mode; the empty pattern and any other number give 1. */
float CycleBarsForMode (int mode) noexcept;
float CycleScaleForMode (int mode) noexcept;
} // namespace DelayPresets
