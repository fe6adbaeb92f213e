#pragma once

#include <limits>

#include <juce_core/juce_core.h>

/** The result of a costly function of one float (a power, a logarithm) that is worked out again
    only when the argument changes, so that a setting at rest costs one evaluation instead of one
    per block. The comparison is exact, and the first call always evaluates. */
template <typename Result>
class FloatMemo
{
public:
    template <typename Function>
    Result Of (float argument, Function&& function) noexcept
    {
        // A NaN never equals anything: the first call, and any NaN argument, evaluates.
        if (! juce::exactlyEqual (argument, lastArgument))
        {
            lastResult = function (argument);
            lastArgument = argument;
        }
        return lastResult;
    }

private:
    float lastArgument = std::numeric_limits<float>::quiet_NaN();
    Result lastResult {};
};
