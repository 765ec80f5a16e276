#pragma once

#include <cmath>
#include <cstdint>

/**
    Linear-interpolated read from a circular buffer of `length` samples, `distance`
    samples behind `writePos` (a distance of 0 reads the slot at `writePos`). Shared by
    BasicDelay and ModulatedDelay. The position is formed in single precision; the
    second slot is taken from the position plus one, also in single precision.
    Audio thread; no allocation.
*/
inline float readInterpolatedFrom (const float* buffer, int32_t length, int32_t writePos, float distance) noexcept
{
    const auto lengthF = static_cast<float> (length);
    float r = static_cast<float> (writePos) - distance;

    if (r < 0.0f)
        r += lengthF;
    if (r >= lengthF)
        r -= lengthF;

    const float frac = r - std::floor (r);

    while (r < 0.0f)
        r += lengthF;

    // A non-finite distance (never produced by the setters) must not turn into an
    // out-of-range index; read slot 0 instead of invoking undefined conversions.
    if (! (r >= 0.0f && r < lengthF))
        r = 0.0f;

    const auto i0 = static_cast<int32_t> (r) % length;
    const auto i1 = static_cast<int32_t> (r + 1.0f) % length;
    const float y0 = buffer[i0];
    return (buffer[i1] - y0) * frac + y0;
}
