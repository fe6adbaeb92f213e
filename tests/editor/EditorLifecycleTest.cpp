// Opening and closing the editor many times while the audio thread keeps processing, as hosts
// do when the user clicks the plug-in window open and shut during playback.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "support/AllocationCounter.h"
#include "support/EditorHarness.h"
#include "support/TestSignals.h"

TEST (EditorLifecycle, OpensAndClosesFiftyTimesWhileProcessing)
{
    EditorHarness harness;
    auto& processor = *harness.processor;
    processor.prepareToPlay (48000.0, 256);

    std::atomic<bool> running { true };
    std::atomic<long> blocks { 0 };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        juce::Random random (5);
        while (running.load())
        {
            FillWithNoise (buffer, random, 0.3f);
            processor.processBlock (buffer, midi);
            ++blocks;
            std::this_thread::yield();
        }
    });

    for (int round = 0; round < 50; ++round)
    {
        auto& editor = harness.Open();
        // A little of everything the timers do, including a logo that the audio thread plays.
        for (int tick = 0; tick < 3; ++tick)
            for (int id = 0; id < 4; ++id)
                harness.Tick (id);
        processor.logoPlaying = round % 2 == 0;
        editor.setSize (round % 3 == 0 ? 864 : 1348, 758);
        harness.Close();
    }

    running = false;
    audio.join();
    processor.logoPlaying = false;
    EXPECT_GT (blocks.load(), 0);
}

TEST (EditorLifecycle, TimerWorkAllocatesNothingOnceRunning)
{
    EditorHarness harness;
    harness.processor->prepareToPlay (48000.0, 256);
    auto& editor = harness.Open();
    const auto image = juce::Image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true, juce::SoftwareImageType());

    // Warm up: the first round builds caches (glyphs, fonts).
    for (int id = 0; id < 4; ++id)
        harness.Tick (id);
    harness.Tick (AudioPluginAudioProcessorEditor::kControlTimer);

    AllocationCounter counter;
    for (int round = 0; round < 10; ++round)
        for (int id = 0; id < 4; ++id)
            harness.Tick (id);
    EXPECT_EQ (counter.count(), 0);
}

TEST (EditorLifecycle, PaintingAllocatesNothingOfItsOwn)
{
    EditorHarness harness;
    auto& editor = harness.Open();
    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (image);

    const auto allocationsOf = [] (auto paint) {
        paint(); // warm-up
        AllocationCounter counter;
        paint();
        return counter.count();
    };

    // The scope's 4000 dots: no allocation at all.
    harness.processor->vectorscopeController.WriteBuffer (juce::AudioBuffer<float> (2, 100), 100);
    EXPECT_EQ (allocationsOf ([&] { editor.GetVectorscope().paint (g); }), 0);

    // A sprite control draws one pre-scaled frame: no more than the software renderer itself
    // needs for drawing any one image (it makes a small clip region per image).
    const juce::Image small (juce::Image::RGB, 8, 8, true, juce::SoftwareImageType());
    const auto perImage = allocationsOf ([&] { g.drawImageAt (small, 0, 0); });
    RecordProperty ("renderer_allocations_per_image", static_cast<int> (perImage));
    for (juce::Component* control :
         { (juce::Component*) &editor.GetCompressionMeter(), (juce::Component*) &editor.GetLeftOutputMeter(),
           (juce::Component*) &editor.GetRightOutputMeter(), (juce::Component*) &editor.GetDisc(),
           (juce::Component*) &editor.GetDials().GetDial (0), (juce::Component*) &editor.GetButtons().GetButton (3) })
        EXPECT_LE (allocationsOf ([&] { control->paint (g); }), perImage);
}
