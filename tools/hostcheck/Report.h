#pragma once

#include <juce_core/juce_core.h>

// The checker's output: one line per check, "[VST3] PASS what -- detail" or "[LV2] FAIL ...", and
// notes that judge nothing. The failures are counted for the exit code.

/** Names the format that prefixes every line ("VST3" or "LV2"). */
void SetReportFormat (const juce::String& formatName);

/** Prints one check's result; a failure is counted. */
void Report (bool ok, const juce::String& what, const juce::String& detail = {});

/** Prints a line that is not a check (timings, what a format cannot tell the host). */
void Note (const juce::String& what);

/** The number of failed checks so far. */
int Failures();

/** True when LUNAVERE_HOSTCHECK_VERBOSE is set: the checks say more about what they run. */
bool Verbose();
