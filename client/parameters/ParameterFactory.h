#pragma once

#include <cmath>

#include <juce_audio_processors/juce_audio_processors.h>

/** Small helpers shared by the per-effect parts of the parameter tree. Every parameter carries
    version hint 1 and default attributes. */
namespace ParameterFactory
{
inline constexpr int kVersionHint = 1;

/** Creates the parameter, stores its raw pointer in `handle` and returns the owning pointer. */
template <typename Parameter, typename... Args>
std::unique_ptr<Parameter> Make (Parameter*& handle, const char* id, const char* name, Args&&... args)
{
    auto parameter = std::make_unique<Parameter> (juce::ParameterID { id, kVersionHint },
                                                  name,
                                                  std::forward<Args> (args)...);
    handle = parameter.get();
    return parameter;
}

/** A linear range with the given step (0 = continuous).

    The framework's own linear range passes a NaN from the host (VST3 sends doubles, LV2 floats,
    neither is checked) straight through to get(), and from there into the effect chain, the
    trim glide and the window's integer casts. This one maps NaN to the start of the range and
    converts and snaps every other value exactly as the framework's linear range does. */
inline juce::NormalisableRange<float> Range (float start, float end, float interval = 0.0f)
{
    juce::NormalisableRange<float> range {
        start,
        end,
        [] (float s, float e, float proportion) { return s + (e - s) * proportion; },
        [] (float s, float e, float value) { return (value - s) / (e - s); },
        [interval] (float s, float e, float value) {
            if (std::isnan (value))
                return s;
            if (interval > 0.0f)
                value = s + interval * std::floor ((value - s) / interval + 0.5f);
            return (value <= s || e <= s) ? s : (value >= e ? e : value);
        }
    };
    range.interval = interval; // for the controls that step through it
    return range;
}

inline std::unique_ptr<juce::AudioProcessorParameterGroup> Group (const char* id, const char* name)
{
    return std::make_unique<juce::AudioProcessorParameterGroup> (id, name, "");
}
} // namespace ParameterFactory
