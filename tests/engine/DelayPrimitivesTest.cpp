// Smoother, BasicDelay, ModulatedDelay (oscillator curves, read distance) and the highpass.
#include "engine/BasicDelay.h"
#include "engine/ModulatedDelay.h"
#include "engine/OnePoleSmoother.h"
#include "engine/StateVariableFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace
{
/** Runs the smoother until it reports its target; returns the step count or -1 if it never lands. */
int stepsToLand (OnePoleSmoother& s, int limit)
{
    // Counting starts at 1, so the result is the number of next() calls made, including the one
    // that landed. The comparison with the target is exact, so a value that only comes close
    // counts as not landed, and -1 is returned once limit steps pass.
    for (int i = 1; i <= limit; ++i)
        if (s.next() == s.target)
            return i;
    return -1;
}
} // namespace

TEST (OnePoleSmoother, TakesTheFirstTargetAtOnceThenGlidesAndEndsExactlyOnTheTarget)
{
    struct Case
    {
        const char* name;
        int n;
        float first, second;
    };
    // Each n is the sample count given to setCoefficient. The third case ends on 0 only because
    // steps that fall below the smallest normal float are flushed, as the subnormal test below
    // checks.
    const Case cases[] = {
        { "10 ms at 44.1 kHz, rising", 440, 0.25f, 0.89125f },
        { "10 ms at 48 kHz, falling", 479, 1.0f, 0.14125f },
        { "10 ms at 96 kHz, falling to 0 through subnormals", 959, 0.8f, 0.0f },
        { "250 ms at 48 kHz, negative target", 12000, 0.0f, -0.5f },
        { "one sample", 1, 2.0f, -3.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        OnePoleSmoother s;
        s.setCoefficient (c.n);
        s.setTarget (c.first);
        // A smoother that has never stepped takes its first target as its current value, so there
        // is no glide from a default.
        EXPECT_EQ (s.current, c.first) << "a new smoother must jump to its first target";
        EXPECT_EQ (s.next(), c.first) << "first step after the jump must stay on the target";

        s.setTarget (c.second);
        EXPECT_EQ (s.current, c.first) << "after next() a new target must glide, not jump";

        // With the first case's coef of 0.0022701 (see the next test), the step is 0.25 + (0.89125
        // - 0.25) x 0.0022701 ≈ 0.25146.
        const float firstStep = s.next();
        EXPECT_FLOAT_EQ (firstStep, (c.second - c.first) * s.coef + c.first) << "one step covers coef of the distance";

        // After 100 x n steps the remaining distance has shrunk by about e^-100, far below any
        // float spacing near these targets. The extra 10000 steps cover the one-sample case.
        const int steps = stepsToLand (s, 100 * c.n + 10000);
        ASSERT_GT (steps, 0) << "the glide never landed on its target";
        EXPECT_EQ (s.current, c.second) << "the glide must end exactly on the target";
        EXPECT_EQ (s.next(), c.second) << "a landed smoother must stay put";
    }
}

TEST (OnePoleSmoother, CoefficientFollowsTheSampleCountAndIsOneBelowOneSample)
{
    struct Case
    {
        int n;
        float expected;
        float tolerance;
    };
    // The values match 1 - e^(-1/n). For n = 1 that is 1 - 0.3678794 = 0.6321205, and for n = 440
    // it is about 1/440 - 1/(2 x 440^2) = 0.0022701. Counts of zero or below give 1, which reaches
    // any target in a single step.
    const Case cases[] = { { 440, 0.0022701f, 1e-7f }, { 479, 0.0020855f, 1e-7f }, { 959, 0.0010422f, 1e-7f }, { 1, 0.6321205f, 1e-7f }, { 0, 1.0f, 0.0f }, { -5, 1.0f, 0.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.n);
        OnePoleSmoother s;
        s.setCoefficient (c.n);
        EXPECT_NEAR (s.coef, c.expected, c.tolerance) << "wrong coefficient for n samples";
    }

    OnePoleSmoother s;
    s.setCoefficient (0);
    s.setTarget (0.0f);
    // One next() comes first so that the following setTarget is a second target. A first target
    // would be taken at once anyway and would prove nothing about the coefficient.
    s.next();
    s.setTarget (0.75f);
    EXPECT_EQ (s.next(), 0.75f) << "setCoefficient(0) must reach a new target in one step";
}

TEST (OnePoleSmoother, AStepThatWouldBeSubnormalGivesZero)
{
    OnePoleSmoother s;
    s.setTarget (0.0f);
    s.next();
    // Worked: with target 0 and coef 0.5, the step halves 2.0e-38 to 1.0e-38. That is below the
    // smallest normal float, about 1.18e-38, so it must come out as 0.
    s.current = 2.0e-38f; // just above the smallest normal float
    s.coef = 0.5f;
    const float v = s.next();
    EXPECT_EQ (v, 0.0f) << "a subnormal step result must be flushed to 0";
    EXPECT_EQ (s.current, 0.0f) << "the stored value must be flushed too";
}

TEST (OnePoleSmoother, NaNStaysUntilSnapped)
{
    OnePoleSmoother s;
    s.setTarget (1.0f);
    s.next();
    s.current = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE (std::isnan (s.next())) << "a NaN value must not be silently repaired by next()";
    // snapToTarget puts current on the target, 1 here. It also makes the next setTarget behave
    // like a first target, so 0.5 is taken at once.
    s.snapToTarget();
    EXPECT_EQ (s.current, 1.0f) << "snapToTarget must recover from NaN";
    s.setTarget (0.5f);
    EXPECT_EQ (s.current, 0.5f) << "after snapToTarget the next target must be taken at once";
}

TEST (BasicDelay, AtDelayZeroReturnsEverySampleUnchanged)
{
    BasicDelay line (20);
    line.delay.setCoefficient (1);
    line.setDelay (0);
    line.reset();

    for (int i = 0; i < 100; ++i)
    {
        // A sine plus a small ramp gives 100 distinct values. A read from a neighbouring slot
        // would therefore fail the exact comparison.
        const float x = std::sin (0.37f * static_cast<float> (i)) * 0.9f + 1.0e-3f * static_cast<float> (i);
        ASSERT_EQ (line.process (x), x) << "delay 0 changed sample " << i;
    }
}

TEST (BasicDelay, AnImpulseComesOutAfterTheDelayAndOutOfRangeDelaysAreIgnored)
{
    struct Case
    {
        int request;
        int expectedDelay;
    };
    // Each line first gets delay 3; then the requested value, which is ignored when out of range.
    const Case cases[] = { { 0, 0 }, { 1, 1 }, { 7, 7 }, { 19, 19 }, { 20, 3 }, { -1, 3 }, { 1000, 3 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.request);
        BasicDelay line (20);
        line.setDelay (3);
        // A line of 20 slots accepts delays 0 to 19. The requests 20, -1 and 1000 leave the target
        // at the 3 set just before, and the impulse must then appear exactly there.
        line.setDelay (c.request);
        EXPECT_EQ (line.delay.target, static_cast<float> (c.expectedDelay)) << "setDelay accepted or ignored wrongly";

        std::vector<float> out;
        // Thirty samples carry the write position past the end of the 20-slot buffer. Every output
        // other than the one at the delay, including those after the wrap, must be 0.
        for (int i = 0; i < 30; ++i)
            out.push_back (line.process (i == 0 ? 1.0f : 0.0f));

        for (int i = 0; i < 30; ++i)
            EXPECT_EQ (out[static_cast<size_t> (i)], i == c.expectedDelay ? 1.0f : 0.0f) << "impulse misplaced at " << i;
    }
}

TEST (BasicDelay, ResetClearsExactlyTheSamplesWaitingToBeRead)
{
    struct Case
    {
        const char* name;
        int writePos;
        int delay;
        std::vector<int> cleared;
    };
    // The cleared slots run from writePos - delay to writePos - 1, taken modulo 20. For example,
    // writePos 3 with delay 5 clears 18, 19, 0, 1 and 2.
    const Case cases[] = {
        { "delay 0 clears nothing", 6, 0, {} },
        { "read point before the write point", 10, 5, { 5, 6, 7, 8, 9 } },
        { "read point wraps behind slot 0", 3, 5, { 0, 1, 2, 18, 19 } },
        { "write point at 0, wrapped window at the end", 0, 2, { 18, 19 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        BasicDelay line (20);
        // Filling every slot with 1 makes each zeroed slot visible. Slots outside the window must
        // keep their 1.
        std::fill (line.buffer.begin(), line.buffer.end(), 1.0f);
        line.writePos = c.writePos;
        line.setDelay (c.delay);
        line.reset();

        for (int slot = 0; slot < 20; ++slot)
        {
            const bool shouldClear = std::find (c.cleared.begin(), c.cleared.end(), slot) != c.cleared.end();
            EXPECT_EQ (line.buffer[static_cast<size_t> (slot)], shouldClear ? 0.0f : 1.0f) << "slot " << slot;
        }
    }

    // A fresh line has never been given a delay, so reset leaves the smoothed delay at 0 and only
    // raises the snap flag.
    BasicDelay fresh (20);
    fresh.reset();
    EXPECT_EQ (fresh.delay.current, 0.0f) << "a fresh line must stay at delay 0";
    EXPECT_TRUE (fresh.delay.snap) << "reset must set the snap flag";
}

TEST (ModulatedDelay, CurvesAtPhaseZeroAndAQuarterCycle)
{
    ModulatedDelay line (48000, 100);
    struct Case
    {
        float offset;
        int k;
        float expected;
    };
    // Curve 0 is 0.5 at phase 0 and 1 at a quarter. Curve 1 is 0.25 at 0, 1 at a quarter and 0 at
    // three quarters. Curve 2 is 0.5 at 0 and at a half, and 1 at a quarter. Curve 3 is 0.75 at 0,
    // 0 at a quarter and 1 at three quarters. Curves 4 and -1 give 0, and offset 1.25 gives what
    // 0.25 gives.
    const Case cases[] = { { 0.0f, 0, 0.5f }, { 0.0f, 1, 0.25f }, { 0.0f, 2, 0.5f }, { 0.0f, 3, 0.75f }, { 0.25f, 0, 1.0f }, { 0.25f, 1, 1.0f }, { 0.25f, 2, 1.0f }, { 0.25f, 3, 0.0f }, { 0.5f, 2, 0.5f }, { 0.75f, 1, 0.0f }, { 0.75f, 3, 1.0f }, { 0.0f, 4, 0.0f }, { 0.0f, -1, 0.0f }, { 1.25f, 2, 1.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "offset " << c.offset << " curve " << c.k);
        EXPECT_NEAR (line.shapeValue (c.offset, c.k), c.expected, 1e-6f) << "wrong oscillator curve value";
    }
}

TEST (ModulatedDelay, ShapePositionBlendsNeighbouringCurvesAndThreeIsCurveThreeAlone)
{
    struct Case
    {
        float position;
        int lower;
        float weight; // of the upper neighbour
    };
    const Case cases[] = { { 2.5f, 2, 0.5f }, { 3.0f, 3, 0.0f }, { 0.25f, 0, 0.25f }, { 1.0f, 1, 0.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.position);
        ModulatedDelay line (48000, 2000);
        line.setDelay (1000);
        line.setDepth (1.0f);
        line.setShape (c.position);
        line.setRate (7.3f);

        for (int i = 0; i < 3000; ++i)
        {
            // Curve 3 has no upper neighbour, so the upper index is clamped to the lower one. Its
            // weight is 0 in that case anyway.
            const int upper = c.lower + 1 < 4 ? c.lower + 1 : c.lower;
            const float expected = line.shapeValue (0.0f, c.lower) * (1.0f - c.weight) + line.shapeValue (0.0f, upper) * c.weight;
            line.processSample (0.0f);
            ASSERT_NEAR (line.readOffset, 1000.0f * expected, 2e-3f) << "read distance does not follow the blend at sample " << i;
            // Blended positions only have to agree within 2e-3 samples. Whole positions must equal
            // 1000 times their single curve exactly, so no blending arithmetic may touch them.
            if (c.weight == 0.0f)
            {
                ASSERT_EQ (line.readOffset, 1000.0f * expected) << "a whole position must use its curve alone";
            }
        }
    }
}

TEST (ModulatedDelay, ReadDistanceDependsOnOffsetIsModulationOnly)
{
    struct Case
    {
        const char* name;
        bool modulationOnly;
        float depth;
        int expectedDelay;
    };
    // At depth 0 only the base of the read differs. Reading relative to the modulation alone gives
    // no delay, while taking the modulation from the delay leaves the full 50 samples, so the
    // impulse appears at output 0 or at output 50.
    const Case cases[] = {
        { "modulation only, depth 0: input comes straight back", true, 0.0f, 0 },
        { "delay minus modulation, depth 0: a fixed delay of delay samples", false, 0.0f, 50 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ModulatedDelay line (44100, 100);
        line.setDelay (50);
        line.setDepth (c.depth);
        line.setRate (0.5f);
        line.offsetIsModulationOnly = c.modulationOnly;

        for (int i = 0; i < 120; ++i)
        {
            const float x = i == 0 ? 1.0f : 0.0f;
            const float y = line.processSample (x);
            ASSERT_EQ (y, i == c.expectedDelay ? 1.0f : 0.0f) << "sample " << i;
        }
    }
}

TEST (ModulatedDelay, OscillatorStandsStillUntilARateIsSetAndThenAdvancesByOneOverThePeriod)
{
    ModulatedDelay line (48000, 100);
    for (int i = 0; i < 1000; ++i)
        line.processSample (0.0f);
    // Compared exactly: 1000 samples without a rate must leave the phase untouched, not merely
    // near 0.
    EXPECT_EQ (line.phase, 0.0) << "a line without a rate must keep its oscillator at phase 0";

    line.setRate (0.2f);
    // 48000 / 0.2 is 240000 samples a cycle. The period is formed in float and only then inverted
    // in double, so the equality fails if either step is done in the other precision.
    EXPECT_EQ (line.phaseIncrement, 1.0 / static_cast<double> (48000.0f / 0.2f)) << "period in float, reciprocal in double";
    for (int i = 0; i < 1000; ++i)
        line.processSample (0.0f);
    // 1000 samples at 1/240000 of a cycle each give about 0.0041667 of a cycle.
    EXPECT_NEAR (line.phase, 1000.0 * 0.2 / 48000.0, 1e-9) << "phase did not advance at the set rate";
}

TEST (ModulatedDelay, TheFeedbackPathCountsAsInertOnlyWithIdentityShaperItselfAndNoFeedback)
{
    // The block paths run only while the feedback path can add nothing but a signed zero.
    ModulatedDelay line (48000, 100);
    EXPECT_TRUE (line.feedbackIsInert()) << "a new line";

    line.shaper = [] (float x)
    { return x; };
    EXPECT_FALSE (line.feedbackIsInert()) << "a lambda may give the same values, but it is another shaper";

    line.shaper = std::function<float (float)> (identityShaper);
    EXPECT_TRUE (line.feedbackIsInert()) << "identityShaper, held by a std::function";

    line.shaper = [] (float x)
    { return x + 1.0f; };
    // Setting the plain function again after a different lambda must make the path inert again.
    // The check therefore depends on the shaper held now, not on earlier assignments.
    line.shaper = identityShaper;
    EXPECT_TRUE (line.feedbackIsInert()) << "identityShaper set again";
    EXPECT_EQ (line.shaper (0.25f), 0.25f) << "the shaper set last is the one called";

    // A nonzero feedback target alone makes the path count as active, even with identityShaper in
    // place.
    line.feedback.setTarget (0.1f);
    EXPECT_FALSE (line.feedbackIsInert()) << "a feedback amount";
}

TEST (ModulatedDelay, SmootherTimeConstantsUseTheSingleFloatProduct)
{
    // 30 ms at 48 kHz: 48000.0f * 0.03f rounds to 1440 in float (the double product truncates to 1439).
    ModulatedDelay line (48000, 100);
    struct Case
    {
        const char* name;
        const OnePoleSmoother& smoother;
        int n;
    };
    // Each count is the time in milliseconds times 48: 50 ms is 2400, 35 ms is 1680 and 250 ms is
    // 12000. The coefficients are compared exactly, so a count off by one would show.
    const Case cases[] = { { "depth 50 ms", line.depth, 2400 }, { "delay 35 ms", line.delay, 1680 }, { "shape 250 ms", line.shape, 12000 }, { "phase offset 30 ms", line.phaseOffset, 1440 }, { "feedback 35 ms", line.feedback, 1680 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        OnePoleSmoother reference;
        reference.setCoefficient (c.n);
        EXPECT_EQ (c.smoother.coef, reference.coef) << "wrong time constant";
    }
}

TEST (StateVariableFilter, TreatsNaNInputAsZeroAndRepairsANaNIntegrator)
{
    StateVariableFilter filter (48000);
    // Ten samples of 0.5 leave the filter running, so the NaN below meets states that are already
    // in use rather than a fresh filter.
    for (int i = 0; i < 10; ++i)
        filter.processHighpass (0.5, 1600.0, 1.0);

    const double y = filter.processHighpass (std::numeric_limits<double>::quiet_NaN(), 1600.0, 1.0);
    EXPECT_TRUE (std::isfinite (y)) << "a NaN input with finite states must give a finite output";
    EXPECT_TRUE (std::isfinite (filter.s1) && std::isfinite (filter.s2)) << "a NaN input must not poison the states";

    filter.s1 = std::numeric_limits<double>::quiet_NaN();
    // The input here is 0, so any NaN left in s1 after this call would come from the stored state,
    // not from the input.
    filter.processHighpass (0.0, 1600.0, 1.0);
    EXPECT_EQ (filter.s1, 0.0) << "a NaN first integrator must be reset to 0";
}

TEST (StateVariableFilter, RemovesDirectCurrent)
{
    StateVariableFilter filter (48000);
    double y = 1.0;
    // 4800 samples is 100 ms at 48 kHz, many time constants of a 1600 Hz highpass. The output on a
    // constant input of 1 must therefore have decayed below 1e-6.
    for (int i = 0; i < 4800; ++i)
        y = filter.processHighpass (1.0, 1600.0, 1.0);
    EXPECT_NEAR (y, 0.0, 1e-6) << "a highpass must settle to 0 on a constant input";
    // A tolerance of 0.0f makes this an exact check: the stored value must be pi / 48000 computed
    // in double, then rounded once to float.
    EXPECT_NEAR (filter.piOverSampleRate, static_cast<float> (3.141592653589793 / 48000.0), 0.0f) << "pi / rate";
}
