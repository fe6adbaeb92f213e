#pragma once

#include <optional>

#include <juce_core/juce_core.h>

/** What the command line asked lunavere-render to do. */
struct RenderOptions
{
    enum class Action
    {
        Render,
        ListParameters,
        GenerateDemo,
        Help
    };

    Action action = Action::Render;
    juce::StringPairArray settings; // parameter ID -> value text, in the order given
    juce::StringArray settingOrder;
    double tempo = 120.0; // 0 = the host reports no tempo
    bool playing = false;
    int blockSize = 512;
    juce::File stateIn;
    juce::File stateOut;
    std::optional<double> tailSeconds; // unset = the plug-in's own tail
    int bits = 32;
    std::optional<std::uint64_t> seed;
    juce::File input;
    juce::File output;

    /** Parses the arguments after the program name. Returns an error message, or empty. */
    static juce::String Parse (const juce::StringArray& arguments, RenderOptions& options);

    static const char* const kUsage;
};
