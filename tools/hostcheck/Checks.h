#pragma once

#include "Host.h"

// The sections of the host check, one unit each (named after the section: IdentityCheck.cpp holds
// CheckIdentity). Each creates its own instances of the scanned plug-in and reports one line per
// check.

/** Instance name, program, parameter names, bus layouts, latency and tail; mono in, stereo out. */
void CheckIdentity (Host& host);
/** Every common sample rate with fixed, odd, random and re-announced block sizes; prepared again. */
void CheckRatesAndBlocks (Host& host);
/** Random parameter values from a second thread and automation every block, while audio runs. */
void CheckParameterFuzzing (Host& host);
/** The hosted plug-in against the in-process chain (lunavere-render): the same samples or level. */
void CheckAudio (Host& host);
/** Saved state restored into a new instance; bad states change nothing. */
void CheckState (Host& host);
/** The editor opened, resized and closed again and again while audio runs. */
void CheckEditor (Host& host);
/** Many instances in a row, and several processing at once. */
void CheckInstanceChurn (Host& host);
/** No allocation, no waiting lock on the audio thread, counted by the real-time probe. */
void CheckRealtimeSafety (Host& host);
