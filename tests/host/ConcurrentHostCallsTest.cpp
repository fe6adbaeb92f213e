// What a host does from its other threads while the audio thread runs: automation and state
// calls from a second thread that also drains the playback notifications (as the editor's timer
// does), and the editor opening, resizing and closing on the message thread.
// These are also the threaded tests the ThreadSanitizer job runs (`make tsan`).

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "support/BareXServer.h"
#include "support/ProcessorHarness.h"
#include "support/TestSignals.h"

namespace
{
constexpr int kBlock = 256;

void PumpMessages (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (milliseconds);
    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::detail::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

/** An audio thread processing noise through the processor until destroyed; counts what it saw. */
class AudioThread
{
public:
    explicit AudioThread (AudioPluginAudioProcessor& p)
        : processor (p)
    {
        processor.setPlayHead (&playHead);
        processor.prepareToPlay (48000.0, kBlock);
        thread = std::thread ([this] { Run(); });
    }

    ~AudioThread() { Stop(); }

    void Stop()
    {
        running = false;
        if (thread.joinable())
            thread.join();
    }

    std::atomic<long> blocks { 0 };
    std::atomic<long> nonFinite { 0 };

private:
    void Run()
    {
        juce::AudioBuffer<float> buffer (2, kBlock);
        juce::MidiBuffer midi;
        juce::Random random (3);
        while (running.load())
        {
            FillWithNoise (buffer, random, 0.3f);
            // The transport starts and stops every few blocks: notifications for the message thread.
            playHead.playing = (blocks.load() / 8) % 2 == 1;
            processor.processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < kBlock; ++i)
                    if (! std::isfinite (buffer.getSample (ch, i)))
                        ++nonFinite;
            ++blocks;
            std::this_thread::yield();
        }
    }

    AudioPluginAudioProcessor& processor;
    TestPlayHead playHead;
    std::atomic<bool> running { true };
    std::thread thread;
};
} // namespace

TEST (ConcurrentHostCalls, AutomationStateCallsAndNotificationsWhileProcessing)
{
    AudioPluginAudioProcessor processor;
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);

    AudioThread audio (processor);
    juce::Random random (9);
    for (int round = 0; round < 300; ++round)
    {
        for (auto* p : processor.getParameters())
            p->setValueNotifyingHost (random.nextFloat());
        processor.notificationQueue.Drain(); // as the editor's timer does
        if (round % 10 == 0)
        {
            juce::MemoryBlock state;
            processor.getStateInformation (state);
            processor.setStateInformation (round % 20 == 0 ? saved.getData() : state.getData(),
                                           static_cast<int> (round % 20 == 0 ? saved.getSize() : state.getSize()));
        }
        std::this_thread::sleep_for (std::chrono::microseconds (300));
    }
    audio.Stop();

    EXPECT_GT (audio.blocks.load(), 0);
    EXPECT_EQ (audio.nonFinite.load(), 0);
}

TEST (ConcurrentHostCalls, EditorOpensResizesAndClosesWhileProcessing)
{
    CreateWindowManagerAtoms(); // before JUCE opens the display
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "needs an X display (run under xvfb-run)";

    AudioPluginAudioProcessor processor;
    AudioThread audio (processor);

    const std::pair<int, int> sizes[] = { { 864, 486 }, { 1080, 608 }, { 1348, 758 } };
    for (int round = 0; round < 10; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (processor.getActiveEditor(), editor.get());

        editor->addToDesktop (0); // no native title bar: Xvfb has no window manager to ask
        editor->setVisible (true);
        PumpMessages (30);
        for (const auto& [w, h] : sizes)
        {
            editor->setSize (w, h);
            PumpMessages (20);
        }
        // Automation arriving while the window is open reaches its controls through the message thread.
        SetParameter (processor, "main_1", static_cast<float> (round % 3) / 2.0f);
        PumpMessages (20);

        editor.reset();
        EXPECT_EQ (processor.getActiveEditor(), nullptr);
    }
    audio.Stop();

    EXPECT_GT (audio.blocks.load(), 0);
    EXPECT_EQ (audio.nonFinite.load(), 0);
}

TEST (ConcurrentHostCalls, EditorPreferencesWhileTheHostSavesAndRestores)
{
    CreateWindowManagerAtoms(); // before JUCE opens the display
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "needs an X display (run under xvfb-run)";

    AudioPluginAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);

    // A host thread saving and restoring the whole time the window changes its preferences.
    std::atomic<bool> running { true };
    std::atomic<long> restores { 0 };
    std::thread host ([&] {
        while (running.load())
        {
            juce::MemoryBlock state;
            processor.getStateInformation (state);
            processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
            ++restores;
        }
    });

    const int widths[] = { 864, 1080, 1348 };
    auto& toggle = dynamic_cast<AudioPluginAudioProcessorEditor&> (*editor).GetTooltipToggle();
    for (int round = 0; round < 60; ++round)
    {
        editor->setSize (widths[round % 3], widths[round % 3] * 9 / 16);
        toggle.triggerClick(); // written into the state when the click is delivered
        PumpMessages (2);
    }
    running = false;
    host.join();

    EXPECT_GT (restores.load(), 0);
    // Whatever order the two threads met in, a save holds one of the window's sizes and a switch.
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), static_cast<int> (state.getSize()));
    ASSERT_NE (xml, nullptr);
    const auto width = xml->getChildElement (0)->getIntAttribute ("editor_width");
    EXPECT_TRUE (width == 864 || width == 1080 || width == 1348) << width;
    EXPECT_TRUE (xml->getChildElement (0)->hasAttribute ("tooltips_enabled"));
    editor.reset();
}
