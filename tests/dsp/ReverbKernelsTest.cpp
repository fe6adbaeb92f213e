// The diffusion's six-channel mix on every instruction set: y_k = the sum over j of x_j m[j][k] in
// the order of j from +0, zero coefficients left out, with fused multiply-adds where the
// instruction set has them; for the diffusion's own matrix and for one with its zeros elsewhere.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "dsp/ReverbKernels.h"
#include "support/SimdTargetLoop.h"
#include "support/TestSignals.h"

namespace
{
// The sign table below is written out for six channels, so it holds only while this constant is
// six.
constexpr std::size_t kChannels = ReverbKernels::kMixChannels;

bool SameFloat (float a, float b)
{
    // Comparing the bytes tells +0 from -0, which == would treat as equal.
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}

// The reverb's diffusion matrix: the recursive Hadamard fill of six channels over sqrt 6.
std::vector<float> DiffusionMatrix()
{
    // clang-format off
    const int signs[kChannels][kChannels] { {  1,  1,  0,  1,  1,  0 },
                                            {  1, -1, -1,  1, -1, -1 },
                                            {  0, -1,  1,  0, -1,  1 },
                                            {  1,  1,  0, -1, -1,  0 },
                                            {  1, -1, -1, -1,  1,  1 },
                                            {  0, -1,  1,  0,  1, -1 } };
    // clang-format on
    std::vector<float> m;
    // Stored row by row: the weight from input j to output k lands at j * kChannels + k, the
    // layout the expected sum below reads.
    for (const auto& row : signs)
        for (const int sign : row)
            m.push_back (static_cast<float> (sign) / std::sqrt (6.0f));
    return m;
}
} // namespace

TEST (ReverbKernels, MixSumsTheNonZeroTermsInOrderOnEveryTarget)
{
    auto elsewhere = DiffusionMatrix(); // zeros in other places, one of them -0
    // Input 0 no longer feeds output 0 but now feeds output 2, where the diffusion matrix has a
    // zero. Code that assumed the usual zeros would lose the 0.7 term.
    elsewhere[0 * kChannels + 0] = 0.0f;
    elsewhere[0 * kChannels + 2] = 0.7f;
    elsewhere[3 * kChannels + 5] = -0.0f;
    elsewhere[5 * kChannels + 1] = 0.0f;
    struct Case
    {
        const char* name;
        std::vector<float> matrix;
    };
    auto firstRowMoved = DiffusionMatrix(); // the pattern but for one zero of the first row
    // The other five rows keep the diffusion pattern, so only a look at the first row can tell
    // this matrix apart.
    firstRowMoved[0 * kChannels + 0] = 0.0f;
    firstRowMoved[0 * kChannels + 2] = 0.5f;
    const Case matrices[] { { "diffusion matrix", DiffusionMatrix() },
                            { "zeros elsewhere", elsewhere },
                            { "first row moved", firstRowMoved } };

    ForEachSimdTarget ([&] (const std::string& instructionSet) {
        // True only for names that start with "AVX". A fused step rounds once, a separate multiply
        // and add twice, so the last bits can differ and the expected sum must use the same kind.
        const bool fused = instructionSet.rfind ("AVX", 0) == 0;
        // One sample is shorter than any vector, 64 is a whole number of 4, 8 or 16 wide vectors,
        // and 17 and 77 leave a remainder for each of these widths.
        for (const auto& matrix : matrices)
            for (const std::size_t length : { 1u, 17u, 64u, 77u })
                for (const bool inPlace : { false, true })
                {
                    SCOPED_TRACE (std::string (matrix.name) + ", " + std::to_string (length) + " samples" + (inPlace ? ", in place" : ""));
                    juce::AudioBuffer<float> noise (static_cast<int> (kChannels), static_cast<int> (length));
                    juce::Random random (static_cast<juce::int64> (length));
                    FillWithNoise (noise, random);
                    std::vector<std::vector<float>> x (kChannels), y (kChannels, std::vector<float> (length, -1.0f));
                    for (std::size_t j = 0; j < kChannels; ++j)
                        x[j].assign (noise.getReadPointer (static_cast<int> (j)), noise.getReadPointer (static_cast<int> (j)) + length);
                    // An in-place run overwrites these copies, while x keeps the original samples
                    // for the expected sums.
                    auto inputs = x;
                    std::vector<const float*> from;
                    std::vector<float*> to;
                    for (std::size_t j = 0; j < kChannels; ++j)
                    {
                        from.push_back (inputs[j].data());
                        // In place, output j shares its memory with input j, so all six inputs of
                        // a sample must be read before any of its outputs is stored.
                        to.push_back (inPlace ? inputs[j].data() : y[j].data());
                    }

                    ReverbKernels::Mix (from.data(), to.data(), matrix.matrix.data(), length,
                                        ReverbKernels::HasHadamardZeros (matrix.matrix.data()));

                    std::size_t wrong = 0;
                    for (std::size_t k = 0; k < kChannels; ++k)
                        for (std::size_t n = 0; n < length; ++n)
                        {
                            float expected = 0.0f;
                            // Both +0 and -0 fail this condition. With the diffusion matrix,
                            // output 0 adds inputs 0, 1, 3 and 4, in that order.
                            for (std::size_t j = 0; j < kChannels; ++j)
                                if (const float c = matrix.matrix[j * kChannels + k]; c < 0.0f || c > 0.0f)
                                    expected = fused ? std::fma (x[j][n], c, expected) : x[j][n] * c + expected;
                            // The count rises only on a mismatch, and each combination reports at
                            // most its first five.
                            if (! SameFloat (to[k][n], expected) && wrong++ < 5)
                                ADD_FAILURE() << "output " << k << ", sample " << n << ": " << to[k][n] << " instead of " << expected;
                        }
                }
    });
}
