/*
 * Copies or zeroes float arrays with standard algorithms; a zero or negative count does nothing.
 */
#include "engine/FloatOps.h"

#include <algorithm>

void copyFloats (const float* source, float* destination, int count) noexcept
{
    if (count > 0)
        std::copy (source, source + count, destination);
}

void zeroFloats (float* destination, int count) noexcept
{
    if (count > 0)
        std::fill (destination, destination + count, 0.0f);
}
