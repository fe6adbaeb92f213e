#pragma once

#include <juce_dsp/juce_dsp.h>

/** Stateless helpers on juce::dsp::Matrix used by the reverb's diffusion stages and network.
    Both work on preallocated matrices and never allocate, so they are safe on the audio thread. */
struct MatrixOperations
{
    /** Fills the size × size square at (row, column) with a Hadamard-like ±1 pattern by recursive
        halving; odd sizes leave zeros where the halves do not cover the square. */
    static void FillHadamardMatrixRecursive (juce::dsp::Matrix<float>& matrix, size_t size, size_t row, size_t column) noexcept;

    /** Adds a × b into result over all rows of a. Callers clear result first. */
    static void NonAllocatingMultiply (juce::dsp::Matrix<float>& result, const juce::dsp::Matrix<float>& a,
                                       const juce::dsp::Matrix<float>& b) noexcept;

    /** Adds a × b into result over the first numRows rows of a only (a short block in a matrix
        sized for the largest block). */
    static void NonAllocatingMultiply (juce::dsp::Matrix<float>& result, const juce::dsp::Matrix<float>& a,
                                       const juce::dsp::Matrix<float>& b, size_t numRows) noexcept;
};
