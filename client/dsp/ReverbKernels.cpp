#include "ReverbKernels.h"
#include "SimdTargets.h"

// The line delays round after every operation, as the scalar code they replace: no fused
// multiply-adds unless asked for (MulAdd).
#pragma GCC optimize("fp-contract=off")

#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "dsp/ReverbKernels.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>
#include "dsp/KernelLoops-inl.h"

HWY_BEFORE_NAMESPACE();
namespace ReverbKernels::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;
using KernelLoops::HWY_NAMESPACE::ForEachVector;

// Calls f (std::integral_constant<std::size_t, i>) for i = 0 .. kCount - 1, unrolled: indices known
// when compiled, so that arrays indexed by them stay in registers.
template <std::size_t... kIndices, class F>
HWY_INLINE void ForIndices (std::index_sequence<kIndices...>, const F& f)
{
    (f (std::integral_constant<std::size_t, kIndices>()), ...);
}

inline bool IsNonZero (float c) noexcept
{
    return c < 0.0f || c > 0.0f;
}

// One vector of every output. kPattern: m has its zeros where kHadamardNonZero says, and the
// terms are chosen when compiled; else each coefficient is looked at.
template <bool kPattern, class D>
HWY_INLINE void MixVector (D d, const float* const (&x)[kMixChannels], float* const (&y)[kMixChannels], const float* m, std::size_t n)
{
    constexpr auto kAll = std::make_index_sequence<kMixChannels>();
    hn::Vec<D> in[kMixChannels];
    ForIndices (kAll, [&] (auto j) { in[j] = hn::LoadU (d, x[j] + n); });
    ForIndices (kAll, [&] (auto k) {
        auto sum = hn::Zero (d);
        ForIndices (kAll, [&] (auto j) {
            const float c = m[j * kMixChannels + k];
            if constexpr (kPattern)
            {
                if constexpr (kHadamardNonZero[j][k])
                    sum = hn::MulAdd (in[j], hn::Set (d, c), sum);
            }
            else if (IsNonZero (c))
            {
                sum = hn::MulAdd (in[j], hn::Set (d, c), sum);
            }
        });
        hn::StoreU (sum, d, y[k] + n);
    });
}

// The body is forced inline: as large as the mix is, the compiler otherwise calls it once per
// vector. The channel pointers are copied apart from the arrays the stores might alias, so they
// stay in registers instead of being loaded again for every vector.
template <bool kPattern>
void MixWith (const float* const* x, float* const* y, const float* m, std::size_t numSamples)
{
    const float* const xs[kMixChannels] { x[0], x[1], x[2], x[3], x[4], x[5] };
    float* const ys[kMixChannels] { y[0], y[1], y[2], y[3], y[4], y[5] };
    ForEachVector (
        hn::ScalableTag<float>(),
        numSamples, [&](auto d, std::size_t n) __attribute__ ((always_inline)) { MixVector<kPattern> (d, xs, ys, m, n); });
}

// Each vector of samples is loaded once for all outputs. A zero coefficient is skipped: its
// product is ±0, and a sum begun at +0 is never -0, so adding it would change nothing. The
// diffusion's own matrix has its zeros in known places, and those terms are left out when
// compiled (no test of a coefficient in the loop).
void Mix (const float* const* x, float* const* y, const float* m, std::size_t numSamples, bool hadamardZeros)
{
    if (hadamardZeros)
        MixWith<true> (x, y, m, numSamples);
    else
        MixWith<false> (x, y, m, numSamples);
}

// One second-order section on a vector of lines: y = b0 x + b1 x1 + b2 x2 - a2 y2 - a1 y1. The
// term of the last output comes last, so only one multiply-add lies on the chain from sample to
// sample.
template <class V>
HWY_INLINE V Section (const V (&k)[5], V x, V& x1, V& x2, V& y1, V& y2)
{
    auto y = hn::Mul (k[0], x);
    y = hn::MulAdd (k[1], x1, y);
    y = hn::MulAdd (k[2], x2, y);
    y = hn::NegMulAdd (k[4], y2, y);
    y = hn::NegMulAdd (k[3], y1, y);
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
}

// The network with its line count known when compiled, so the histories stay in registers.
template <std::size_t kLines>
void NetworkRunOf (float* frames, float* mixed, std::size_t stride, std::size_t length, const double* lowPass, const double* highPass,
                   std::size_t step, double* state, const float* gains, std::size_t gainStep, const float* matrix)
{
    const hn::ScalableTag<double> d;
    const hn::Rebind<float, decltype (d)> df;
    const hn::ScalableTag<float> dm;
    using V = hn::Vec<decltype (d)>;
    constexpr std::size_t lanes = hn::MaxLanes (d);
    constexpr std::size_t vectors = (kLines + lanes - 1) / lanes;
    constexpr std::size_t mixLanes = hn::MaxLanes (dm);

    // Both sections over the run, in place, their histories kept in registers: the low-pass, the
    // high-pass and the gain.
    {
        V h[8][vectors];
#pragma GCC unroll 8
        for (std::size_t r = 0; r < 8; ++r)
#pragma GCC unroll 8
            for (std::size_t v = 0; v < vectors; ++v)
                h[r][v] = hn::LoadU (d, state + r * stride + v * lanes);

        for (std::size_t i = 0; i < length; ++i)
        {
            auto* row = frames + i * stride;
            const auto* c = lowPass + step * i;
            const auto* e = highPass + step * i;
            const V k[5] { hn::Set (d, c[0]), hn::Set (d, c[1]), hn::Set (d, c[2]), hn::Set (d, c[3]), hn::Set (d, c[4]) };
            const V q[5] { hn::Set (d, e[0]), hn::Set (d, e[1]), hn::Set (d, e[2]), hn::Set (d, e[3]), hn::Set (d, e[4]) };
#pragma GCC unroll 8
            for (std::size_t v = 0; v < vectors; ++v)
            {
                const auto x = hn::PromoteTo (d, hn::LoadU (df, row + v * lanes));
                const auto low = Section (k, x, h[0][v], h[1][v], h[2][v], h[3][v]);
                const auto y = hn::DemoteTo (df, Section (q, low, h[4][v], h[5][v], h[6][v], h[7][v]));
                hn::StoreU (hn::Mul (hn::Set (df, gains[gainStep * i]), y), df, row + v * lanes);
            }
        }

#pragma GCC unroll 8
        for (std::size_t r = 0; r < 8; ++r)
#pragma GCC unroll 8
            for (std::size_t v = 0; v < vectors; ++v)
                hn::StoreU (h[r][v], d, state + r * stride + v * lanes);
    }

    // The matrix after the filters, in a loop of its own: a frame's sum is a chain of dependent
    // multiply-adds, and only here do the frames' chains overlap instead of waiting for each other.
    // The matrix is held in registers for the whole run (with AVX-512, one vector per row), so a
    // frame's only loads are the broadcasts of its values; partial sums shorten its chain.
    constexpr std::size_t mixVectors = (kLines + mixLanes - 1) / mixLanes;
    hn::Vec<decltype (dm)> rows[kLines][mixVectors];
#pragma GCC unroll 16
    for (std::size_t j = 0; j < kLines; ++j)
#pragma GCC unroll 4
        for (std::size_t v = 0; v < mixVectors; ++v)
            rows[j][v] = hn::LoadU (dm, matrix + j * stride + v * mixLanes);

    for (std::size_t i = 0; i < length; ++i)
    {
        const auto* row = frames + i * stride;
        auto* out = mixed + i * stride;
#pragma GCC unroll 4
        for (std::size_t v = 0; v < mixVectors; ++v)
        {
            hn::Vec<decltype (dm)> sums[4] { hn::Zero (dm), hn::Zero (dm), hn::Zero (dm), hn::Zero (dm) };
#pragma GCC unroll 16
            for (std::size_t j = 0; j < kLines; ++j)
                sums[j % 4] = hn::MulAdd (hn::Set (dm, row[j]), rows[j][v], sums[j % 4]);
            hn::StoreU (hn::Add (hn::Add (sums[0], sums[1]), hn::Add (sums[2], sums[3])), dm, out + v * mixLanes);
        }
    }
}

void NetworkRun (float* frames, float* mixed, std::size_t stride, std::size_t lines, std::size_t length, const double* lowPass,
                 const double* highPass, std::size_t coefficientStep, double* state, const float* gains, std::size_t gainStep,
                 const float* matrix)
{
    // The reverb's twelve lines; other counts round up to sixteen (the padding lanes are zero).
    if (lines == 12)
        NetworkRunOf<12> (frames, mixed, stride, length, lowPass, highPass, coefficientStep, state, gains, gainStep, matrix);
    else
        NetworkRunOf<16> (frames, mixed, stride, length, lowPass, highPass, coefficientStep, state, gains, gainStep, matrix);
}

// One line of ReadLines.
HWY_INLINE void ReadLine (const LineRead& line, std::size_t numSamples)
{
    const auto* memory = line.memory;
    const auto mask = line.mask;
    const auto length = line.length;
    auto* delays = line.delays;
    const auto base = static_cast<std::int32_t> (line.write & mask);
    ForEachVector (hn::ScalableTag<float>(), numSamples, [&] (auto d, std::size_t n) {
        const hn::RebindToSigned<decltype (d)> di;
        const auto clamped = hn::Min (hn::Max (hn::LoadU (d, delays + n), hn::Zero (d)), hn::Set (d, static_cast<float> (length - 2)));
        const auto whole = hn::ConvertTo (di, clamped); // truncation: clamped is not negative
        const auto fraction = hn::Sub (clamped, hn::ConvertTo (d, whole));
        // A whole delay of 0 reads the slot about to be overwritten: length back.
        const auto back = hn::IfThenElse (hn::Eq (whole, hn::Zero (di)), hn::Set (di, length), whole);
        // Where every lane reads the same whole delay, and not 0 (the delays move slowly), and the
        // lanes do not wrap around the ring, both neighbours are plain loads; else gathers.
        const auto start = static_cast<std::size_t> (base + static_cast<std::int32_t> (n) - hn::GetLane (back)) & mask;
        hn::Vec<decltype (d)> first, second;
        if (start >= 1 && start + hn::Lanes (d) <= mask + 1 && hn::AllTrue (di, hn::Eq (back, hn::Set (di, hn::GetLane (whole)))))
        {
            first = hn::LoadU (d, memory + start);
            second = hn::LoadU (d, memory + start - 1);
        }
        else
        {
            const auto position = hn::Iota (di, base + static_cast<std::int32_t> (n));
            const auto maskLanes = hn::Set (di, static_cast<std::int32_t> (mask));
            first = hn::GatherIndex (d, memory, hn::And (hn::Sub (position, back), maskLanes));
            second = hn::GatherIndex (d, memory, hn::And (hn::Sub (position, hn::Add (whole, hn::Set (di, 1))), maskLanes));
        }
        hn::StoreU (hn::MulAdd (fraction, hn::Sub (second, first), first), d, delays + n);
    });
}

void ReadLines (const LineRead* lines, std::size_t count, std::size_t numSamples)
{
    for (std::size_t j = 0; j < count; ++j)
        ReadLine (lines[j], numSamples);
}
#if HWY_TARGET != HWY_SCALAR
// Four vectors of four turned around: lane k of vector r becomes lane r of vector k.
template <class D, class V>
HWY_INLINE void Transpose4 (D d, V& r0, V& r1, V& r2, V& r3)
{
    const hn::Repartition<double, D> dd;
    const auto lower01 = hn::BitCast (dd, hn::InterleaveLower (d, r0, r1)), lower23 = hn::BitCast (dd, hn::InterleaveLower (d, r2, r3));
    const auto upper01 = hn::BitCast (dd, hn::InterleaveUpper (d, r0, r1)), upper23 = hn::BitCast (dd, hn::InterleaveUpper (d, r2, r3));
    r0 = hn::BitCast (d, hn::InterleaveLower (dd, lower01, lower23));
    r1 = hn::BitCast (d, hn::InterleaveUpper (dd, lower01, lower23));
    r2 = hn::BitCast (d, hn::InterleaveLower (dd, upper01, upper23));
    r3 = hn::BitCast (d, hn::InterleaveUpper (dd, upper01, upper23));
}
#endif

void AddFrames (const float* mixed, std::size_t stride, std::size_t lines, std::size_t length, const float* const* x, float* const* y)
{
    // Four frames by four lines at a time, turned around in registers; the lines and frames past
    // whole tiles one sample at a time.
    std::size_t tiledLines = 0, tiledFrames = 0;
#if HWY_TARGET != HWY_SCALAR
    tiledLines = lines / 4 * 4;
    tiledFrames = length / 4 * 4;
    const hn::FixedTag<float, 4> d;
    for (std::size_t i = 0; i < tiledFrames; i += 4)
    {
        const auto* tile = mixed + i * stride;
        for (std::size_t j = 0; j < tiledLines; j += 4)
        {
            hn::Vec<decltype (d)> columns[4] { hn::LoadU (d, tile + j), hn::LoadU (d, tile + stride + j),
                                               hn::LoadU (d, tile + 2 * stride + j), hn::LoadU (d, tile + 3 * stride + j) };
            Transpose4 (d, columns[0], columns[1], columns[2], columns[3]);
            for (std::size_t k = 0; k < 4; ++k)
            {
                const auto* in = x[j + k];
                hn::StoreU (in != nullptr ? hn::Add (hn::LoadU (d, in + i), columns[k]) : columns[k], d, y[j + k] + i);
            }
        }
    }
#endif
    for (std::size_t j = 0; j < lines; ++j)
        for (std::size_t k = j < tiledLines ? tiledFrames : 0; k < length; ++k)
            y[j][k] = (x[j] != nullptr ? x[j][k] : 0.0f) + mixed[k * stride + j];
}

void ToFrames (const float* const* x, std::size_t lines, std::size_t length, float* frames, std::size_t stride)
{
    // As AddFrames, the other way round.
    std::size_t tiledLines = 0, tiledFrames = 0;
#if HWY_TARGET != HWY_SCALAR
    tiledLines = lines / 4 * 4;
    tiledFrames = length / 4 * 4;
    const hn::FixedTag<float, 4> d;
    for (std::size_t i = 0; i < tiledFrames; i += 4)
    {
        auto* tile = frames + i * stride;
        for (std::size_t j = 0; j < tiledLines; j += 4)
        {
            auto r0 = hn::LoadU (d, x[j] + i), r1 = hn::LoadU (d, x[j + 1] + i), r2 = hn::LoadU (d, x[j + 2] + i),
                 r3 = hn::LoadU (d, x[j + 3] + i);
            Transpose4 (d, r0, r1, r2, r3);
            hn::StoreU (r0, d, tile + j);
            hn::StoreU (r1, d, tile + stride + j);
            hn::StoreU (r2, d, tile + 2 * stride + j);
            hn::StoreU (r3, d, tile + 3 * stride + j);
        }
    }
#endif
    for (std::size_t j = 0; j < lines; ++j)
        for (std::size_t k = j < tiledLines ? tiledFrames : 0; k < length; ++k)
            frames[k * stride + j] = x[j][k];
}

void LineDelays (const float* sizes, const float* depths, const float* const* lfos, const int* lengths, float* const* delays,
                 float* shortestOfLine, std::size_t count, std::size_t numSamples)
{
    const hn::ScalableTag<float> d;
    for (std::size_t j = 0; j < count; ++j)
    {
        const auto t = static_cast<float> (lengths[j]);
        const auto* lfo = lfos[j];
        auto* out = delays[j];
        auto shortest = hn::Set (d, std::numeric_limits<float>::max());
        auto shortestOne = std::numeric_limits<float>::max();
        ForEachVector (d, numSamples, [&] (auto dn, std::size_t n) {
            const auto swept = hn::Mul (hn::Mul (hn::Set (dn, 300.0f), hn::LoadU (dn, depths + n)), hn::LoadU (dn, lfo + n));
            const auto raw = hn::Mul (hn::LoadU (dn, sizes + n), hn::Add (hn::Set (dn, t - 302.0f), swept));
            const auto delay = hn::Min (hn::Max (raw, hn::Zero (dn)), hn::Set (dn, t - 2.0f));
            hn::StoreU (delay, dn, out + n);
            if constexpr (hn::MaxLanes (dn) == 1)
                shortestOne = std::min (shortestOne, hn::GetLane (delay));
            else
                shortest = hn::Min (shortest, delay);
        });
        shortestOfLine[j] = std::min (shortestOne, hn::GetLane (hn::MinOfLanes (d, shortest)));
    }
}
} // namespace ReverbKernels::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace ReverbKernels
{
HWY_EXPORT (Mix);
HWY_EXPORT (NetworkRun);
HWY_EXPORT (ReadLines);
HWY_EXPORT (LineDelays);
HWY_EXPORT (AddFrames);
HWY_EXPORT (ToFrames);

void LineDelays (const float* sizes, const float* depths, const float* const* lfos, const int* lengths, float* const* delays,
                 float* shortest, std::size_t count, std::size_t numSamples) noexcept
{
    KERNEL_DISPATCH (LineDelays) (sizes, depths, lfos, lengths, delays, shortest, count, numSamples);
}

void ReadLines (const LineRead* lines, std::size_t count, std::size_t numSamples) noexcept
{
    KERNEL_DISPATCH (ReadLines) (lines, count, numSamples);
}

void NetworkRun (float* frames, float* mixed, std::size_t stride, std::size_t lines, std::size_t length, const double* lowPass,
                 const double* highPass, std::size_t coefficientStep, double* state, const float* gains, std::size_t gainStep,
                 const float* matrix) noexcept
{
    KERNEL_DISPATCH (NetworkRun) (frames, mixed, stride, lines, length, lowPass, highPass, coefficientStep, state, gains, gainStep, matrix);
}

void AddFrames (const float* mixed, std::size_t stride, std::size_t lines, std::size_t length, const float* const* x,
                float* const* y) noexcept
{
    KERNEL_DISPATCH (AddFrames) (mixed, stride, lines, length, x, y);
}

void ToFrames (const float* const* x, std::size_t lines, std::size_t length, float* frames, std::size_t stride) noexcept
{
    KERNEL_DISPATCH (ToFrames) (x, lines, length, frames, stride);
}

void Mix (const float* const* x, float* const* y, const float* m, std::size_t numSamples, bool hadamardZeros) noexcept
{
    KERNEL_DISPATCH (Mix) (x, y, m, numSamples, hadamardZeros);
}
} // namespace ReverbKernels
#endif
