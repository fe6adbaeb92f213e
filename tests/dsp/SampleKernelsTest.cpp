// The whole-block scans behind the finiteness and silence checks and the level meters, on every
// instruction set: one odd sample anywhere in a block (in a whole vector or in the rest after the
// last one) must decide the result.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "dsp/SampleKernels.h"
#include "support/SimdTargetLoop.h"
#include "support/TestSignals.h"

namespace
{
std::uint32_t MagnitudeBits (float value)
{
    std::uint32_t bits;
    std::memcpy (&bits, &value, sizeof (bits));
    return bits & 0x7fffffffu;
}

// One channel of the test signals' noise, as a vector to change samples in.
std::vector<float> NoiseChannel (std::size_t length, int seed)
{
    const auto noise = Noise (static_cast<int> (length), seed);
    return { noise.getReadPointer (0), noise.getReadPointer (0) + length };
}
} // namespace

TEST (SampleKernels, OneOddSampleAnywhereDecidesTheLargestMagnitudeAndThePeak)
{
    const std::size_t lengths[] { 1, 7, 16, 33, 100, 512 };
    const float odd[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                        -std::numeric_limits<float>::infinity(), -3.0f };

    ForEachSimdTarget ([&] (const std::string&) {
        for (const auto length : lengths)
        {
            const auto noise = NoiseChannel (length, static_cast<int> (length));
            std::uint32_t noisePeak = 0;
            for (const auto sample : noise)
                noisePeak = std::max (noisePeak, MagnitudeBits (sample));
            const float* one[] { noise.data() };
            EXPECT_EQ (SampleKernels::LargestMagnitudeBits (one, 1, length), noisePeak) << length;
            // With a second channel whose largest sample is larger, that one.
            const std::vector<float> louder (length, -2.0f);
            const float* two[] { noise.data(), louder.data() };
            EXPECT_EQ (SampleKernels::LargestMagnitudeBits (two, 2, length), MagnitudeBits (2.0f));
            EXPECT_EQ (SampleKernels::PeakMagnitude (noise.data(), 2.0f, length), 2.0f);

            for (std::size_t position = 0; position < length; ++position)
                for (const auto value : odd)
                {
                    auto samples = noise;
                    samples[position] = value;
                    // The odd sample in the second of two channels, the first being the noise.
                    // The finiteness check sees a NaN; the meters' peak passes over it.
                    const float* channels[] { noise.data(), samples.data() };
                    const auto largest = SampleKernels::LargestMagnitudeBits (channels, 2, length);
                    const auto peak = SampleKernels::PeakMagnitude (samples.data(), 0.0f, length);
                    if (std::isnan (value))
                    {
                        ASSERT_GE (largest, MagnitudeBits (std::numeric_limits<float>::infinity())) << length << ", NaN at " << position;
                        float expected = 0.0f;
                        for (std::size_t k = 0; k < length; ++k)
                            expected = k == position ? expected : std::max (expected, std::abs (noise[k]));
                        ASSERT_EQ (peak, expected) << length << ", NaN at " << position;
                    }
                    else
                    {
                        ASSERT_EQ (largest, MagnitudeBits (value)) << length << ", " << value << " at " << position;
                        ASSERT_EQ (peak, std::abs (value)) << length << ", " << value << " at " << position;
                    }
                }
        }
    });
}

TEST (SampleKernels, SumOfSquaresIsTheDoublePrecisionSum)
{
    ForEachSimdTarget ([&] (const std::string&) {
        for (const std::size_t length : { 0u, 1u, 7u, 33u, 512u })
        {
            const auto samples = NoiseChannel (length, 7);
            double expected = 0.0;
            for (const auto sample : samples)
                expected += static_cast<double> (sample) * static_cast<double> (sample);
            EXPECT_NEAR (SampleKernels::SumOfSquares (samples.data(), length), expected, 1.0e-12 * (expected + 1.0)) << length;
        }
    });
}
