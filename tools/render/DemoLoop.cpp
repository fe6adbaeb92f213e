/*
 * Builds a fixed drum-and-chord pattern by adding short voices into one stereo buffer, then scales
 * the sum to a set peak. Each sound is a function of the seconds since its own start, which a
 * shared helper samples and mixes with separate left and right gains. The drums go in beat by beat
 * and draw on one seeded random generator, so changing the order of the voices changes their
 * noise.
 */
#include "DemoLoop.h"

#include <cmath>

namespace
{
constexpr double kTwoPi = juce::MathConstants<double>::twoPi;

struct Voice
{
    juce::AudioBuffer<float>& out;
    double sampleRate;

    // Adds to what is already in the buffer and clips the voice to both ends of it. The signal is
    // called once per sample in rising time order, which the hi-hat's filter state relies on.
    void Add (int start, int length, float gainLeft, float gainRight, const std::function<double (double)>& signal)
    {
        const auto end = std::min (out.getNumSamples(), start + length);
        for (int i = std::max (0, start); i < end; ++i)
        {
            const auto v = static_cast<float> (signal (static_cast<double> (i - start) / sampleRate));
            out.addSample (0, i, v * gainLeft);
            out.addSample (1, i, v * gainRight);
        }
    }
};

double MidiToHz (int note)
{
    // Note 69 is 440 Hz and 12 notes make an octave, so note 57 gives 220 Hz.
    return 440.0 * std::pow (2.0, (note - 69) / 12.0);
}
} // namespace

juce::AudioBuffer<float> DemoLoop::Synthesise (double sampleRate)
{
    const auto beat = 60.0 / kTempo;
    const int bars = 4;
    // Rounded once, so beats stay evenly spaced and fill the buffer exactly: 22050 samples at 44.1
    // kHz, 352800 for all 16 beats.
    const auto beatSamples = static_cast<int> (std::lround (beat * sampleRate));
    juce::AudioBuffer<float> out (2, beatSamples * 4 * bars);
    out.clear();
    Voice voice { out, sampleRate };
    juce::Random random (2024);

    for (int b = 0; b < 4 * bars; ++b)
    {
        const auto at = b * beatSamples;

        // Kick on every beat: a pitch-dropping sine with a short click.
        voice.Add (at, beatSamples, 0.9f, 0.9f, [] (double t) {
            // This is the integral of a frequency that falls from 120 to 45 Hz with a 30 ms time
            // constant, which keeps the phase continuous during the drop.
            const auto phase = kTwoPi * (45.0 * t + (120.0 - 45.0) * 0.03 * (1.0 - std::exp (-t / 0.03)));
            return std::sin (phase) * std::exp (-t / 0.18);
        });

        // Snare on beats 2 and 4: noise burst plus a 190 Hz body.
        if (b % 2 == 1)
        {
            std::vector<float> noise (static_cast<size_t> (beatSamples));
            for (auto& n : noise)
                n = random.nextFloat() * 2.0f - 1.0f;
            voice.Add (at, beatSamples, 0.45f, 0.5f, [&noise, sampleRate] (double t) {
                // The index is rebuilt from seconds, so the cap keeps rounding from passing the
                // last noise sample.
                const auto i = std::min (noise.size() - 1, static_cast<size_t> (t * sampleRate));
                return noise[i] * std::exp (-t / 0.07) + 0.6 * std::sin (kTwoPi * 190.0 * t) * std::exp (-t / 0.05);
            });
        }

        // Closed hi-hats on eighths, alternating a little left and right.
        for (int half = 0; half < 2; ++half)
        {
            double previous = 0.0;
            const auto left = half == 0 ? 0.16f : 0.10f;
            voice.Add (at + half * beatSamples / 2, beatSamples / 2, left, 0.26f - left, [&random, &previous] (double t) {
                const auto white = random.nextDouble() * 2.0 - 1.0;
                const auto high = white - previous; // a first-order high-pass keeps only the sizzle
                previous = white;
                return high * std::exp (-t / 0.025);
            });
        }
    }

    // Chords: Am, F, C, G, one per bar, as soft detuned saws.
    const int chords[4][3] = { { 57, 60, 64 }, { 53, 57, 60 }, { 48, 52, 55 }, { 55, 59, 62 } };
    for (int bar = 0; bar < bars; ++bar)
        for (int n = 0; n < 3; ++n)
        {
            const auto frequency = MidiToHz (chords[bar][n]);
            const auto length = beatSamples * 4;
            // Pan runs 0.35, 0.50, 0.65 up the chord; the lowest note gets gains of 0.091 left and
            // 0.049 right.
            const auto pan = 0.35f + 0.15f * static_cast<float> (n);
            voice.Add (bar * length, length, 0.07f * (1.0f - pan) * 2.0f, 0.07f * pan * 2.0f, [frequency, length, sampleRate] (double t) {
                double v = 0.0;
                for (int h = 1; h <= 8; ++h)
                    v += (std::sin (kTwoPi * frequency * h * t) + std::sin (kTwoPi * frequency * 1.003 * h * t)) / (h * 1.5);
                const auto duration = length / sampleRate;
                // Fades in over 50 ms and out over the last 100 ms, so neighbouring chords meet
                // near zero level at the bar line.
                const auto envelope = std::min (1.0, t / 0.05) * std::min (1.0, (duration - t) / 0.1);
                return v * std::max (0.0, envelope);
            });
        }

    const auto peak = out.getMagnitude (0, out.getNumSamples());
    if (peak > 0.0f)
        out.applyGain (0.5f / peak); // -6 dBFS peak
    return out;
}
