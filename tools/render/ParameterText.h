#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Reads and describes parameter values in their own units, for the command line: decibels for the
    trim, 0..1 for plain floats, an index or a name for choices, 0/1/true/false for switches. */
namespace ParameterText
{
/** Converts `text` into the parameter's own units. Returns false, with a message naming the valid
    range or choices in `error`, when the text does not fit. */
bool Parse (const juce::RangedAudioParameter& parameter, const juce::String& text, float& value, juce::String& error);

/** One line for --list-params: index, ID, name, kind, range or choices, default. */
juce::String Describe (int index, const juce::RangedAudioParameter& parameter);

/** The parameter's current value in its own units, as text. */
juce::String CurrentValue (const juce::RangedAudioParameter& parameter);
} // namespace ParameterText
