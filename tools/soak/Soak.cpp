// lunavere-soak: renders a long stretch of audio (default one hour) through the processor offline,
// with every parameter automated, scenes and delay modes switching, tempo drifting and stretches of
// silence, and checks that the output stays finite and within level bounds and that the CPU cost
// per block stays steady (no growth over time, no slowdown in decaying silence, where denormals
// would appear). Prints a line every five minutes of audio and a summary; exits 1 on a failure.
//
//   lunavere-soak [--minutes N] [--rate HZ] [--block N] [--seed N]

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>

#include "DemoLoop.h"
#include "processor/PluginProcessor.h"

namespace
{
// Output never legitimately exceeds this (+18 dBFS): the demo loop peaks near 0 dBFS, the chain
// ends in compressors and the trim adds at most 12 dB.
constexpr float kOutputBound = 8.0f;
// CPU per block may drift with the machine's load, but not by this much.
constexpr double kAllowedGrowth = 1.5;
constexpr double kAllowedSilenceSlowdown = 1.5;
// A report period (five minutes, or the whole of a shorter run) quieter than this has no sound.
constexpr double kSilentPeriodDb = -60.0;
// Whole-run RMS bounds: the demo loop plays at about -20 dBFS RMS; the trim moves it by 12 dB.
const std::pair<double, double> kPlausibleRmsDb { -45.0, 0.0 };

double ThreadCpuMicroseconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double> (t.tv_sec) * 1.0e6 + static_cast<double> (t.tv_nsec) * 1.0e-3;
}

double Median (std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    const auto middle = values.begin() + static_cast<long> (values.size() / 2);
    std::nth_element (values.begin(), middle, values.end());
    return *middle;
}

double Quantile (std::vector<double> values, double q)
{
    if (values.empty())
        return 0.0;
    const auto index = static_cast<long> (q * static_cast<double> (values.size() - 1));
    std::nth_element (values.begin(), values.begin() + index, values.end());
    return values[static_cast<size_t> (index)];
}

/** A transport whose tempo drifts slowly and which starts and stops now and then. */
class SoakPlayHead final : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setIsPlaying (playing);
        info.setTimeInSamples (position);
        return info;
    }

    double bpm = 120.0;
    bool playing = true;
    juce::int64 position = 0;
};

/** One parameter's automation: a random walk for continuous values, occasional jumps for stepped
    ones. */
struct Automation
{
    juce::RangedAudioParameter* parameter = nullptr;
    int steps = 0; // 0 = continuous
    double secondsBetweenJumps = 0.0;
    float value = 0.5f;
    float velocity = 0.0f;
};
} // namespace

int main (int argc, char** argv)
{
    double minutes = 60.0, sampleRate = 48000.0;
    int blockSize = 512, seed = 1;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const juce::String option (argv[i]), value (argv[i + 1]);
        if (option == "--minutes")
            minutes = value.getDoubleValue();
        else if (option == "--rate")
            sampleRate = value.getDoubleValue();
        else if (option == "--block")
            blockSize = value.getIntValue();
        else if (option == "--seed")
            seed = value.getIntValue();
        else
        {
            std::fprintf (stderr, "usage: lunavere-soak [--minutes N] [--rate HZ] [--block N] [--seed N]\n");
            return 2;
        }
    }
    if (minutes <= 0.0 || sampleRate < 8000.0 || blockSize < 1)
    {
        std::fprintf (stderr, "lunavere-soak: bad arguments\n");
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    AudioPluginAudioProcessor processor;
    SoakPlayHead playHead;
    processor.setPlayHead (&playHead);
    processor.setNonRealtime (true);
    processor.prepareToPlay (sampleRate, blockSize);

    const auto loop = DemoLoop::Synthesise (sampleRate);
    juce::Random random (seed);

    std::vector<Automation> automations;
    for (auto* p : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        Automation a;
        a.parameter = ranged;
        a.value = ranged->getValue();
        const auto id = ranged->getParameterID();
        if (id == "scene_select")
            a = { ranged, 2, 30.0, a.value };
        else if (id == "d_mode")
            a = { ranged, 4, 45.0, a.value };
        else if (id == "d_length_synced")
            a = { ranged, 8, 20.0, a.value };
        else if (dynamic_cast<juce::AudioParameterBool*> (ranged) != nullptr
                 || dynamic_cast<juce::AudioParameterChoice*> (ranged) != nullptr)
            a = { ranged, 2, 25.0 + 10.0 * random.nextDouble(), a.value };
        automations.push_back (a);
    }

    const auto blockSeconds = static_cast<double> (blockSize) / sampleRate;
    const auto totalBlocks = static_cast<long> (minutes * 60.0 / blockSeconds);
    const auto blocksPerReport = static_cast<long> (300.0 / blockSeconds);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    long loopPosition = 0, nonFinite = 0, blocksOverFullScale = 0, blocksOverBound = 0;
    float peak = 0.0f;
    double sumSquares = 0.0;
    double periodSumSquares = 0.0;
    double quietestPeriodDb = 0.0;
    std::vector<double> cpuAll;
    std::vector<double> periodMedians;
    struct WorstBlock
    {
        double cpu, time;
        juce::String events;
    };
    std::vector<WorstBlock> worstBlocks;
    bool wasSilent = false;
    std::vector<double> periodCpu;
    cpuAll.reserve (static_cast<size_t> (totalBlocks));

    // Probe: the same settings (every effect on, defaults, one scene) for 2 s of music and 3 s of
    // silence, timed block by block, then the automation's values back. Probes taken through the
    // run are comparable with each other, whatever the automation happens to be doing, so they
    // show cost growing over time, and slow silence (denormals in decaying tails).
    struct ProbeResult
    {
        double music = 0.0, silence = 0.0;
    };
    std::vector<ProbeResult> probes[2];
    auto blocksOverBoundInProbes = 0L, nonFiniteInProbes = 0L;
    const auto runProbe = [&] (int scene) {
        std::vector<float> saved;
        for (auto& a : automations)
        {
            saved.push_back (a.parameter->getValue());
            const auto isScene = a.parameter->getParameterID() == "scene_select";
            a.parameter->setValueNotifyingHost (isScene ? static_cast<float> (scene) : a.parameter->getDefaultValue());
        }
        const auto musicBlocks = static_cast<int> (2.0 / blockSeconds);
        const auto silenceBlocks = static_cast<int> (3.0 / blockSeconds);
        std::vector<double> music, silence;
        for (int k = 0; k < musicBlocks + silenceBlocks; ++k)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                const auto source = static_cast<int> ((loopPosition + i) % loop.getNumSamples());
                for (int ch = 0; ch < 2; ++ch)
                    buffer.setSample (ch, i, k < musicBlocks ? loop.getSample (ch, source) : 0.0f);
            }
            loopPosition += blockSize;
            const auto before = ThreadCpuMicroseconds();
            processor.processBlock (buffer, midi);
            const auto cpu = ThreadCpuMicroseconds() - before;
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                {
                    const auto x = buffer.getSample (ch, i);
                    nonFiniteInProbes += std::isfinite (x) ? 0 : 1;
                    blocksOverBoundInProbes += std::abs (x) > kOutputBound ? 1 : 0;
                }
            if (k >= musicBlocks / 2 && k < musicBlocks)
                music.push_back (cpu);
            else if (k >= musicBlocks + static_cast<int> (0.5 / blockSeconds))
                silence.push_back (cpu);
        }
        for (size_t i = 0; i < automations.size(); ++i)
            automations[i].parameter->setValueNotifyingHost (saved[i]);
        probes[scene].push_back ({ Median (music), Median (silence) });
    };

    // A probe that fails a check is taken again, up to twice, and the best attempt kept: slow
    // silence from denormals, or cost that grew, shows in every attempt, while a stretch of CPU
    // taken by the machine (seconds long on a shared virtual machine) does not.
    int probesRetaken = 0;
    const auto silenceRatioOf = [] (const ProbeResult& r) { return r.silence / std::max (1.0e-9, r.music); };
    const auto retakeWhile = [&] (int scene, const std::function<bool (const ProbeResult&)>& fails,
                                  const std::function<bool (const ProbeResult&, const ProbeResult&)>& better) {
        for (int attempt = 0; attempt < 2 && fails (probes[scene].back()); ++attempt)
        {
            const auto previous = probes[scene].back();
            probes[scene].pop_back();
            runProbe (scene);
            ++probesRetaken;
            if (better (previous, probes[scene].back()))
                probes[scene].back() = previous;
        }
    };
    const auto probeScene = [&] (int scene) {
        runProbe (scene);
        retakeWhile (
            scene, [&] (const ProbeResult& r) { return silenceRatioOf (r) > kAllowedSilenceSlowdown; },
            [&] (const ProbeResult& a, const ProbeResult& b) { return silenceRatioOf (a) < silenceRatioOf (b); });
    };

    std::printf ("lunavere-soak: %.0f min at %.0f Hz, blocks of %d (%.2f ms of audio each)\n", minutes, sampleRate, blockSize,
                 blockSeconds * 1000.0);
    std::printf ("  minute   CPU/block median   p99      max    peak     non-finite   probe music/silence (scene 0 | 1)\n");
    const auto wallStart = juce::Time::getMillisecondCounterHiRes();

    for (long b = 0; b < totalBlocks; ++b)
    {
        const auto t = static_cast<double> (b) * blockSeconds;

        // Input: the demo loop, with 20 s of silence every three minutes (tails decay towards the
        // denormal range there) and a quiet passage (-40 dB) every seven.
        const auto inSilence = std::fmod (t, 180.0) >= 160.0;
        const auto quiet = std::fmod (t, 420.0) >= 400.0;
        const auto gain = inSilence ? 0.0f : (quiet ? 0.01f : 1.0f);
        for (int i = 0; i < blockSize; ++i)
        {
            const auto source = static_cast<int> ((loopPosition + i) % loop.getNumSamples());
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample (ch, i, gain * loop.getSample (ch, source));
        }
        loopPosition += blockSize;

        // Host: tempo drifts between 80 and 160 BPM; the transport stops for a moment every
        // eleven minutes.
        playHead.bpm = 120.0 + 40.0 * std::sin (t / 97.0);
        playHead.playing = std::fmod (t, 660.0) < 655.0;
        playHead.position += blockSize;

        // Automation: every parameter, every block.
        juce::String events;
        if (inSilence != wasSilent)
            events << (inSilence ? "silence starts " : "music starts ");
        wasSilent = inSilence;
        for (auto& a : automations)
        {
            if (a.steps == 0)
            {
                a.velocity = juce::jlimit (-0.002f, 0.002f, a.velocity + 0.0004f * (random.nextFloat() - 0.5f));
                a.value += a.velocity;
                if (a.value < 0.0f || a.value > 1.0f)
                {
                    a.value = juce::jlimit (0.0f, 1.0f, a.value);
                    a.velocity = -a.velocity;
                }
            }
            else if (random.nextDouble() < blockSeconds / a.secondsBetweenJumps)
            {
                const auto jumped = static_cast<float> (random.nextInt (a.steps)) / static_cast<float> (a.steps - 1);
                if (std::abs (jumped - a.value) > 1.0e-6f)
                    events << a.parameter->getParameterID() << "=" << a.parameter->getText (jumped, 20) << " ";
                a.value = jumped;
            }
            a.parameter->setValueNotifyingHost (a.value);
        }

        const auto before = ThreadCpuMicroseconds();
        processor.processBlock (buffer, midi);
        const auto cpu = ThreadCpuMicroseconds() - before;

        float blockPeak = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto* x = buffer.getReadPointer (ch);
            for (int i = 0; i < blockSize; ++i)
            {
                if (! std::isfinite (x[i]))
                {
                    ++nonFinite;
                    continue;
                }
                blockPeak = std::max (blockPeak, std::abs (x[i]));
                sumSquares += static_cast<double> (x[i]) * x[i];
                periodSumSquares += static_cast<double> (x[i]) * x[i];
            }
        }
        peak = std::max (peak, blockPeak);
        blocksOverFullScale += blockPeak > 1.0f ? 1 : 0;
        blocksOverBound += blockPeak > kOutputBound ? 1 : 0;

        cpuAll.push_back (cpu);
        periodCpu.push_back (cpu);
        if (worstBlocks.size() < 5 || cpu > worstBlocks.back().cpu)
        {
            worstBlocks.push_back ({ cpu, t, events.isEmpty() ? juce::String ("no parameter jump") : events.trimEnd() });
            std::sort (worstBlocks.begin(), worstBlocks.end(), [] (const auto& x, const auto& y) { return x.cpu > y.cpu; });
            if (worstBlocks.size() > 5)
                worstBlocks.pop_back();
        }

        if ((b + 1) % blocksPerReport == 0 || b + 1 == totalBlocks)
        {
            probeScene (0);
            probeScene (1);
            periodMedians.push_back (Median (periodCpu));
            const auto periodRmsDb =
                10.0 * std::log10 (std::max (1.0e-20, periodSumSquares / (2.0 * static_cast<double> (periodCpu.size()) * blockSize)));
            quietestPeriodDb = std::min (quietestPeriodDb, periodRmsDb);
            periodSumSquares = 0.0;
            std::printf ("  %6.1f   %8.1f us      %6.1f   %7.1f  %6.3f   %-10ld   %.0f/%.0f | %.0f/%.0f us\n", (t + blockSeconds) / 60.0,
                         periodMedians.back(), Quantile (periodCpu, 0.99), *std::max_element (periodCpu.begin(), periodCpu.end()), peak,
                         nonFinite, probes[0].back().music, probes[0].back().silence, probes[1].back().music, probes[1].back().silence);
            std::fflush (stdout);
            periodCpu.clear();
        }
    }

    const auto wallSeconds = (juce::Time::getMillisecondCounterHiRes() - wallStart) / 1000.0;
    const auto audioSeconds = static_cast<double> (totalBlocks) * blockSeconds;
    const auto rmsDb = 10.0 * std::log10 (std::max (1.0e-20, sumSquares / (2.0 * static_cast<double> (totalBlocks) * blockSize)));

    // Growth: the last probe against the first, per scene (the last taken again if it looks grown).
    // Slow silence: the worst probe.
    for (int scene = 0; scene < 2; ++scene)
        if (! probes[scene].empty())
        {
            const auto first = probes[scene].front().music;
            retakeWhile (
                scene, [&] (const ProbeResult& r) { return r.music / std::max (1.0e-9, first) > kAllowedGrowth; },
                [] (const ProbeResult& a, const ProbeResult& b) { return a.music < b.music; });
        }
    double growth = 0.0, silenceRatio = 0.0;
    juce::String growthDetail, silenceDetail;
    for (int scene = 0; scene < 2; ++scene)
    {
        const auto& p = probes[scene];
        if (p.empty())
            continue;
        const auto g = p.back().music / std::max (1.0e-9, p.front().music);
        growth = std::max (growth, g);
        growthDetail << "scene " << scene << ": " << juce::String (p.front().music, 1) << " -> " << juce::String (p.back().music, 1)
                     << " us (" << juce::String (g, 2) << "x)  ";
        for (const auto& r : p)
            silenceRatio = std::max (silenceRatio, r.silence / std::max (1.0e-9, r.music));
    }
    silenceDetail << "worst probe: silence " << juce::String (silenceRatio, 2) << "x the cost of music";

    int failures = 0;
    const auto check = [&] (bool ok, const char* what, const juce::String& detail) {
        failures += ok ? 0 : 1;
        std::printf ("%s %s: %s\n", ok ? "PASS" : "FAIL", what, detail.toRawUTF8());
    };

    std::printf ("\nsummary: %.1f min of audio in %.1f s (%.1fx real time), %ld blocks\n", audioSeconds / 60.0, wallSeconds,
                 audioSeconds / std::max (1.0e-9, wallSeconds), totalBlocks);
    check (nonFinite + nonFiniteInProbes == 0, "finite output", juce::String (nonFinite + nonFiniteInProbes) + " non-finite samples");
    check (blocksOverBound + blocksOverBoundInProbes == 0, "output within +18 dBFS",
           "peak " + juce::String (peak, 3) + " (" + juce::String (20.0 * std::log10 (std::max (1.0e-9f, peak)), 1) + " dBFS), RMS "
               + juce::String (rmsDb, 1) + " dBFS, " + juce::String (blocksOverFullScale) + " blocks above 0 dBFS");
    // The input is music most of the time; every effect sounds on it, the compressors keep it
    // near the input's level, and the trim moves it by at most 12 dB either way. An output that
    // is silent for a whole report period, or far from that level, is a fault (a chain muted by
    // a stuck guard, a gain error), however finite it is.
    check (quietestPeriodDb > kSilentPeriodDb, "sound in every report period",
           "quietest period " + juce::String (quietestPeriodDb, 1) + " dBFS RMS (bound " + juce::String (kSilentPeriodDb, 0) + ")");
    check (rmsDb > kPlausibleRmsDb.first && rmsDb < kPlausibleRmsDb.second, "plausible output level",
           "RMS " + juce::String (rmsDb, 1) + " dBFS (bounds " + juce::String (kPlausibleRmsDb.first, 0) + " to "
               + juce::String (kPlausibleRmsDb.second, 0) + ")");
    check (growth <= kAllowedGrowth, "CPU per block steady over the run (probes, same settings)", growthDetail.trimEnd());
    check (silenceRatio <= kAllowedSilenceSlowdown, "no slowdown in decaying silence (denormals)", silenceDetail);
    const auto worst = cpuAll.empty() ? 0.0 : *std::max_element (cpuAll.begin(), cpuAll.end());
    std::printf ("NOTE block budget %.0f us: median %.1f us (%.1f%%), p99.9 %.1f us, worst %.1f us\n", blockSeconds * 1.0e6,
                 Median (cpuAll), 100.0 * Median (cpuAll) / (blockSeconds * 1.0e6), Quantile (cpuAll, 0.999), worst);
    if (probesRetaken > 0)
        std::printf ("NOTE %d probe(s) taken again after a failed check (the best attempt counts)\n", probesRetaken);
    for (const auto& w : worstBlocks)
        std::printf ("NOTE slow block at %.2f min: %.1f us (%s)\n", w.time / 60.0, w.cpu, w.events.toRawUTF8());
    std::printf ("%s\n", failures == 0 ? "soak OK" : "soak FAILED");
    return failures == 0 ? 0 : 1;
}
