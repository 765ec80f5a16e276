#pragma once

#include <algorithm>

// Inline: the block routine and the chorus call these at every block.

/** Copies count floats from source to destination (the arrays must not overlap). Any thread; no allocation. */
inline void copyFloats (const float* source, float* destination, int count) noexcept
{
    if (count > 0)
        std::copy (source, source + count, destination);
}

/** Sets count floats at destination to 0. Any thread; no allocation. */
inline void zeroFloats (float* destination, int count) noexcept
{
    if (count > 0)
        std::fill (destination, destination + count, 0.0f);
}
