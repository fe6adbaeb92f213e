#pragma once

// Offline renders of the whole processor for measurements on the audio it produces: reproducible
// (the reverb's random sources seeded, non-real-time so that no pause of a loaded machine can
// trigger the real-time gap flush), with parameter changes at chosen sample positions, and a few
// measuring helpers (filters from the cookbook formulas, band energy, time constants).

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

#include "dsp/ReverbRandom.h"
#include "processor/PluginProcessor.h"
#include "support/ProcessorHarness.h"

namespace Rendered
{
using Channel = std::vector<float>;
using Stereo = std::array<Channel, 2>;
using Setting = std::pair<const char*, float>;

constexpr double kPi = 3.14159265358979323846;
constexpr const char* kBypasses[] = { "p_bypass", "d_bypass", "r_bypass", "c_bypass", "mc_bypass" };

/** A parameter change that a render applies before the block starting at `sample`. */
struct Change
{
    int sample;
    const char* id;
    float value;
};

/** One processor, prepared at `sampleRate`, rendering offline block by block. */
class Render
{
public:
    explicit Render (double rate, std::initializer_list<Setting> settings = {}, int block = 512)
        : sampleRate (rate),
          blockSize (block)
    {
        ReverbRandom::SetSeed (1234); // the reverb draws its matrix and lengths from here
        processor = std::make_unique<AudioPluginAudioProcessor>();
        processor->setPlayHead (&playHead);
        processor->setNonRealtime (true);
        for (const auto& [id, value] : settings)
            SetParameter (*processor, id, value);
        processor->prepareToPlay (sampleRate, blockSize);
        ReverbRandom::ClearSeed();
    }

    /** Only the named effect runs; the other four are bypassed from the start. */
    void Isolate (const char* bypassOfTheEffectKept)
    {
        for (auto* id : kBypasses)
            SetParameter (*processor, id, juce::String (id) == bypassOfTheEffectKept ? 0.0f : 1.0f);
    }

    /** Runs `input` through the processor; `changes` (sorted by sample) apply at block starts. */
    Stereo Run (const Stereo& input, const std::vector<Change>& changes = {})
    {
        const auto total = static_cast<int> (input[0].size());
        Stereo output { Channel (static_cast<size_t> (total)), Channel (static_cast<size_t> (total)) };
        juce::AudioBuffer<float> buffer (2, blockSize);
        size_t next = 0;
        for (int start = 0; start < total; start += blockSize)
        {
            const auto n = std::min (blockSize, total - start);
            while (next < changes.size() && changes[next].sample <= start)
            {
                SetParameter (*processor, changes[next].id, changes[next].value);
                ++next;
            }
            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, n);
            for (int ch = 0; ch < 2; ++ch)
                std::copy_n (input[static_cast<size_t> (ch)].data() + start, n, view.getWritePointer (ch));
            processor->processBlock (view, midi);
            for (int ch = 0; ch < 2; ++ch)
                std::copy_n (view.getReadPointer (ch), n, output[static_cast<size_t> (ch)].data() + start);
        }
        return output;
    }

    int Samples (double seconds) const { return static_cast<int> (std::lround (seconds * sampleRate)); }

    double sampleRate;
    int blockSize;
    TestPlayHead playHead;
    std::unique_ptr<AudioPluginAudioProcessor> processor;
    juce::MidiBuffer midi;
};

inline Stereo Silence (int samples)
{
    return { Channel (static_cast<size_t> (samples), 0.0f), Channel (static_cast<size_t> (samples), 0.0f) };
}

/** A sine of `frequency` Hz on both channels (phase 0 at sample 0). */
inline Stereo Sine (int samples, double sampleRate, double frequency, float amplitude)
{
    auto s = Silence (samples);
    for (int i = 0; i < samples; ++i)
        s[0][static_cast<size_t> (i)] = s[1][static_cast<size_t> (i)] =
            amplitude * static_cast<float> (std::sin (2.0 * kPi * frequency * i / sampleRate));
    return s;
}

/** A biquad from the cookbook formulas, run in double precision: the reference the tests compare
    the rendered audio with. */
struct Biquad
{
    enum class Kind
    {
        lowPass,
        highPass,
        bandPassPeakUnity
    };

    Biquad (Kind kind, double frequency, double q, double sampleRate)
    {
        const auto w = 2.0 * kPi * frequency / sampleRate;
        const auto c = std::cos (w), alpha = std::sin (w) / (2.0 * q);
        switch (kind)
        {
            case Kind::lowPass: b = { (1 - c) / 2, 1 - c, (1 - c) / 2 }; break;
            case Kind::highPass: b = { (1 + c) / 2, -(1 + c), (1 + c) / 2 }; break;
            case Kind::bandPassPeakUnity: b = { alpha, 0.0, -alpha }; break;
        }
        a = { 1 + alpha, -2 * c, 1 - alpha };
    }

    /** Complex response at `frequency` Hz. */
    std::complex<double> Response (double frequency, double sampleRate) const
    {
        const auto z1 = std::polar (1.0, -2.0 * kPi * frequency / sampleRate);
        return (b[0] + b[1] * z1 + b[2] * z1 * z1) / (a[0] + a[1] * z1 + a[2] * z1 * z1);
    }

    double Process (double x)
    {
        const auto y = (b[0] * x + b[1] * x1 + b[2] * x2 - a[1] * y1 - a[2] * y2) / a[0];
        x2 = x1, x1 = x, y2 = y1, y1 = y;
        return y;
    }

    std::array<double, 3> b {}, a {};
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
};

/** Energy of `signal[first, last)` above 15 kHz: the signal through four cookbook high-passes at
    15 kHz (about -290 dB at 220 Hz), summed from `first` on; the filters start at rest at
    `from`, where the caller's signal is still zero or known. */
inline double EnergyAbove15kHz (const Channel& signal, size_t from, size_t first, size_t last, double sampleRate)
{
    std::array<Biquad, 4> highPass { Biquad (Biquad::Kind::highPass, 15000.0, 0.7071, sampleRate),
                                     Biquad (Biquad::Kind::highPass, 15000.0, 0.7071, sampleRate),
                                     Biquad (Biquad::Kind::highPass, 15000.0, 0.7071, sampleRate),
                                     Biquad (Biquad::Kind::highPass, 15000.0, 0.7071, sampleRate) };
    double energy = 0.0;
    for (size_t i = from; i < last; ++i)
    {
        double y = signal[i];
        for (auto& f : highPass)
            y = f.Process (y);
        if (i >= first)
            energy += y * y;
    }
    return energy;
}

/** Discrete-time Fourier transform of `signal[first, last)` at `frequency`, the phase referred to `first`. */
inline std::complex<double> Dtft (const Channel& signal, size_t first, size_t last, double frequency, double sampleRate)
{
    std::complex<double> sum;
    for (size_t i = first; i < last; ++i)
        sum += static_cast<double> (signal[i]) * std::polar (1.0, -2.0 * kPi * frequency * static_cast<double> (i - first) / sampleRate);
    return sum;
}

/** Time constant of a one-pole curve sampled as `value[i]` (any unit), going from `from` to `to`:
    the time between the 20 % and the 80 % points of the way, divided by ln 4. Crossings are
    interpolated linearly between samples; `secondsPerPoint` is the spacing. Returns -1 when the
    curve does not cross both points. */
inline double TimeConstant (const std::vector<double>& value, double from, double to, double secondsPerPoint)
{
    const auto crossing = [&] (double fraction) {
        const auto level = from + fraction * (to - from);
        for (size_t i = 1; i < value.size(); ++i)
        {
            const auto a = (value[i - 1] - level) * (to - from), b = (value[i] - level) * (to - from);
            if (a < 0.0 && b >= 0.0)
                return (static_cast<double> (i - 1) + (-a) / (b - a)) * secondsPerPoint;
        }
        return -1.0;
    };
    const auto t20 = crossing (0.2), t80 = crossing (0.8);
    if (t20 < 0.0 || t80 < 0.0)
        return -1.0;
    return (t80 - t20) / std::log (4.0);
}

inline size_t IndexOfPeak (const Channel& signal, size_t first, size_t last)
{
    size_t best = first;
    for (size_t i = first; i < last; ++i)
        if (std::abs (signal[i]) > std::abs (signal[best]))
            best = i;
    return best;
}

inline double Energy (const Channel& signal, size_t first, size_t last)
{
    double e = 0.0;
    for (size_t i = first; i < last; ++i)
        e += static_cast<double> (signal[i]) * signal[i];
    return e;
}
} // namespace Rendered
