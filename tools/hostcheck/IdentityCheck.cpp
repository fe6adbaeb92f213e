/*
 * Checks what a host can read from a plug-in instance, then runs audio through the mono-in layout
 * if that is accepted. Failed checks are reported and the rest still run, except that a missing
 * instance or a layout that cannot be applied ends the section. Some results that depend on the
 * LV2 host are only noted, where VST3 must pass. The order counts: latency and tail are read after
 * prepareToPlay, and the layout is changed after releaseResources.
 */
#include "Checks.h"

#include "HostedProcessing.h"
#include "PluginParameters.h"
#include "Report.h"

#include <algorithm>
#include <cmath>

void CheckIdentity (Host& host)
{
    auto instance = host.Create();
    if (instance == nullptr)
        return;

    Report (instance->getName() == "Lunavere", "instance name", instance->getName());
    // The VST3 validator fails a program list whose program has no name, and hosts show an empty
    // entry in their preset menus. (JUCE's VST3 host finds programs only through a program-change
    // parameter, which JUCE's VST3 wrapper adds for two programs or more: through VST3 this sees
    // none, and it is the LV2 host that lists the one program.)
    if (instance->getNumPrograms() > 0)
        Report (instance->getNumPrograms() == 1 && instance->getProgramName (0).isNotEmpty(), "one program, with a name",
                juce::String (instance->getNumPrograms()) + " program(s), the first named " + instance->getProgramName (0).quoted());

    const auto params = OwnParameters (*instance);
    // Parameters added by the format do not count towards the total; they appear only in the
    // detail, as the difference between the host's full list and this one.
    Report ((int) params.size() == kNumParameters, juce::String (kNumParameters) + " parameters of its own",
            juce::String ((int) params.size()) + " (format adds " + juce::String (instance->getParameters().size() - (int) params.size())
                + ")");
    // Collects every mismatch, so that one report line names them all.
    juce::StringArray wrong;
    if (host.formatName == "LV2")
    {
        // JUCE's LV2 host lists the parameters in its own order (by URI), so only the names count.
        juce::StringArray names;
        for (auto* p : params)
            names.add (p->getName (100));
        // Searches for missing names only; a surplus parameter already fails the count above.
        for (const auto* expected : kParameterNames)
            if (! names.contains (expected))
                wrong.add (juce::String ("missing '") + expected + "'");
        Report (wrong.isEmpty(), "parameter names (LV2 hosts choose their own order)", wrong.joinIntoString ("; "));
    }
    else
    {
        // Stops at the shorter list: with a wrong count the names that exist are still compared,
        // and nothing is read past either end.
        for (int i = 0; i < std::min<int> (kNumParameters, (int) params.size()); ++i)
            if (params[(size_t) i]->getName (100) != kParameterNames[i])
                wrong.add (juce::String (i) + ": '" + params[(size_t) i]->getName (100) + "' expected '" + kParameterNames[i] + "'");
        Report (wrong.isEmpty(), "parameter names in host order", wrong.joinIntoString ("; "));
    }

    // Describes a layout with exactly one input bus and one output bus.
    const auto layoutOf = [] (juce::AudioChannelSet in, juce::AudioChannelSet out) {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (in);
        layout.outputBuses.add (out);
        return layout;
    };
    using Set = juce::AudioChannelSet;
    Report (instance->checkBusesLayoutSupported (layoutOf (Set::stereo(), Set::stereo())), "stereo in / stereo out accepted");
    // Kept in a variable because it also decides whether the processing run at the end takes
    // place.
    const auto monoIn = instance->checkBusesLayoutSupported (layoutOf (Set::mono(), Set::stereo()));
    if (host.formatName == "LV2")
        Note (juce::String ("mono in / stereo out ") + (monoIn ? "accepted" : "not offered")
              + " (LV2 ports are fixed at plug-in build time)");
    else
        Report (monoIn, "mono in / stereo out accepted");
    // For this layout and the two after it a refusal is the pass, hence the negation.
    Report (! instance->checkBusesLayoutSupported (layoutOf (Set::stereo(), Set::mono())), "stereo in / mono out refused");
    Report (! instance->checkBusesLayoutSupported (layoutOf (Set::mono(), Set::mono())), "mono in / mono out refused");
    Report (! instance->checkBusesLayoutSupported (layoutOf (Set::stereo(), Set::create5point1())), "stereo in / 5.1 out refused");

    instance->prepareToPlay (48000.0, 512);
    Report (instance->getLatencySamples() == 0, "zero latency", juce::String (instance->getLatencySamples()) + " samples");
    const auto tail = instance->getTailLengthSeconds();
    if (host.formatName == "LV2")
        Note ("tail as reported through LV2: " + juce::String (tail) + " s (JUCE's LV2 host does not read tails)");
    else
        Report (tail > 0.0 && std::isfinite (tail) && tail <= 60.0, "tail is positive, finite and at most 60 s",
                juce::String (tail) + " s");

    // Mono in, stereo out, processed.
    instance->releaseResources();
    if (monoIn)
    {
        // Applied while the instance is released; PrepareAndRun then prepares it again with the
        // new layout.
        const auto applied = instance->setBusesLayout (layoutOf (Set::mono(), Set::stereo()));
        Report (applied, "mono in / stereo out layout applied");
        if (! applied)
            return;
        // Runs 200 blocks of 512, about 2.1 s at 48 kHz. The measure is the peak of channel 1, the
        // right one, summed over the blocks, so a single block that is not silent makes it
        // positive.
        const auto [stats, rightEnergy] = PrepareAndRun (
            *instance, 200, [] (const juce::AudioBuffer<float>& out) { return out.getMagnitude (1, 0, out.getNumSamples()); });
        Report (stats.Ok() && rightEnergy > 0.0f, "mono in / stereo out processes, right channel sounds", stats.Describe());
    }
    instance->releaseResources();
}
