#pragma once

#include <cmath>

#include <juce_audio_processors/juce_audio_processors.h>

/** Small helpers shared by the per-effect parts of the parameter tree. Every parameter carries
    version hint 1, for the release it first appeared in: the framework's Audio Unit wrapper
    needs the hints to keep old projects' automation in place when a later release adds
    parameters (those get a higher hint). */
namespace ParameterFactory
{
inline constexpr int kVersionHint = 1;

/** Creates the parameter, stores its raw pointer in `handle` and returns the owning pointer. */
template <typename Parameter, typename... Args>
std::unique_ptr<Parameter> Make (Parameter*& handle, const char* id, const char* name, Args&&... args)
{
    auto parameter = std::make_unique<Parameter> (juce::ParameterID { id, kVersionHint }, name, std::forward<Args> (args)...);
    handle = parameter.get();
    return parameter;
}

/** A linear range with the given step (0 = continuous).

    The framework's own linear range passes a NaN from the host (VST3 sends doubles, LV2 floats,
    neither is checked) straight through to get(), and from there into the effect chain, the
    trim glide and the window's integer casts. This one maps NaN to the start of the range and
    leaves every other value to the framework's linear range. */
inline juce::NormalisableRange<float> Range (float start, float end, float interval = 0.0f)
{
    const juce::NormalisableRange<float> linear { start, end, interval, 1.0f };
    juce::NormalisableRange<float> range {
        start, end, [linear] (float, float, float proportion) { return linear.convertFrom0to1 (proportion); },
        [linear] (float, float, float value) { return linear.convertTo0to1 (value); },
        [linear] (float s, float, float value) { return std::isnan (value) ? s : linear.snapToLegalValue (value); }
    };
    range.interval = interval; // for the controls that step through it
    return range;
}

inline std::unique_ptr<juce::AudioProcessorParameterGroup> Group (const char* id, const char* name)
{
    return std::make_unique<juce::AudioProcessorParameterGroup> (id, name, "");
}
} // namespace ParameterFactory
