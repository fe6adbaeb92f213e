// lunavere-hostcheck: loads the built Lunavere bundle (VST3 or LV2) through JUCE's plug-in hosting,
// as a DAW would, and puts it through the situations real hosts create: scanning, bus layouts,
// every common sample rate with odd and large blocks, automation from several threads, saved
// states good and bad, the editor opening and closing while audio runs, many instances, and
// real-time safety of the audio thread.
//
//   lunavere-hostcheck VST3|LV2 BUNDLE [SECTION...]
//
// Sections: identity rates fuzz audio state editor churn realtime (default: all). Prints one line per
// check and exits non-zero when any check failed. The editor section needs an X display.
// LUNAVERE_HOSTCHECK_RATES=44100,96000 limits the sample rates of the rates section.
//
// The units of this folder: Host (scan and instances), Report (the output), PluginParameters,
// TestSignal, OutputStats and HostedProcessing (what the sections share), one unit per section
// (IdentityCheck.cpp, RatesAndBlocksCheck.cpp, ...: see Checks.h) and RealtimeProbe.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <utility>

#include <juce_audio_processors/juce_audio_processors.h>

#include "Checks.h"
#include "Host.h"
#include "Report.h"
#include "support/BareXServer.h"

namespace
{
/** The sections, in the order they run. */
const std::pair<const char*, void (*) (Host&)> kSections[] = {
    { "identity", CheckIdentity }, { "rates", CheckRatesAndBlocks }, { "fuzz", CheckParameterFuzzing }, { "audio", CheckAudio },
    { "state", CheckState },       { "editor", CheckEditor },        { "churn", CheckInstanceChurn },   { "realtime", CheckRealtimeSafety },
};

/** The section names joined by `separator`, for the usage line and the unknown-section report. */
juce::String SectionNames (const char* separator)
{
    juce::StringArray names;
    for (const auto& section : kSections)
        names.add (section.first);
    return names.joinIntoString (separator);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 3 || (juce::String (argv[1]) != "VST3" && juce::String (argv[1]) != "LV2"))
    {
        std::fprintf (stderr, "usage: lunavere-hostcheck VST3|LV2 BUNDLE [%s]...\n", SectionNames ("|").toRawUTF8());
        return 2;
    }
    const juce::String formatName (argv[1]);
    SetReportFormat (formatName);

    CreateWindowManagerAtoms(); // for the editor check under a bare Xvfb
    juce::ScopedJuceInitialiser_GUI juce;
    Host host;
    host.formatName = formatName;
    host.formats.addDefaultFormats();
    for (auto* f : host.formats.getFormats())
        if (f->getName() == formatName)
            host.format = f;
    std::error_code error;
    const auto canonical = std::filesystem::weakly_canonical (std::filesystem::absolute (argv[2]), error);
    host.bundle = juce::String (canonical.string());
    if (host.format == nullptr || ! juce::File (host.bundle).exists())
    {
        std::fprintf (stderr, "lunavere-hostcheck: no %s hosting or no bundle at %s\n", argv[1], host.bundle.toRawUTF8());
        return 2;
    }

    juce::StringArray sections;
    for (int i = 3; i < argc; ++i)
        sections.add (argv[i]);
    const auto wanted = [&] (const char* name) { return sections.isEmpty() || sections.contains (name); };

    const auto started = std::chrono::steady_clock::now();
    if (host.Scan())
    {
        for (const auto& name : sections)
            if (std::none_of (std::begin (kSections), std::end (kSections), [&] (const auto& entry) { return name == entry.first; }))
                Report (false, "unknown section " + name.quoted(), "sections: " + SectionNames (" "));
        for (const auto& [name, check] : kSections)
            if (wanted (name))
            {
                const auto t0 = std::chrono::steady_clock::now();
                check (host);
                Note (juce::String (name) + " took "
                      + juce::String (std::chrono::duration<double> (std::chrono::steady_clock::now() - t0).count(), 1) + " s");
            }
    }

    const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    std::printf ("[%s] %s: %d failure(s) in %.1f s\n", formatName.toRawUTF8(), Failures() == 0 ? "OK" : "FAILED", Failures(), seconds);
    return Failures() == 0 ? 0 : 1;
}
