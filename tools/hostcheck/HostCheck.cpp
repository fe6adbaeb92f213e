// lunavere-hostcheck: loads the built Lunavere bundle (VST3 or LV2) through JUCE's plug-in hosting,
// as a DAW would, and puts it through the situations real hosts create: scanning, bus layouts,
// every common sample rate with odd and oversized blocks, automation from several threads, saved
// states good and bad, the editor opening and closing while audio runs, many instances, and
// real-time safety of the audio thread.
//
//   lunavere-hostcheck VST3|LV2 BUNDLE [SECTION...]
//
// Sections: identity rates fuzz audio state editor churn realtime (default: all). Prints one line per
// check and exits non-zero when any check failed. The editor section needs an X display.
// LUNAVERE_HOSTCHECK_RATES=44100,96000 limits the sample rates of the rates section.

#include <algorithm>
#include <atomic>
#include <optional>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "RealtimeProbe.h"
#include "support/BareXServer.h"

namespace
{
//==============================================================================
// Reporting

juce::String formatName;
int failures = 0;
const bool verbose = juce::SystemStats::getEnvironmentVariable ("LUNAVERE_HOSTCHECK_VERBOSE", {}).isNotEmpty();

void Report (bool ok, const juce::String& what, const juce::String& detail = {})
{
    if (! ok)
        ++failures;
    std::printf ("[%s] %s %s%s\n", formatName.toRawUTF8(), ok ? "PASS" : "FAIL", what.toRawUTF8(),
                 detail.isEmpty() ? "" : (" -- " + detail).toRawUTF8());
    std::fflush (stdout);
}

void Note (const juce::String& what)
{
    std::printf ("[%s] NOTE %s\n", formatName.toRawUTF8(), what.toRawUTF8());
    std::fflush (stdout);
}

//==============================================================================
// The plug-in as the host sees it

const char* const kParameterNames[] = {
    "Cmp: Compression Amount", "Cmp: Auto Threshold", "Cmp: Bypass",
    "Dly: Mode", "Dly: BPM Sync", "Dly: Delay Length (synced)", "Dly: Delay Length (unsynced)",
    "Dly: Stereo Width", "Dly: High Pass Cutoff (Hz)", "Dly: Wet Level", "Dly: Bypass",
    "Mbd: Bypass", "Phs: Mode", "Phs: Bypass", "Rvb: Bypass", "Vsc: Processing",
    "Main: Parameter 1", "Main: Parameter 2", "Main: Parameter 3", "Main: Output Trim",
    "Main: Scene Select", "Main: Soft Mode",
};
constexpr int kNumParameters = 22;

// Output never legitimately exceeds this (+18 dBFS) for inputs that peak below 0.5: the chain ends
// in compressors, and the trim adds at most 12 dB.
constexpr float kOutputBound = 8.0f;

struct Host
{
    juce::AudioPluginFormatManager formats;
    juce::AudioPluginFormat* format = nullptr;
    juce::PluginDescription description;
    juce::String bundle;

    std::unique_ptr<juce::AudioPluginInstance> Create (double sampleRate = 48000.0, int blockSize = 512) const
    {
        juce::String error;
        auto instance = formats.createPluginInstance (description, sampleRate, blockSize, error);
        if (instance == nullptr)
            Report (false, "instantiate", error);
        return instance;
    }
};

/** The plug-in's own 22 parameters, in host order, leaving out what the format adds (the VST3
    wrapper's bypass parameter). */
std::vector<juce::AudioProcessorParameter*> OwnParameters (juce::AudioPluginInstance& instance)
{
    std::vector<juce::AudioProcessorParameter*> result;
    for (auto* p : instance.getParameters())
        if (p != instance.getBypassParameter())
            result.push_back (p);
    return result;
}

juce::AudioProcessorParameter* FindParameter (juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (auto* p : OwnParameters (instance))
        if (p->getName (100) == name)
            return p;
    return nullptr;
}

/** Sets a choice parameter (given by name) to index `index` of `numChoices`. */
void SetChoice (juce::AudioPluginInstance& instance, const juce::String& name, int index, int numChoices)
{
    if (auto* p = FindParameter (instance, name))
        p->setValueNotifyingHost (static_cast<float> (index) / static_cast<float> (numChoices - 1));
}

/** Number of values a stepped parameter of the plug-in can take (0 for continuous ones). */
int StepsOf (juce::AudioProcessorParameter& p)
{
    const auto name = p.getName (100);
    if (name == "Dly: Delay Length (synced)")
        return 8;
    if (name == "Dly: Mode")
        return 4;
    if (name.endsWith ("Bypass") || name == "Cmp: Auto Threshold" || name == "Dly: BPM Sync" || name == "Phs: Mode"
        || name == "Vsc: Processing" || name == "Main: Scene Select" || name == "Main: Soft Mode")
        return 2;
    return 0;
}

std::vector<float> Snapshot (juce::AudioPluginInstance& instance)
{
    std::vector<float> values;
    for (auto* p : OwnParameters (instance))
        values.push_back (p->getValue());
    return values;
}

/** Names of the parameters whose values differ by more than `tolerance`. */
juce::String Differences (juce::AudioPluginInstance& instance, const std::vector<float>& a, const std::vector<float>& b,
                          float tolerance = 1.0e-4f)
{
    juce::StringArray differing;
    const auto params = OwnParameters (instance);
    if (a.size() != b.size())
        return "parameter count " + juce::String ((int) a.size()) + " vs " + juce::String ((int) b.size());
    for (size_t i = 0; i < a.size(); ++i)
        if (std::abs (a[i] - b[i]) > tolerance)
            differing.add (params[i]->getName (100) + " " + juce::String (a[i], 4) + " vs " + juce::String (b[i], 4));
    return differing.joinIntoString ("; ");
}

//==============================================================================
// Audio

/** A test input: one second of tone and noise, half a second of silence, repeating; peaks below 0.5. */
struct TestSignal
{
    explicit TestSignal (double rate, int seed = 42) : sampleRate (rate), random (seed) {}

    void Fill (juce::AudioBuffer<float>& buffer, int numSamples)
    {
        for (int i = 0; i < numSamples; ++i, ++position)
        {
            const auto t = static_cast<double> (position) / sampleRate;
            const auto sounding = std::fmod (t, 1.5) < 1.0;
            const auto noise = random.nextFloat() * 2.0f - 1.0f;
            const auto left = sounding ? 0.25f * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t)) + 0.15f * noise : 0.0f;
            const auto right = sounding ? 0.25f * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * 330.0 * t)) - 0.15f * noise : 0.0f;
            buffer.setSample (0, i, left);
            if (buffer.getNumChannels() > 1)
                buffer.setSample (1, i, right);
        }
    }

    double sampleRate;
    juce::Random random;
    juce::int64 position = 0;
};

struct OutputStats
{
    long samples = 0;
    long nonFinite = 0;
    float peak = 0.0f;

    void Take (const juce::AudioBuffer<float>& buffer, int numSamples, int numChannels = 2)
    {
        for (int ch = 0; ch < std::min (numChannels, buffer.getNumChannels()); ++ch)
        {
            const auto* x = buffer.getReadPointer (ch);
            for (int i = 0; i < numSamples; ++i)
            {
                if (! std::isfinite (x[i]))
                    ++nonFinite;
                else
                    peak = std::max (peak, std::abs (x[i]));
            }
        }
        samples += numSamples;
    }

    void Merge (const OutputStats& other)
    {
        samples += other.samples;
        nonFinite += other.nonFinite;
        peak = std::max (peak, other.peak);
    }

    bool Ok() const { return nonFinite == 0 && peak <= kOutputBound; }

    juce::String Describe() const
    {
        return juce::String (samples) + " frames, peak " + juce::String (peak, 3) + ", non-finite samples "
             + juce::String (nonFinite);
    }
};

/** Processes one block of `numSamples` from `signal` into `buffer` (which must be large enough). */
void ProcessBlock (juce::AudioPluginInstance& instance, juce::AudioBuffer<float>& buffer, int numSamples,
                   TestSignal& signal, OutputStats& stats)
{
    juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), numSamples);
    signal.Fill (view, numSamples);
    juce::MidiBuffer midi;
    instance.processBlock (view, midi);
    stats.Take (view, numSamples);
}

//==============================================================================
// Sections

bool Scan (Host& host)
{
    juce::OwnedArray<juce::PluginDescription> found;
    host.format->findAllTypesForFile (found, host.bundle);
    if (found.isEmpty() && formatName == "LV2")
        host.format->findAllTypesForFile (found, "urn:lunavere:lunavere");
    Report (found.size() == 1, "scan finds one plug-in in " + host.bundle, juce::String (found.size()) + " found");
    if (found.isEmpty())
        return false;
    host.description = *found[0];
    Report (host.description.name == "Lunavere", "scanned name is Lunavere", host.description.name);
    Report (! host.description.isInstrument, "scanned as an effect, not an instrument");
    return true;
}

void CheckIdentity (Host& host)
{
    auto instance = host.Create();
    if (instance == nullptr)
        return;

    Report (instance->getName() == "Lunavere", "instance name", instance->getName());
    // The VST3 validator fails a program list whose program has no name, and hosts show an empty
    // entry in their preset menus. (JUCE's LV2 host lists no programs: nothing to name there.)
    if (instance->getNumPrograms() > 0)
        Report (instance->getNumPrograms() == 1 && instance->getProgramName (0).isNotEmpty(), "one program, with a name",
                juce::String (instance->getNumPrograms()) + " program(s), the first named " + instance->getProgramName (0).quoted());

    const auto params = OwnParameters (*instance);
    Report ((int) params.size() == kNumParameters, "22 parameters of its own",
            juce::String ((int) params.size()) + " (format adds " + juce::String (instance->getParameters().size() - (int) params.size()) + ")");
    juce::StringArray wrong;
    if (formatName == "LV2")
    {
        // JUCE's LV2 host lists the parameters in its own order (by URI), so only the names count.
        juce::StringArray names;
        for (auto* p : params)
            names.add (p->getName (100));
        for (const auto* expected : kParameterNames)
            if (! names.contains (expected))
                wrong.add (juce::String ("missing '") + expected + "'");
        Report (wrong.isEmpty(), "parameter names (LV2 hosts choose their own order)", wrong.joinIntoString ("; "));
    }
    else
    {
        for (int i = 0; i < std::min<int> (kNumParameters, (int) params.size()); ++i)
            if (params[(size_t) i]->getName (100) != kParameterNames[i])
                wrong.add (juce::String (i) + ": '" + params[(size_t) i]->getName (100) + "' expected '" + kParameterNames[i] + "'");
        Report (wrong.isEmpty(), "parameter names in host order", wrong.joinIntoString ("; "));
    }

    const auto layoutOf = [] (juce::AudioChannelSet in, juce::AudioChannelSet out) {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (in);
        layout.outputBuses.add (out);
        return layout;
    };
    using Set = juce::AudioChannelSet;
    Report (instance->checkBusesLayoutSupported (layoutOf (Set::stereo(), Set::stereo())), "stereo in / stereo out accepted");
    const auto monoIn = instance->checkBusesLayoutSupported (layoutOf (Set::mono(), Set::stereo()));
    if (formatName == "LV2")
        Note (juce::String ("mono in / stereo out ") + (monoIn ? "accepted" : "not offered") + " (LV2 ports are fixed at plug-in build time)");
    else
        Report (monoIn, "mono in / stereo out accepted");
    Report (! instance->checkBusesLayoutSupported (layoutOf (Set::stereo(), Set::mono())), "stereo in / mono out refused");
    Report (! instance->checkBusesLayoutSupported (layoutOf (Set::mono(), Set::mono())), "mono in / mono out refused");
    Report (! instance->checkBusesLayoutSupported (layoutOf (Set::stereo(), Set::create5point1())), "stereo in / 5.1 out refused");

    instance->prepareToPlay (48000.0, 512);
    Report (instance->getLatencySamples() == 0, "zero latency", juce::String (instance->getLatencySamples()) + " samples");
    const auto tail = instance->getTailLengthSeconds();
    if (formatName == "LV2")
        Note ("tail as reported through LV2: " + juce::String (tail) + " s (JUCE's LV2 host does not read tails)");
    else
        Report (tail > 0.0 && std::isfinite (tail) && tail <= 60.0, "tail is positive, finite and at most 60 s",
                juce::String (tail) + " s");

    // Mono in, stereo out, processed.
    instance->releaseResources();
    if (monoIn)
    {
        const auto applied = instance->setBusesLayout (layoutOf (Set::mono(), Set::stereo()));
        Report (applied, "mono in / stereo out layout applied");
        if (! applied)
            return;
        instance->prepareToPlay (48000.0, 512);
        juce::AudioBuffer<float> buffer (2, 512);
        TestSignal signal (48000.0);
        OutputStats stats;
        float rightEnergy = 0.0f;
        for (int b = 0; b < 200; ++b)
        {
            ProcessBlock (*instance, buffer, 512, signal, stats);
            rightEnergy += buffer.getMagnitude (1, 0, 512);
        }
        Report (stats.Ok() && rightEnergy > 0.0f, "mono in / stereo out processes, right channel sounds", stats.Describe());
    }
    instance->releaseResources();
}

struct BlockPattern
{
    const char* name;
    int announced;              // block size given to prepareToPlay
    std::vector<int> sizes;     // sizes sent, cycling; empty = random 1..announced
    double seconds;
};

void CheckRatesAndBlocks (Host& host)
{
    std::vector<double> rates { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 };
    if (const auto only = juce::SystemStats::getEnvironmentVariable ("LUNAVERE_HOSTCHECK_RATES", {}); only.isNotEmpty())
    {
        rates.clear();
        for (const auto& rate : juce::StringArray::fromTokens (only, ",", {}))
            rates.push_back (rate.getDoubleValue());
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

            if (verbose)
                Note ("running " + juce::String (rate, 0) + " Hz, " + pattern.name);
            instance->prepareToPlay (rate, pattern.announced);
            juce::AudioBuffer<float> buffer (2, 4096);
            TestSignal signal (rate, run);
            OutputStats stats;
            const auto total = static_cast<long> (pattern.seconds * rate);
            for (size_t k = 0; stats.samples < total; ++k)
            {
                const auto n = pattern.sizes.empty() ? 1 + random.nextInt (pattern.announced)
                                                     : pattern.sizes[k % pattern.sizes.size()];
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
    instance->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    TestSignal signal (48000.0);
    OutputStats stats;
    float energy = 0.0f;
    for (int b = 0; b < 400; ++b)
    {
        ProcessBlock (*instance, buffer, 512, signal, stats);
        energy += buffer.getRMSLevel (0, 0, 512);
    }
    Report (stats.Ok() && energy > 0.0f, "released and prepared again: processes and sounds", stats.Describe());
}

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

/** A VST3 state blob as JUCE's VST3 host writes it, carrying `componentState` as the plug-in's own
    state: lets a test hand the plug-in arbitrary bytes. */
juce::MemoryBlock WrapAsVst3HostState (const juce::MemoryBlock& componentState)
{
    juce::XmlElement state ("VST3PluginState");
    state.createNewChildElement ("IComponent")->addTextElement (componentState.toBase64Encoding());
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (state, blob);
    return blob;
}

/** The plug-in's own state blob inside a host state written by JUCE's VST3 host. */
juce::MemoryBlock UnwrapVst3HostState (const juce::MemoryBlock& hostState)
{
    juce::MemoryBlock inner;
    if (const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
        if (auto* component = xml->getChildByName ("IComponent"))
            inner.fromBase64Encoding (component->getAllSubText());
    return inner;
}

juce::MemoryBlock RandomBytes (size_t size, juce::Random& random)
{
    juce::MemoryBlock block (size);
    for (size_t i = 0; i < size; ++i)
        block[i] = static_cast<char> (random.nextInt (256));
    return block;
}

void CheckState (Host& host)
{
    auto source = host.Create();
    auto target = host.Create();
    if (source == nullptr || target == nullptr)
        return;
    for (auto* instance : { source.get(), target.get() })
        instance->prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    TestSignal signal (48000.0);
    OutputStats stats;

    // Away from every default, so a restore that does nothing cannot pass.
    juce::Random random (21);
    for (auto* p : OwnParameters (*source))
    {
        const auto defaultValue = p->getDefaultValue();
        auto value = std::fmod (defaultValue + 0.25f + 0.5f * random.nextFloat(), 1.0f);
        // Stepped parameters (switches, choices, the synced delay length) get a value on their
        // grid; LV2 does not tell the host every grid, so the plug-in's own are listed here.
        if (const auto steps = StepsOf (*p); steps > 1)
            value = std::round (value * static_cast<float> (steps - 1)) / static_cast<float> (steps - 1);
        if (std::abs (value - defaultValue) < 1.0e-3f)
            value = defaultValue < 0.5f ? 1.0f : 0.0f;
        p->setValueNotifyingHost (value);
    }
    ProcessBlock (*source, buffer, 512, signal, stats);

    juce::MemoryBlock saved;
    source->getStateInformation (saved);
    Report (saved.getSize() > 0, "state saved", juce::String ((int) saved.getSize()) + " bytes");

    target->setStateInformation (saved.getData(), (int) saved.getSize());
    ProcessBlock (*target, buffer, 512, signal, stats);
    const auto expected = Snapshot (*source);
    const auto restored = Snapshot (*target);
    const auto differences = Differences (*target, expected, restored);
    Report (differences.isEmpty(), "restored into a new instance: every parameter equal", differences);

    // Bad blobs: none may change anything or stop the audio.
    std::vector<std::pair<juce::String, juce::MemoryBlock>> bad;
    bad.push_back ({ "empty", {} });
    bad.push_back ({ "one zero byte", juce::MemoryBlock (1, true) });
    bad.push_back ({ "1 KiB of random bytes", RandomBytes (1024, random) });
    bad.push_back ({ "16 MiB of random bytes", RandomBytes (16 << 20, random) });
    for (auto fraction : { 0.1, 0.5, 0.9, 0.99 })
        bad.push_back ({ "host state truncated to " + juce::String (fraction * 100.0) + "%",
                         juce::MemoryBlock (saved.getData(), (size_t) (saved.getSize() * fraction)) });

    if (formatName == "VST3")
    {
        // The same faults one level down, in the plug-in's own blob inside a well-formed host state.
        const auto inner = UnwrapVst3HostState (saved);
        Report (inner.getSize() > 8, "plug-in blob found inside the VST3 host state", juce::String ((int) inner.getSize()) + " bytes");
        bad.push_back ({ "plug-in blob empty", WrapAsVst3HostState ({}) });
        bad.push_back ({ "plug-in blob random", WrapAsVst3HostState (RandomBytes (4096, random)) });
        bad.push_back ({ "plug-in blob 16 MiB random", WrapAsVst3HostState (RandomBytes (16 << 20, random)) });
        for (auto fraction : { 0.05, 0.3, 0.6, 0.95 })
            bad.push_back ({ "plug-in blob truncated to " + juce::String (fraction * 100.0) + "%",
                             WrapAsVst3HostState (juce::MemoryBlock (inner.getData(), (size_t) (inner.getSize() * fraction))) });
        juce::MemoryBlock lying (inner);
        if (lying.getSize() > 8)
        {
            const juce::uint32 hugeLength = 0x7fffffff;
            lying.copyFrom (&hugeLength, 4, 4); // header claims 2 GiB of XML
            bad.push_back ({ "plug-in blob with a length field of 2 GiB", WrapAsVst3HostState (lying) });
        }
        auto text = juce::String::fromUTF8 (static_cast<const char*> (inner.getData()) + 8, (int) inner.getSize() - 9);
        const auto nanText = text.replace ("value=\"1.0\"", "value=\"nan\"").replace ("value=\"0.0\"", "value=\"inf\"");
        juce::MemoryBlock nanBlob;
        if (const auto xml = juce::parseXML (nanText))
            juce::AudioProcessor::copyXmlToBinary (*xml, nanBlob);
        if (nanText != text && nanBlob.getSize() > 0)
            bad.push_back ({ "plug-in blob with nan and inf values", WrapAsVst3HostState (nanBlob) });
    }

    juce::StringArray changed;
    for (const auto& [name, blob] : bad)
    {
        const auto before = Snapshot (*target);
        target->setStateInformation (blob.getData(), (int) blob.getSize());
        ProcessBlock (*target, buffer, 512, signal, stats);
        if (const auto diff = Differences (*target, before, Snapshot (*target)); diff.isNotEmpty())
            changed.add (name + ": " + diff);
    }
    Report (changed.isEmpty(), juce::String ((int) bad.size()) + " bad blobs (garbage, truncated, huge, empty) change nothing",
            changed.joinIntoString (" | "));
    Report (stats.Ok(), "audio around the state calls finite and bounded", stats.Describe());
}

void CheckEditor (Host& host)
{
    auto instance = host.Create();
    if (instance == nullptr)
        return;
    instance->prepareToPlay (48000.0, 512);
    if (! instance->hasEditor())
    {
        Report (false, "plug-in has an editor");
        return;
    }

    std::atomic<bool> done { false };
    OutputStats stats;
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 512);
        TestSignal signal (48000.0);
        while (! done.load())
        {
            ProcessBlock (*instance, buffer, 512, signal, stats);
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    });

    const std::pair<int, int> sizes[] = { { 864, 486 }, { 1080, 608 }, { 1348, 758 } };
    int opened = 0;
    juce::StringArray problems;
    for (int round = 0; round < 20; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        if (editor == nullptr)
        {
            problems.add ("round " + juce::String (round) + ": no editor");
            continue;
        }
        ++opened;
        if (instance->getActiveEditor() != editor.get())
            problems.add ("round " + juce::String (round) + ": active editor is not the one created");

        juce::DocumentWindow window ("Lunavere host check", juce::Colours::black, 0, true);
        // JUCE's own title bar: a native one asks the window manager for atoms that a bare X
        // server (Xvfb without a window manager) does not have.
        window.setUsingNativeTitleBar (false);
        window.setContentNonOwned (editor.get(), true);
        window.setVisible (true);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (60);
        for (const auto& [w, h] : sizes)
        {
            editor->setSize (w, h);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (40);
        }
        // Hidden first, and the X events of the last resize handled while the editor still
        // exists: JUCE's XEmbedComponent (which the host side uses to show the plug-in's window)
        // answers a ConfigureNotify with MessageManager::callAsync capturing a raw `this`, so an
        // editor deleted with such a message pending is used after it is freed, in the host.
        window.setVisible (false);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (80);
        window.clearContentComponent();
        editor.reset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        if (instance->getActiveEditor() != nullptr)
            problems.add ("round " + juce::String (round) + ": editor still registered after closing");
    }
    done = true;
    audio.join();

    Report (opened == 20 && problems.isEmpty(), "editor opened, resized to 864x486, 1080x608, 1348x758 and closed 20 times",
            juce::String (opened) + " opened; " + problems.joinIntoString ("; "));
    Report (stats.Ok() && stats.samples > 0, "audio processed meanwhile on another thread: finite and bounded", stats.Describe());
    instance->releaseResources();
}

void CheckInstanceChurn (Host& host)
{
    OutputStats sequential;
    int created = 0;
    for (int i = 0; i < 50; ++i)
    {
        auto instance = host.Create (48000.0, 256);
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
    std::vector<OutputStats> stats (instances.size());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < instances.size(); ++i)
    {
        instances[i]->prepareToPlay (48000.0, 512);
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
    for (auto& t : threads)
        t.join();
    OutputStats parallel;
    for (const auto& s : stats)
        parallel.Merge (s);
    Report ((int) instances.size() == kParallel && parallel.Ok(), "8 instances processing at once on 8 threads",
            juce::String ((int) instances.size()) + " instances; " + parallel.Describe());
    instances.clear();
}

struct PhaseResult
{
    RealtimeProbe::Counts counts;
    int blocks = 0;
    OutputStats stats;
    std::vector<std::string> allocationStacks, lockStacks;
};

//==============================================================================
// The hosted plug-in must sound like the chain itself: the same input and settings through
// lunavere-render (our offline host, which links the chain directly) give the reference. With the
// reverb bypassed the chain is deterministic and the two must agree sample for sample; with it on
// (its line lengths are drawn anew by every instance) the levels must agree. A plug-in that
// passed its input through, or a gain fault, fails here.

/** Parameter ID of the render tool and display name of the hosted parameter, with the value in
    its own units and the normalised value a host sends. */
struct AudioSetting
{
    const char* id;
    const char* name;
    const char* text;
    float normalised;
};

struct AudioCase
{
    const char* what;
    std::vector<AudioSetting> settings;
    bool exact;
};

constexpr int kAudioBlock = 512;
// Every instance draws its own reverb line lengths; over 12 seeds the level of this input varied
// by 3 dB from one draw to the next. Twice that still fails a gain fault of a few dB and more.
constexpr double kReverbLevelSpreadDb = 6.0;
// Measured: defaults 0.2 dB above the input, the "garden of eden" case with -6 dB trim 5.4 below.
constexpr double kLevelBelowInputDb = 12.0, kLevelAboveInputDb = 6.0;
constexpr double kAudioRate = 48000.0;

juce::AudioBuffer<float> MakeTestInput (int numSamples)
{
    juce::AudioBuffer<float> input (2, numSamples);
    TestSignal signal (kAudioRate, 5);
    signal.Fill (input, numSamples);
    return input;
}

bool WriteWav (const juce::File& file, const juce::AudioBuffer<float>& audio)
{
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
        return false;
    juce::WavAudioFormat wav; // 32 bits: IEEE float samples, so the input reaches both hosts unchanged
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), kAudioRate, 2, 32, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release(); // the writer owns it now
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()) && writer->flush();
}

std::optional<juce::AudioBuffer<float>> ReadWav (const juce::File& file)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        return std::nullopt;
    juce::AudioBuffer<float> audio (2, static_cast<int> (reader->lengthInSamples));
    if (! reader->read (&audio, 0, audio.getNumSamples(), 0, true, true))
        return std::nullopt;
    return audio;
}

double RmsDb (const juce::AudioBuffer<float>& audio, int start)
{
    double sum = 0.0;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = start; i < audio.getNumSamples(); ++i)
            sum += static_cast<double> (audio.getSample (ch, i)) * audio.getSample (ch, i);
    return 10.0 * std::log10 (std::max (1.0e-30, sum / (2.0 * (audio.getNumSamples() - start))));
}

void CheckAudio (Host& host)
{
    const juce::File render (juce::SystemStats::getEnvironmentVariable ("LUNAVERE_RENDER", {}));
    if (! render.existsAsFile())
    {
        Report (false, "audio: the in-process reference renderer (LUNAVERE_RENDER) is missing", render.getFullPathName());
        return;
    }
    const auto folder = juce::File::createTempFile ("lunavere-hostcheck-audio");
    folder.createDirectory();
    const auto input = MakeTestInput (kAudioBlock * 375); // 4 s
    const auto inputFile = folder.getChildFile ("input.wav");
    if (! WriteWav (inputFile, input))
    {
        Report (false, "audio: cannot write the test input", inputFile.getFullPathName());
        folder.deleteRecursively();
        return;
    }

    const AudioCase cases[] = {
        { "defaults without the reverb", { { "r_bypass", "Rvb: Bypass", "1", 1.0f } }, true },
        { "garden of eden, Ping-Pong, soft mode, trim -6 dB, macros moved, without the reverb",
          { { "r_bypass", "Rvb: Bypass", "1", 1.0f }, { "scene_select", "Main: Scene Select", "1", 1.0f },
            { "d_mode", "Dly: Mode", "3", 1.0f }, { "soft_mode", "Main: Soft Mode", "1", 1.0f },
            { "trim", "Main: Output Trim", "-6", 0.25f }, { "main_1", "Main: Parameter 1", "0.25", 0.25f },
            { "main_2", "Main: Parameter 2", "0.75", 0.75f }, { "p_mode", "Phs: Mode", "1", 1.0f } },
          true },
        { "defaults with the reverb (level)", {}, false },
    };

    for (const auto& c : cases)
    {
        // The reference.
        juce::StringArray arguments { render.getFullPathName(), "--tempo", "0", "--block", juce::String (kAudioBlock),
                                      "--tail", "0", "--bits", "32" };
        for (const auto& setting : c.settings)
            arguments.addArray ({ "--set", juce::String (setting.id) + "=" + setting.text });
        const auto referenceFile = folder.getChildFile ("reference.wav");
        arguments.addArray ({ inputFile.getFullPathName(), referenceFile.getFullPathName() });
        juce::ChildProcess child;
        const auto started = child.start (arguments);
        const auto output = started ? child.readAllProcessOutput() : juce::String();
        const auto reference = started && child.getExitCode() == 0 ? ReadWav (referenceFile) : std::nullopt;
        if (! reference || reference->getNumSamples() != input.getNumSamples())
        {
            Report (false, juce::String ("audio, ") + c.what + ": no reference render", output.trim());
            continue;
        }

        // The hosted plug-in, offline like the renderer, in blocks of the same size.
        auto instance = host.Create (kAudioRate, kAudioBlock);
        if (instance == nullptr)
            continue;
        bool allSet = true;
        for (const auto& setting : c.settings)
        {
            if (auto* p = FindParameter (*instance, setting.name))
                p->setValueNotifyingHost (setting.normalised);
            else
                allSet = false;
        }
        instance->setNonRealtime (true);
        instance->prepareToPlay (kAudioRate, kAudioBlock);
        juce::AudioBuffer<float> hosted (input);
        juce::MidiBuffer midi;
        for (int start = 0; start < hosted.getNumSamples(); start += kAudioBlock)
        {
            juce::AudioBuffer<float> block (hosted.getArrayOfWritePointers(), 2, start, kAudioBlock);
            instance->processBlock (block, midi);
        }
        instance->releaseResources();

        const auto inputDb = RmsDb (input, 0);
        const auto referenceDb = RmsDb (*reference, kAudioBlock * 100);
        const auto hostedDb = RmsDb (hosted, kAudioBlock * 100);
        float largestDifference = 0.0f, differenceFromInput = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < hosted.getNumSamples(); ++i)
            {
                largestDifference = std::max (largestDifference, std::abs (hosted.getSample (ch, i) - reference->getSample (ch, i)));
                differenceFromInput = std::max (differenceFromInput, std::abs (hosted.getSample (ch, i) - input.getSample (ch, i)));
            }
        const auto detail = "hosted " + juce::String (hostedDb, 2) + " dB RMS, in-process " + juce::String (referenceDb, 2)
                          + " dB, input " + juce::String (inputDb, 2) + " dB; largest sample difference "
                          + juce::String (largestDifference, 9) + ", from the input " + juce::String (differenceFromInput, 3);
        const auto processed = differenceFromInput > 0.01f; // not a pass-through
        // The chain's compressors hold this input near its own level (the trim here moves it
        // down by 6 dB at most): a gain fault shared by both renders still fails here.
        const auto plausible = hostedDb > inputDb - kLevelBelowInputDb && hostedDb < inputDb + kLevelAboveInputDb;
        const auto ok = allSet && processed && plausible
                     && (c.exact ? largestDifference <= 1.0e-6f : std::abs (hostedDb - referenceDb) <= kReverbLevelSpreadDb);
        Report (ok, juce::String ("audio, ") + c.what + (c.exact ? ": the same samples as in-process" : ": the same level as in-process"),
                (allSet ? "" : "a parameter was not found; ") + detail);
    }
    folder.deleteRecursively();
}

void CheckRealtimeSafety (Host& host)
{
    auto instance = host.Create();
    if (instance == nullptr)
        return;
    const auto located = RealtimeProbe::LocatePlugin (formatName == "LV2" ? "libLunavere.so" : "Lunavere.so");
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
        if (! ok || verbose)
        {
            for (const auto& stack : r.allocationStacks)
                std::printf ("    allocation at:\n%s", stack.c_str());
            for (const auto& stack : r.lockStacks)
                std::printf ("    mutex lock at:\n%s", stack.c_str());
        }
    };
    judge ("steady processing", steady, 0, true);
    judge ("every parameter but the delay mode automated every block", automated, 0, false);
    judge ("delay mode changed every 50 blocks (at most one allocation per tap added: " + juce::String (tapsAdded) + ")",
           modeChanges, tapsAdded, false);

    instance->releaseResources();
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 3 || (juce::String (argv[1]) != "VST3" && juce::String (argv[1]) != "LV2"))
    {
        std::fprintf (stderr, "usage: lunavere-hostcheck VST3|LV2 BUNDLE [identity|rates|fuzz|audio|state|editor|churn|realtime]...\n");
        return 2;
    }
    formatName = argv[1];

    CreateWindowManagerAtoms(); // for the editor check under a bare Xvfb
    juce::ScopedJuceInitialiser_GUI juce;
    Host host;
    host.formats.addDefaultFormats();
    for (auto* f : host.formats.getFormats())
        if (f->getName() == formatName)
            host.format = f;
    std::error_code error;
    const auto canonical = std::filesystem::weakly_canonical (std::filesystem::absolute (argv[2]), error);
    host.bundle = juce::String (canonical.string());
    if (host.format == nullptr || ! juce::File (host.bundle).exists())
    {
        std::fprintf (stderr, "lunavere-hostcheck: no %s hosting or no bundle at %s\n", argv[1], host.bundle.toRawUTF8());
        return 2;
    }

    juce::StringArray sections;
    for (int i = 3; i < argc; ++i)
        sections.add (argv[i]);
    const auto wanted = [&] (const char* name) { return sections.isEmpty() || sections.contains (name); };

    const auto started = std::chrono::steady_clock::now();
    if (Scan (host))
    {
        const std::pair<const char*, void (*) (Host&)> all[] = {
            { "identity", CheckIdentity }, { "rates", CheckRatesAndBlocks }, { "fuzz", CheckParameterFuzzing },
            { "audio", CheckAudio },       { "state", CheckState },         { "editor", CheckEditor },
            { "churn", CheckInstanceChurn }, { "realtime", CheckRealtimeSafety },
        };
        for (const auto& name : sections)
            if (std::none_of (std::begin (all), std::end (all), [&] (const auto& entry) { return name == entry.first; }))
                Report (false, "unknown section " + name.quoted(), "sections: identity rates fuzz audio state editor churn realtime");
        for (const auto& [name, check] : all)
            if (wanted (name))
            {
                const auto t0 = std::chrono::steady_clock::now();
                check (host);
                Note (juce::String (name) + " took " + juce::String (std::chrono::duration<double> (std::chrono::steady_clock::now() - t0).count(), 1) + " s");
            }
    }

    const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    std::printf ("[%s] %s: %d failure(s) in %.1f s\n", formatName.toRawUTF8(), failures == 0 ? "OK" : "FAILED", failures, seconds);
    return failures == 0 ? 0 : 1;
}
