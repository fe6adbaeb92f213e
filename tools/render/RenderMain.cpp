// lunavere-render: hosts the Lunavere processor offline and renders a WAV file through it.

#include <unistd.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include "DemoLoop.h"
#include "OfflineRenderer.h"
#include "ParameterText.h"
#include "RenderOptions.h"
#include "dsp/ReverbRandom.h"
#include "processor/PluginProcessor.h"

namespace
{
// Exit statuses: 2 for a command line that can't be obeyed, 1 for files or rendering that failed.
constexpr int kUsageError = 2;
constexpr int kIoError = 1;

// Hands the code straight back so that callers can report and leave in one statement, `return Fail
// (...)`. The pointer to --help is added for usage errors alone.
int Fail (int code, const juce::String& message)
{
    std::fprintf (stderr, "lunavere-render: %s\n", message.toRawUTF8());
    if (code == kUsageError)
        std::fprintf (stderr, "run 'lunavere-render --help' for usage\n");
    return code;
}

// Linear search by exact, case-sensitive ID. The processor keeps ownership of the result, which is
// null when no ranged parameter matches.
juce::RangedAudioParameter* FindParameter (juce::AudioProcessor& processor, const juce::String& id)
{
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            if (ranged->getParameterID() == id)
                return ranged;
    return nullptr;
}

juce::String ValidIds (juce::AudioProcessor& processor)
{
    juce::StringArray ids;
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            ids.add (ranged->getParameterID());
    return ids.joinIntoString (", ");
}

int ListParameters()
{
    AudioPluginAudioProcessor processor;
    int index = 0;
    for (auto* p : processor.getParameters())
        std::printf ("%s\n", ParameterText::Describe (index++, *dynamic_cast<juce::RangedAudioParameter*> (p)).toRawUTF8());
    return 0;
}

int GenerateDemo (const juce::File& output)
{
    constexpr double kSampleRate = 48000.0;
    // The rate and the 24-bit depth are fixed here; --bits has no effect on the demo.
    const auto loop = DemoLoop::Synthesise (kSampleRate);
    // Creating a directory that already exists counts as success in JUCE, so this fails just when
    // the folder can't be made.
    if (! output.getParentDirectory().createDirectory())
        return Fail (kIoError, "cannot create " + output.getParentDirectory().getFullPathName());
    if (const auto error = OfflineRenderer::WriteWav (output, loop, kSampleRate, 24); error.isNotEmpty())
        return Fail (kIoError, error);
    std::printf ("demo input: %s (%.1f s, %g BPM)\n", output.getFullPathName().toRawUTF8(), loop.getNumSamples() / kSampleRate,
                 DemoLoop::kTempo);
    return 0;
}

int Render (const RenderOptions& options)
{
    // Seeding precedes the processor's construction, so random draws made while it is being built
    // would already follow the seed.
    if (options.seed.has_value())
        ReverbRandom::SetSeed (*options.seed);

    AudioPluginAudioProcessor processor;

    if (options.stateIn != juce::File())
    {
        juce::MemoryBlock state;
        if (! options.stateIn.existsAsFile() || ! options.stateIn.loadFileAsData (state))
            return Fail (kIoError, "cannot read state file " + options.stateIn.getFullPathName());
        if (! processor.RestoreState (state.getData(), static_cast<int> (state.getSize())))
            return Fail (kIoError, "not a Lunavere state: " + options.stateIn.getFullPathName());
    }

    // Runs after the state is restored, so --set overrides the saved values. Each ID appears once
    // in settingOrder, so a repeated --set applies its last value, at the place of the first.
    for (const auto& id : options.settingOrder)
    {
        auto* parameter = FindParameter (processor, id);
        if (parameter == nullptr)
            return Fail (kUsageError, "unknown parameter '" + id + "'; valid IDs: " + ValidIds (processor));
        float value = 0.0f;
        juce::String error;
        if (! ParameterText::Parse (*parameter, options.settings[id], value, error))
            return Fail (kUsageError, id + " " + error);
        // Parse yields the parameter's own units while the setter takes 0..1: index 2 of a
        // five-way choice is passed as 0.5.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    OfflineRenderer renderer (processor);
    // Opening the input before the state is saved means an unreadable input ends the run without
    // touching the --save-state file.
    if (const auto error = renderer.Open (options.input); error.isNotEmpty())
        return Fail (kIoError, error);

    // A default-constructed File stands for an option that was not given, here as for stateIn. The
    // state is taken after the settings, so it includes them.
    if (options.stateOut != juce::File())
    {
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        if (! options.stateOut.replaceWithData (state.getData(), state.getSize()))
            return Fail (kIoError, "cannot write state file " + options.stateOut.getFullPathName());
    }

    OfflineRenderer::Settings settings;
    settings.tempo = options.tempo;
    settings.playing = options.playing;
    settings.blockSize = options.blockSize;
    settings.bits = options.bits;
    // The processor is asked for its tail after state and settings are in place, so the answer
    // reflects the configuration being rendered.
    settings.tailSeconds = options.tailSeconds.value_or (processor.getTailLengthSeconds());
    // Progress is shown just when stderr is a terminal, which keeps it out of redirected logs.
    settings.showProgress = isatty (fileno (stderr)) != 0;

    OfflineRenderer::Levels levels;
    if (const auto error = renderer.Render (options.output, settings, levels); error.isNotEmpty())
        return Fail (kIoError, error);

    std::printf ("wrote %s (%.2f s, peak %.1f dBFS, RMS %.1f dBFS)\n", options.output.getFullPathName().toRawUTF8(), levels.seconds,
                 levels.peakDb, levels.rmsDb);
    return 0;
}
} // namespace

// Parses first, so a bad command line is reported without starting JUCE. The text from argv is
// decoded as UTF-8, skipping the program name.
int main (int argc, char** argv)
{
    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    RenderOptions options;
    if (const auto error = RenderOptions::Parse (arguments, options); error.isNotEmpty())
        return Fail (kUsageError, error);

    // Must stay alive for as long as any processor does. The processors are locals of the
    // functions called below, so they are destroyed before this is.
    const juce::ScopedJuceInitialiser_GUI juceSystem;

    switch (options.action)
    {
        case RenderOptions::Action::Help: std::printf ("%s", RenderOptions::kUsage); return 0;
        case RenderOptions::Action::ListParameters: return ListParameters();
        case RenderOptions::Action::GenerateDemo: return GenerateDemo (options.output);
        case RenderOptions::Action::Render: return Render (options);
    }
    // Each case above returns; this covers a value outside the enumeration.
    return 0;
}
