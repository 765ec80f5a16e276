#pragma once

#include <cmath>
#include <cstdint>

/** The two slots and the fraction between them that an interpolated read takes. */
struct InterpolatedPosition
{
    int32_t i0; ///< the slot at or before the read position
    int32_t i1; ///< the slot written one sample after i0
    float frac; ///< how far the read position lies from i0 toward i1, [0, 1)
};

/**
    Where a linear-interpolated read from a circular buffer of `length` samples lands,
    `distance` samples behind `writePos` (a distance of 0 lands on the slot at `writePos`).
    The position is formed in single precision; the second slot is taken from the position
    plus one, also in single precision. Audio thread; no allocation.
*/
inline InterpolatedPosition interpolatedPosition (int32_t length, int32_t writePos, float distance) noexcept
{
    const auto lengthF = static_cast<float> (length);
    float r = static_cast<float> (writePos) - distance;

    if (r < 0.0f)
        r += lengthF;
    if (r >= lengthF)
        r -= lengthF;

    InterpolatedPosition p;

    if (r >= 0.0f && r < lengthF)
    {
        // floor is the truncation here, and the second slot comes from the position plus one in float.
        p.i0 = static_cast<int32_t> (r);
        p.frac = r - static_cast<float> (p.i0);
        p.i1 = static_cast<int32_t> (r + 1.0f);
        if (p.i1 >= length)
            p.i1 -= length;
        return p;
    }

    p.frac = r - std::floor (r);

    // A position still negative is raised by the length until it is not; one that no longer
    // moves (or a non-finite distance, never produced by the setters) reads slot 0 instead.
    while (r < 0.0f)
    {
        const float raised = r + lengthF;
        if (raised == r)
            break;
        r = raised;
    }
    if (! (r >= 0.0f && r < lengthF))
        r = 0.0f;

    p.i0 = static_cast<int32_t> (r) % length;
    p.i1 = static_cast<int32_t> (r + 1.0f) % length;
    return p;
}

/**
    Linear-interpolated read from a circular buffer of `length` samples, `distance`
    samples behind `writePos` (see interpolatedPosition). Used by BasicDelay
    (ModulatedDelay::readAt takes the same position in its logical buffer). Audio thread;
    no allocation.
*/
inline float readInterpolatedFrom (const float* buffer, int32_t length, int32_t writePos, float distance) noexcept
{
    const auto p = interpolatedPosition (length, writePos, distance);
    const float y0 = buffer[p.i0];
    return (buffer[p.i1] - y0) * p.frac + y0;
}
