#pragma once

#include "engine/VectorUnits.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

/** The compilations of the engine's block loops that a processor may run (VectorUnits.h). */
enum class VectorUnit
{
    baseline,
    avx2
};

/** How GoogleTest prints a vector unit (in a test's parameter). */
inline void PrintTo (VectorUnit unit, std::ostream* out)
{
    *out << (unit == VectorUnit::avx2 ? "AVX2" : "baseline");
}

/**
    A fixture whose test cases run once per vector unit, with the unit in the test's name
    (Suite.Case/Baseline and Suite.Case/AVX2), so a test checks every compilation the plug-in
    may run. Where the processor has no AVX2, the AVX2 instance is skipped: the baseline run is
    the only one there. A suite derives its own fixture from this one and is instantiated with
    LARKSPIRE_ON_EACH_VECTOR_UNIT:

        class BlockPaths : public EachVectorUnit {};
        LARKSPIRE_ON_EACH_VECTOR_UNIT (BlockPaths);
        TEST_P (BlockPaths, ...) { ... }
*/
class EachVectorUnit : public ::testing::TestWithParam<VectorUnit>
{
protected:
    void SetUp() override
    {
        const bool wide = GetParam() == VectorUnit::avx2;
        VectorUnits::allowWide (wide);
        if (wide && ! VectorUnits::wide())
            GTEST_SKIP() << "no AVX2 on this processor: the baseline block loops are the only ones it runs";
    }

    void TearDown() override { VectorUnits::allowWide (true); }
};

/** The name of a vector unit in a test's name. */
inline std::string vectorUnitName (const ::testing::TestParamInfo<VectorUnit>& info)
{
    return info.param == VectorUnit::avx2 ? "AVX2" : "Baseline";
}

/** Runs every TEST_P of the fixture `suite` (derived from EachVectorUnit) once per vector unit. */
#define LARKSPIRE_ON_EACH_VECTOR_UNIT(suite) \
    INSTANTIATE_TEST_SUITE_P (, suite, ::testing::Values (VectorUnit::baseline, VectorUnit::avx2), vectorUnitName)
