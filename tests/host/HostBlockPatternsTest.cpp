// The whole chain under the sample rates and block patterns hosts use: tiny, odd, random and
// larger-than-announced blocks, re-prepared between settings, over every scene, delay mode and
// macro extreme. The block patterns run on the built bundles in lunavere-hostcheck too; here
// they also run under the sanitizers (`make asan`).

#include <gtest/gtest.h>

#include <cmath>

#include "processor/PluginProcessor.h"
#include "support/ProcessorHarness.h"

namespace
{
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

// Every scene, delay mode and macro extreme at every rate, each under one of the block patterns
// (re-prepared in between, as hosts do): music, then silence for the echoes and the reverb to
// ring out. Everything finite and bounded.
TEST_P (HostBlockPatterns, EverySceneModeAndMacroIsFiniteAndBounded)
{
    const auto sampleRate = GetParam();
    AudioPluginAudioProcessor processor;
    TestPlayHead playHead;
    processor.setPlayHead (&playHead);
    processor.setNonRealtime (true); // no gap flushes: the feedback paths keep everything they build up

    juce::Random random (5);
    juce::AudioBuffer<float> buffer (2, 4096);
    juce::MidiBuffer midi;
    size_t run = 0;
    for (const int scene : { 0, 1 })
        for (int mode = 0; mode < 4; ++mode)
            for (const float macro : { 0.0f, 0.5f, 1.0f })
            {
                const auto& pattern = kPatterns[run++ % std::size (kPatterns)];
                SCOPED_TRACE (testing::Message() << pattern.name << ", scene " << scene << ", delay mode " << mode << ", macros " << macro);
                SetParameter (processor, "scene_select", static_cast<float> (scene));
                SetParameter (processor, "d_mode", static_cast<float> (mode));
                SetParameter (processor, "soft_mode", static_cast<float> (run % 2));
                for (auto id : { "main_1", "main_2", "main_3" })
                    SetParameter (processor, id, macro);
                processor.prepareToPlay (sampleRate, pattern.announced);

                float peak = 0.0f;
                const auto music = static_cast<int> (1.5 * sampleRate);
                const auto total = music + static_cast<int> (1.0 * sampleRate);
                for (int done = 0, k = 0; done < total; ++k)
                {
                    const auto n = pattern.sizes.empty() ? 1 + random.nextInt (pattern.announced)
                                                         : pattern.sizes[static_cast<size_t> (k) % pattern.sizes.size()];
                    juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, n);
                    for (int i = 0; i < n; ++i)
                    {
                        const auto t = static_cast<double> (done + i) / sampleRate;
                        const auto sounding = done + i < music;
                        view.setSample (0, i,
                                        sounding ? 0.25f * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t))
                                                 : 0.0f);
                        view.setSample (1, i, sounding ? 0.2f * (2.0f * random.nextFloat() - 1.0f) : 0.0f);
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
                processor.releaseResources();
            }
}

INSTANTIATE_TEST_SUITE_P (CommonRates, HostBlockPatterns, ::testing::Values (22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0),
                          [] (const auto& testInfo) { return std::to_string (static_cast<int> (testInfo.param)) + "Hz"; });
