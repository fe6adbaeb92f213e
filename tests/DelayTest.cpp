#include "dsp/Delay.h"
#include "dsp/DelayController.h"
#include "dsp/DelayPresets.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr double kSampleRate = 48000.0;
constexpr int kBlockSize = 512;

// Collects the lengths the delay reports.
struct CycleLengthRecorder : NotificationQueue::Visitor
{
    void operator() (const NotificationQueue::PlaybackDidStart&) override {}
    void operator() (const NotificationQueue::PlaybackDidEnd&) override {}
    void operator() (const NotificationQueue::CycleLengthDidChange& n) override { lengths.push_back (n.lengthMs); }

    std::vector<float> lengths;
};

float Db (float ratio) { return 20.0f * std::log10 (ratio); }

float Rms (const juce::AudioBuffer<float>& buffer, int channel, int start, int length)
{
    return buffer.getRMSLevel (channel, start, length);
}

// The delay as the audio graph drives it: settings applied before every block.
struct DelayRig
{
    explicit DelayRig (int numChannels = 2)
    {
        settings.tempoSync = true;
        settings.syncedLength = 0.5f;
        settings.feedback = 0.5f;
        settings.wetLevel = 1.0f;
        settings.tone = 0.0f;
        delay.enableTarget = 1.0f;
        delay.prepare ({ kSampleRate, static_cast<juce::uint32> (kBlockSize), static_cast<juce::uint32> (numChannels) });
    }

    void SetMode (int mode)
    {
        settings.mode = mode;
        settings.cycleBars = DelayPresets::CycleBarsForMode (mode);
        settings.cycleScale = DelayPresets::CycleScaleForMode (mode);
        controller.SetMode (mode);
    }

    // Processes the whole buffer in blocks of kBlockSize.
    void Process (juce::AudioBuffer<float>& buffer)
    {
        for (int start = 0; start < buffer.getNumSamples(); start += kBlockSize)
        {
            const auto length = std::min (kBlockSize, buffer.getNumSamples() - start);
            auto block = juce::dsp::AudioBlock<float> (buffer).getSubBlock (static_cast<size_t> (start), static_cast<size_t> (length));
            delay.ApplyParameters (settings);
            delay.process (juce::dsp::ProcessContextReplacing<float> (block));
        }
    }

    // Lets every smoother and filter glide settle on silence.
    void Settle (double seconds = 3.0)
    {
        juce::AudioBuffer<float> silence (delay.GetNumChannelsForTest(), static_cast<int> (seconds * kSampleRate));
        silence.clear();
        Process (silence);
    }

    CycleLengthRecorder recorder;
    NotificationQueue queue { recorder };
    Delay delay { queue };
    DelayController controller { delay };
    DelayParameters settings;
};

// D once the glides have settled (the float smoothers stop a hair short of their targets, see
// below, so the tests allow 0.1 % of D).
constexpr float kTimingTolerance = 0.001f;

juce::AudioBuffer<float> Impulse (int channels, int length)
{
    juce::AudioBuffer<float> buffer (channels, length);
    buffer.clear();
    for (int c = 0; c < channels; ++c)
        buffer.setSample (c, 0, 1.0f);
    return buffer;
}

juce::AudioBuffer<float> SineBurst (int channels, int length, float frequency, float amplitude, int burstLength)
{
    juce::AudioBuffer<float> buffer (channels, length);
    buffer.clear();
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < burstLength; ++i)
            buffer.setSample (c, i, amplitude * std::sin (juce::MathConstants<float>::twoPi * frequency * static_cast<float> (i / kSampleRate)));
    return buffer;
}

int PeakIndex (const juce::AudioBuffer<float>& buffer, int channel, int from, int to)
{
    int best = from;
    for (int i = from; i < to; ++i)
        if (std::abs (buffer.getSample (channel, i)) > std::abs (buffer.getSample (channel, best)))
            best = i;
    return best;
}
} // namespace

// Small accessor so the rig can size its silence; kept here to leave Delay's interface alone.
int Delay_GetNumChannels (const Delay&);
