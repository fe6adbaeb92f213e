/*
 * Builds a sign matrix in place by recursive halving and accumulates matrix products through raw
 * row pointers, with sizes checked only by jassert.
 */
#include "MatrixOperations.h"

void MatrixOperations::FillHadamardMatrixRecursive (juce::dsp::Matrix<float>& matrix, size_t size, size_t row, size_t column) noexcept
{
    jassert (row + size <= matrix.getNumRows() && column + size <= matrix.getNumColumns());

    // Sizes above 1 halve to at least 1, so only a caller can pass 0; without this return, 0 would
    // halve to 0 and recurse forever.
    if (size == 0)
        return;

    if (size == 1)
    {
        matrix (row, column) = 1.0f;
        return;
    }

    const auto half = size / 2;
    FillHadamardMatrixRecursive (matrix, half, row, column);
    FillHadamardMatrixRecursive (matrix, half, row, column + half);
    FillHadamardMatrixRecursive (matrix, half, row + half, column);
    FillHadamardMatrixRecursive (matrix, half, row + half, column + half);

    // The lower right quadrant is the upper left one negated, so that one must be filled first:
    // size 2 starts as four ones, then (1, 1) becomes -1.
    for (auto i = row + half; i < row + size; ++i)
        for (auto j = column + half; j < column + size; ++j)
            matrix (i, j) = -matrix (i - half, j - half);
}

void MatrixOperations::NonAllocatingMultiply (juce::dsp::Matrix<float>& result, const juce::dsp::Matrix<float>& a,
                                              const juce::dsp::Matrix<float>& b) noexcept
{
    NonAllocatingMultiply (result, a, b, a.getNumRows());
}

void MatrixOperations::NonAllocatingMultiply (juce::dsp::Matrix<float>& result, const juce::dsp::Matrix<float>& a,
                                              const juce::dsp::Matrix<float>& b, size_t numRows) noexcept
{
    const auto inner = a.getNumColumns();
    const auto columns = b.getNumColumns();
    // Keeps aRow inside a; result's row count is only asserted.
    numRows = std::min (numRows, a.getNumRows());

    jassert (b.getNumRows() == inner);
    jassert (result.getNumRows() >= numRows && result.getNumColumns() == columns);

    const auto* aData = a.getRawDataPointer();
    const auto* bData = b.getRawDataPointer();
    auto* rData = result.getRawDataPointer();

    // Row-major storage: row i of a matrix with C columns starts at i * C.
    for (size_t i = 0; i < numRows; ++i)
    {
        const auto* aRow = aData + i * inner;
        // Steps by b's column count, so a result of another width would be written at the wrong
        // places.
        auto* rRow = rData + i * columns;

        // Adds whole rows of b scaled by aij: a row (2, 3) with b rows (1, 0) and (4, 5) adds (14,
        // 15). Since rRow changes while a and b are still being read, result must be neither of
        // them.
        for (size_t j = 0; j < inner; ++j)
        {
            const auto aij = aRow[j];
            const auto* bRow = bData + j * columns;

            for (size_t k = 0; k < columns; ++k)
                rRow[k] += aij * bRow[k];
        }
    }
}
