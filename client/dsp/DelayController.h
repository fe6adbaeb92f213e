#pragma once

#include "DelayPresets.h"

/** Keeps the delay's registered taps in step with the pattern of the selected delay mode.

    Holds the pattern that is registered now and its mode (4, the empty pattern, at construction,
    so the first mode set registers its taps). A mode change walks the structural difference
    between the two maps and registers, updates or removes exactly the taps that differ, then
    flushes the delay line. Audio thread; allocates nothing itself (a newly registered tap inserts
    one node into the delay's tap map). */
class DelayController
{
public:
    explicit DelayController (Delay& delayToControl);

    /** Applies the pattern of newMode when it differs from the current mode: diff, then flush.
        A mode above 4 (or below 0) keeps the taps but still flushes and is remembered. */
    void SetMode (int newMode);

    /** Walks the difference from the registered pattern to newPattern and makes it current.
        Does not flush the delay. */
    void ApplyPattern (const DelayPresets::TapMap& newPattern);

    int GetMode() const noexcept { return mode; }
    const DelayPresets::TapMap& GetPattern() const noexcept { return pattern; }

private:
    Delay& delay;
    DelayPresets::TapMap pattern = DelayPresets::None;
    int mode = DelayPresets::kNoneMode;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DelayController)
};
