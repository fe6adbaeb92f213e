#include "SweepKernels.h"
#include "SimdTargets.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "dsp/SweepKernels.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>
#include "dsp/KernelLoops-inl.h"

HWY_BEFORE_NAMESPACE();
namespace SweepKernels::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;
using KernelLoops::HWY_NAMESPACE::ForEachVector;

// 2^y for y in [-1022, 1023]: split into the nearest integer k and a fraction f in [-1/2, 1/2],
// 2^f by its Taylor series to degree 10 (remainder below 3e-13 there: the values are rounded to
// float after, and come out as a full-length series gives them but within 2^-41 of a halfway
// point), one lane per value.
template <class D>
HWY_INLINE hn::Vec<D> Exp2 (D d, hn::Vec<D> y)
{
    y = hn::Min (hn::Max (y, hn::Set (d, -1022.0)), hn::Set (d, 1023.0));
    const auto k = hn::Round (y);
    const auto f = hn::Sub (y, k);

    auto p = hn::Set (d, 7.054911620801123e-09);
    for (const double c : { 1.0178086009239699e-07, 1.3215486790144307e-06, 1.525273380405984e-05, 0.00015403530393381608,
                            0.0013333558146428443, 0.009618129107628477, 0.05550410866482158, 0.2402265069591007, 0.6931471805599453, 1.0 })
        p = hn::MulAdd (p, f, hn::Set (d, c));

    // 2^k from its bits: k + 1023 sits in the low mantissa bits of (k + 1023 + 2^52); shifted up
    // by 52 it becomes the exponent field of 2^k.
    const hn::RebindToUnsigned<D> du;
    const auto biased = hn::BitCast (du, hn::Add (k, hn::Set (d, 1023.0 + 4503599627370496.0)));
    const auto scale = hn::BitCast (d, hn::ShiftLeft<52> (biased));
    return hn::Mul (p, scale);
}

void ShapeAt (const double* phases, double offset, Shape shape, float* out, std::size_t numSamples)
{
    ForEachVector (hn::ScalableTag<double>(), numSamples, [&] (auto d, std::size_t n) {
        const hn::Rebind<float, decltype (d)> df;
        const auto one = hn::Set (d, 1.0);
        auto t = hn::Add (hn::LoadU (d, phases + n), hn::Set (d, offset));
        t = hn::IfThenElse (hn::Ge (t, one), hn::Sub (t, one), t);
        const auto x = hn::DemoteTo (df, t);
        const auto oneF = hn::Set (df, 1.0f);
        const auto two = hn::Set (df, 2.0f);
        if (shape == Shape::Saw)
            hn::StoreU (x, df, out + n);
        else if (shape == Shape::SawInverted)
            hn::StoreU (hn::Sub (oneF, x), df, out + n);
        else
            hn::StoreU (hn::IfThenElse (hn::Lt (x, hn::Set (df, 0.5f)), hn::Mul (two, x), hn::Mul (two, hn::Sub (oneF, x))), df, out + n);
    });
}

// ExponentialCurve on one vector of d's lanes.
template <class D>
HWY_INLINE void CurveVector (D d, const float* values, float* out, double log2Base, float base)
{
    const hn::Rebind<float, D> df;
    const auto v = hn::PromoteTo (d, hn::LoadU (df, values));
    const auto power = hn::DemoteTo (df, Exp2 (d, hn::Mul (v, hn::Set (d, log2Base))));
    hn::StoreU (hn::Div (hn::Sub (power, hn::Set (df, 1.0f)), hn::Set (df, base - 1.0f)), df, out);
}

void ExponentialCurve (const float* values, float* out, std::size_t numSamples, double log2Base, float base)
{
    ForEachVector (hn::ScalableTag<double>(), numSamples,
                   [&] (auto d, std::size_t n) { CurveVector (d, values + n, out + n, log2Base, base); });
}

void ExponentialCurves (float* const* rows, std::size_t count, std::size_t numSamples, double log2Base, float base)
{
    for (std::size_t r = 0; r < count; ++r)
        ForEachVector (hn::ScalableTag<double>(), numSamples,
                       [&] (auto d, std::size_t n) { CurveVector (d, rows[r] + n, rows[r] + n, log2Base, base); });
}

// sin w for w around [0, pi]: FastMath::SinCos's series for cos (w - pi/2).
template <class D>
HWY_INLINE hn::Vec<D> Sine (D d, hn::Vec<D> w)
{
    const auto x = hn::Sub (hn::Sub (w, hn::Set (d, 1.5707963267948966)), hn::Set (d, 6.123233995736766e-17));
    const auto x2 = hn::Mul (x, x);
    auto cosPoly = hn::Set (d, -1.0 / 1124000727777607680000.0);
    for (const double c : { 1.0 / 2432902008176640000.0, -1.0 / 6402373705728000.0, 1.0 / 20922789888000.0, -1.0 / 87178291200.0,
                            1.0 / 479001600.0, -1.0 / 3628800.0, 1.0 / 40320.0, -1.0 / 720.0, 1.0 / 24.0, -1.0 / 2.0, 1.0 })
        cosPoly = hn::MulAdd (cosPoly, x2, hn::Set (d, c));
    return cosPoly;
}

void SoftSquareWindow (float* values, std::size_t numSamples)
{
    const hn::ScalableTag<double> d;
    const hn::Rebind<float, decltype (d)> df;
    const std::size_t lanes = hn::Lanes (d);
    // The window's flat top, as in Phaser::SoftSquareModulator.
    const auto flatFrom = hn::Set (df, 0.25f);
    const auto flatTo = hn::Set (df, 2.89f);
    const auto minusTwoLog2E = hn::Set (d, -2.0 * 1.4426950408889634);

    const auto window = [&] (hn::Vec<decltype (df)> x) {
        const auto angle = hn::Sub (hn::Mul (hn::Set (df, 3.4557521f), x), hn::Set (df, 0.2f));
        const auto z = hn::Mul (hn::Set (d, 50.0), Sine (d, hn::PromoteTo (d, angle)));
        // 0.5 + 0.5 tanh z = 1 / (1 + e^(-2z)).
        const auto logistic = hn::Div (hn::Set (d, 1.0), hn::Add (hn::Set (d, 1.0), Exp2 (d, hn::Mul (z, minusTwoLog2E))));
        const auto flat = hn::And (hn::Ge (angle, flatFrom), hn::Le (angle, flatTo));
        return hn::IfThenElse (flat, hn::Set (df, 1.0f), hn::DemoteTo (df, logistic));
    };

    // Not ForEachVector: at one lane the compiler fuses the angle's multiply and subtract
    // differently, and a sample's window would depend on where its block ends. The rest goes
    // through the full-width code, one broadcast value at a time.
    // Most of a cycle lies on the flat top, and the phases move slowly: a vector wholly on it is
    // 1 without the sine and the exponential.
    std::size_t n = 0;
    for (; n + lanes <= numSamples; n += lanes)
    {
        const auto x = hn::LoadU (df, values + n);
        const auto angle = hn::Sub (hn::Mul (hn::Set (df, 3.4557521f), x), hn::Set (df, 0.2f));
        if (hn::AllTrue (df, hn::And (hn::Ge (angle, flatFrom), hn::Le (angle, flatTo))))
            hn::StoreU (hn::Set (df, 1.0f), df, values + n);
        else
            hn::StoreU (window (x), df, values + n);
    }
    for (; n < numSamples; ++n)
        values[n] = hn::GetLane (window (hn::Set (df, values[n])));
}

// The all-pass coefficients of one vector of frequencies, as ratios to a0: b0 (= a2), b1 (= a1)
// and b2. Every multiply-add is written out, so the values do not depend on whether the compiler
// may fuse operations where this is inlined.
template <class D>
HWY_INLINE void AllPassRatioVector (D d, const float* frequencies, float sampleRate, double halfOverQ, double* b0, double* b1, double* b2)
{
    const hn::Rebind<float, D> df;
    const auto one = hn::Set (d, 1.0);

    // The corner kept below Nyquist as the filter does, then w = 2 pi f / fs.
    const auto ratio = hn::Min (hn::Max (hn::Div (hn::LoadU (df, frequencies), hn::Set (df, sampleRate)), hn::Set (df, 1.0e-6f)),
                                hn::Set (df, 0.49f));

    // FastMath::SinCos: with x = w - pi/2, sin w = cos x and cos w = -sin x.
    const auto x = hn::Sub (hn::MulSub (hn::Set (d, 6.283185307179586), hn::PromoteTo (d, ratio), hn::Set (d, 1.5707963267948966)),
                            hn::Set (d, 6.123233995736766e-17));
    const auto x2 = hn::Mul (x, x);
    auto sinPoly = hn::Set (d, 1.0 / 51090942171709440000.0);
    for (const double c : { -1.0 / 121645100408832000.0, 1.0 / 355687428096000.0, -1.0 / 1307674368000.0, 1.0 / 6227020800.0,
                            -1.0 / 39916800.0, 1.0 / 362880.0, -1.0 / 5040.0, 1.0 / 120.0, -1.0 / 6.0, 1.0 })
        sinPoly = hn::MulAdd (sinPoly, x2, hn::Set (d, c));
    auto cosPoly = hn::Set (d, -1.0 / 1124000727777607680000.0);
    for (const double c : { 1.0 / 2432902008176640000.0, -1.0 / 6402373705728000.0, 1.0 / 20922789888000.0, -1.0 / 87178291200.0,
                            1.0 / 479001600.0, -1.0 / 3628800.0, 1.0 / 40320.0, -1.0 / 720.0, 1.0 / 24.0, -1.0 / 2.0, 1.0 })
        cosPoly = hn::MulAdd (cosPoly, x2, hn::Set (d, c));
    const auto sine = cosPoly;
    const auto cosine = hn::Neg (hn::Mul (x, sinPoly));

    // b0 = a2 = 1 - alpha, b1 = a1 = -2 cos w, b2 = a0 = 1 + alpha with alpha = sin w / 2q; all over a0.
    const auto halfOverQs = hn::Set (d, halfOverQ);
    const auto a0 = hn::MulAdd (sine, halfOverQs, one);
    const auto reciprocal = hn::Div (one, a0);
    hn::StoreU (hn::Mul (hn::NegMulAdd (sine, halfOverQs, one), reciprocal), d, b0);
    hn::StoreU (hn::Mul (hn::Mul (hn::Set (d, -2.0), cosine), reciprocal), d, b1);
    hn::StoreU (hn::Mul (a0, reciprocal), d, b2);
}

void AllPassRatios (float* frequencies, std::size_t rows, std::size_t stride, std::size_t numSamples, float sampleRate, double q,
                    double* b0, double* b1, double* b2)
{
    const hn::ScalableTag<double> d;
    const std::size_t lanes = hn::Lanes (d);
    if (numSamples == 0)
        return;

    const double halfOverQ = 1.0 / (2.0 * std::max (q, 1.0e-3));
    const auto padded = (numSamples + lanes - 1) / lanes * lanes;
    for (std::size_t r = 0; r < rows; ++r)
    {
        // The last vector is filled up with the row's last frequency.
        auto* row = frequencies + r * stride;
        std::fill (row + numSamples, row + padded, row[numSamples - 1]);
        for (std::size_t n = r * stride; n < r * stride + padded; n += lanes)
            AllPassRatioVector (d, frequencies + n, sampleRate, halfOverQ, b0 + n, b1 + n, b2 + n);
    }
}

// The glides round after every operation, as the scalar code: no fused multiply-adds.
#pragma GCC push_options
#pragma GCC optimize("fp-contract=off")

// What rounding a glide's step to float takes for one vector of notches over one piece of a chunk.
// Where every value a lane can take in the piece lies within one binade [2^e, 2^(e+1)], rounding
// to float is rounding to a multiple of 2^(e-23), which adding and taking away 1.5 * 2^(e+29)
// does in double precision, ties to even as the conversion (the constant's last mantissa bits are
// zero): two additions on the chain instead of a conversion there and back, which take twice as
// long. A lane whose values may leave the binade, or are not normal positive floats, makes the
// vector convert. (Values past the binade's ends by a few double ulps round to the same float
// either way.)
template <std::size_t kLanes>
struct FloatRounding
{
    bool byAddition = false;
    alignas (64) double shift[kLanes] {};

    FloatRounding() = default;

    // lowest and highest bound the values each lane can take in the piece.
    FloatRounding (const double* lowest, const double* highest) noexcept
    {
        for (std::size_t lane = 0; lane < kLanes; ++lane)
        {
            // Positive normal floats, both within [2^e, 2^(e+1)]: with e + 1023 the exponent
            // field of the lowest, the top of the binade has the next field and no mantissa.
            if (! (lowest[lane] >= 1.1754943508222875e-38 && highest[lane] <= 1.0e30))
                return;
            std::uint64_t bits = 0;
            std::memcpy (&bits, &lowest[lane], sizeof (bits));
            const auto field = bits >> 52;
            double top = 0.0;
            const std::uint64_t topBits = (field + 1) << 52;
            std::memcpy (&top, &topBits, sizeof (top));
            if (! (highest[lane] <= top))
                return;
            // 1.5 * 2^(e + 29): exponent field e + 29 + 1023 and the mantissa's top bit.
            const std::uint64_t shiftBits = ((field + 29) << 52) | (std::uint64_t { 1 } << 51);
            std::memcpy (&shift[lane], &shiftBits, sizeof (double));
        }
        byAddition = true;
    }
};

constexpr std::size_t PowerOfTwoAtLeast (std::size_t n)
{
    std::size_t p = 1;
    while (p < n)
        p *= 2;
    return p;
}

template <std::size_t kNotches>
void GlideToSweepsOf (const SweepGlideRun& run)
{
    // The notches side by side in vectors of up to the next power of two lanes; lanes past the
    // last notch follow its glide and are ignored.
    const hn::CappedTag<double, PowerOfTwoAtLeast (kNotches)> d;
    const hn::Rebind<float, decltype (d)> df;
    constexpr std::size_t kLanes = hn::MaxLanes (d);
    constexpr std::size_t kGroups = (kNotches + kLanes - 1) / kLanes;
    constexpr std::size_t kPadded = kGroups * kLanes;
    constexpr std::size_t kPiece = 64;
    const float range = run.hi - run.lo;

    alignas (64) float start[kPadded];
    for (std::size_t i = 0; i < kPadded; ++i)
        start[i] = run.glided[std::min (i, kNotches - 1)];
    hn::Vec<decltype (d)> glided[kGroups];
    for (std::size_t k = 0; k < kGroups; ++k)
        glided[k] = hn::PromoteTo (d, hn::Load (df, start + k * kLanes));

    // The curve's whole vectors (of the widest tag), spread evenly over the glides' samples: one
    // whenever the samples done times the vectors pass another multiple of the length (the last
    // comes with the last sample).
    const hn::ScalableTag<double> dc;
    const std::size_t curveLanes = hn::Lanes (dc);
    const std::size_t perRow = run.curveLength / curveLanes;
    const std::size_t vectors = run.curveRows != nullptr ? kNotches * perRow : 0;
    std::size_t done = 0, owed = 0;
    const auto curveOne = [&] {
        auto* row = run.curveRows[done / perRow] + done % perRow * curveLanes;
        CurveVector (dc, row, row, run.log2Base, run.base);
        ++done;
    };

    // The all-pass ratios of the glided frequencies, a vector (of the widest tag) of one notch's
    // row at a time, group of samples after group, each notch in turn. A group is taken one
    // group after its glides are done, so its frequencies have left the store buffer; the rest
    // follow the last sample. With vectors of fewer than eight lanes (a vector for every notch
    // every four samples or more often) the shadow is too short for them, and they all follow.
    const bool ratios = run.b0 != nullptr && run.frequencies != nullptr;
    const bool ratiosInShadow = ratios && curveLanes >= 8;
    const double halfOverQ = 1.0 / (2.0 * std::max (run.q, 1.0e-3));
    const std::size_t ratiosPerSample = (kNotches + curveLanes - 1) / curveLanes;
    std::size_t ratiosReady = 0, ratiosDone = 0;
    const auto ratioOne = [&] {
        const auto offset = ratiosDone % kNotches * run.stride + ratiosDone / kNotches * curveLanes;
        AllPassRatioVector (dc, run.frequencies + offset, run.sampleRate, halfOverQ, run.b0 + offset, run.b1 + offset, run.b2 + offset);
        ++ratiosDone;
    };

    // g + (t - g) s as g (1 - s) + t s: t s is known ahead, so only one multiply-add and the
    // rounding to float lie on the chain from step to step. Both forms come within a few double
    // ulps of the true value, so they round to the same float but for a value that close to
    // halfway between two floats.
    const auto keep = hn::Set (d, 1.0 - run.step);
    const auto step = hn::Set (d, run.step);
    alignas (64) float targets[kPiece][kPadded];
    alignas (64) float values[kPiece][kPadded];
    alignas (64) float rowTargets[kNotches][kPiece];
    const hn::ScalableTag<float> dt;
    for (std::size_t pieceStart = 0; pieceStart < run.length; pieceStart += kPiece)
    {
        const auto length = std::min (kPiece, run.length - pieceStart);

        // The targets as the scalar glide computes them, and how far each lane's glide can move
        // in the piece: a step moves g by at most s |t - g| and half a float ulp (and a few double
        // ulps), and |t - g| is at most the targets' largest distance from the start plus the way
        // already gone.
        const auto reach = static_cast<double> (length) * (run.step + 0x1.0p-23);
        alignas (64) double lowest[kPadded], highest[kPadded];
        for (std::size_t i = 0; i < kNotches; ++i)
        {
            const auto* sweep = run.sweeps[i] + pieceStart;
            auto* row = rowTargets[i];
            const float from = start[i];
            auto distance = hn::Zero (dt);
            ForEachVector (dt, length, [&] (auto dn, std::size_t n) {
                const auto target = hn::Add (hn::Set (dn, run.lo), hn::Mul (hn::LoadU (dn, sweep + n), hn::Set (dn, range)));
                hn::StoreU (target, dn, row + n);
                const auto away = hn::Abs (hn::Sub (target, hn::Set (dn, from)));
                if constexpr (hn::MaxLanes (dn) == hn::MaxLanes (dt))
                    distance = hn::Max (distance, away);
                else
                    distance = hn::Max (distance, hn::Set (dt, hn::GetLane (away)));
            });
            const auto g = static_cast<double> (from), far = static_cast<double> (hn::GetLane (hn::MaxOfLanes (dt, distance)));
            const auto moved = 1.01 * static_cast<double> (length) * (run.step * far + 0x1.0p-23 * (g + far)) / (1.0 - reach);
            lowest[i] = reach < 0.5 ? g - moved : 0.0;
            highest[i] = g + moved;
        }
        for (std::size_t n = 0; n < length; ++n)
            for (std::size_t i = 0; i < kNotches; ++i)
                targets[n][i] = rowTargets[i][n];
        for (std::size_t i = kNotches; i < kPadded; ++i)
        {
            for (std::size_t n = 0; n < length; ++n)
                targets[n][i] = targets[n][kNotches - 1];
            lowest[i] = lowest[kNotches - 1];
            highest[i] = highest[kNotches - 1];
        }
        FloatRounding<kLanes> roundings[kGroups];
        for (std::size_t k = 0; k < kGroups; ++k)
            roundings[k] = FloatRounding<kLanes> (lowest + k * kLanes, highest + k * kLanes);

        for (std::size_t n = 0; n < length; ++n)
        {
            for (std::size_t k = 0; k < kGroups; ++k)
            {
                const auto pulled = hn::Mul (hn::PromoteTo (d, hn::Load (df, targets[n] + k * kLanes)), step);
                const auto next = hn::MulAdd (glided[k], keep, pulled);
                if (roundings[k].byAddition)
                {
                    const auto shift = hn::Load (d, roundings[k].shift);
                    glided[k] = hn::Sub (hn::Add (next, shift), shift);
                }
                else
                {
                    glided[k] = hn::PromoteTo (d, hn::DemoteTo (df, next));
                }
                if (run.frequencies != nullptr)
                    hn::Store (hn::DemoteTo (df, glided[k]), df, values[n] + k * kLanes);
            }

            for (owed += vectors; owed >= run.length && done < vectors; owed -= run.length)
                curveOne();

            if (ratiosInShadow)
            {
                const auto m = pieceStart + n;
                for (std::size_t i = 0; i < kNotches; ++i)
                    run.frequencies[i * run.stride + m] = values[n][i];
                if ((m + 1) % curveLanes == 0 && m + 1 > curveLanes)
                    ratiosReady += kNotches;
                for (std::size_t r = 0; r < ratiosPerSample && ratiosDone < ratiosReady; ++r)
                    ratioOne();
            }
        }

        for (std::size_t k = 0; k < kGroups; ++k)
            hn::Store (hn::DemoteTo (df, glided[k]), df, start + k * kLanes);
        if (run.frequencies != nullptr && ! ratiosInShadow)
            for (std::size_t i = 0; i < kNotches; ++i)
                for (std::size_t n = 0; n < length; ++n)
                    run.frequencies[i * run.stride + pieceStart + n] = values[n][i];
        if (pieceStart + length == run.length)
            for (std::size_t i = 0; i < kNotches; ++i)
                run.targets[i] = targets[length - 1][i];
    }
    if (run.curveRows != nullptr)
        for (std::size_t i = 0; i < kNotches; ++i)
            ForEachVector (dc, run.curveLength - perRow * curveLanes, [&] (auto dn, std::size_t n) {
                auto* row = run.curveRows[i] + perRow * curveLanes + n;
                CurveVector (dn, row, row, run.log2Base, run.base);
            });

    if (ratios)
    {
        // The last group filled up with its row's last frequency.
        const auto padded = (run.length + curveLanes - 1) / curveLanes * curveLanes;
        for (std::size_t i = 0; i < kNotches; ++i)
        {
            auto* row = run.frequencies + i * run.stride;
            std::fill (row + run.length, row + padded, row[run.length - 1]);
        }
        while (ratiosDone < padded / curveLanes * kNotches)
            ratioOne();
    }

    for (std::size_t i = 0; i < kNotches; ++i)
        run.glided[i] = start[i];
}
#pragma GCC pop_options

void GlideToSweeps (const SweepGlideRun& run)
{
    switch (run.notches)
    {
        case 1: GlideToSweepsOf<1> (run); return;
        case 2: GlideToSweepsOf<2> (run); return;
        case 3: GlideToSweepsOf<3> (run); return;
        case 4: GlideToSweepsOf<4> (run); return;
        case 5: GlideToSweepsOf<5> (run); return;
        case 6: GlideToSweepsOf<6> (run); return;
        case 7: GlideToSweepsOf<7> (run); return;
        case 8: GlideToSweepsOf<8> (run); return;
        case 9: GlideToSweepsOf<9> (run); return;
        case 10: GlideToSweepsOf<10> (run); return;
        case 11: GlideToSweepsOf<11> (run); return;
        case 12: GlideToSweepsOf<12> (run); return;
        default: return;
    }
}

// The chains are sequential within a channel; the channels are independent. kLanes channels (from
// firstChannel on) run as the lanes of one vector: both of a stereo pair where the instruction
// set has two lanes of doubles, else one channel at a time. With the notch count known when
// compiled (kNotches; 0: up to twelve, counted at run time) the notches' histories stay in
// registers.
template <std::size_t kLanes, std::size_t kNotches>
void NotchChainsOf (const NotchChainRun& run, std::size_t firstChannel)
{
    const hn::FixedTag<double, kLanes> d;
    using V = hn::Vec<decltype (d)>;
    constexpr std::size_t kMaxNotches = 12;
    constexpr std::size_t kRoom = kNotches > 0 ? kNotches : kMaxNotches;
    const std::size_t notches = kNotches > 0 ? kNotches : std::min (run.notches, kMaxNotches);
    const auto lanes = [&] (const auto& valueOf) {
#if HWY_TARGET != HWY_SCALAR
        if constexpr (kLanes == 2)
            return hn::InterleaveLower (d, hn::Set (d, valueOf (firstChannel)), hn::Set (d, valueOf (firstChannel + 1)));
        else
#endif
            return hn::Set (d, valueOf (firstChannel));
    };

    // x1, x2, y1, y2 of each notch, the channels side by side.
    auto historyAt = [&] (std::size_t channel, std::size_t i, std::size_t k) -> double& {
        return run.histories[4 * (channel * run.maxNotches + i) + k];
    };
    V x1[kRoom], x2[kRoom], y1[kRoom], y2[kRoom];
    for (std::size_t i = 0; i < notches; ++i)
    {
        x1[i] = lanes ([&] (std::size_t c) { return historyAt (c, i, 0); });
        x2[i] = lanes ([&] (std::size_t c) { return historyAt (c, i, 1); });
        y1[i] = lanes ([&] (std::size_t c) { return historyAt (c, i, 2); });
        y2[i] = lanes ([&] (std::size_t c) { return historyAt (c, i, 3); });
    }

    // The wet signal fed back stays in double precision within the run (the scalar path rounds it
    // to float every sample): the feedback is then one multiply-add on the chain, not two
    // conversions, a multiply and an add.
    auto wet = lanes ([&] (std::size_t c) { return static_cast<double> (run.wet[c]); });
    alignas (16) double out[kLanes];

    // Each notch's weight w (its window times its fade) and through-gain (1 - w) + w b0 over a
    // piece, worked out ahead along the samples, the channels interleaved as the chain reads them.
    constexpr std::size_t kPiece = kNotches > 0 ? 64 : 32; // up to twelve notches: half the stack
    alignas (64) double weights[kRoom][kPiece * kLanes];
    alignas (64) double throughs[kRoom][kPiece * kLanes];
    // The piece's input (and what the chains give back) and feedback gains in double precision,
    // so that a sample's only loads are vectors; the output is mixed after the piece.
    alignas (64) double inputs[kPiece * kLanes];
    alignas (64) double wets[kPiece * kLanes];
    alignas (64) double feedbacks[kPiece];
    const hn::ScalableTag<double> dw;
    for (std::size_t pieceStart = 0; pieceStart < run.length; pieceStart += kPiece)
    {
        const auto length = std::min (kPiece, run.length - pieceStart);
        const auto first = run.start + pieceStart;
        ForEachVector (dw, length, [&] (auto dn, std::size_t n) {
            const hn::Rebind<float, decltype (dn)> dfn;
            hn::StoreU (hn::PromoteTo (dn, hn::LoadU (dfn, run.feedbacks + first + n)), dn, feedbacks + n);
            const auto inputOf = [&] (std::size_t c) { return hn::PromoteTo (dn, hn::LoadU (dfn, run.samples[c] + first + n)); };
            if constexpr (kLanes == 2)
                hn::StoreInterleaved2 (inputOf (firstChannel), inputOf (firstChannel + 1), dn, inputs + 2 * n);
            else
                hn::StoreU (inputOf (firstChannel), dn, inputs + n);
        });
        for (std::size_t i = 0; i < notches; ++i)
        {
            const float* window = run.windows[i] + first;
            const auto* track = run.fadeTracks[i];
            const double* b0 = run.b0 + i * run.coefficientStride + pieceStart;
            ForEachVector (dw, length, [&] (auto dn, std::size_t n) {
                const hn::Rebind<float, decltype (dn)> dfn;
                const auto windowValues = hn::LoadU (dfn, window + n);
                const auto weightOf = [&] (std::size_t c) {
                    return hn::PromoteTo (dn, track != nullptr
                                                  ? hn::Mul (windowValues, hn::LoadU (dfn, track + c * run.blockLength + first + n))
                                                  : hn::Mul (windowValues, hn::Set (dfn, run.restingFades[i])));
                };
                const auto gain = hn::LoadU (dn, b0 + n);
                // (1 - w) + w b0 as one multiply-add where there are fused ones, as the chain did it
                // when it worked this out per sample: written out, the compiler fuses it or not
                // depending on the width, and a sample's gain would depend on where its run ends.
                const auto through = [&] (auto w) { return hn::MulAdd (w, gain, hn::Sub (hn::Set (dn, 1.0), w)); };
                if constexpr (kLanes == 2)
                {
                    const auto w0 = weightOf (firstChannel), w1 = weightOf (firstChannel + 1);
                    hn::StoreInterleaved2 (w0, w1, dn, weights[i] + 2 * n);
                    hn::StoreInterleaved2 (through (w0), through (w1), dn, throughs[i] + 2 * n);
                }
                else
                {
                    const auto w = weightOf (firstChannel);
                    hn::StoreU (w, dn, weights[i] + n);
                    hn::StoreU (through (w), dn, throughs[i] + n);
                }
            });
        }

        // Through the notches in double precision (the scalar path rounds to float between them;
        // the difference is far below the fast path's tolerance). A notch's output is
        //   (1 − w)·in + w·(b0·in + history) = ((1 − w) + w·b0)·in + w·history,
        // and everything but `in` is known before the sample reaches the notch, so one
        // multiply-add is all that lies on the chain from notch to notch. A step writes each
        // notch's newest input and output over its oldest, and the next step reads the arrays the
        // other way round: the histories move without a copy (copies made the compiler keep them
        // on the stack, on the chain from sample to sample).
        const auto step = [&] (std::size_t n, V (&newer)[kRoom], V (&older)[kRoom], V (&newerOut)[kRoom], V (&olderOut)[kRoom]) {
            auto s = hn::MulAdd (hn::Set (d, feedbacks[n]), wet, hn::Load (d, inputs + n * kLanes));
            for (std::size_t i = 0; i < notches; ++i)
            {
                const auto k = i * run.coefficientStride + pieceStart + n;
                const auto b0 = hn::Set (d, run.b0[k]), b1 = hn::Set (d, run.b1[k]), b2 = hn::Set (d, run.b2[k]);
                const auto w = hn::Load (d, weights[i] + n * kLanes);
                const auto through = hn::Load (d, throughs[i] + n * kLanes);
                const auto history = hn::Sub (hn::Sub (hn::Add (hn::Mul (b1, newer[i]), hn::Mul (b2, older[i])), hn::Mul (b1, newerOut[i])),
                                              hn::Mul (b0, olderOut[i]));
                older[i] = s;
                olderOut[i] = hn::MulAdd (b0, s, history);
                s = hn::MulAdd (through, s, hn::Mul (w, history));
            }
            wet = s;
            hn::Store (s, d, wets + n * kLanes);
        };
        std::size_t pair = 0;
        for (; pair + 2 <= length; pair += 2)
        {
            step (pair, x1, x2, y1, y2);
            step (pair + 1, x2, x1, y2, y1);
        }
        if (pair < length)
        {
            step (pair, x1, x2, y1, y2);
            for (std::size_t i = 0; i < notches; ++i)
            {
                std::swap (x1[i], x2[i]);
                std::swap (y1[i], y2[i]);
            }
        }

        // out = g s + (1 - g) x with g = gain * mix, in single precision.
        ForEachVector (dw, length, [&] (auto dn, std::size_t n) {
            const hn::Rebind<float, decltype (dn)> dfn;
            const auto g = hn::Mul (hn::LoadU (dfn, run.gains + first + n), hn::LoadU (dfn, run.mixes + first + n));
            const auto dry = hn::Sub (hn::Set (dfn, 1.0f), g);
            const auto mixInto = [&] (std::size_t c, auto wetValues) {
                auto* x = run.samples[c] + first + n;
                hn::StoreU (hn::MulAdd (g, hn::DemoteTo (dfn, wetValues), hn::Mul (dry, hn::LoadU (dfn, x))), dfn, x);
            };
            if constexpr (kLanes == 2)
            {
                hn::Vec<decltype (dn)> wet0, wet1;
                hn::LoadInterleaved2 (dn, wets + 2 * n, wet0, wet1);
                mixInto (firstChannel, wet0);
                mixInto (firstChannel + 1, wet1);
            }
            else
            {
                mixInto (firstChannel, hn::LoadU (dn, wets + n));
            }
        });
    }

    hn::Store (wet, d, out);
    for (std::size_t lane = 0; lane < kLanes; ++lane)
        run.wet[firstChannel + lane] = static_cast<float> (out[lane]);
    const auto storeLanes = [&] (V value, std::size_t i, std::size_t k) {
        hn::Store (value, d, out);
        for (std::size_t lane = 0; lane < kLanes; ++lane)
            historyAt (firstChannel + lane, i, k) = out[lane];
    };
    for (std::size_t i = 0; i < notches; ++i)
    {
        storeLanes (x1[i], i, 0);
        storeLanes (x2[i], i, 1);
        storeLanes (y1[i], i, 2);
        storeLanes (y2[i], i, 3);
    }
}

template <std::size_t kLanes>
void NotchChainsFor (const NotchChainRun& run, std::size_t firstChannel)
{
    // The audio graph's phaser has four notches.
    if (run.notches == 4)
        NotchChainsOf<kLanes, 4> (run, firstChannel);
    else
        NotchChainsOf<kLanes, 0> (run, firstChannel);
}

void NotchChains (const NotchChainRun& run)
{
#if HWY_TARGET != HWY_SCALAR
    if (run.channels == 2)
    {
        NotchChainsFor<2> (run, 0);
        return;
    }
#endif
    for (std::size_t c = 0; c < run.channels; ++c)
        NotchChainsFor<1> (run, c);
}
} // namespace SweepKernels::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace SweepKernels
{
HWY_EXPORT (ShapeAt);
HWY_EXPORT (AllPassRatios);
HWY_EXPORT (ExponentialCurve);
HWY_EXPORT (ExponentialCurves);
HWY_EXPORT (SoftSquareWindow);
HWY_EXPORT (NotchChains);
HWY_EXPORT (GlideToSweeps);

void GlideToSweeps (const SweepGlideRun& run) noexcept
{
    KERNEL_DISPATCH (GlideToSweeps) (run);
}

void NotchChains (const NotchChainRun& run) noexcept
{
    KERNEL_DISPATCH (NotchChains) (run);
}

void SoftSquareWindow (float* values, std::size_t numSamples) noexcept
{
    KERNEL_DISPATCH (SoftSquareWindow) (values, numSamples);
}

void ShapeAt (const double* phases, double offset, Shape shape, float* out, std::size_t numSamples) noexcept
{
    KERNEL_DISPATCH (ShapeAt) (phases, offset, shape, out, numSamples);
}

void ExponentialCurve (const float* values, float* out, std::size_t numSamples, double log2Base, float base) noexcept
{
    KERNEL_DISPATCH (ExponentialCurve) (values, out, numSamples, log2Base, base);
}

void ExponentialCurves (float* const* rows, std::size_t count, std::size_t numSamples, double log2Base, float base) noexcept
{
    KERNEL_DISPATCH (ExponentialCurves) (rows, count, numSamples, log2Base, base);
}

void AllPassRatios (float* frequencies, std::size_t rows, std::size_t stride, std::size_t numSamples, float sampleRate, double q,
                    double* b0, double* b1, double* b2) noexcept
{
    KERNEL_DISPATCH (AllPassRatios) (frequencies, rows, stride, numSamples, sampleRate, q, b0, b1, b2);
}
} // namespace SweepKernels
#endif
