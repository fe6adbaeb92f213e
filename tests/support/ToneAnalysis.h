#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>

// Helpers for measuring DSP responses with steady tones.
namespace ToneAnalysis
{
constexpr double kTwoPi = 6.283185307179586476925286766559;

// Value of the unit sine sin(2 pi f n / fs) at absolute sample index n.
inline float SineSample (double frequency, double sampleRate, std::size_t n)
{
    return static_cast<float> (std::sin (kTwoPi * frequency * static_cast<double> (n) / sampleRate));
}

// Complex gain of a system driven by the unit sine above, measured on `count` output samples
// starting at absolute index `first`: |result| is the gain, arg(result) the phase shift. Exact for a
// steady tone when the window holds a whole number of cycles.
inline std::complex<double> MeasureToneResponse (const float* output, std::size_t count, std::size_t first, double frequency,
                                                 double sampleRate)
{
    double inPhase = 0.0;
    double quadrature = 0.0;
    for (std::size_t i = 0; i < count; ++i)
    {
        const double angle = kTwoPi * frequency * static_cast<double> (first + i) / sampleRate;
        inPhase += output[i] * std::sin (angle);
        quadrature += output[i] * std::cos (angle);
    }

    const double scale = 2.0 / static_cast<double> (count);
    return { inPhase * scale, quadrature * scale };
}

inline double ToDecibels (double gain)
{
    return 20.0 * std::log10 (std::max (gain, 1.0e-12));
}

// Difference of two angles wrapped to (-pi, pi].
inline double PhaseDifference (double a, double b)
{
    return std::remainder (a - b, kTwoPi);
}
} // namespace ToneAnalysis
