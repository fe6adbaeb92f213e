#pragma once

#include <gtest/gtest.h>

#include <string>

#include "dsp/SimdTargets.h"

/** Runs body (name) once with every instruction set the kernels were compiled for that this
    processor has (the name is in every failure message), then goes back to the best one, also
    when an assertion in body returned early. */
template <typename Body>
void ForEachSimdTarget (Body&& body)
{
    struct BackToTheBest
    {
        ~BackToTheBest() { SimdTargets::ForceForTest (0); }
    } backToTheBest;

    for (const auto target : SimdTargets::Available())
    {
        SimdTargets::ForceForTest (target);
        const auto name = SimdTargets::Name (target);
        SCOPED_TRACE (name);
        ASSERT_EQ (SimdTargets::ActiveName(), name) << "the kernels did not switch";
        body (name);
    }
}
