/*
 * Carries a mode number through to tap calls on the delay: SetMode looks up the pattern,
 * ApplyPattern sends the delay the differences, and the flush comes last.
 */
#include "DelayController.h"

#include <immer/algorithm.hpp>

DelayController::DelayController (Delay& delayToControl)
    : delay (delayToControl)
{
}

void DelayController::SetMode (int newMode)
{
    if (newMode == mode)
        return;

    if (const auto* newPattern = DelayPresets::ForMode (newMode))
        ApplyPattern (*newPattern);

    delay.ClearBuffersFaded();
    mode = newMode;
}

void DelayController::ApplyPattern (const DelayPresets::TapMap& newPattern)
{
    // Maps with one identity share their root and cannot differ, so the walk is skipped; equal
    // content under another identity is walked without producing calls.
    if (newPattern.identity() != pattern.identity())
    {
        using Entry = std::pair<int, Delay::DelayTapParameters>;

        immer::diff (pattern, newPattern,
                     immer::make_differ ([this] (const Entry& added) { delay.RegisterTap (added.first, added.second); },
                                         [this] (const Entry& removed) { delay.RemoveTap (removed.first); },
                                         [this] (const Entry&, const Entry& changed) { delay.UpdateTap (changed.first, changed.second); }));
    }

    pattern = newPattern;
}
