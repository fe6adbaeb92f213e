#include "Checks.h"

#include "HostedProcessing.h"
#include "PluginParameters.h"
#include "Report.h"

#include <vector>

namespace
{
struct BlockPattern
{
    const char* name;
    int announced;          // block size given to prepareToPlay
    std::vector<int> sizes; // sizes sent, cycling; empty = random 1..announced
    double seconds;
};
} // namespace

void CheckRatesAndBlocks (Host& host)
{
    std::vector<double> rates { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 };
    if (const auto only = juce::SystemStats::getEnvironmentVariable ("LUNAVERE_HOSTCHECK_RATES", {}); only.isNotEmpty())
    {
        rates.clear();
        for (const auto& rate : juce::StringArray::fromTokens (only, ",", {}))
        {
            // A rate that is not a number would run nothing at 0 Hz and still pass.
            const auto value = rate.trim().getDoubleValue();
            if (! (value >= 8000.0 && value <= 768000.0))
            {
                Report (false, "LUNAVERE_HOSTCHECK_RATES", "not a sample rate: \"" + rate + "\"");
                return;
            }
            rates.push_back (value);
        }
    }
    const BlockPattern patterns[] = {
        { "fixed 1", 512, { 1 }, 0.1 },
        { "fixed 7", 512, { 7 }, 0.3 },
        { "fixed 64", 512, { 64 }, 1.0 },
        { "fixed 512", 512, { 512 }, 2.0 },
        { "fixed 4096", 4096, { 4096 }, 2.0 },
        { "odd 1,13,333,97,511", 512, { 1, 13, 333, 97, 511 }, 1.0 },
        { "random 1..512", 512, {}, 2.0 },
        // Re-announced between runs: first small, then the largest block size a host offers.
        { "announced 64, sent 64 and 5", 64, { 64, 5 }, 0.5 },
    };
    // Blocks larger than announced are not sent here: both formats forbid them (VST3's
    // maxSamplesPerBlock, LV2's boundedBlockLength), and JUCE's VST3 wrapper copies such a block
    // into a scratch buffer of the announced size, overrunning it before the plug-in is called.
    // The processor's own handling of them is tested in-process (HostBlockPatternsTest).

    auto instance = host.Create();
    if (instance == nullptr)
        return;

    juce::Random random (7);
    int run = 0;
    for (auto rate : rates)
    {
        OutputStats rateStats;
        for (const auto& pattern : patterns)
        {
            // Alternate the scene and walk through the delay modes so every combination meets
            // several rates.
            SetChoice (*instance, "Main: Scene Select", run % 2, 2);
            SetChoice (*instance, "Dly: Mode", (run / 2) % 4, 4);
            ++run;

            if (Verbose())
                Note ("running " + juce::String (rate, 0) + " Hz, " + pattern.name);
            instance->prepareToPlay (rate, pattern.announced);
            juce::AudioBuffer<float> buffer (2, 4096);
            TestSignal signal (rate, run);
            OutputStats stats;
            const auto total = static_cast<long> (pattern.seconds * rate);
            for (size_t k = 0; stats.samples < total; ++k)
            {
                const auto n = pattern.sizes.empty() ? 1 + random.nextInt (pattern.announced) : pattern.sizes[k % pattern.sizes.size()];
                ProcessBlock (*instance, buffer, n, signal, stats);
            }
            instance->releaseResources();
            if (! stats.Ok())
                Report (false, juce::String (rate, 0) + " Hz, " + pattern.name, stats.Describe());
            rateStats.Merge (stats);
        }
        Report (rateStats.Ok(), juce::String (rate, 0) + " Hz, all block patterns, finite and bounded", rateStats.Describe());
    }

    // Released above; prepared again it must work as before.
    const auto [stats, energy] = PrepareAndRun (
        *instance, 400, [] (const juce::AudioBuffer<float>& out) { return out.getRMSLevel (0, 0, out.getNumSamples()); });
    Report (stats.Ok() && energy > 0.0f, "released and prepared again: processes and sounds", stats.Describe());
}
