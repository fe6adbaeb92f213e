// Saved states from damaged projects: whatever the bytes, restoring them must neither change the
// plug-in nor read outside the blob. The AddressSanitizer job (`make asan`) is what catches the
// out-of-bounds reads; in ordinary builds these tests check that nothing changes.

#include <gtest/gtest.h>

#include <cmath>

#include "processor/PluginProcessor.h"

namespace
{
juce::MemoryBlock Blob (const std::string& text)
{
    juce::MemoryBlock blob;
    const juce::uint32 magic = 0x21324356, length = static_cast<juce::uint32> (text.size());
    blob.append (&magic, 4);
    blob.append (&length, 4);
    blob.append (text.data(), text.size());
    blob.append ("", 1);
    return blob;
}

std::vector<float> Values (AudioPluginAudioProcessor& processor)
{
    std::vector<float> values;
    for (auto* p : processor.getParameters())
        values.push_back (p->getValue());
    return values;
}
} // namespace

TEST (SavedState, TextThatIsNotUtf8ChangesNothing)
{
    AudioPluginAudioProcessor processor;
    processor.getParameters()[0]->setValueNotifyingHost (0.9f);
    const auto before = Values (processor);

    // A byte that cannot start a UTF-8 sequence right before the end of the text: JUCE's XML
    // parser then reads past the end of its buffer (found by the state fuzzer).
    const std::string cases[] = {
        "<e>\xff",
        "<lnvr_state><lnvr_parameters>\xfe\xff",
        "<lnvr_state><lnvr_parameters><PARAM id=\"trim\" value=\"3\"/>\xc3",
    };
    for (const auto& text : cases)
    {
        const auto blob = Blob (text);
        processor.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
        EXPECT_EQ (Values (processor), before) << text;
    }
}

// Every seed of the state fuzzer, among them the reproducers of what it found (over-reads, an
// endless parse, number overflows): restored into a fresh instance, then audio processed. The
// parameters stay in range and the output finite.
TEST (SavedState, EveryFuzzSeedRestoresSafelyAndTheAudioStaysFinite)
{
    const juce::File corpus (LUNAVERE_FUZZ_CORPUS_DIR);
    const auto seeds = corpus.findChildFiles (juce::File::findFiles, false, "*.bin");
    ASSERT_GE (seeds.size(), 10);

    juce::Random random (3);
    for (const auto& seed : seeds)
    {
        SCOPED_TRACE (seed.getFileName().toStdString());
        juce::MemoryBlock blob;
        ASSERT_TRUE (seed.loadFileAsData (blob));

        AudioPluginAudioProcessor processor;
        processor.prepareToPlay (48000.0, 512);
        processor.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
        for (auto* p : processor.getParameters())
            EXPECT_TRUE (p->getValue() >= 0.0f && p->getValue() <= 1.0f) << p->getName (64);

        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        for (int block = 0; block < 20; ++block)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample (ch, i, random.nextFloat() * 0.5f - 0.25f);
            processor.processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i))) << "block " << block;
        }
    }
}
