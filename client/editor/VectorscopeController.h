#pragma once

#include <atomic>
#include <vector>

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>

/** The audio-to-display channel of the vectorscope. The audio thread hands it stereo blocks
    through WriteBuffer into a 128-slot lock-free ring; the display (VectorscopeComponent, message
    thread) pulls the waiting samples with ReadPoints, turns a few of them into dots and keeps the
    last 4000 dots. Single producer, single consumer; nothing allocates after construction. */
class VectorscopeController
{
public:
    static constexpr int kHistorySize = 4000;
    static constexpr int kRingCapacity = 128;
    static constexpr float kFixedScale = 1.0f / 60.0f;

    VectorscopeController();

    /** Audio thread: copies up to `numSamples` samples of channels 0 and 1 into the ring; what
        does not fit is dropped. `buffer` must have at least two channels. */
    void WriteBuffer (const juce::AudioBuffer<float>& buffer, int numSamples) noexcept;

    /** Message thread: consumes every waiting sample and turns every step-th one into a dot.
        Returns the number of dots added. */
    int ReadPoints() noexcept;

    /** Message thread: the dot `age` places before the newest (0 = oldest of the 4000). */
    juce::Point<float> GetPoint (int i) const noexcept;

    /** Samples waiting in the ring. */
    int GetNumReady() const noexcept { return fifo.getNumReady(); }

    std::vector<float> points;   // 4000 (x, y) pairs
    int pointIndex = 0;          // next dot to write
    bool levelNormalisation = true;
    float sampleRate = 48000.0f;
    float pointDensity = 0.0f;   // dots per ring part, as a fraction of 200
    const std::atomic<float>* scaleReference = nullptr;

private:
    void AddPoint (int ringPosition, float scale) noexcept;

    juce::AbstractFifo fifo { kRingCapacity };
    juce::AudioBuffer<float> ring { 2, kRingCapacity };
};
