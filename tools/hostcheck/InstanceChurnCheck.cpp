/*
 * Puts the plug-in through fifty instances made, played and destroyed one after another, then
 * eight alive together. In the second part the calling thread creates and prepares the instances
 * and sets their parameters; each worker thread then only processes its own. Both parts gather
 * OutputStats through ProcessBlock and end in one Report.
 */
#include "Checks.h"

#include "HostedProcessing.h"
#include "PluginParameters.h"
#include "Report.h"

#include <thread>
#include <vector>

void CheckInstanceChurn (Host& host)
{
    OutputStats sequential;
    int created = 0;
    for (int i = 0; i < 50; ++i)
    {
        auto instance = host.Create (48000.0, 256);
        // A failed creation ends the loop early, which leaves created below 50 and so fails the
        // report.
        if (instance == nullptr)
            break;
        ++created;
        instance->prepareToPlay (48000.0, 256);
        juce::AudioBuffer<float> buffer (2, 256);
        TestSignal signal (48000.0, i);
        for (int b = 0; b < 8; ++b)
            ProcessBlock (*instance, buffer, 256, signal, sequential);
        instance->releaseResources();
    }
    Report (created == 50 && sequential.Ok(), "50 instances created, run and destroyed in a row",
            juce::String (created) + " created; " + sequential.Describe());

    constexpr int kParallel = 8;
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> instances;
    for (int i = 0; i < kParallel; ++i)
        if (auto instance = host.Create())
            instances.push_back (std::move (instance));
    // Sized before the threads start and not resized after, so each thread can write its own
    // element without a lock.
    std::vector<OutputStats> stats (instances.size());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < instances.size(); ++i)
    {
        instances[i]->prepareToPlay (48000.0, 512);
        // Instance 5, for example, gets scene 5 % 2 = 1 and mode 5 % 4 = 1.
        SetChoice (*instances[i], "Main: Scene Select", (int) i % 2, 2);
        SetChoice (*instances[i], "Dly: Mode", (int) i % 4, 4);
    }
    for (size_t i = 0; i < instances.size(); ++i)
        threads.emplace_back ([&, i] {
            juce::AudioBuffer<float> buffer (2, 512);
            TestSignal signal (48000.0, (int) i);
            for (int b = 0; b < 600; ++b)
                ProcessBlock (*instances[i], buffer, 512, signal, stats[i]);
        });
    // The stats may be read only after every thread has ended.
    for (auto& t : threads)
        t.join();
    OutputStats parallel;
    for (const auto& s : stats)
        parallel.Merge (s);
    Report ((int) instances.size() == kParallel && parallel.Ok(), "8 instances processing at once on 8 threads",
            juce::String ((int) instances.size()) + " instances; " + parallel.Describe());
    instances.clear();
}
