#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <random>

// Input signals the tests feed to the chain and its modules, and the block loop they run it in.
// Many tests pin figures measured on these exact sequences: a change to the order of the draws
// or to the arithmetic changes those figures.

/** Fills the whole of `buffer`, one channel after the other, with white noise between
    -`amplitude` and +`amplitude`, continuing `random`'s sequence. */
inline void FillWithNoise (juce::AudioBuffer<float>& buffer, juce::Random& random, float amplitude = 1.0f)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, amplitude * (2.0f * random.nextFloat() - 1.0f));
}

/** Stereo white noise of `numSamples` samples, continuing `random`'s sequence. */
inline juce::AudioBuffer<float> Noise (int numSamples, juce::Random& random, float amplitude = 1.0f)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    FillWithNoise (buffer, random, amplitude);
    return buffer;
}

/** Stereo white noise of `numSamples` samples from a generator seeded with `seed`. */
inline juce::AudioBuffer<float> Noise (int numSamples, int seed, float amplitude = 1.0f)
{
    juce::Random random (seed);
    return Noise (numSamples, random, amplitude);
}

/** A drum-and-chord-like stereo signal: three detuned chord tones per side, noise hits every
    quarter second decaying over 100 ms, and silence over the last quarter for the tails. */
inline juce::AudioBuffer<float> MusicLike (int numSamples, unsigned seed, double sampleRate = 48000.0)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    juce::AudioBuffer<float> buffer (2, numSamples);
    const int sounding = numSamples * 3 / 4;
    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < numSamples; ++n)
        {
            if (n >= sounding)
            {
                buffer.setSample (c, n, 0.0f);
                continue;
            }
            const double t = n / sampleRate;
            double v = 0.0;
            for (const double f : { 220.0, 277.18, 329.63 })
                v += 0.12 * std::sin (2.0 * juce::MathConstants<double>::pi * f * (1.0 + 0.002 * c) * t);
            const double sinceHit = std::fmod (t, 0.25);
            v += 0.4 * std::exp (-sinceHit / 0.03) * noise (generator);
            buffer.setSample (c, n, static_cast<float> (v));
        }
    return buffer;
}

/** Runs `processor` (anything with a juce::dsp-style process (context)) over the whole of
    `buffer` in place, `blockSize` samples at a time; the last block may be shorter. */
template <typename Processor>
void ProcessInBlocks (Processor& processor, juce::AudioBuffer<float>& buffer, int blockSize)
{
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        const auto length = std::min (blockSize, buffer.getNumSamples() - start);
        auto block = juce::dsp::AudioBlock<float> (buffer).getSubBlock (static_cast<size_t> (start), static_cast<size_t> (length));
        processor.process (juce::dsp::ProcessContextReplacing<float> (block));
    }
}
