#pragma once

#include "engine/VectorUnits.h"

#include <cstdint>
#include <cstring>

/** The bit pattern of a float. */
LARKSPIRE_INLINE uint32_t bitsOf (float x) noexcept
{
    uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return bits;
}

/** The bit pattern of a double. */
LARKSPIRE_INLINE uint64_t bitsOf (double x) noexcept
{
    uint64_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return bits;
}

/** The double with the given bit pattern. */
LARKSPIRE_INLINE double doubleWithBits (uint64_t bits) noexcept
{
    double x;
    std::memcpy (&x, &bits, sizeof x);
    return x;
}

/** The float with the given bit pattern. */
LARKSPIRE_INLINE float floatWithBits (uint32_t bits) noexcept
{
    float x;
    std::memcpy (&x, &bits, sizeof x);
    return x;
}

/**
    condition ? a : b for two values already computed, by their bits. Unlike a conditional
    add, it leaves the compiler no floating-point operation to make conditional, so loops
    over samples that use it stay vectorisable without any change to the values.
*/
LARKSPIRE_INLINE float selectFloat (bool condition, float a, float b) noexcept
{
    const uint32_t mask = 0u - static_cast<uint32_t> (condition);
    return floatWithBits ((bitsOf (a) & mask) | (bitsOf (b) & ~mask));
}

/**
    The sign bit set for a sample that can make an interpolated read non-finite: a non-finite
    sample, or one of 2^126 or more in size (its difference with a neighbour may overflow);
    below that size the difference of two finite samples, and a read between them, stays finite.
*/
LARKSPIRE_INLINE uint32_t hazardBit (float x) noexcept
{
    // |x| + this carries into the sign bit from 2^126 up (infinities and NaNs included).
    constexpr uint32_t hazardCarry = 0x80000000u - 0x7e800000u;
    return ((bitsOf (x) & 0x7fffffffu) + hazardCarry) & 0x80000000u;
}
