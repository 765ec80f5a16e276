#pragma once

#include <cmath>
#include <cstdint>

/**
    Linear-interpolated read from a circular buffer of `length` samples, `distance`
    samples behind `writePos` (a distance of 0 reads the slot at `writePos`). The position
    is formed in single precision; the second slot is taken from the position plus one,
    also in single precision. Used by BasicDelay (ModulatedDelay::readAt does the same on
    its logical buffer). Audio thread; no allocation.
*/
inline float readInterpolatedFrom (const float* buffer, int32_t length, int32_t writePos, float distance) noexcept
{
    const auto lengthF = static_cast<float> (length);
    float r = static_cast<float> (writePos) - distance;

    if (r < 0.0f)
        r += lengthF;
    if (r >= lengthF)
        r -= lengthF;

    int32_t i0, i1;
    float frac;

    if (r >= 0.0f && r < lengthF)
    {
        // floor is the truncation here, and the second slot comes from the position plus one in float.
        i0 = static_cast<int32_t> (r);
        frac = r - static_cast<float> (i0);
        i1 = static_cast<int32_t> (r + 1.0f);
        if (i1 >= length)
            i1 -= length;
    }
    else
    {
        frac = r - std::floor (r);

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

        i0 = static_cast<int32_t> (r) % length;
        i1 = static_cast<int32_t> (r + 1.0f) % length;
    }

    const float y0 = buffer[i0];
    return (buffer[i1] - y0) * frac + y0;
}
