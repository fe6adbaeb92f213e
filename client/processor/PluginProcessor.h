#pragma once

#include <atomic>

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "core/NotificationQueue.h"
#include "dsp/AudioGraph.h"
#include "dsp/FloatMemo.h"
#include "editor/LookAndFeel.h"
#include "editor/VectorscopeController.h"
#include "parameters/ParameterTree.h"
#include "processor/PlaybackDelegate.h"

/** The object the host talks to: owns the parameters, the effect chain and everything else that
    lives as long as the plug-in instance, and wraps the chain with the work that belongs to the
    plug-in as a whole (mono-to-stereo, host tempo and transport, output trim, output levels).

    prepareToPlay, processBlock and releaseResources run on the host's audio thread; the state
    calls on host threads; createEditor on the message thread.
*/
class AudioPluginAudioProcessor : public juce::AudioProcessor,
                                  public NotificationQueue::Visitor,
                                  public PlaybackDelegate
{
public:
    static const juce::Identifier kParameterIdentifier;
    /** The name of the one program, shown in hosts' preset menus. */
    static constexpr const char* kProgramName = "Default";

    AudioPluginAudioProcessor();
    ~AudioPluginAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    /** Host's "start afresh" (VST3 when processing stops, LV2 on activate): silences every echo,
        the reverb and the meters without giving memory back. */
    void reset() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }

    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override;

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return kProgramName; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    /** setStateInformation that says whether the blob was ours and was taken (false: a damaged
        or foreign blob, ignored and nothing changed). */
    bool RestoreState (const void* data, int sizeInBytes);

    /** Stores the tooltip preference in the saved state (message thread). */
    void SetTooltipsEnabledState (bool enabled);

    /** Reads or writes one of the editor's preferences ("editor_width", "tooltips_enabled") in
        the saved state. The editor does this on the message thread while a host may save or
        restore the state on another one, so both sides go through stateLock. */
    juce::var GetEditorPreference (const juce::Identifier& key) const;
    void SetEditorPreference (const juce::Identifier& key, const juce::var& value);

    // PlaybackDelegate
    void OnPlaybackDidStart() override;
    void OnPlaybackDidEnd() override;

    // NotificationQueue::Visitor
    void operator() (const NotificationQueue::PlaybackDidStart&) override;
    void operator() (const NotificationQueue::PlaybackDidEnd&) override;
    void operator() (const NotificationQueue::CycleLengthDidChange&) override;

    /** The trim glide: a one-pole step per sample towards the trim parameter, in dB. */
    struct TrimSmoother
    {
        float start = 0.0f;
        float current = 0.0f;
        float timeConstant = 0.1f;
        double sampleRate = 48000.0;
        int firstSample = -1;
        // The gain of the value it rests on, kept while it stays there (a power per block).
        FloatMemo<float> restingGain;
    };

    ParameterTree parameterTree;
    NotificationQueue notificationQueue;
    AudioGraph audioGraph;
    bool hostPlaying = false;
    VectorscopeController vectorscopeController;
    std::atomic<float> outputLevelLeftDb { -60.0f };
    std::atomic<float> outputLevelRightDb { -60.0f };
    std::atomic<float> scopePeak { 0.001f };
    LookAndFeel lookAndFeel;
    std::atomic<bool> logoPlaying { false };
    TrimSmoother trimSmoother;
    std::unique_ptr<juce::AudioFormatReaderSource> logoSource;
    bool logoRendering = false;
    juce::AudioBuffer<float> logoBuffer;
    juce::AudioProcessorValueTreeState valueTreeState;

private:
    static BusesProperties MakeBusesProperties();
    juce::AudioProcessorValueTreeState::ParameterLayout MakeParameterLayout();

    void ProcessChunk (juce::dsp::AudioBlock<float> block) noexcept;
    void FeedVectorscope (const juce::dsp::AudioBlock<float>& block) noexcept;
    void RenderLogo (int numSamples) noexcept;
    void LoadLogoSound();
    void ApplyTrim (juce::dsp::AudioBlock<float> block) noexcept;
    void FollowTransport (bool playing) noexcept;
    void MeasureOutputLevels (const juce::AudioBuffer<float>& buffer) noexcept;

    int preparedBlockSize = 0;
    // Serialises the editor's preference writes with the host's state saves and restores.
    mutable juce::CriticalSection stateLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioPluginAudioProcessor)
};
