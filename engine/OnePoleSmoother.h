#pragma once

#include "engine/VectorUnits.h"

#include <juce_core/juce_core.h>

#include <cmath>

/**
    A one-pole glide of a control value toward a target.

    A plain record held by value inside its owners (gains, delay times, depths,
    phase offsets, shape positions). While `snap` is set, a new target is taken
    at once; the first call of next() clears it, and later targets glide by the
    fraction `coef` of the remaining distance per sample. A glide always ends
    exactly on its target. Audio thread only once set up; never allocates.
*/
struct OnePoleSmoother
{
    float current = 0.0f; ///< the value last produced
    float coef = 1.0f;    ///< fraction of the remaining distance covered per step, in (0, 1]
    float target = 0.0f;  ///< the value being moved toward
    bool snap = true;     ///< while set, setTarget also moves current

    /**
        Sets the time constant as a whole number of samples n: coef = 1 - exp(-1/n), or 1 for n < 1.
        (The C library's exp gives the same coefficients on every platform the plug-in is built
        for, for every n up to 2^20: the engine tests hash them on Linux and under Wine.)
    */
    void setCoefficient (int n) noexcept
    {
        coef = n < 1 ? 1.0f : static_cast<float> (1.0 - std::exp (-1.0 / static_cast<double> (n)));
    }

    /** Sets the value to move toward; jumps there while the snap flag is set. */
    void setTarget (float t) noexcept
    {
        target = t;
        if (snap)
            current = t;
    }

    /** Jumps to the target and sets the snap flag again, so the next target is taken at once too. */
    void snapToTarget() noexcept
    {
        current = target;
        snap = true;
    }

    /** True while next() would return the current value unchanged (false for a NaN value). */
    bool isAtRest() const noexcept { return current == target; }

    /**
        Any number of steps of a smoother at rest at once (block loops use it in place of a
        next() per sample): they only clear the snap flag, and each returns the current value.
    */
    float nextAtRest() noexcept
    {
        jassert (isAtRest());
        snap = false;
        return current;
    }

    /**
        The next n values, each handed to use (i, value) in order: one value for the whole
        block when at rest (so a loop over it stays vectorisable), else a step per sample.
        Every block loop over smoothers goes through here (or the overload for two), so a
        block gives the values that n calls of next() give.
    */
    template <typename Use>
    LARKSPIRE_INLINE void forEachNext (int n, Use&& use) noexcept
    {
        eachNext (n, use, *this);
    }

    /** forEachNext over two smoothers at once: use (i, value of a, value of b); one value each while both are at rest. */
    template <typename Use>
    LARKSPIRE_INLINE static void forEachNext (OnePoleSmoother& a, OnePoleSmoother& b, int n, Use&& use) noexcept
    {
        eachNext (n, use, a, b);
    }

    /** Writes the next n values to out. */
    LARKSPIRE_INLINE void render (float* out, int n) noexcept
    {
        forEachNext (n, [out] (int i, float v)
                     { out[i] = v; });
    }

    /** One step of the glide. */
    float next() noexcept
    {
        snap = false;

        if (current == target)
            return current;

        const float previous = current;
        float v = (target - current) * coef + current;

        if (std::fpclassify (v) == FP_SUBNORMAL)
            v = 0.0f;

        current = v;

        if (v == previous)
        {
            // No progress is possible any more at float resolution: land on the target.
            current = target;
            return target;
        }

        return v;
    }

private:
    template <typename Use, typename... Smoothers>
    LARKSPIRE_INLINE static void eachNext (int n, Use& use, Smoothers&... smoothers) noexcept
    {
        if (n <= 0)
            return;
        // (The smoothers' steps are independent of each other, so their order does not matter.)
        if ((smoothers.isAtRest() && ...))
            eachSample (n, use, smoothers.nextAtRest()...);
        else
            for (int i = 0; i < n; ++i)
                use (i, smoothers.next()...);
    }

    template <typename Use, typename... Values>
    LARKSPIRE_INLINE static void eachSample (int n, Use& use, Values... values) noexcept
    {
        for (int i = 0; i < n; ++i)
            use (i, values...);
    }
};
