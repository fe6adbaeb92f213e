#pragma once

#include <cstddef>

// The block stages of the compressors' fast path, compiled once per instruction set and chosen at
// run time (see SimdTargets). Each works over whole blocks of samples several at a time; none
// allocates.
namespace CompressorKernels
{
// The detector's input: out[n] = (a[n] + b[n]) · (1 − w) · 0.5 + (a[n] − b[n]) · w · 0.5 for the
// stereo balance w (a, b: the side-chain's two channels).
void DetectorInput (const float* a, const float* b, float balance, float* out, std::size_t numSamples) noexcept;

// gain[n] = 10^(envelope[n] / 20) · makeup for envelopes above -100 dB, else 0: the envelope's
// dB-to-gain conversion in single precision, within a few ulps of the library's (in place
// allowed).
void EnvelopeToGain (const float* envelopeDb, float* gain, float makeup, std::size_t numSamples) noexcept;

// The compressor's output stage, in place on a stereo pair (left may equal right for a mono
// block: then only left is written). With w the stereo balance, M = L + R and S = L − R, channel
// c (s = +1 for left, −1 for right) becomes
//     y = gain · ((1 − w) · M / 2 + s · w · S / 2) + w · M / 2 + s · (1 − w) · S / 2,
// and, when fade is not null, X · y + input · (1 − X) with X = fade[n] · mixAmount.
void ApplyCompression (float* left, float* right, const float* gain, float balance, const float* fade, float mixAmount,
                       std::size_t numSamples) noexcept;

// out[n] = (a[n] + b[n] + c[n]) · fade[n] + dry[n] · (1 − fade[n]) (out may be dry).
void SumAndCrossfade (const float* a, const float* b, const float* c, const float* dry, const float* fade, float* out,
                      std::size_t numSamples) noexcept;
} // namespace CompressorKernels
