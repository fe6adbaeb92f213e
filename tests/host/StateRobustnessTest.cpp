// Saved states from damaged projects, as the state fuzzer found them: whatever the bytes,
// restoring them must neither break the plug-in nor read outside the blob. The AddressSanitizer
// job (`make asan`) is what catches the out-of-bounds reads. (The hand-made malformed blobs are a
// table in processor/StateTest.cpp.)

#include <gtest/gtest.h>

#include <cmath>

#include "processor/PluginProcessor.h"
#include "support/TestSignals.h"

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
            FillWithNoise (buffer, random, 0.25f);
            processor.processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i))) << "block " << block;
        }
    }
}
