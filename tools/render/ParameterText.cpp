/*
 * Translates between text and a parameter's own units, picking the rules by the parameter's
 * dynamic type. Parse tests for a bool, then a choice, and treats whatever is left as a number
 * within the range. Describe and CurrentValue go the other way, taking JUCE's normalised 0..1
 * value through convertFrom0to1 before formatting it. Nothing here changes a parameter: Parse
 * hands back real units, so a caller has to normalise the result before setting it.
 */
#include "ParameterText.h"

namespace
{
bool IsNumber (const juce::String& text)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty())
        return false;
    // The pointer refers to storage held by `trimmed`, which must outlive it. strtod has to
    // consume the whole text: "12abc" stops at 'a' and fails, while "inf" and "nan" are consumed
    // but fail the finite test.
    auto* start = trimmed.toRawUTF8();
    char* end = nullptr;
    const auto value = std::strtod (start, &end);
    return end != start && *end == '\0' && std::isfinite (value);
}

juce::String Kind (const juce::RangedAudioParameter& parameter)
{
    if (dynamic_cast<const juce::AudioParameterBool*> (&parameter) != nullptr)
        return "bool";
    if (dynamic_cast<const juce::AudioParameterChoice*> (&parameter) != nullptr)
        return "choice";
    return "float";
}

juce::String Number (float value)
{
    // Zeros go before the point, in two steps, so that zeros left of the point survive: 10 becomes
    // "10.0000", then "10.", then "10".
    return juce::String (value, 4).trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
}

juce::String QuotedChoices (const juce::AudioParameterChoice& choice)
{
    juce::StringArray quoted;
    for (int i = 0; i < choice.choices.size(); ++i)
        quoted.add (juce::String (i) + "=\"" + choice.choices[i] + "\"");
    return quoted.joinIntoString (", ");
}
} // namespace

namespace ParameterText
{
bool Parse (const juce::RangedAudioParameter& parameter, const juce::String& text, float& value, juce::String& error)
{
    const auto trimmed = text.trim();

    if (dynamic_cast<const juce::AudioParameterBool*> (&parameter) != nullptr)
    {
        const auto lower = trimmed.toLowerCase();
        if (lower == "1" || lower == "true" || lower == "on")
            value = 1.0f;
        else if (lower == "0" || lower == "false" || lower == "off")
            value = 0.0f;
        else
        {
            error = "expects 0, 1, true or false";
            return false;
        }
        return true;
    }

    if (const auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&parameter))
    {
        // Names are tried before indices, so where a choice is itself named "2", that text selects
        // it by name and not by position.
        for (int i = 0; i < choice->choices.size(); ++i)
            if (choice->choices[i].equalsIgnoreCase (trimmed))
            {
                value = static_cast<float> (i);
                return true;
            }
        // containsOnly is true for an empty string, hence the separate isNotEmpty test.
        if (trimmed.containsOnly ("0123456789") && trimmed.isNotEmpty() && trimmed.getIntValue() < choice->choices.size())
        {
            value = static_cast<float> (trimmed.getIntValue());
            return true;
        }
        error = "expects one of " + QuotedChoices (*choice) + " (index or name)";
        return false;
    }

    const auto& range = parameter.getNormalisableRange();
    const auto rangeText = "expects a number from " + Number (range.start) + " to " + Number (range.end);
    if (! IsNumber (trimmed))
    {
        error = rangeText;
        return false;
    }
    // The comparison is made in float, like the range: as a double, 0.1 would fall just below a
    // start of 0.1f and be refused. Both ends are accepted, and the range's interval is not
    // applied.
    value = static_cast<float> (trimmed.getDoubleValue());
    if (value < range.start || value > range.end)
    {
        error = rangeText + ", got " + trimmed;
        return false;
    }
    return true;
}

juce::String Describe (int index, const juce::RangedAudioParameter& parameter)
{
    const auto kind = Kind (parameter);
    const auto defaultValue = parameter.convertFrom0to1 (parameter.getDefaultValue());
    juce::String values;
    juce::String defaultText;

    if (const auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&parameter))
    {
        values = QuotedChoices (*choice);
        // Rounding matters because the index comes back from a normalised float and may land
        // slightly off a whole number.
        defaultText = juce::String (juce::roundToInt (defaultValue)) + " (\"" + choice->choices[juce::roundToInt (defaultValue)] + "\")";
    }
    else if (kind == "bool")
    {
        values = "0|1";
        defaultText = defaultValue >= 0.5f ? "1" : "0";
    }
    else
    {
        const auto& range = parameter.getNormalisableRange();
        values = Number (range.start) + " .. " + Number (range.end);
        if (range.interval > 0.0f)
            values << " step " << Number (range.interval);
        if (parameter.getParameterID() == "trim")
            values << " dB";
        defaultText = Number (defaultValue);
    }

    return juce::String (index).paddedLeft (' ', 2) + "  " + parameter.getParameterID().paddedRight (' ', 22) + "  "
           + ("\"" + parameter.getName (100) + "\"").paddedRight (' ', 32) + "  " + kind.paddedRight (' ', 6) + "  " + values + "  default "
           + defaultText;
}

juce::String CurrentValue (const juce::RangedAudioParameter& parameter)
{
    return Number (parameter.convertFrom0to1 (parameter.getValue()));
}
} // namespace ParameterText
