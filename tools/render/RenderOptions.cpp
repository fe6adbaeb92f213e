/*
 * Turns the argument list into a RenderOptions in two stages. A single loop first consumes
 * options, checking each value's syntax and limits and collecting the remaining words; the chosen
 * action then decides how many of those words it accepts and which file each one names. The first
 * problem ends parsing with a message, and an empty string means success. Parameter IDs and values
 * are stored as raw text, because checking them needs a processor, which does not exist yet.
 */
#include "RenderOptions.h"

// The defaults quoted here (120, 512, float) repeat the initialisers in RenderOptions by hand, so
// change both together.
const char* const RenderOptions::kUsage =
    "usage: lunavere-render [--set ID=VALUE]... [--tempo BPM] [--playing] [--block N]\n"
    "                       [--state FILE] [--save-state FILE] [--tail SECONDS] [--bits 16|24|32]\n"
    "                       [--seed N] INPUT.wav OUTPUT.wav\n"
    "       lunavere-render --list-params\n"
    "       lunavere-render --generate-demo OUTPUT.wav\n"
    "\n"
    "Renders INPUT.wav through the Lunavere effect and writes OUTPUT.wav (stereo, input sample rate).\n"
    "  --set ID=VALUE   set a parameter in its own units (trim in dB, 0..1, choice index or name, 0/1)\n"
    "  --tempo BPM      host tempo (default 120; 0 = the host reports none)\n"
    "  --playing        report the transport as playing\n"
    "  --block N        block size in samples (default 512)\n"
    "  --state FILE     restore a saved state before the --set options\n"
    "  --save-state FILE  write the state after the --set options\n"
    "  --tail SECONDS   silence appended to the input (default: the plug-in's reported tail)\n"
    "  --bits N         16, 24 or 32 (float, default)\n"
    "  --seed N         make the reverb's random choices reproducible\n";

namespace
{
// Accepts the text only when strtod consumes all of it and the result is finite, so "5e2" is 500
// but "500x" fails. `value` is written even on failure and means nothing then.
bool ParseNumber (const juce::String& text, double& value)
{
    auto* start = text.toRawUTF8();
    char* end = nullptr;
    value = std::strtod (start, &end);
    return text.isNotEmpty() && end != start && *end == '\0' && std::isfinite (value);
}
} // namespace

// Options are written as they are met, so after an error `options` is partly filled and should be
// dropped.
juce::String RenderOptions::Parse (const juce::StringArray& arguments, RenderOptions& options)
{
    // Words that are not options, in order. Only a leading "--" marks an unknown option, so "-x"
    // ends up here.
    juce::StringArray positional;

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];
        // Advances the loop's own index, so the value is not read again as an argument. It takes
        // the next word whatever it looks like: in "--tail --playing" the value is "--playing",
        // which then fails as a number.
        const auto needValue = [&] (juce::String& value) {
            if (i + 1 >= arguments.size())
                return false;
            value = arguments[++i];
            return true;
        };
        juce::String value;
        double number = 0.0;

        // Choosing an action doesn't stop the loop: a later action replaces it, and a later
        // mistake is still reported, even after --help.
        if (argument == "--help" || argument == "-h")
            options.action = Action::Help;
        else if (argument == "--list-params")
            options.action = Action::ListParameters;
        else if (argument == "--generate-demo")
            options.action = Action::GenerateDemo;
        else if (argument == "--playing")
            options.playing = true;
        else if (argument == "--set")
        {
            if (! needValue (value) || ! value.containsChar ('='))
                return "--set expects ID=VALUE";
            // Splits at the first '=', so "a=b=c" gives the ID "a" and the value "b=c".
            const auto id = value.upToFirstOccurrenceOf ("=", false, false).trim();
            // A repeated ID keeps its first position while its text is replaced.
            if (! options.settingOrder.contains (id))
                options.settingOrder.add (id);
            options.settings.set (id, value.fromFirstOccurrenceOf ("=", false, false));
        }
        else if (argument == "--tempo")
        {
            if (! needValue (value) || ! ParseNumber (value, number) || number < 0.0 || number > 999.0)
                return "--tempo expects a number of BPM from 0 to 999 (0 = no tempo)";
            options.tempo = number;
        }
        else if (argument == "--block")
        {
            // The limits are checked before the cast, so the number fits an int; the floor test
            // refuses 512.5.
            if (! needValue (value) || ! ParseNumber (value, number) || number < 1 || number > 65536 || number != std::floor (number))
                return "--block expects a whole number of samples from 1 to 65536";
            options.blockSize = static_cast<int> (number);
        }
        else if (argument == "--tail")
        {
            if (! needValue (value) || ! ParseNumber (value, number) || number < 0.0 || number > 600.0)
                return "--tail expects seconds from 0 to 600";
            options.tailSeconds = number;
        }
        else if (argument == "--bits")
        {
            if (! needValue (value) || (value != "16" && value != "24" && value != "32"))
                return "--bits expects 16, 24 or 32";
            options.bits = value.getIntValue();
        }
        else if (argument == "--seed")
        {
            // Eighteen digits stay below the signed 64-bit maximum of about 9.2e18, so the
            // conversion can't overflow. An empty value would pass containsOnly and needs its own
            // test.
            if (! needValue (value) || ! value.containsOnly ("0123456789") || value.isEmpty() || value.length() > 18)
                return "--seed expects a non-negative whole number";
            options.seed = static_cast<std::uint64_t> (value.getLargeIntValue());
        }
        else if (argument == "--state" || argument == "--save-state")
        {
            if (! needValue (value) || value.isEmpty())
                return argument + " expects a file name";
            (argument == "--state" ? options.stateIn : options.stateOut) = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        }
        else if (argument.startsWith ("--"))
            return "unknown option " + argument;
        else
            positional.add (argument);
    }

    // Relative names resolve against the working directory; absolute ones are kept as they are.
    const auto file = [] (const juce::String& name) { return juce::File::getCurrentWorkingDirectory().getChildFile (name); };
    switch (options.action)
    {
        case Action::Help:
        case Action::ListParameters: return positional.isEmpty() ? juce::String() : "unexpected argument " + positional[0];
        case Action::GenerateDemo:
            if (positional.size() != 1)
                return "--generate-demo expects one output file";
            options.output = file (positional[0]);
            return {};
        case Action::Render:
            if (positional.size() != 2)
                return "expected INPUT.wav and OUTPUT.wav";
            options.input = file (positional[0]);
            options.output = file (positional[1]);
            // Compared after resolution, so "a.wav" and "./a.wav" count as the same file.
            if (options.input == options.output)
                return "INPUT and OUTPUT must be different files";
            return {};
    }
    return {};
}
