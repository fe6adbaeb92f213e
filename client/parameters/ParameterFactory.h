#pragma once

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

/** A linear range with the given step (0 = continuous). */
inline juce::NormalisableRange<float> Range (float start, float end, float interval = 0.0f)
{
    return { start, end, interval, 1.0f };
}

inline std::unique_ptr<juce::AudioProcessorParameterGroup> Group (const char* id, const char* name)
{
    return std::make_unique<juce::AudioProcessorParameterGroup> (id, name, "");
}
} // namespace ParameterFactory
