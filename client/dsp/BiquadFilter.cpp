/*
 * Turns a filter settings record into second-order coefficients and runs them over audio in double
 * precision. An update call first moves the current frequency, by a jump or one glide step, then
 * rebuilds the coefficients at that frequency unless they already match the record. The unscaled
 * set is divided by a0 into ratios, which the sample loops combine with each channel's last two
 * inputs and outputs. An adopted all-pass glide leaves that arithmetic pending, so code here that
 * reads the ratios resolves it first. prepare has to run before audio, since it sizes the
 * histories and write indices.
 */
#include "BiquadFilter.h"

#include "BiquadKernels.h"

#include "FastMath.h"

#include <algorithm>
#include <cmath>

namespace
{
using Coefficients = BiquadFilter::CookbookCoefficients;

// Linear gain of a record's dB value; gains at or below -100 dB are exact silence.
double GainFactor (double gainDb) noexcept
{
    return gainDb > -100.0 ? std::pow (10.0, gainDb / 20.0) : 0.0;
}

// The cookbook's A for the peaking and shelf responses: the square root of the gain factor, so
// that a peaking filter's centre gain and a shelf's plateau equal the record's gain in dB.
double ShelfAmplitude (double gainDb) noexcept
{
    // A +12 dB record has a gain factor of 3.98, so A is 1.995; the responses below apply A twice,
    // which brings back 3.98.
    return std::sqrt (GainFactor (gainDb));
}

// Coefficient-relevant part of a record: everything except its (target) frequency.
struct RecordShape
{
    // Position of the alternative in the variant, so two response types with equal q and gain
    // still count as different shapes.
    std::size_t type;
    double q;
    double gain;
};

RecordShape ShapeOf (const BiquadParameters::Variant& parameters) noexcept
{
    return std::visit (
        [&parameters] (const auto& record) -> RecordShape {
            // Records without a gain member report 0.0, so comparing gains between two of them
            // cannot cause a mismatch.
            if constexpr (requires { record.gain; }) // peaking and shelves
                return { parameters.index(), record.q, record.gain };
            else
                return { parameters.index(), record.q, 0.0 };
        },
        parameters);
}

double TargetFrequencyOf (const BiquadParameters::Variant& parameters) noexcept
{
    return std::visit ([] (const auto& record) { return record.frequency; }, parameters);
}

// Same response type and the same value in every field.
bool SameRecord (const BiquadParameters::Variant& a, const BiquadParameters::Variant& b) noexcept
{
    // Equality is exact, without a tolerance, and unlike CoefficientsAreCurrent it also covers the
    // target frequency.
    const auto shapeA = ShapeOf (a);
    const auto shapeB = ShapeOf (b);
    return shapeA.type == shapeB.type && juce::exactlyEqual (shapeA.q, shapeB.q) && juce::exactlyEqual (shapeA.gain, shapeB.gain)
           && juce::exactlyEqual (TargetFrequencyOf (a), TargetFrequencyOf (b));
}

struct CornerAngle
{
    double c = 1.0, s = 0.0; // cos and sin of w = 2 pi f / fs
};

CornerAngle CornerAngleOf (float frequency, float sampleRate, bool fast) noexcept
{
    // The cookbook formulas hold for 0 < f < fs/2 only; a corner above Nyquist (an 18 kHz low-pass
    // at 22.05 kHz) would give an unstable filter, so it stays just below instead.
    const float ratio = juce::jlimit (1.0e-6f, 0.49f, frequency / sampleRate);
    // In that example 18000 / 22050 = 0.816 is held at 0.49, giving w = 3.079, a corner near 10.8
    // kHz. The lower limit keeps the sine above zero for a zero or negative frequency, so alpha
    // stays positive and the poles stay inside the unit circle.
    const double w = juce::MathConstants<double>::twoPi * static_cast<double> (ratio);
    CornerAngle angle;
    if (fast)
    {
        // The sine comes first in this argument list, the reverse of the field order in
        // CornerAngle.
        FastMath::SinCos (w, angle.s, angle.c);
    }
    else
    {
        angle.c = std::cos (w);
        angle.s = std::sin (w);
    }
    return angle;
}

Coefficients AllPass (double c, double alpha) noexcept
{
    // The numerator is the denominator in reverse order (b0 = a2, b1 = a1, b2 = a0), which makes
    // the gain 1 at every frequency and leaves only a phase shift. Changing one side without the
    // other breaks that.
    return { 1.0 - alpha, -2.0 * c, 1.0 + alpha, 1.0 + alpha, -2.0 * c, 1.0 - alpha };
}

Coefficients Compute (const BiquadParameters::Variant& parameters, float frequency, float sampleRate, bool fast) noexcept
{
    using namespace BiquadParameters;

    // The corner comes from the frequency argument, where the glide currently stands; the record's
    // own frequency is not read here.
    const auto angle = CornerAngleOf (frequency, sampleRate, fast);
    const double c = angle.c, s = angle.s;

    return std::visit (
        [c, s] (const auto& record) -> Coefficients {
            using Record = std::decay_t<decltype (record)>;
            // The floor keeps the division below finite: a q of 0 gives alpha = 500 s instead of
            // infinity.
            const double q = std::max (record.q, 1.0e-3);
            // At 1000 Hz, 48 kHz and q 0.707, c is 0.9914 and s 0.1305, so alpha is 0.092. The
            // low-pass then has b0 = 0.0043 and a0 = 1.092, and its coefficient sums, 2 (1 - c)
            // above and below, give a gain of 1 at DC.
            const double alpha = s / (2.0 * q);

            if constexpr (std::is_same_v<Record, LowPassParameters>)
                return { (1.0 - c) / 2.0, 1.0 - c, (1.0 - c) / 2.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha };
            else if constexpr (std::is_same_v<Record, HighPassParameters>)
                return { (1.0 + c) / 2.0, -(1.0 + c), (1.0 + c) / 2.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha };
            else if constexpr (std::is_same_v<Record, NotchParameters>)
                return { 1.0, -2.0 * c, 1.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha };
            else if constexpr (std::is_same_v<Record, BandPassPeakUnityParameters>)
                return { alpha, 0.0, -alpha, 1.0 + alpha, -2.0 * c, 1.0 - alpha };
            else if constexpr (std::is_same_v<Record, BandPassSkirtUnityParameters>)
                return { q * alpha, 0.0, -q * alpha, 1.0 + alpha, -2.0 * c, 1.0 - alpha };
            else if constexpr (std::is_same_v<Record, AllPassParameters>)
                return AllPass (c, alpha);
            else
            {
                const double A = ShelfAmplitude (record.gain);

                if constexpr (std::is_same_v<Record, PeakingParameters>)
                {
                    // A = 0 is the limit of the response as the gain falls: silence.
                    if (A <= 0.0)
                        return { 0.0, 0.0, 0.0, 1.0, 0.0, 0.0 };

                    // Dividing by A relies on the zero case having returned above. At 0 dB A is 1,
                    // numerator and denominator are equal, and the signal passes unchanged.
                    return { 1.0 + alpha * A, -2.0 * c, 1.0 - alpha * A, 1.0 + alpha / A, -2.0 * c, 1.0 - alpha / A };
                }
                else
                {
                    // At 0 dB A is 1, so up is 2, down is 0 and shelf is 2 alpha; both shelves
                    // then have equal numerator and denominator.
                    const double shelf = 2.0 * std::sqrt (A) * alpha;
                    const double up = A + 1.0;
                    const double down = A - 1.0;

                    // The two shelves differ in the signs of their cosine terms. At DC the low
                    // shelf's sums are 4 A A (1 - c) over 4 (1 - c), the full gain, while the high
                    // shelf's are equal, a gain of 1.
                    if constexpr (std::is_same_v<Record, LowShelfParameters>)
                        return { A * (up - down * c + shelf), 2.0 * A * (down - up * c), A * (up - down * c - shelf),
                                 up + down * c + shelf,       -2.0 * (down + up * c),    up + down * c - shelf };
                    else
                        return { A * (up + down * c + shelf), -2.0 * A * (down + up * c), A * (up + down * c - shelf),
                                 up - down * c + shelf,       2.0 * (down - up * c),      up - down * c - shelf };
                }
            }
        },
        parameters);
}
} // namespace

//==============================================================================
void BiquadFilter::prepare (const juce::dsp::ProcessSpec& spec)
{
    const auto numChannels = static_cast<int> (spec.numChannels);
    // Channel ch owns slots 3 ch to 3 ch + 2, used as a ring: the current sample and the two
    // before it.
    inputHistory.assign (3 * static_cast<std::size_t> (std::max (0, numChannels)), 0.0);
    outputHistory.assign (3 * static_cast<std::size_t> (std::max (0, numChannels)), 0.0);
    writeIndices.assign (spec.numChannels, 0);

    sampleRate = static_cast<float> (spec.sampleRate);
    frequency = 1000.0f;
    glideAtRest = false;

    // Peaking at 0 dB: passes the signal unchanged.
    const BiquadParameters::Variant transparent = BiquadParameters::PeakingParameters { 1000.0, 1.0, 0.0 };
    // The currency test ignores the sample rate. That does no harm here, because at 0 dB the
    // ratios cancel at any rate, and computedFrom now holds this record, so a record with another
    // response is computed at the new rate.
    ComputeCoefficients (transparent);
}

void BiquadFilter::reset() noexcept
{
    // With every slot zero it does not matter where the write indices stand, so they are left
    // alone.
    std::fill (inputHistory.begin(), inputHistory.end(), 0.0);
    std::fill (outputHistory.begin(), outputHistory.end(), 0.0);
}

void BiquadFilter::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    // Has to come before the ratios are copied below, or a block after AdoptAllPassGlide would run
    // with the previous coefficients.
    ResolvePending();
    auto& block = context.getOutputBlock();
    // Channels beyond the prepared count have no history and keep their input unchanged.
    const auto numChannels = juce::jmin (block.getNumChannels(), writeIndices.size());
    const auto numSamples = block.getNumSamples();

    const double nb0 = ratioB0, nb1 = ratioB1, nb2 = ratioB2;
    const double na1 = ratioA1, na2 = ratioA2;

    // Two channels side by side: the recursions are independent, so their latencies overlap. The
    // same operations per channel as below.
    std::size_t first = 0;
    if (numChannels >= 2 && ! exactMath)
    {
        // The vector kernel: both channels in one vector, the y[n-1] term summed last.
        BiquadKernels::StereoSection section;
        for (std::size_t ch = 0; ch < 2; ++ch)
        {
            const auto c = static_cast<int> (ch);
            const auto history = GetHistory (ch);
            section.SetCoefficients (c, nb0, nb1, nb2, na1, na2);
            section.x1[ch] = history.x1;
            section.x2[ch] = history.x2;
            section.y1[ch] = history.y1;
            section.y2[ch] = history.y2;
        }
        BiquadKernels::Process (section, block.getChannelPointer (0), block.getChannelPointer (1), numSamples);
        for (std::size_t ch = 0; ch < 2; ++ch)
        {
            // The index moves first because SetHistory places values relative to it. From index 1,
            // 64 samples lead to 65 % 3 = 2, so the newest values go to slot 1 and the older ones
            // to slot 0.
            writeIndices[ch] = (writeIndices[ch] + numSamples) % 3;
            SetHistory (ch, { section.x1[ch], section.x2[ch], section.y1[ch], section.y2[ch] });
        }
        first = 2;
    }
    else if (numChannels >= 2)
    {
        auto* left = block.getChannelPointer (0);
        auto* right = block.getChannelPointer (1);
        auto l = GetHistory (0);
        auto r = GetHistory (1);
        for (std::size_t n = 0; n < numSamples; ++n)
        {
            const double xl = left[n];
            const double xr = right[n];
            const double yl = nb0 * xl + nb1 * l.x1 + nb2 * l.x2 - na1 * l.y1 - na2 * l.y2;
            const double yr = nb0 * xr + nb1 * r.x1 + nb2 * r.x2 - na1 * r.y1 - na2 * r.y2;
            // The new history is built completely from the old one before the assignment, so the
            // former x1 and y1 become x2 and y2.
            l = { xl, l.x1, yl, l.y1 };
            r = { xr, r.x1, yr, r.y1 };
            // Only the output is rounded to float; the history keeps the double, so rounding does
            // not feed back into the recursion.
            left[n] = static_cast<float> (yl);
            right[n] = static_cast<float> (yr);
        }
        // Where sample-by-sample processing would have left the write indices and histories.
        for (std::size_t ch = 0; ch < 2; ++ch)
            writeIndices[ch] = (writeIndices[ch] + numSamples) % 3;
        SetHistory (0, l);
        SetHistory (1, r);
        first = 2;
    }

    // Takes a mono block's channel, or the third channel onwards after one of the paired loops.
    for (std::size_t ch = first; ch < numChannels; ++ch)
    {
        auto* samples = block.getChannelPointer (ch);
        auto* xh = inputHistory.data() + 3 * ch;
        auto* yh = outputHistory.data() + 3 * ch;
        auto k = writeIndices[ch];

        for (std::size_t n = 0; n < numSamples; ++n)
        {
            // k1 is the previous sample's slot and k2 the one before it: k = 0 gives 2 and 1, k =
            // 1 gives 0 and 2.
            const auto k1 = k == 0 ? std::size_t { 2 } : k - 1;
            const auto k2 = k1 == 0 ? std::size_t { 2 } : k1 - 1;

            const double x = samples[n];
            // Overwrites the input from three samples ago, which the equation no longer needs.
            xh[k] = x;
            const double y = nb0 * x + nb1 * xh[k1] + nb2 * xh[k2] - na1 * yh[k1] - na2 * yh[k2];
            yh[k] = y;
            samples[n] = static_cast<float> (y);

            k = k == 2 ? 0 : k + 1;
        }

        writeIndices[ch] = k;
    }
}

//==============================================================================
void BiquadFilter::UpdateParameters (const BiquadParameters::Variant& parameters) noexcept
{
    frequency = static_cast<float> (TargetFrequencyOf (parameters));
    // glideTarget still holds an older target, so the rest flag is dropped and the next smoothed
    // update takes a real step.
    glideAtRest = false;
    ComputeCoefficients (parameters);
}

void BiquadFilter::UpdateParametersSmoothed (const BiquadParameters::Variant& parameters) noexcept
{
    const double target = TargetFrequencyOf (parameters);

    if (alwaysRecompute || ! glideAtRest || ! juce::exactlyEqual (target, glideTarget))
    {
        // At 48 kHz the divisor is 3048, so a glide from 1000 to 2000 Hz starts with a step of
        // 0.33 Hz. Rounding to float ends it: once the step is below half a float's spacing the
        // frequency stops changing, here about 0.19 Hz short of 2000. At rest therefore means no
        // further movement, not arrival at the exact target.
        const auto next = static_cast<float> (frequency + (target - frequency) / (kSmoothingTimeSeconds * sampleRate));
        glideAtRest = juce::exactlyEqual (next, frequency);
        glideTarget = target;
        frequency = next;
    }

    // Runs even when the glide is at rest, because q, gain or the response type may have changed.
    ComputeCoefficients (parameters, ! exactMath);
}

void BiquadFilter::UpdateAllPassSmoothed (double target, double q) noexcept
{
    using BiquadParameters::AllPassParameters;

    if (alwaysRecompute || ! glideAtRest || ! juce::exactlyEqual (target, glideTarget))
    {
        // Has to remain the same step as in UpdateParametersSmoothed, or the two routes would
        // drift apart.
        const auto next = static_cast<float> (frequency + (target - frequency) / (kSmoothingTimeSeconds * sampleRate));
        glideAtRest = juce::exactlyEqual (next, frequency);
        glideTarget = target;
        frequency = next;
    }

    // ComputeCoefficients' test for an all-pass record (its shape is type and q; gain is 0).
    constexpr auto allPassIndex = BiquadParameters::Variant (AllPassParameters {}).index();
    // The index is tested before std::get, which would throw on another alternative and end the
    // program inside a noexcept method.
    if (! alwaysRecompute && juce::exactlyEqual (frequency, computedFrequency) && computedFrom.index() == allPassIndex
        && juce::exactlyEqual (std::get<AllPassParameters> (computedFrom).q, q))
        return;

    ComputeAllPass (target, q);
}

void BiquadFilter::ComputeAllPass (double target, double q) noexcept
{
    using BiquadParameters::AllPassParameters;

    // Compute's all-pass case, without going through a record.
    const bool fast = ! exactMath;
    const auto [c, s] = CornerAngleOf (frequency, sampleRate, fast);
    const double alpha = s / (2.0 * std::max (q, 1.0e-3));

    cookbook = AllPass (c, alpha);
    StoreRatios (fast);

    // Stores q as passed, not the floored value, so the next comparison with the caller's q
    // matches.
    computedFrom = AllPassParameters { target, q };
    computedFrequency = frequency;
}

void BiquadFilter::AdoptAllPassGlide (float glidedFrequency, double target, double q) noexcept
{
    frequency = glidedFrequency;
    glideTarget = target;
    // The outside loop does not report whether its glide had settled, so the next update takes one
    // step to find out.
    glideAtRest = false;
    // ComputeAllPass (target, q), its arithmetic put off to the first read.
    computedFrom = BiquadParameters::AllPassParameters { target, q };
    // Marks the coefficients as current although they are still pending, so an unchanged update
    // returns early and leaves them pending.
    computedFrequency = frequency;
    allPassPending = true;
}

void BiquadFilter::ComputePendingAllPass() const noexcept
{
    // ComputeAllPass's arithmetic, from what AdoptAllPassGlide recorded.
    const bool fast = ! exactMath;
    // The record is an all-pass while the flag is set: AdoptAllPassGlide stores both together, and
    // each computation that replaces the record clears the flag.
    const auto q = std::get<BiquadParameters::AllPassParameters> (computedFrom).q;
    const auto [c, s] = CornerAngleOf (frequency, sampleRate, fast);
    const double alpha = s / (2.0 * std::max (q, 1.0e-3));
    cookbook = AllPass (c, alpha);
    StoreRatios (fast);
}

bool BiquadFilter::HasSameResponseAs (const BiquadFilter& other) const noexcept
{
    // Both pending: the same sources give the same coefficients (the q is computedFrom's).
    if (allPassPending && other.allPassPending)
        return SourceFields (*this) == SourceFields (other) && SameRecord (computedFrom, other.computedFrom);

    // The pending flag is among the compared fields, so with one filter pending and the other not,
    // both have to be worked out before they can match.
    ResolvePending();
    other.ResolvePending();
    // Plain == on every number: exactly equal, as a copy is.
    return ResponseFields (*this) == ResponseFields (other) && SameRecord (computedFrom, other.computedFrom);
}

void BiquadFilter::CopyResponseFrom (const BiquadFilter& other) noexcept
{
    // Assigns through a tuple of references, so the fields themselves are written. The pending
    // flag travels with computedFrom, and a copy can work out its own coefficients later.
    ResponseFields (*this) = ResponseFields (other);
    computedFrom = other.computedFrom;
}

bool BiquadFilter::IsSettledAt (const BiquadParameters::Variant& parameters) const noexcept
{
    return ! alwaysRecompute && glideAtRest && juce::exactlyEqual (TargetFrequencyOf (parameters), glideTarget)
           && CoefficientsAreCurrent (parameters);
}

bool BiquadFilter::CoefficientsAreCurrent (const BiquadParameters::Variant& parameters) const noexcept
{
    // Compares the gliding frequency, not the record's target: a new target alone does not make
    // the coefficients stale until a step moves the frequency.
    if (! juce::exactlyEqual (frequency, computedFrequency) || parameters.index() != computedFrom.index())
        return false;

    const auto now = ShapeOf (parameters);
    const auto then = ShapeOf (computedFrom);
    return juce::exactlyEqual (now.q, then.q) && juce::exactlyEqual (now.gain, then.gain);
}

void BiquadFilter::ComputeCoefficients (const BiquadParameters::Variant& parameters, bool fast) noexcept
{
    // Callers set the frequency first, since both this test and the computation read it.
    if (! alwaysRecompute && CoefficientsAreCurrent (parameters))
        return;

    cookbook = Compute (parameters, frequency, sampleRate, fast);
    StoreRatios (fast);

    computedFrom = parameters;
    computedFrequency = frequency;
}

void BiquadFilter::StoreRatios (bool fast) const noexcept
{
    // A flag left set would make the next read replace these ratios with all-pass ones, or fail on
    // a record of another type.
    allPassPending = false;
    if (fast)
    {
        // One division and five multiplications; the results may differ from the exact branch in
        // the last bits.
        const double reciprocal = 1.0 / cookbook.a0;
        ratioB0 = cookbook.b0 * reciprocal;
        ratioB1 = cookbook.b1 * reciprocal;
        ratioB2 = cookbook.b2 * reciprocal;
        ratioA1 = cookbook.a1 * reciprocal;
        ratioA2 = cookbook.a2 * reciprocal;
    }
    else
    {
        ratioB0 = cookbook.b0 / cookbook.a0;
        ratioB1 = cookbook.b1 / cookbook.a0;
        ratioB2 = cookbook.b2 / cookbook.a0;
        ratioA1 = cookbook.a1 / cookbook.a0;
        ratioA2 = cookbook.a2 / cookbook.a0;
    }
}
