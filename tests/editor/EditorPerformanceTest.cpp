// How much of the message thread the open editor takes while the host plays audio and nobody
// touches the window. A measurement rather than a check (the number depends on the machine), so
// it is disabled by default; run it with
//   xvfb-run -a build/tests/lunavere_tests --gtest_also_run_disabled_tests --gtest_filter='EditorPerformance*'
// The television draws on its own OpenGL thread, which this does not count.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <sys/resource.h>

#include "support/EditorHarness.h"

namespace
{
double ThreadCpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_THREAD, &usage);
    return static_cast<double> (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + static_cast<double> (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1.0e-6;
}
} // namespace

TEST (EditorPerformance, DISABLED_IdleMessageThreadCpuWhilePlaying)
{
    EditorHarness harness;
    auto& processor = *harness.processor;
    constexpr int kBlock = 256;
    processor.prepareToPlay (48000.0, kBlock);

    std::atomic<bool> running { true };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, kBlock);
        juce::MidiBuffer midi;
        juce::Random random (1);
        auto next = std::chrono::steady_clock::now();
        int n = 0;
        while (running.load())
        {
            for (int i = 0; i < kBlock; ++i, ++n)
            {
                const auto v = 0.4f * std::sin (0.03f * static_cast<float> (n)) + 0.05f * (random.nextFloat() - 0.5f);
                buffer.setSample (0, i, v);
                buffer.setSample (1, i, 0.7f * v);
            }
            processor.processBlock (buffer, midi);
            next += std::chrono::microseconds (kBlock * 1000000 / 48000);
            std::this_thread::sleep_until (next);
        }
    });

    auto* editor = processor.createEditorIfNeeded(); // timers running, as in a host
    std::unique_ptr<juce::AudioProcessorEditor> owner (editor);
    if (! harness.ShowOnDesktop())
    {
        running = false;
        audio.join();
        GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    }
    harness.editor.release(); // not opened through the harness
    editor->addToDesktop (0);
    editor->setVisible (true);

    const auto pump = [] (double seconds) {
        const auto end = juce::Time::getMillisecondCounterHiRes() + seconds * 1000.0;
        while (juce::Time::getMillisecondCounterHiRes() < end)
            juce::detail::dispatchNextMessageOnSystemQueue (false);
    };

    const auto measure = [&] (const char* what) {
        pump (2.0); // settle: first paints, first scene picture
        const auto cpuBefore = ThreadCpuSeconds();
        const auto wallBefore = juce::Time::getMillisecondCounterHiRes();
        pump (10.0);
        const auto cpu = ThreadCpuSeconds() - cpuBefore;
        const auto wall = (juce::Time::getMillisecondCounterHiRes() - wallBefore) / 1000.0;
        const auto percent = 100.0 * cpu / wall;
        RecordProperty (what, juce::String (percent, 2).toStdString());
        std::printf ("%s: %.3f s CPU in %.1f s = %.2f %% of one core\n", what, cpu, wall, percent);
    };

    // With the television drawing: its OpenGL context also wakes the message thread every frame
    // (to paint the glass overlay into the picture).
    measure ("message thread, television on");
    // Without it: what the editor's own timers and painting cost.
    dynamic_cast<AudioPluginAudioProcessorEditor*> (editor)->GetTelevision().setVisible (false);
    measure ("message thread, television hidden");

    owner.reset();
    running = false;
    audio.join();
}
