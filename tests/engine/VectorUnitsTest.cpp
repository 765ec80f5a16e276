// VectorUnits: which compilation of the block loops runs. Every other engine test runs its
// cases with both (EachVectorUnit.h), which only holds if allowWide (false) really selects
// the baseline loops and wide() really finds AVX2 where the processor has it.
#include "engine/VectorUnits.h"

#include <gtest/gtest.h>

#if defined(__GNUC__) && defined(__x86_64__)
#include <cpuid.h>
#endif

namespace
{
/**
    The processor's own report, read here without the engine's detection: AVX2 and AVX present,
    and the operating system saving the AVX registers (XSAVE on, with the SSE and AVX state).
*/
bool processorReportsAvx2()
{
#if defined(__GNUC__) && defined(__x86_64__)
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid (1, &a, &b, &c, &d) == 0 || (c & bit_OSXSAVE) == 0 || (c & bit_AVX) == 0)
        return false;
    unsigned low = 0, high = 0;
    __asm__ volatile("xgetbv"
                     : "=a"(low), "=d"(high)
                     : "c"(0));
    if ((low & 6u) != 6u)
        return false;
    if (__get_cpuid_count (7, 0, &a, &b, &c, &d) == 0)
        return false;
    return (b & bit_AVX2) != 0;
#else
    return false;
#endif
}
} // namespace

TEST (VectorUnits, AllowWideFalseSelectsTheBaselineLoopsAndWideOtherwiseFollowsTheProcessorsReport)
{
    const bool avx2 = processorReportsAvx2();

    VectorUnits::allowWide (true);
    EXPECT_EQ (VectorUnits::wide(), avx2) << "the AVX2 loops must run exactly where the processor reports AVX2 (reported: " << avx2 << ")";

    VectorUnits::allowWide (false);
    EXPECT_FALSE (VectorUnits::wide()) << "allowWide (false) must select the baseline loops";

    VectorUnits::allowWide (true);
    EXPECT_EQ (VectorUnits::wide(), avx2) << "allowWide (true) must give back what the processor offers";
}
