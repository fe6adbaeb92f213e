/*
 * Prints the checker's lines under a shared format prefix and keeps the failure count, which is
 * never reset.
 */
#include "Report.h"

#include <cstdio>

namespace
{
juce::String format;
int failures = 0;
const bool verbose = juce::SystemStats::getEnvironmentVariable ("LUNAVERE_HOSTCHECK_VERBOSE", {}).isNotEmpty();
} // namespace

void SetReportFormat (const juce::String& formatName)
{
    format = formatName;
}

void Report (bool ok, const juce::String& what, const juce::String& detail)
{
    if (! ok)
        ++failures;
    // The joined detail string is a temporary that lives until printf returns, so its pointer
    // stays valid.
    std::printf ("[%s] %s %s%s\n", format.toRawUTF8(), ok ? "PASS" : "FAIL", what.toRawUTF8(),
                 detail.isEmpty() ? "" : (" -- " + detail).toRawUTF8());
    // Flushed at once so the line survives a later crash.
    std::fflush (stdout);
}

void Note (const juce::String& what)
{
    std::printf ("[%s] NOTE %s\n", format.toRawUTF8(), what.toRawUTF8());
    std::fflush (stdout);
}

int Failures()
{
    return failures;
}

bool Verbose()
{
    return verbose;
}
