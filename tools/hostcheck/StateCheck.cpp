#include "Checks.h"

#include "HostedProcessing.h"
#include "PluginParameters.h"
#include "Report.h"

#include <cmath>
#include <utility>
#include <vector>

namespace
{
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
} // namespace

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

    if (host.formatName == "VST3")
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
        // The next two edit the length in the blob's 8-byte header and the XML after it; a blob too
        // short for the header (failed above) has neither, and reading past it would crash here.
        if (inner.getSize() > 8)
        {
            juce::MemoryBlock lying (inner);
            const juce::uint32 hugeLength = 0x7fffffff;
            lying.copyFrom (&hugeLength, 4, 4); // header claims 2 GiB of XML
            bad.push_back ({ "plug-in blob with a length field of 2 GiB", WrapAsVst3HostState (lying) });

            auto text = juce::String::fromUTF8 (static_cast<const char*> (inner.getData()) + 8, (int) inner.getSize() - 9);
            const auto nanText = text.replace ("value=\"1.0\"", "value=\"nan\"").replace ("value=\"0.0\"", "value=\"inf\"");
            juce::MemoryBlock nanBlob;
            if (const auto xml = juce::parseXML (nanText))
                juce::AudioProcessor::copyXmlToBinary (*xml, nanBlob);
            if (nanText != text && nanBlob.getSize() > 0)
                bad.push_back ({ "plug-in blob with nan and inf values", WrapAsVst3HostState (nanBlob) });
        }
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
