#pragma once

#include "FastMath.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <cstddef>
#include <tuple>
#include <variant>
#include <vector>

// Settings records of BiquadFilter, one per response. Frequencies in hertz, gains in dB.
namespace BiquadParameters
{
struct PeakingParameters
{
    double frequency = 1000.0;
    double q = 1.0;
    double gain = 0.0;
};

struct LowShelfParameters
{
    double frequency = 1000.0;
    double q = 0.707;
    double gain = 0.0;
};

struct HighShelfParameters
{
    double frequency = 1000.0;
    double q = 0.707;
    double gain = 0.0;
};

struct LowPassParameters
{
    double frequency = 1000.0;
    double q = 0.707;
};

struct HighPassParameters
{
    double frequency = 1000.0;
    double q = 0.707;
};

struct NotchParameters
{
    double frequency = 1000.0;
    double q = 0.707;
};

// Band-pass whose peak gain is 0 dB.
struct BandPassPeakUnityParameters
{
    double frequency = 1000.0;
    double q = 0.707;
};

// Band-pass whose skirts are at unity slope (peak gain equals q).
struct BandPassSkirtUnityParameters
{
    double frequency = 1000.0;
    double q = 0.707;
};

struct AllPassParameters
{
    double frequency = 1000.0;
    double q = 0.707;
};

// Exactly one of the nine records; the alternative order is part of the interface.
using Variant = std::variant<PeakingParameters, LowShelfParameters, HighShelfParameters, LowPassParameters, HighPassParameters,
                             NotchParameters, BandPassPeakUnityParameters, BandPassSkirtUnityParameters, AllPassParameters>;
} // namespace BiquadParameters

// Second-order IIR filter (Audio EQ Cookbook responses) with one set of double-precision
// coefficients and a separate double-precision history per channel.
//
// The frequency can glide: UpdateParametersSmoothed moves it one step of a 63.5 ms one-pole glide
// towards the record's frequency per call (callers call it once per sample) while q, gain and the
// response type take effect at once. Coefficients are recomputed only when the current frequency
// or the coefficient-relevant part of the record (type, q, gain) changed since the last
// computation, which keeps per-sample smoothing cheap once a glide has settled.
//
// Audio thread only; no allocation after prepare. Copyable (copies take coefficients, histories
// and write indices).
class BiquadFilter : public juce::dsp::ProcessorBase
{
public:
    BiquadFilter() = default;
    ~BiquadFilter() override = default;

    // Sizes the histories for the processing channels and sets a transparent peaking response at 1000 Hz.
    void prepare (const juce::dsp::ProcessSpec& spec) override;
    // Filters every channel of the block in place (no more channels than were prepared).
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept override;
    // Clears the histories; coefficients, frequency and write indices stay.
    void reset() noexcept override;

    // Filters one sample of one channel; identical to process on a one-sample block.
    float ProcessSample (float input, std::size_t channel) noexcept
    {
        ResolvePending();
        return ProcessSampleWith ({ ratioB0, ratioB1, ratioB2, ratioA1, ratioA2 }, input, channel);
    }

    // Jumps to the record's frequency and computes the coefficients from the record.
    void UpdateParameters (const BiquadParameters::Variant& parameters) noexcept;
    // Moves the frequency one glide step towards the record's frequency; the other fields of the
    // record take effect at once.
    void UpdateParametersSmoothed (const BiquadParameters::Variant& parameters) noexcept;

    // The difference equation's coefficients, divided by a0.
    struct Coefficients
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    };
    // The cookbook's coefficients as its formulas give them, before the division by a0.
    struct CookbookCoefficients
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a0 = 1.0, a1 = 0.0, a2 = 0.0;
    };
    Coefficients GetCoefficients() const noexcept
    {
        ResolvePending();
        return { ratioB0, ratioB1, ratioB2, ratioA1, ratioA2 };
    }

    // Filters one sample of one channel with the given coefficients instead of the filter's own
    // (the same arithmetic as ProcessSample).
    float ProcessSampleWith (const Coefficients& c, float input, std::size_t channel) noexcept
    {
        auto* xh = inputHistory.data() + 3 * channel;
        auto* yh = outputHistory.data() + 3 * channel;
        auto& k = writeIndices[channel];

        const auto k1 = k == 0 ? std::size_t { 2 } : k - 1;
        const auto k2 = k1 == 0 ? std::size_t { 2 } : k1 - 1;

        const double x = input;
        xh[k] = x;
        const double y = c.b0 * x + c.b1 * xh[k1] + c.b2 * xh[k2] - c.a1 * yh[k1] - c.a2 * yh[k2];
        yh[k] = y;
        k = k == 2 ? 0 : k + 1;

        return static_cast<float> (y);
    }

    // True when the two filters respond alike: frequency, glide, coefficients and what they were
    // computed from (everything but the histories). Two such filters given the same updates
    // compute the same coefficients.
    bool HasSameResponseAs (const BiquadFilter& other) const noexcept;
    // Takes over the other filter's response (everything HasSameResponseAs compares); the
    // histories stay.
    void CopyResponseFrom (const BiquadFilter& other) noexcept;

    // Test switch: with exact math, glide steps compute the coefficients through the library's
    // sin, cos and divisions; without (the default), through a double-precision polynomial and
    // one reciprocal, about 1e-15 from the exact values, and a block of two or more channels runs
    // its first two through the vector kernel (its sum in another order: the last bit of a sample
    // may differ). Jumps (UpdateParameters) are always exact.
    void SetExactMath (bool shouldUseExactMath) noexcept
    {
        ResolvePending(); // computed as it would have been when adopted
        exactMath = shouldUseExactMath;
    }

    // True when UpdateParametersSmoothed (record) would change nothing: the glide is at rest at
    // the record's frequency and the coefficients were computed from the record.
    bool IsSettledAt (const BiquadParameters::Variant& parameters) const noexcept;

    // UpdateParametersSmoothed (AllPassParameters { frequency, q }) without going through the
    // record alternatives (the phaser's per-sample update); the same results.
    void UpdateAllPassSmoothed (double targetFrequency, double q) noexcept;

    // One channel's last two inputs and outputs (x1, y1 the most recent), for loops that run the
    // difference equation themselves; SetHistory puts them back where ProcessSample reads them.
    struct History
    {
        double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
    };
    // The largest magnitude in the memory of any channel: how loud the filter still rings.
    double HistoryPeak() const noexcept
    {
        double peak = 0.0;
        for (const auto* history : { &inputHistory, &outputHistory })
            for (const auto value : *history)
                peak = std::max (peak, std::abs (value));
        return peak;
    }

    History GetHistory (std::size_t channel) const noexcept
    {
        const auto k = writeIndices[channel];
        const auto k1 = k == 0 ? std::size_t { 2 } : k - 1;
        const auto k2 = k1 == 0 ? std::size_t { 2 } : k1 - 1;
        const auto* xh = inputHistory.data() + 3 * channel;
        const auto* yh = outputHistory.data() + 3 * channel;
        return { xh[k1], xh[k2], yh[k1], yh[k2] };
    }
    void SetHistory (std::size_t channel, const History& history) noexcept
    {
        const auto k = writeIndices[channel];
        const auto k1 = k == 0 ? std::size_t { 2 } : k - 1;
        const auto k2 = k1 == 0 ? std::size_t { 2 } : k1 - 1;
        auto* xh = inputHistory.data() + 3 * channel;
        auto* yh = outputHistory.data() + 3 * channel;
        xh[k1] = history.x1;
        xh[k2] = history.x2;
        yh[k1] = history.y1;
        yh[k2] = history.y2;
    }

    // Where a glide run outside the filter ended (the phaser's vectorised loop steps its notches'
    // glides itself): takes the frequency and target reached, with the all-pass coefficients
    // there as UpdateAllPassSmoothed would have left them. Those are worked out when first read:
    // the loop that adopts the glide at every block's end works out its own per sample, and
    // mostly nothing else reads them (a corner angle and five divisions per notch and block).
    void AdoptAllPassGlide (float glidedFrequency, double target, double q) noexcept;

    // The current (possibly gliding) frequency the coefficients were computed from.
    float GetFrequency() const noexcept { return frequency; }
    float GetSampleRate() const noexcept { return sampleRate; }

    // Test and benchmark switch: compute the glide step and the coefficients on every update even
    // when nothing changed. The output is bit-identical either way.
    void SetAlwaysRecomputeCoefficients (bool shouldAlwaysRecompute) noexcept { alwaysRecompute = shouldAlwaysRecompute; }

    // Time constant of UpdateParametersSmoothed's frequency glide, in seconds.
    static constexpr double kSmoothingTimeSeconds = 0.0635;

private:
    void ComputeCoefficients (const BiquadParameters::Variant& parameters, bool fast = false) noexcept;
    // The coefficients divided by a0, as the difference equation uses them; `fast` multiplies by
    // one reciprocal instead of dividing five times.
    void StoreRatios (bool fast) const noexcept;
    // The all-pass coefficients an AdoptAllPassGlide left to be worked out, if any.
    void ResolvePending() const noexcept
    {
        if (allPassPending)
            ComputePendingAllPass();
    }
    void ComputePendingAllPass() const noexcept;
    bool CoefficientsAreCurrent (const BiquadParameters::Variant& parameters) const noexcept;
    // The all-pass coefficients at the current frequency, recorded as computed from {target, q}.
    void ComputeAllPass (double target, double q) noexcept;

    // The response, apart from computedFrom (compared by its own rule), in one list for
    // HasSameResponseAs and CopyResponseFrom: every field but the histories and write indices.
    // SourceFields are what the coefficients are worked out from, so that two pending filters
    // compare without working them out.
    template <typename Filter>
    static auto SourceFields (Filter& f) noexcept
    {
        return std::tie (f.sampleRate, f.frequency, f.computedFrequency, f.glideAtRest, f.glideTarget, f.alwaysRecompute, f.exactMath,
                         f.allPassPending);
    }
    template <typename Filter>
    static auto ResponseFields (Filter& f) noexcept
    {
        auto& k = f.cookbook; // const when f is
        return std::tuple_cat (SourceFields (f),
                               std::tie (k.b0, k.b1, k.b2, k.a0, k.a1, k.a2, f.ratioB0, f.ratioB1, f.ratioB2, f.ratioA1, f.ratioA2));
    }

    float sampleRate = 48000.0f;
    float frequency = 1000.0f;

    // Mutable for the coefficients an AdoptAllPassGlide leaves pending, worked out on first read.
    mutable CookbookCoefficients cookbook;
    // The ratios b0/a0, b1/a0, b2/a0, a1/a0, a2/a0 the difference equation uses, divided once per
    // coefficient computation instead of once per sample (same values, same bits).
    mutable double ratioB0 = 1.0, ratioB1 = 0.0, ratioB2 = 0.0, ratioA1 = 0.0, ratioA2 = 0.0;
    // Set by AdoptAllPassGlide until the all-pass coefficients at the frequency, with
    // computedFrom's q, are worked out; any computation of coefficients clears it.
    mutable bool allPassPending = false;

    std::vector<double> inputHistory; // three per channel
    std::vector<double> outputHistory;
    std::vector<std::size_t> writeIndices;

    // What the coefficients were last computed from.
    BiquadParameters::Variant computedFrom;
    float computedFrequency = -1.0f;
    // Set when a glide step towards glideTarget left the frequency unchanged: the same step from
    // the same frequency and target would leave it unchanged again.
    bool glideAtRest = false;
    double glideTarget = 0.0;
    bool alwaysRecompute = false;
    bool exactMath = FastMath::kExactByDefault;
};
