#include "Checks.h"

#include "HostedProcessing.h"
#include "PluginParameters.h"
#include "RealtimeProbe.h"
#include "Report.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
struct PhaseResult
{
    RealtimeProbe::Counts counts;
    int blocks = 0;
    OutputStats stats;
    std::vector<std::string> allocationStacks, lockStacks;
};
} // namespace

void CheckRealtimeSafety (Host& host)
{
    auto instance = host.Create();
    if (instance == nullptr)
        return;
    const auto located = RealtimeProbe::LocatePlugin (host.formatName == "LV2" ? "libLunavere.so" : "Lunavere.so");
    // Without the plug-in's own binary the lock counts below could not be attributed, and the
    // check would pass whatever the plug-in did.
    Report (located, "real-time probe finds the plug-in binary among the loaded objects");

    // The probe proves itself first: an allocation and a lock made here while it is armed, one
    // of them waiting for another thread, must all be counted.
    {
        std::mutex held;
        std::atomic<bool> holding { false }, release { false };
        std::thread holder ([&] {
            const std::lock_guard<std::mutex> lock (held);
            holding = true;
            while (! release.load())
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
        });
        while (! holding.load())
            std::this_thread::yield();
        RealtimeProbe::Arm();
        auto* volatile block = std::malloc (64);
        std::thread releaser ([&] {
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
            release = true;
        });
        held.lock(); // waits for the holder
        const auto counts = RealtimeProbe::Disarm();
        held.unlock();
        std::free (block);
        holder.join();
        releaser.join();
        RealtimeProbe::TakeAllocationStacks();
        RealtimeProbe::TakeLockStacks();
        Report (counts.allocations >= 1 && counts.locks >= 1 && counts.lockWaits >= 1,
                "real-time probe counts a deliberate allocation, lock and wait",
                juce::String (counts.allocations) + " allocations, " + juce::String (counts.locks) + " locks, "
                    + juce::String (counts.lockWaits) + " waits");
    }

    constexpr int kBlock = 512;
    instance->prepareToPlay (48000.0, kBlock);
    const auto params = OwnParameters (*instance);
    auto* modeParameter = FindParameter (*instance, "Dly: Mode");

    PhaseResult steady, automated, modeChanges;
    // The tap keys of each delay mode's pattern ("Simple", "Two-Tap", "Simple (early)",
    // "Ping-Pong"): a mode change may allocate only for the keys it adds (one node each).
    static const std::vector<int> kTapKeysOfMode[] = { { 0 }, { 0, 1, 2, 3 }, { 0 }, { 0, 1 } };
    int currentMode = 0; // the warm-up leaves the default mode
    long tapsAdded = 0;
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, kBlock);
        TestSignal signal (48000.0);
        juce::Random random (31);
        OutputStats warmUp;
        // Warm-up: the first blocks register the delay pattern, and the first automated block
        // gives this thread its copy of the format wrapper's thread-local flags (a dlopen'ed
        // library's thread-local storage is allocated on a thread's first use: once per thread).
        for (int b = 0; b < 200; ++b)
        {
            if (b == 100 || b == 101) // a change, then back: only changes reach the plug-in
                for (auto* p : params)
                    if (p != modeParameter)
                        p->setValue (1.0f - p->getValue());
            ProcessBlock (*instance, buffer, kBlock, signal, warmUp);
        }

        const auto runPhase = [&] (PhaseResult& result, int blocks, auto&& beforeBlock) {
            RealtimeProbe::Arm();
            for (int b = 0; b < blocks; ++b)
            {
                beforeBlock (b);
                ProcessBlock (*instance, buffer, kBlock, signal, result.stats);
            }
            result.counts = RealtimeProbe::Disarm();
            result.blocks = blocks;
            result.allocationStacks = RealtimeProbe::TakeAllocationStacks();
            result.lockStacks = RealtimeProbe::TakeLockStacks();
        };
        RealtimeProbe::TakeAllocationStacks();
        RealtimeProbe::TakeLockStacks();

        runPhase (steady, 3000, [] (int) {});
        runPhase (automated, 3000, [&] (int) {
            for (auto* p : params)
                if (p != modeParameter)
                    p->setValue (random.nextFloat());
        });
        runPhase (modeChanges, 1000, [&] (int b) {
            if (b % 50 == 0 && modeParameter != nullptr)
            {
                const auto mode = (b / 50) % 4;
                for (const auto key : kTapKeysOfMode[mode])
                    if (std::find (kTapKeysOfMode[currentMode].begin(), kTapKeysOfMode[currentMode].end(), key)
                        == kTapKeysOfMode[currentMode].end())
                        ++tapsAdded;
                currentMode = mode;
                modeParameter->setValue (static_cast<float> (mode) / 3.0f);
            }
        });
    });
    audio.join();

    // Locks are counted where the plug-in binary calls pthread_mutex_lock (the host's own are
    // left out). Both JUCE wrappers take the processor's callback lock around every block, so one
    // per block is the floor in steady processing; JUCE's parameter listeners add uncontended
    // locks for every automated parameter, which are reported, not judged. No lock may wait.
    constexpr long allowedLocksPerBlock = 1;
    const auto describe = [] (const PhaseResult& r) {
        return juce::String (r.blocks) + " blocks: " + juce::String (r.counts.allocations) + " allocations, "
               + juce::String (r.counts.locks) + " mutex locks (" + juce::String (r.counts.locksInPlugin) + " from the plug-in binary), "
               + juce::String (r.counts.lockWaits) + " waits";
    };

    const auto judge = [&] (const juce::String& name, const PhaseResult& r, long allowedAllocations, bool locksJudged) {
        const auto ok = r.counts.allocations <= allowedAllocations && r.counts.lockWaits == 0
                        && (! locksJudged || r.counts.locksInPlugin <= allowedLocksPerBlock * r.blocks) && r.stats.Ok();
        Report (ok, juce::String ("audio thread, ") + name, describe (r));
        if (! ok || Verbose())
        {
            for (const auto& stack : r.allocationStacks)
                std::printf ("    allocation at:\n%s", stack.c_str());
            for (const auto& stack : r.lockStacks)
                std::printf ("    mutex lock at:\n%s", stack.c_str());
        }
    };
    judge ("steady processing", steady, 0, true);
    judge ("every parameter but the delay mode automated every block", automated, 0, false);
    judge ("delay mode changed every 50 blocks (at most one allocation per tap added: " + juce::String (tapsAdded) + ")", modeChanges,
           tapsAdded, false);

    instance->releaseResources();
}
