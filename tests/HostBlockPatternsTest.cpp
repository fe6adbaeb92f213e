// The whole chain under the sample rates and block patterns hosts use: tiny, odd, random and
// larger-than-announced blocks, re-prepared between rates. The same sweep runs on the built
// bundles in lunavere-hostcheck; here it also runs under the sanitizers (`make asan`).

#include <gtest/gtest.h>

#include <cmath>

#include "processor/PluginProcessor.h"
#include "support/ProcessorHarness.h"

namespace
{
// One way a host may behave: the block size it promises in prepareToPlay and the sizes it then
// really sends.
struct Pattern
{
    const char* name;
    int announced;
    std::vector<int> sizes; // cycled; empty = random 1..announced
};

const Pattern kPatterns[] = {
    { "fixed 7", 512, { 7 } },
    { "fixed 4096", 4096, { 4096 } },
    { "odd sizes", 512, { 1, 13, 333, 97, 511 } },
    { "random sizes", 512, {} },
    { "larger than announced", 256, { 1000, 4096, 257 } },
};

class HostBlockPatterns : public ::testing::TestWithParam<double>
{
};
} // namespace

TEST_P (HostBlockPatterns, OutputIsFiniteAndBoundedInBothScenes)
{
    const auto sampleRate = GetParam();
    AudioPluginAudioProcessor processor;
    TestPlayHead playHead;
    processor.setPlayHead (&playHead);

    // The fixed seed repeats the same noise and the same random block sizes on every run, so a
    // failure can be reproduced.
    juce::Random random (5);
    // 4096 is the largest block in kPatterns. The views below borrow this memory without a bounds
    // check, so a pattern with a larger block needs a larger buffer here.
    juce::AudioBuffer<float> buffer (2, 4096);
    juce::MidiBuffer midi;
    int run = 0;
    for (const auto& pattern : kPatterns)
    {
        for (const int scene : { 0, 1 })
        {
            SCOPED_TRACE (std::string (pattern.name) + (scene == 0 ? ", okinawa sunset" : ", garden of eden"));
            SetParameter (processor, "scene_select", static_cast<float> (scene));
            // `run` goes up once per pattern and scene, so the delay mode steps 0, 1, 2, 3, 0 and
            // so on over the ten combinations. soft_mode reads it after the increment, which makes
            // it 1 in scene 0 and 0 in scene 1.
            SetParameter (processor, "d_mode", static_cast<float> (run++ % 4));
            SetParameter (processor, "soft_mode", static_cast<float> (run % 2));
            processor.prepareToPlay (sampleRate, pattern.announced);

            float peak = 0.0f;
            // Half a second of audio. The last block is not shortened, so a run may overshoot: at
            // 48 kHz, blocks of 4096 give 24576 samples instead of 24000.
            const auto total = static_cast<int> (0.5 * sampleRate);
            for (int done = 0, k = 0; done < total; ++k)
            {
                // nextInt excludes its upper bound, so adding 1 gives sizes from 1 to `announced`
                // inclusive and never an empty block.
                const auto n = pattern.sizes.empty() ? 1 + random.nextInt (pattern.announced)
                                                     : pattern.sizes[static_cast<size_t> (k) % pattern.sizes.size()];
                juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, n);
                for (int i = 0; i < n; ++i)
                {
                    // Time counts from the start of the run, not of the block, so the sine stays
                    // continuous across block borders of any size.
                    const auto t = static_cast<double> (done + i) / sampleRate;
                    view.setSample (0, i, 0.25f * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t)));
                    view.setSample (1, i, 0.2f * (2.0f * random.nextFloat() - 1.0f));
                }
                processor.processBlock (view, midi);
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < n; ++i)
                    {
                        const auto x = view.getSample (ch, i);
                        ASSERT_TRUE (std::isfinite (x)) << "sample " << done + i;
                        peak = std::max (peak, std::abs (x));
                    }
                done += n;
            }
            // Inputs peak at 0.45; the chain ends in compressors and a trim of 0 dB.
            EXPECT_LT (peak, 4.0f);
            // The same processor goes on to the next combination, so state left over from one run
            // would show up in the following one.
            processor.releaseResources();
        }
    }
}

// Test names may hold only letters, digits and underscores; the cast to int drops the decimal
// point, giving names such as "44100Hz".
INSTANTIATE_TEST_SUITE_P (CommonRates, HostBlockPatterns,
                          ::testing::Values (22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0),
                          [] (const auto& testInfo) { return std::to_string (static_cast<int> (testInfo.param)) + "Hz"; });
