#pragma once

#include <atomic>
#include <span>
#include <vector>

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>

#include "core/LockFreeFifo.h"

/** The vectorscope's state that outlives the editor: the processor owns it, so the trail of dots
    is still there when the window is opened again.

    The audio thread only copies samples into a small ring (WriteBuffer); turning samples into
    dots, and everything else here, happens on the message thread when the scope paints
    (ReadPoints). The ring is the only thing the two threads share. */
class VectorscopeController
{
public:
    // About ten seconds of trail at the editor's rate (two runs of ten dots per 50 ms paint), of
    // which the fade leaves the newest half or so visible.
    static constexpr int kHistorySize = 4000;
    // One paint draws at most about twenty dots, so it needs only a short stretch of audio:
    // 127 samples (2.6 ms at 48 kHz) waiting, the rest of the 50 ms between paints dropped.
    static constexpr int kRingCapacity = 127;
    // Used while the logo plays: its sound peaks at about 0.03, and at 60 times that the figure
    // fills most of the screen without leaving it.
    static constexpr float kFixedScale = 1.0f / 60.0f;

    struct Sample
    {
        float left = 0.0f;
        float right = 0.0f;
    };

    VectorscopeController();

    /** Audio thread: copies up to `numSamples` samples of channels 0 and 1 into the ring; what
        does not fit is dropped. `buffer` must have at least two channels. */
    void WriteBuffer (const juce::AudioBuffer<float>& buffer, int numSamples) noexcept;

    /** Message thread: consumes every waiting sample and turns every step-th one into a dot.
        Returns the number of dots added. */
    int ReadPoints() noexcept;

    /** Message thread: history entry `i`, 0 being the oldest of the 4000 dots. */
    juce::Point<float> GetPoint (int i) const noexcept;

    /** Samples waiting in the ring. */
    int GetNumReady() const noexcept { return static_cast<int> (ring.Size()); }

    std::vector<float> points; // the trail, kHistorySize (x, y) pairs used as a ring
    int pointIndex = 0;        // next dot to write, so also the oldest one
    // Dots scaled by the published peak, so that quiet and loud material fill the scope alike;
    // cleared while the logo plays, which is drawn at kFixedScale so that its figure keeps its size.
    bool levelNormalisation = true;
    float sampleRate = 48000.0f; // written by the processor; nothing here depends on it
    // Dots per ring run as a fraction of 200: the editor's 0.05 gives ten a run, enough for the
    // shape at 50 ms a paint without drawing every sample.
    float pointDensity = 0.0f;
    // The processor's published peak, set by the editor; until then the scale is silence's floor.
    const std::atomic<float>* scaleReference = nullptr;

private:
    int AddPoints (std::span<const Sample> run, float scale, int dotsPerRun) noexcept;

    LockFreeFifo<Sample, kRingCapacity> ring;
};
