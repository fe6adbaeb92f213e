#include "dsp/BiquadFilter.h"

#include "support/AllocationCounter.h"
#include "support/ToneAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr double kSampleRate = 48000.0;
constexpr std::size_t kBlockSize = 512;
constexpr std::size_t kSettleSamples = 12000;  // 0.25 s: longer than 15 time constants of any case
constexpr std::size_t kMeasureSamples = 12000; // 0.25 s: whole cycles for multiples of 4 Hz

juce::dsp::ProcessSpec MakeSpec (std::uint32_t channels)
{
    return { kSampleRate, static_cast<std::uint32_t> (kBlockSize), channels };
}

using Record = BiquadParameters::Variant;

// The cookbook's analog prototype of each response, evaluated on the frequency-warped axis of
// the bilinear transform: s = j tan(w / 2) / tan(w0 / 2). Shelf and peaking use A = 10^(gain/40).
std::complex<double> CookbookResponse (const Record& record, double centre, double q, double gainDb, double f)
{
    using namespace BiquadParameters;
    // The ratio of tangents is 1 at the centre, where s becomes j. Away from it the warping shows:
    // with a centre of 8000 Hz, a 16000 Hz tone gives tan(60°) / tan(30°) = 3, so s is 3j and not
    // 2j. Plain f / centre would be wrong near the top of the band.
    const std::complex<double> s { 0.0, std::tan (M_PI * f / kSampleRate) / std::tan (M_PI * centre / kSampleRate) };
    const auto s2 = s * s;
    const std::complex<double> den = s2 + s / q + 1.0;
    // Since A is the square root of the linear gain, each gain formula has to reach A squared.
    // Peaking at s = j gives (A / q) / (1 / (A * q)) = A * A, so 6 dB in gives 6 dB at the centre.
    // The low shelf reaches the same value at s = 0 and the high shelf as s grows without limit.
    const double A = std::pow (10.0, gainDb / 40.0);
    const double root = std::sqrt (A);

    // Only the variant's index is read from the record; frequency, q and gain come from the other
    // arguments. Reordering the variant's alternatives would therefore compare filters with the
    // wrong formula unless these cases and MakeRecord change too.
    switch (record.index())
    {
        case 0: return (s2 + s * (A / q) + 1.0) / (s2 + s / (A * q) + 1.0);
        case 1: return A * (s2 + (root / q) * s + A) / (A * s2 + (root / q) * s + 1.0);
        case 2: return A * (A * s2 + (root / q) * s + 1.0) / (s2 + (root / q) * s + A);
        case 3: return 1.0 / den;
        case 4: return s2 / den;
        case 5: return (s2 + 1.0) / den;
        // Cases 6 and 7 differ only in scale. At s = j the first gives 1 whatever q is, while the
        // second gives q, so q = 4 peaks at about 12 dB.
        case 6: return (s / q) / den;
        case 7: return s / den;
        case 8: return (s2 - s / q + 1.0) / den;
        default: return {};
    }
}

// The type number equals the index of the alternative that is returned, which is what lets
// CookbookResponse pick the matching formula. The gain is used by types 0 to 2 and dropped for the
// others; 8 and anything above it become an all-pass.
Record MakeRecord (std::size_t type, double frequency, double q, double gainDb)
{
    using namespace BiquadParameters;
    switch (type)
    {
        case 0: return PeakingParameters { frequency, q, gainDb };
        case 1: return LowShelfParameters { frequency, q, gainDb };
        case 2: return HighShelfParameters { frequency, q, gainDb };
        case 3: return LowPassParameters { frequency, q };
        case 4: return HighPassParameters { frequency, q };
        case 5: return NotchParameters { frequency, q };
        case 6: return BandPassPeakUnityParameters { frequency, q };
        case 7: return BandPassSkirtUnityParameters { frequency, q };
        default: return AllPassParameters { frequency, q };
    }
}

// Drives a prepared filter with a unit sine and returns the measured complex gain.
std::complex<double> MeasureFilter (BiquadFilter& filter, double frequency)
{
    // Each tone starts from cleared history, so what the previous tone left behind cannot leak
    // into this measurement. The response has to survive the reset, as no parameters are applied
    // again here.
    filter.reset();
    std::vector<float> buffer (kBlockSize);
    std::vector<float> tail;
    tail.reserve (kMeasureSamples);

    for (std::size_t start = 0; start < kSettleSamples + kMeasureSamples; start += kBlockSize)
    {
        // The total of 24000 samples is not a multiple of the block size: 46 full blocks cover
        // 23552 samples and the last one holds 448. The cut also keeps the block within the
        // prepared maximum.
        const auto count = std::min (kBlockSize, kSettleSamples + kMeasureSamples - start);
        for (std::size_t i = 0; i < count; ++i)
            buffer[i] = ToneAnalysis::SineSample (frequency, kSampleRate, start + i);

        float* channels[] = { buffer.data() };
        juce::dsp::AudioBlock<float> block (channels, 1, count);
        filter.process (juce::dsp::ProcessContextReplacing<float> (block));

        // The settling period ends inside a block, as sample 12000 is at offset 224 of the block
        // starting at 11776. Testing each sample keeps the transient out and leaves exactly
        // kMeasureSamples in the tail.
        for (std::size_t i = 0; i < count; ++i)
            if (start + i >= kSettleSamples)
                tail.push_back (buffer[i]);
    }

    // The sine is generated from the absolute sample index, so the analysis is told that the tail
    // begins at kSettleSamples. Without that offset the measured phase would be relative to the
    // wrong starting point.
    return ToneAnalysis::MeasureToneResponse (tail.data(), tail.size(), kSettleSamples, frequency, kSampleRate);
}

// Compares a measured response with the cookbook at test frequencies around the centre.
void ExpectCookbookResponse (BiquadFilter& filter, const Record& shape, double centre, double q, double gainDb)
{
    // An all-pass has unit gain at every frequency, so magnitude alone could not tell a correct
    // one from a plain wire. Phase is what carries its centre and q.
    const bool checkPhase = shape.index() == 8;

    for (const double ratio : { 0.25, 0.5, 0.9, 1.0, 1.1, 2.0, 4.0 })
    {
        // For a centre of 100 Hz and a ratio of 0.25, 25 Hz is rounded to 24 Hz, which makes
        // exactly 6 cycles in the 0.25 s window. Expected values use the rounded frequency too, so
        // the shift costs no accuracy.
        const double f = 4.0 * std::round (centre * ratio / 4.0); // whole cycles in the window
        // The upper limit is 21600 Hz. It drops, for example, the 32000 Hz tone that a centre of
        // 8000 Hz and a ratio of 4 would ask for, which is beyond Nyquist.
        if (f <= 0.0 || f >= 0.45 * kSampleRate)
            continue;

        SCOPED_TRACE ("centre " + std::to_string (centre) + " Hz, q " + std::to_string (q) + ", tone " + std::to_string (f) + " Hz");
        const auto measured = MeasureFilter (filter, f);
        const auto expected = CookbookResponse (shape, centre, q, gainDb, f);

        const double expectedDb = ToneAnalysis::ToDecibels (std::abs (expected));
        const double measuredDb = ToneAnalysis::ToDecibels (std::abs (measured));
        // At the centre of a notch the expected gain is zero and its decibel value has no useful
        // finite target. Deep attenuation therefore only has to stay below a ceiling, set 6 dB
        // above the switching point so that a value just under -50 dB still has room.
        if (expectedDb > -50.0)
            EXPECT_NEAR (measuredDb, expectedDb, 0.02);
        else
            EXPECT_LT (measuredDb, -44.0);

        if (checkPhase)
        {
            EXPECT_NEAR (ToneAnalysis::PhaseDifference (std::arg (measured), std::arg (expected)), 0.0, 1.0e-3);
        }
    }
}

// One row of the response table. The type is the number MakeRecord understands, and the name
// becomes the suffix of the generated test, so it must be unique and made of characters GoogleTest
// accepts.
struct ResponseCase
{
    const char* name;
    std::size_t type;
    double gainDb;
};

class BiquadResponse : public ::testing::TestWithParam<ResponseCase>
{
};

// A fixed seed repeats the same sequence on each run. Callers give left and right different seeds,
// so swapped or mixed channels would show up in the comparisons.
std::vector<float> Noise (std::size_t count, unsigned seed)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<float> distribution (-1.0f, 1.0f);
    std::vector<float> samples (count);
    for (auto& sample : samples)
        sample = distribution (generator);
    return samples;
}
} // namespace

// Sines through every response, at centres across the band and low, Butterworth and high q,
// measured against the analog prototypes (and the all-pass phase as well as its gain).
TEST_P (BiquadResponse, MatchesCookbookAcrossFrequenciesAndQ)
{
    const auto& testCase = GetParam();

    for (const double centre : { 100.0, 1000.0, 8000.0 })
    {
        for (const double q : { 0.3, 0.707, 4.0 })
        {
            BiquadFilter filter;
            filter.prepare (MakeSpec (1));
            const auto record = MakeRecord (testCase.type, centre, q, testCase.gainDb);
            filter.UpdateParameters (record);
            // UpdateParameters jumps straight to the requested frequency, unlike the smoothed
            // variant. The comparison below depends on this, as it takes the centre to be in force
            // already.
            EXPECT_EQ (filter.GetFrequency(), static_cast<float> (centre));
            ExpectCookbookResponse (filter, record, centre, q, testCase.gainDb);
        }
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P (Responses,
                          BiquadResponse,
                          ::testing::Values (ResponseCase { "LowPass", 3, 0.0 },
                                             ResponseCase { "HighPass", 4, 0.0 },
                                             ResponseCase { "Notch", 5, 0.0 },
                                             ResponseCase { "BandPassPeakUnity", 6, 0.0 },
                                             ResponseCase { "BandPassSkirtUnity", 7, 0.0 },
                                             ResponseCase { "AllPass", 8, 0.0 },
                                             ResponseCase { "PeakingBoost", 0, 6.0 },
                                             ResponseCase { "LowShelfCut", 1, -6.0 },
                                             ResponseCase { "HighShelfBoost", 2, 9.0 }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });
// clang-format on

TEST (BiquadFilter, IsBitTransparentRightAfterPrepare)
{
    // No parameters are applied after prepare, so the filter has to pass samples through
    // unchanged. The comparison is exact: even a rounding difference in the last bit fails it.
    BiquadFilter filter;
    filter.prepare (MakeSpec (2));

    auto left = Noise (4 * kBlockSize, 1);
    auto right = Noise (4 * kBlockSize, 2);
    const auto inputLeft = left;
    const auto inputRight = right;

    for (std::size_t start = 0; start < left.size(); start += kBlockSize)
    {
        float* channels[] = { left.data() + start, right.data() + start };
        juce::dsp::AudioBlock<float> block (channels, 2, kBlockSize);
        filter.process (juce::dsp::ProcessContextReplacing<float> (block));
    }

    EXPECT_EQ (left, inputLeft);
    EXPECT_EQ (right, inputRight);
}

TEST (BiquadFilter, SmoothedFrequencyGlidesWithA63msTimeConstant)
{
    BiquadFilter filter;
    filter.prepare (MakeSpec (1));
    const BiquadParameters::LowPassParameters target { 2000.0, 0.707 };
    const double stepsPerTimeConstant = 0.0635 * kSampleRate; // 3048 calls

    filter.UpdateParametersSmoothed (target);
    // A freshly prepared filter starts at 1000 Hz, and each smoothed update closes 1/3048 of the
    // remaining gap. The first call thus moves about 0.328 Hz towards 2000 Hz.
    EXPECT_NEAR (filter.GetFrequency(), 1000.0 + 1000.0 / stepsPerTimeConstant, 1.0e-3);

    // Counting starts at 1 because one update has already been made. After one time constant about
    // 63.2 % of the gap is closed, which is near 1632 Hz.
    for (int i = 1; i < static_cast<int> (stepsPerTimeConstant); ++i)
        filter.UpdateParametersSmoothed (target);
    EXPECT_NEAR ((filter.GetFrequency() - 1000.0) / 1000.0, 1.0 - std::exp (-1.0), 1.0e-3);

    // Forty more time constants leave practically nothing of the exponential. The tolerance allows
    // the glide to come to rest up to 0.5 Hz short of its target.
    for (int i = 0; i < 40 * static_cast<int> (stepsPerTimeConstant); ++i)
        filter.UpdateParametersSmoothed (target);
    EXPECT_NEAR (filter.GetFrequency(), 2000.0, 0.5);
}

// Type and q apply at once while the frequency is mid-glide: the response then matches the new
// type and q at the current (not the target) frequency.
TEST (BiquadFilter, TypeAndQChangesApplyImmediatelyDuringGlide)
{
    BiquadFilter filter;
    filter.prepare (MakeSpec (1));

    filter.UpdateParametersSmoothed (BiquadParameters::HighPassParameters { 4000.0, 3.0 });
    // One step covers 3000 / 3048 Hz, giving about 1000.98 Hz. The frequency moves with update
    // calls and not with processed audio, so it can be read once and used for the whole series of
    // tones that follows.
    const double afterOneStep = filter.GetFrequency();
    EXPECT_LT (afterOneStep, 1001.0);
    ExpectCookbookResponse (filter, BiquadParameters::HighPassParameters {}, afterOneStep, 3.0, 0.0);

    for (int i = 0; i < 1000; ++i)
        filter.UpdateParametersSmoothed (BiquadParameters::HighPassParameters { 4000.0, 3.0 });
    // By now 1002 updates have been made, about a third of a time constant, which puts the
    // frequency near 1840 Hz. This call changes type and q together while most of the glide is
    // still ahead.
    filter.UpdateParametersSmoothed (BiquadParameters::BandPassPeakUnityParameters { 4000.0, 0.5 });
    const double midGlide = filter.GetFrequency();
    EXPECT_GT (midGlide, 1500.0);
    EXPECT_LT (midGlide, 3000.0);
    ExpectCookbookResponse (filter, BiquadParameters::BandPassPeakUnityParameters {}, midGlide, 0.5, 0.0);
}

TEST (BiquadFilter, ResetClearsHistoryButKeepsResponse)
{
    BiquadFilter filter;
    filter.prepare (MakeSpec (1));
    filter.UpdateParameters (BiquadParameters::LowPassParameters { 300.0, 2.0 });

    // The response of this low-pass decays with a time constant of roughly 100 samples, so it has
    // not died away when the 512 samples end. Any history kept across the reset would add to the
    // second run and break the exact comparison.
    auto impulseResponse = [&filter] {
        std::vector<float> samples (kBlockSize, 0.0f);
        samples[0] = 1.0f;
        float* channels[] = { samples.data() };
        juce::dsp::AudioBlock<float> block (channels, 1, samples.size());
        filter.process (juce::dsp::ProcessContextReplacing<float> (block));
        return samples;
    };

    const auto first = impulseResponse();
    filter.reset();
    EXPECT_EQ (impulseResponse(), first);
}

// Channels keep separate histories and write indices; the per-sample entry point gives the same
// bits as block processing.
TEST (BiquadFilter, PerSampleProcessingMatchesBlockProcessing)
{
    BiquadFilter blockwise;
    blockwise.prepare (MakeSpec (2));
    blockwise.UpdateParameters (BiquadParameters::NotchParameters { 2500.0, 0.8 });
    // Copying after the update gives both filters the same coefficients and the same empty
    // history, so later differences can only come from the way samples are fed in.
    BiquadFilter samplewise = blockwise;

    auto left = Noise (3 * kBlockSize, 3);
    auto right = Noise (3 * kBlockSize, 4);
    auto expectedLeft = left;
    auto expectedRight = right;

    for (std::size_t start = 0; start < left.size(); start += kBlockSize)
    {
        float* channels[] = { expectedLeft.data() + start, expectedRight.data() + start };
        juce::dsp::AudioBlock<float> block (channels, 2, kBlockSize);
        blockwise.process (juce::dsp::ProcessContextReplacing<float> (block));
    }

    for (std::size_t n = 0; n < left.size(); ++n)
    {
        left[n] = samplewise.ProcessSample (left[n], 0);
        right[n] = samplewise.ProcessSample (right[n], 1);
    }

    EXPECT_EQ (left, expectedLeft);
    EXPECT_EQ (right, expectedRight);
}

// Skipping the coefficient computation when nothing changed must not change a single bit.
TEST (BiquadFilter, SkippedRecomputationIsBitIdentical)
{
    BiquadFilter cached;
    BiquadFilter recomputing;
    for (auto* filter : { &cached, &recomputing })
        filter->prepare (MakeSpec (2));
    // This filter is the reference: it computes its coefficients on each update, while the other
    // may reuse them. Both see the same records and input in the same order.
    recomputing.SetAlwaysRecomputeCoefficients (true);

    auto left = Noise (96000, 5);
    auto right = Noise (96000, 6);
    std::vector<float> outCached[2] { left, right };
    std::vector<float> outRecomputing[2] { left, right };

    // Changes of q, type and gain at a settled frequency (where the cache is in use), a moving
    // target, and a long glide that settles before the next q change.
    auto recordAt = [] (std::size_t n) -> BiquadParameters::Variant {
        using namespace BiquadParameters;
        if (n < 4000)
            return LowPassParameters { 1000.0, 0.7 };
        if (n < 8000)
            return LowPassParameters { 1000.0, 2.0 };
        if (n < 12000)
            return HighPassParameters { 1000.0, 2.0 };
        if (n < 16000)
            return PeakingParameters { 1000.0, 2.0, 3.0 };
        if (n < 20000)
            return PeakingParameters { 1000.0, 2.0, -3.0 };
        // The target climbs by 0.25 Hz per sample, from 200 Hz to just under 5200 Hz, so the glide
        // chases it without settling. The next segment holds 3000 Hz for 40000 updates, about 13
        // time constants.
        if (n < 40000)
            return AllPassParameters { 200.0 + 0.25 * static_cast<double> (n - 20000), 1.2 };
        if (n < 80000)
            return AllPassParameters { 3000.0, 1.2 };
        if (n < 88000)
            return AllPassParameters { 3000.0, 0.4 };
        return LowShelfParameters { 3000.0, 0.4, 6.0 };
    };

    float settledFrequency = 0.0f;
    for (std::size_t n = 0; n < left.size(); ++n)
    {
        // The frequency stored after update 70000 must still be there, to the last bit, before
        // update 80000. Otherwise the q change that follows would not happen at a settled
        // frequency and the reuse of coefficients would go unexercised.
        if (n == 80000)
        {
            ASSERT_EQ (cached.GetFrequency(), settledFrequency) << "the glide should have come to rest";
        }
        const auto record = recordAt (n);
        cached.UpdateParametersSmoothed (record);
        recomputing.UpdateParametersSmoothed (record);
        if (n == 70000)
            settledFrequency = cached.GetFrequency();
        for (std::size_t ch = 0; ch < 2; ++ch)
        {
            outCached[ch][n] = cached.ProcessSample (outCached[ch][n], ch);
            outRecomputing[ch][n] = recomputing.ProcessSample (outRecomputing[ch][n], ch);
        }
    }

    EXPECT_EQ (outCached[0], outRecomputing[0]);
    EXPECT_EQ (outCached[1], outRecomputing[1]);
    EXPECT_EQ (cached.GetFrequency(), recomputing.GetFrequency());
}

// A filter that takes over another's response (the phaser's channels sharing channel 0's) must
// then compute what the other computes, update for update, from the first sample on: sample rate,
// gliding frequency, coefficients and the switches all come along. Its memory stays its own.
TEST (BiquadFilter, CopiedResponseFollowsTheSameUpdatesAndKeepsItsHistory)
{
    using namespace BiquadParameters;
    BiquadFilter source, copy;
    // The two filters start out different in sample rate, math mode, type, frequency and q, so a
    // setting missed by the copy has a chance to show up.
    source.prepare ({ 44100.0, static_cast<std::uint32_t> (kBlockSize), 2 });
    copy.prepare (MakeSpec (2));
    source.SetExactMath (true);
    for (int i = 0; i < 500; ++i)
        source.UpdateParametersSmoothed (AllPassParameters { 3000.0, 0.9 }); // mid-glide
    copy.UpdateParameters (LowPassParameters { 500.0, 2.0 });
    const auto input = Noise (64, 7);
    for (const auto x : input)
    {
        source.ProcessSample (x, 1);
        // Negated input gives the copy a history of its own, so taking over the source's history
        // by mistake would be noticed.
        copy.ProcessSample (-x, 1);
    }

    const auto coefficientsOf = [] (const BiquadFilter& filter) {
        const auto c = filter.GetCoefficients();
        return std::vector<double> { c.b0, c.b1, c.b2, c.a1, c.a2 };
    };
    const auto historyOf = [] (const BiquadFilter& filter) {
        const auto h = filter.GetHistory (1);
        return std::vector<double> { h.x1, h.x2, h.y1, h.y2 };
    };

    // Checking for a difference first gives the later positive result its meaning; a comparison
    // that returned true regardless would fail here.
    EXPECT_FALSE (copy.HasSameResponseAs (source));
    const auto ownHistory = historyOf (copy);
    copy.CopyResponseFrom (source);
    EXPECT_TRUE (copy.HasSameResponseAs (source));
    EXPECT_EQ (historyOf (copy), ownHistory);
    EXPECT_EQ (coefficientsOf (copy), coefficientsOf (source));

    // The rest of the glide, then a jump of type and gain at the settled frequency.
    for (int i = 0; i < 40000; ++i)
    {
        const Variant record = i < 30000 ? Variant { AllPassParameters { 3000.0, 0.9 } }
                                         : Variant { PeakingParameters { 3000.0, 1.5, 4.0 } };
        source.UpdateParametersSmoothed (record);
        copy.UpdateParametersSmoothed (record);
        // These checks stop the test at the first update that diverges, which points to the cause
        // and avoids thousands of follow-on failures.
        ASSERT_EQ (copy.GetFrequency(), source.GetFrequency()) << "update " << i;
        ASSERT_EQ (coefficientsOf (copy), coefficientsOf (source)) << "update " << i;
    }
}

// The phaser hands a glide it ran itself to the filter (AdoptAllPassGlide). The filter must then
// answer as if UpdateAllPassSmoothed had brought it there: the same coefficients, the same
// samples afterwards (also where the next update finds them current and keeps them), the same
// answer to HasSameResponseAs, and coefficients of the instruction path it was adopted on.
TEST (BiquadFilter, AnAdoptedGlideAnswersAsTheSteppedGlide)
{
    using namespace BiquadParameters;
    const auto coefficientsOf = [] (const BiquadFilter& filter) {
        const auto c = filter.GetCoefficients();
        return std::vector<double> { c.b0, c.b1, c.b2, c.a1, c.a2 };
    };

    // Mid-glide, on the fast path: the coefficients where the stepped glide stands.
    {
        BiquadFilter stepped, adopted;
        for (auto* filter : { &stepped, &adopted })
            filter->prepare (MakeSpec (2));
        for (int i = 0; i < 300; ++i)
            stepped.UpdateAllPassSmoothed (2500.0, 0.9);
        adopted.UpdateAllPassSmoothed (400.0, 0.9); // other coefficients before
        adopted.AdoptAllPassGlide (stepped.GetFrequency(), 2500.0, 0.9);
        EXPECT_EQ (coefficientsOf (adopted), coefficientsOf (stepped));
    }

    // At rest on the target: the next update keeps the coefficients, and the samples are those of
    // the filter set there directly (the exact path computes both the same way).
    {
        BiquadFilter direct, adopted;
        for (auto* filter : { &direct, &adopted })
        {
            filter->prepare (MakeSpec (2));
            filter->SetExactMath (true);
        }
        direct.UpdateParameters (AllPassParameters { 1000.0, 1.3 });
        adopted.UpdateParameters (LowPassParameters { 300.0, 0.7 });
        adopted.AdoptAllPassGlide (1000.0f, 1000.0, 1.3);
        auto viaDirect = Noise (256, 11);
        auto viaAdopted = viaDirect;
        for (std::size_t n = 0; n < viaDirect.size(); ++n)
        {
            direct.UpdateAllPassSmoothed (1000.0, 1.3);
            adopted.UpdateAllPassSmoothed (1000.0, 1.3);
            viaDirect[n] = direct.ProcessSample (viaDirect[n], 0);
            viaAdopted[n] = adopted.ProcessSample (viaAdopted[n], 0);
        }
        EXPECT_EQ (viaAdopted, viaDirect);
    }

    // Copies compare equal, whether worked out or not; another q does not.
    {
        BiquadFilter first, copy, other;
        for (auto* filter : { &first, &copy, &other })
            filter->prepare (MakeSpec (2));
        first.AdoptAllPassGlide (1800.0f, 2000.0, 0.9);
        copy.CopyResponseFrom (first);
        other.CopyResponseFrom (first);
        other.AdoptAllPassGlide (1800.0f, 2000.0, 1.1);
        EXPECT_TRUE (copy.HasSameResponseAs (first));
        EXPECT_FALSE (other.HasSameResponseAs (first));
        const auto worked = coefficientsOf (copy);
        EXPECT_TRUE (copy.HasSameResponseAs (first));
        EXPECT_TRUE (first.HasSameResponseAs (copy));
        EXPECT_EQ (coefficientsOf (first), worked);
    }

    // Switched to the exact path after the adoption: the coefficients are still the fast path's.
    {
        BiquadFilter switched, reference;
        for (auto* filter : { &switched, &reference })
        {
            filter->prepare (MakeSpec (2));
            filter->AdoptAllPassGlide (1234.5f, 2000.0, 0.8);
        }
        const auto fast = coefficientsOf (reference);
        switched.SetExactMath (true);
        EXPECT_EQ (coefficientsOf (switched), fast);
        reference.SetExactMath (true);
        reference.AdoptAllPassGlide (1234.5f, 2000.0, 0.8);
        EXPECT_NE (coefficientsOf (reference), fast) << "the exact path's corner angle should differ in the last bits";
    }
}

TEST (BiquadFilter, ProcessingAndUpdatesDoNotAllocate)
{
    BiquadFilter filter;
    filter.prepare (MakeSpec (2));
    std::vector<float> left (kBlockSize, 0.25f), right (kBlockSize, -0.25f);
    float* channels[] = { left.data(), right.data() };
    juce::dsp::AudioBlock<float> block (channels, 2, kBlockSize);

    // Counting begins after the buffers and the filter are set up, since allocating there is
    // allowed. Each round then goes through both update calls and both processing calls. The jump
    // to 200 Hz also means the next round's smoothed updates have a glide to work on.
    AllocationCounter allocations;
    for (int i = 0; i < 8; ++i)
    {
        for (std::size_t n = 0; n < kBlockSize; ++n)
            filter.UpdateParametersSmoothed (BiquadParameters::BandPassPeakUnityParameters { 56.1, 0.636 });
        filter.process (juce::dsp::ProcessContextReplacing<float> (block));
        filter.UpdateParameters (BiquadParameters::LowShelfParameters { 200.0, 0.7, 3.0 });
        filter.ProcessSample (0.5f, 1);
    }
    EXPECT_EQ (allocations.count(), 0);
}

// Above Nyquist the tangent in the bilinear transform can turn negative: for 18000 Hz at 22050 Hz,
// tan(pi * 18000 / 22050) is about -0.65. Used as it is, that would place the poles outside the
// unit circle and the output would grow without bound. One second of noise within ±0.5 must keep
// the peak below 4.
TEST (BiquadFilter, CornersAboveNyquistStayStable)
{
    // An 18 kHz corner at a 22.05 kHz sample rate lies above Nyquist; the filter must not blow up.
    for (const BiquadParameters::Variant record : { BiquadParameters::Variant { BiquadParameters::LowPassParameters { 18000.0, 0.2 } },
                                                    BiquadParameters::Variant { BiquadParameters::AllPassParameters { 17500.0, 0.7 } },
                                                    BiquadParameters::Variant { BiquadParameters::HighPassParameters { 30000.0, 0.7 } } })
    {
        BiquadFilter filter;
        filter.prepare ({ 22050.0, 512, 1 });
        filter.UpdateParameters (record);
        juce::Random random (3);
        float peak = 0.0f;
        for (int i = 0; i < 22050; ++i)
            peak = std::max (peak, std::abs (filter.ProcessSample (random.nextFloat() - 0.5f, 0)));
        EXPECT_LT (peak, 4.0f) << "record " << record.index();
    }
}
