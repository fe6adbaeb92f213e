#include "Checks.h"

#include "HostedProcessing.h"
#include "PluginParameters.h"
#include "Report.h"

#include <atomic>
#include <chrono>
#include <thread>

void CheckParameterFuzzing (Host& host)
{
    auto instance = host.Create();
    if (instance == nullptr)
        return;
    instance->prepareToPlay (48000.0, 512);
    const auto params = OwnParameters (*instance);

    std::atomic<bool> done { false }, fuzzerDone { false };
    std::atomic<long> fuzzRounds { 0 };

    // Another thread (a host's UI or automation thread) throws random values at every parameter
    // and now and then saves the state, while the audio thread runs.
    std::thread fuzzer ([&] {
        juce::Random random (11);
        while (! done.load())
        {
            for (auto* p : params)
                p->setValueNotifyingHost (random.nextFloat());
            if (fuzzRounds.fetch_add (1) % 64 == 0)
            {
                juce::MemoryBlock state;
                instance->getStateInformation (state);
            }
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
        fuzzerDone = true;
    });

    OutputStats stats;
    std::atomic<bool> audioDone { false };
    std::thread audio ([&] {
        juce::Random random (12);
        juce::AudioBuffer<float> buffer (2, 512);
        TestSignal signal (48000.0);
        for (int b = 0; b < 6000; ++b)
        {
            // Host-side automation: a few parameters move every block, from the audio thread.
            for (int k = 0; k < 3; ++k)
                params[(size_t) random.nextInt ((int) params.size())]->setValue (random.nextFloat());
            ProcessBlock (*instance, buffer, 1 + random.nextInt (512), signal, stats);
        }
        audioDone = true;
    });
    // The message thread stays responsive meanwhile: JUCE's VST3 host takes the message-manager
    // lock for state calls made from other threads.
    while (! audioDone.load())
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    done = true;
    while (! fuzzerDone.load())
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    audio.join();
    fuzzer.join();

    Report (stats.Ok(), "random values from a second thread and automation every block: finite and bounded",
            stats.Describe() + ", " + juce::String (fuzzRounds.load()) + " fuzz rounds");
    instance->releaseResources();
}
