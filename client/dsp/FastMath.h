#pragma once

#include <cstdint>
#include <cstring>

/** Polynomial replacements for the library's transcendental functions in the per-sample paths
    (filter coefficients while a frequency glides, the phaser's exponential sweep, the
    compressors' dB-to-gain conversion). They work in double precision with errors around 1e-15
    relative, so single-precision results almost always round to the same float as the library
    function's; the modules keep the library path behind their exact-math switch, and the tests
    compare the two. Branch-free apart from range clamps; no tables, no allocation. */
namespace FastMath
{
/** The modules' exact-math switches start from this: false runs the polynomials, true the
    library functions everywhere (a build for comparing renders bit by bit with the exact path). */
inline constexpr bool kExactByDefault = false;

/** 2^y for y in [-1022, 1023] (outside: clamped to the ends). About 1e-15 relative error. */
inline double Exp2 (double y) noexcept
{
    if (! (y > -1022.0))
        y = -1022.0;
    if (y > 1023.0)
        y = 1023.0;

    // y = k + f with k an integer and f in [0, 1).
    const auto k = static_cast<std::int64_t> (y + 1024.0) - 1024;
    const double f = y - static_cast<double> (k);

    // 2^f = e^(f ln 2): Taylor series to degree 15 (remainder below 4e-15 on [0, 1)).
    constexpr double c1 = 0.6931471805599453;
    constexpr double c2 = 0.2402265069591007;
    constexpr double c3 = 0.05550410866482158;
    constexpr double c4 = 0.009618129107628477;
    constexpr double c5 = 0.0013333558146428443;
    constexpr double c6 = 0.00015403530393381608;
    constexpr double c7 = 1.525273380405984e-05;
    constexpr double c8 = 1.3215486790144307e-06;
    constexpr double c9 = 1.0178086009239699e-07;
    constexpr double c10 = 7.054911620801123e-09;
    constexpr double c11 = 4.445538271870811e-10;
    constexpr double c12 = 2.567843599348821e-11;
    constexpr double c13 = 1.3691488853904124e-12;
    constexpr double c14 = 6.778726354822545e-14;
    constexpr double c15 = 3.132436707088428e-15;
    // clang-format off
    const double p = 1.0 + f * (c1 + f * (c2 + f * (c3 + f * (c4 + f * (c5 + f * (c6 + f * (c7 + f * (c8
                     + f * (c9 + f * (c10 + f * (c11 + f * (c12 + f * (c13 + f * (c14 + f * c15))))))))))))));
    // clang-format on

    const auto bits = static_cast<std::uint64_t> (k + 1023) << 52;
    double scale;
    std::memcpy (&scale, &bits, sizeof (scale));
    return p * scale;
}

/** sin(w) and cos(w) for w in [0, pi] (a filter's normalised angular frequency). About 1e-16
    absolute error. */
inline void SinCos (double w, double& sine, double& cosine) noexcept
{
    // With x = w - pi/2 in [-pi/2, pi/2]: sin w = cos x, cos w = -sin x.
    constexpr double halfPiHigh = 1.5707963267948966;
    constexpr double halfPiLow = 6.123233995736766e-17;
    const double x = (w - halfPiHigh) - halfPiLow;
    const double x2 = x * x;

    // Taylor series: sin to x^21, cos to x^22 (remainders below 2e-17 on [-pi/2, pi/2]).
    // clang-format off
    const double s = x * (1.0 + x2 * (-1.0 / 6.0 + x2 * (1.0 / 120.0 + x2 * (-1.0 / 5040.0 + x2 * (1.0 / 362880.0
                     + x2 * (-1.0 / 39916800.0 + x2 * (1.0 / 6227020800.0 + x2 * (-1.0 / 1307674368000.0
                     + x2 * (1.0 / 355687428096000.0 + x2 * (-1.0 / 121645100408832000.0
                     + x2 * (1.0 / 51090942171709440000.0)))))))))));
    const double c = 1.0 + x2 * (-1.0 / 2.0 + x2 * (1.0 / 24.0 + x2 * (-1.0 / 720.0 + x2 * (1.0 / 40320.0
                     + x2 * (-1.0 / 3628800.0 + x2 * (1.0 / 479001600.0 + x2 * (-1.0 / 87178291200.0
                     + x2 * (1.0 / 20922789888000.0 + x2 * (-1.0 / 6402373705728000.0
                     + x2 * (1.0 / 2432902008176640000.0 + x2 * (-1.0 / 1124000727777607680000.0)))))))))));
    // clang-format on

    sine = c;
    cosine = -s;
}
} // namespace FastMath
