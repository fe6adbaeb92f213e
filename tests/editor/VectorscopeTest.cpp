// The vectorscope: the ring from the audio thread, the dots it makes and how they fade, and the
// processor's feed (dry input, processed output, or the logo sound after a scene change).

#include <gtest/gtest.h>

#include <cmath>

#include "editor/VectorscopeComponent.h"
#include "editor/VectorscopeController.h"
#include "support/AllocationCounter.h"
#include "support/ProcessorHarness.h"
#include "processor/PluginProcessor.h"

namespace
{
juce::AudioBuffer<float> Stereo (int n, std::function<std::pair<float, float> (int)> sample)
{
    juce::AudioBuffer<float> buffer (2, n);
    for (int i = 0; i < n; ++i)
    {
        const auto [l, r] = sample (i);
        buffer.setSample (0, i, l);
        buffer.setSample (1, i, r);
    }
    return buffer;
}

/** The dots added since `before` (oldest first). */
std::vector<juce::Point<float>> NewestDots (const VectorscopeController& scope, int count)
{
    std::vector<juce::Point<float>> dots;
    for (int i = VectorscopeController::kHistorySize - count; i < VectorscopeController::kHistorySize; ++i)
        dots.push_back (scope.GetPoint (i));
    return dots;
}

struct Scope
{
    Scope()
    {
        controller.pointDensity = 0.05f;
        controller.scaleReference = &peak;
    }
    std::atomic<float> peak { 0.5f };
    VectorscopeController controller;
};
} // namespace

TEST (Vectorscope, IdenticalChannelsDrawAVerticalLineOppositeAHorizontalOne)
{
    Scope scope;
    scope.controller.WriteBuffer (Stereo (100,
                                          [] (int i) {
                                              float v = std::sin (0.1f * i) * 0.4f;
                                              return std::pair { v, v };
                                          }),
                                  100);
    const auto added = scope.controller.ReadPoints();
    ASSERT_GT (added, 0);
    for (const auto& dot : NewestDots (scope.controller, added))
        EXPECT_FLOAT_EQ (dot.x, 0.0f);

    scope.controller.WriteBuffer (Stereo (100,
                                          [] (int i) {
                                              float v = std::sin (0.1f * i + 0.3f) * 0.4f;
                                              return std::pair { v, -v };
                                          }),
                                  100);
    const auto opposite = scope.controller.ReadPoints();
    ASSERT_GT (opposite, 0);
    bool anySideways = false;
    for (const auto& dot : NewestDots (scope.controller, opposite))
    {
        EXPECT_FLOAT_EQ (dot.y, 0.0f);
        anySideways = anySideways || std::abs (dot.x) > 0.01f;
    }
    EXPECT_TRUE (anySideways);
}

TEST (Vectorscope, MonoSampleAtThePeakMapsToTwoTenthsOfTheHeight)
{
    Scope scope;
    scope.peak = 0.25f;
    scope.controller.WriteBuffer (Stereo (1, [] (int) { return std::pair { 0.25f, 0.25f }; }), 1);
    ASSERT_EQ (scope.controller.ReadPoints(), 1);
    // (l + r) / peak * 0.1 with l = r = peak.
    EXPECT_FLOAT_EQ (scope.controller.GetPoint (VectorscopeController::kHistorySize - 1).y, 0.2f);

    // A tiny published peak is floored at 0.001; without normalisation the fixed scale is 1/60.
    scope.peak = 0.0f;
    scope.controller.WriteBuffer (Stereo (1, [] (int) { return std::pair { 0.0005f, 0.0005f }; }), 1);
    scope.controller.ReadPoints();
    EXPECT_FLOAT_EQ (scope.controller.GetPoint (VectorscopeController::kHistorySize - 1).y, 0.1f);

    scope.controller.levelNormalisation = false;
    scope.controller.WriteBuffer (Stereo (1, [] (int) { return std::pair { 0.03f, 0.0f }; }), 1);
    scope.controller.ReadPoints();
    const auto dot = scope.controller.GetPoint (VectorscopeController::kHistorySize - 1);
    EXPECT_NEAR (dot.y, 0.03f * 60.0f * 0.1f, 1e-5f);
    EXPECT_NEAR (dot.x, -0.03f * 60.0f * 0.15f, 1e-5f);
}

TEST (Vectorscope, RingKeepsTheFirst127SamplesAndDropsTheRest)
{
    Scope scope;
    scope.controller.WriteBuffer (Stereo (300, [] (int i) { return std::pair { i * 0.001f, 0.0f }; }), 300);
    EXPECT_EQ (scope.controller.GetNumReady(), 127);
    scope.controller.WriteBuffer (Stereo (10, [] (int) { return std::pair { 1.0f, 1.0f }; }), 10); // full: dropped
    EXPECT_EQ (scope.controller.GetNumReady(), 127);

    const auto added = scope.controller.ReadPoints();
    EXPECT_EQ (scope.controller.GetNumReady(), 0); // all consumed, only some became dots
    EXPECT_GE (added, 10);
    EXPECT_LE (added, 20);
    // The dots come from the first samples (sample i has left = i / 1000): none from the dropped ones.
    for (const auto& dot : NewestDots (scope.controller, added))
        EXPECT_LT (-dot.x, 0.127f / 0.5f * 0.15f + 1e-6f);

    // Two reads with no writes in between leave the history unchanged.
    const auto before = scope.controller.points;
    EXPECT_EQ (scope.controller.ReadPoints(), 0);
    EXPECT_EQ (scope.controller.points, before);
}

TEST (Vectorscope, EachRunOfTheRingGetsItsOwnEvenlySpacedDots)
{
    // 100 samples read leave the ring's positions at 100 of its 128 slots: the next 60 samples
    // fill slots 100-127 and 0-31, two runs of 28 and 32 that each get ceil (L / 10) as step.
    Scope scope;
    scope.controller.WriteBuffer (Stereo (100, [] (int) { return std::pair { 0.0f, 0.0f }; }), 100);
    ASSERT_EQ (scope.controller.ReadPoints(), 10);

    scope.controller.WriteBuffer (Stereo (60, [] (int i) { return std::pair { i * 0.001f, 0.0f }; }), 60);
    std::vector<int> expected;
    for (int i = 0; i < 28; i += 3)
        expected.push_back (i);
    for (int i = 28; i < 60; i += 4)
        expected.push_back (i);
    ASSERT_EQ (scope.controller.ReadPoints(), static_cast<int> (expected.size()));

    const auto dots = NewestDots (scope.controller, static_cast<int> (expected.size()));
    for (size_t k = 0; k < expected.size(); ++k)
        EXPECT_NEAR (dots[k].x, -expected[k] * 0.001f / 0.5f * 0.15f, 1e-6f) << k; // (r - l) / peak * 0.15
}

TEST (Vectorscope, DotsFadeFromInvisibleToHalfOpaque)
{
    const std::pair<int, int> cases[] = { { 0, 0 }, { 2000, 2 }, { 3999, 127 }, { 1000, 0 }, { 3000, 23 } };
    for (const auto& [age, alpha] : cases)
        EXPECT_EQ (VectorscopeComponent::AlphaOf (age), alpha) << age; // round(0.5 (i/4000)^6 x 255)
}

TEST (Vectorscope, PaintDrawsTheNewestDotsAroundTheCentre)
{
    Scope scope;
    VectorscopeComponent component (scope.controller);
    component.setBounds (0, 0, 200, 100);
    scope.controller.WriteBuffer (Stereo (100, [] (int) { return std::pair { 0.25f, 0.25f }; }), 100);

    const auto image = component.createComponentSnapshot (component.getLocalBounds());
    // Mono, l + r equal to the peak: y = 0.1 of the height above the centre, x at the centre.
    const auto dot = image.getPixelAt (100, 40);
    EXPECT_GT (dot.getAlpha(), 20);
    EXPECT_EQ (image.getPixelAt (100, 80).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (150, 40).getAlpha(), 0);
}

TEST (Vectorscope, ProcessorFeedsPrePostOrTheLogo)
{
    AudioPluginAudioProcessor processor;
    processor.prepareToPlay (48000.0, 64);
    BypassAllEffects (processor);
    SetParameter (processor, "trim", -12.0f);
    auto& scope = processor.vectorscopeController;
    scope.pointDensity = 0.05f;
    scope.scaleReference = &processor.scopePeak;
    juce::MidiBuffer midi;

    const auto block = [] { return Stereo (64, [] (int) { return std::pair { 0.5f, 0.5f }; }); };

    // "Pre": the dry input, its peak published.
    SetParameter (processor, "v_processing_parameter", 0.0f);
    auto buffer = block();
    processor.processBlock (buffer, midi);
    EXPECT_FLOAT_EQ (processor.scopePeak.load(), 0.5f);
    EXPECT_EQ (scope.GetNumReady(), 64);
    scope.ReadPoints();

    // "Post": the processed output, quieter by the trim once it has glided in (1.3 s, thirteen
    // of its 0.1 s time constants): 0.5 at -12 dB.
    SetParameter (processor, "v_processing_parameter", 1.0f);
    for (int i = 0; i < 1000; ++i)
    {
        buffer = block();
        processor.processBlock (buffer, midi);
        scope.ReadPoints();
    }
    EXPECT_NEAR (processor.scopePeak.load(), 0.5f * std::pow (10.0f, -12.0f / 20.0f), 0.002f);

    // The logo: the sound's own samples, the peak kept, and allocation-free.
    const auto peakBefore = processor.scopePeak.load();
    processor.logoPlaying = true;
    buffer = block();
    long allocations = 0;
    {
        AllocationCounter counter;
        processor.processBlock (buffer, midi);
        allocations = counter.count();
    }
    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (processor.scopePeak.load(), peakBefore);
    EXPECT_EQ (scope.GetNumReady(), 64);
    scope.levelNormalisation = false;
    scope.ReadPoints();
    for (const auto& dot : NewestDots (scope, 10))
        EXPECT_LT (std::abs (dot.y), 0.5f); // the logo is quiet; not the 0.5 input at 1/60 scale

    // Back from the logo, "Pre" shows the dry input's peak again.
    processor.logoPlaying = false;
    SetParameter (processor, "v_processing_parameter", 0.0f);
    buffer = block();
    processor.processBlock (buffer, midi);
    EXPECT_FLOAT_EQ (processor.scopePeak.load(), 0.5f);
}
