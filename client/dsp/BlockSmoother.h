#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include <juce_core/juce_core.h>

// One-pole parameter smoother that gives every channel of a block the same trajectory.
//
// The effects run a block channel by channel, all of channel 0 and then all of channel 1, as the
// framework lays a block out. An ordinary smoother stepped in that loop would hand channel 1 the
// continuation of channel 0's glide: during a fade or a moving delay time the right side would run
// a block ahead of the left, a level or timing difference that shifts the stereo picture. So the
// first step of each new channel starts again from the block-start value, and commit() after the
// block moves that value on: one stored value rather than a smoother per channel. Stepped with
// channel 0 only, it is an ordinary per-sample one-pole smoother.
//
// Audio thread only. The fields are plain: owners set the sample rate in their prepare and may
// write the block-start value directly to start a glide from a chosen value.
class BlockSmoother
{
public:
    BlockSmoother() noexcept = default;
    explicit BlockSmoother (float timeConstantSeconds) noexcept
        : timeConstant (timeConstantSeconds)
    {
    }

    // One smoothing step for one sample of one channel; returns the new current value.
    float next (float target, int channel) noexcept
    {
        float value = currentValue;
        if (channel != lastChannel)
        {
            value = blockStartValue;
            lastChannel = channel;
        }

        auto stepped = static_cast<float> (value + (target - value) / (timeConstant * sampleRate));

        // Near the target a step can round back to the same float and the glide would stall short
        // of it (a delay time 30 samples off, for one); move on by the smallest step instead.
        if (juce::exactlyEqual (stepped, value) && ! juce::exactlyEqual (value, target))
            stepped = std::nextafter (value, target);

        currentValue = stepped;
        return currentValue;
    }

    // numSamples steps of next (target, 0) into out: the trajectory every channel of the block
    // follows. Equivalent to stepping channel 0 sample by sample (and to any further channel
    // replaying it), so the owner can step once and share the values. Returns true when the
    // smoother was at rest on its target, so that out holds one value throughout.
    bool fill (float target, float* out, std::size_t numSamples) noexcept
    {
        if (numSamples == 0)
            return true;

        auto value = lastChannel != 0 ? blockStartValue : currentValue;
        lastChannel = 0;

        if (RestsOn (value, target))
        {
            std::fill (out, out + numSamples, value);
            currentValue = value;
            return true;
        }

        currentValue = value;
        for (std::size_t n = 0; n < numSamples; ++n)
            out[n] = next (target, 0);
        return false;
    }

    // What a row that fill writes into still holds from an earlier block: `count` samples of
    // `value` (count 0: nothing known).
    struct HeldRow
    {
        float value = 0.0f;
        std::size_t count = 0;
    };

    // fill into a row that nothing else writes, which may still hold the resting value of the
    // block before: at rest on that same value, the row is left as it is (a row of the block
    // filled again and again with one number, for each of a delay's many smoothers, costs more
    // than the rest of their work).
    bool fill (float target, float* out, std::size_t numSamples, HeldRow& held) noexcept
    {
        if (numSamples == 0)
            return true;

        const auto value = lastChannel != 0 ? blockStartValue : currentValue;
        if (RestsOn (value, target) && held.count >= numSamples && std::memcmp (&held.value, &value, sizeof (float)) == 0)
        {
            lastChannel = 0;
            currentValue = value;
            return true;
        }

        const bool rests = fill (target, out, numSamples);
        held = rests ? HeldRow { out[0], numSamples } : HeldRow {};
        return rests;
    }

    // At rest on the target every step returns the value itself, except from -0, whose first step
    // gives +0.
    static bool RestsOn (float value, float target) noexcept
    {
        return juce::exactlyEqual (value, target) && ! (juce::exactlyEqual (value, 0.0f) && std::signbit (value));
    }

    // Called once after the block: the current value becomes the next block's start value.
    void commit() noexcept { blockStartValue = currentValue; }

    // Puts the smoother at rest on value, with no glide: for the first value a setting takes.
    void jumpTo (float value) noexcept
    {
        blockStartValue = value;
        currentValue = value;
    }

    // Time constant of the glides that settings which scale the audio directly (mixes, feedback
    // gains) follow instead of stepping at the block boundary where the audio graph writes them.
    static constexpr float kSettingGlideSeconds = 0.01f;

    float blockStartValue = 0.0f; // smoothed value at the start of the current block
    float currentValue = 0.0f;    // value after the last step
    float timeConstant = 0.1f;    // seconds, fixed by the owner at construction
    double sampleRate = 48000.0;  // set by the owner's prepare
    int lastChannel = -1;
};
