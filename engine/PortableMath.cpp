// The engine's correctly rounded sine and power of ten (see PortableMath.h).
//
// Both work in double precision and round once to float at the end. The float nearest the
// double is the float nearest the true value wherever the double's error is smaller than the
// true value's distance from the midpoint between two floats (both relative to the true
// value). Over every float of the proven ranges, measured by tools/portable_math_margins
// against 80-bit and 128-bit references:
// - Sine: the error is at most 2^-51.99, and no true value comes closer to a midpoint than
//   2^-51.60 (at 0x1.e7061ep-2), so the error bound alone settles every result.
// - Power of ten: the error is at most 2^-52.17, and three true values lie closer than that
//   to a midpoint: those of -0x1.898cb8p-10 (2^-53.87 from it), -0x1.4d89c6p-25 (2^-52.79)
//   and -0x1.46110cp-1 (2^-52.10). The errors at these three are smaller still (2^-54.13,
//   2^-55.69 and 2^-54.72), so they round correctly too, but by the evaluation's error at
//   those points, not by its bound.
// The exhaustive tests are what prove every result; a change to the arithmetic that keeps
// the error bound can still turn one of the three.
#include "engine/PortableMath.h"

#include "engine/FloatBits.h"
#include "engine/VectorUnits.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace
{
//==============================================================================
// Printed by tools/portable_math_constants.py (each value rounded once from 256 bits).

// 2 / pi: only chooses the quadrant, so its rounding does not matter.
constexpr double twoOverPi = 0x1.45f306dc9c883p-1;
// pi / 2 cut to 32 fractional bits, and the nearest double to the rest.
constexpr double halfPiHigh = 0x1.921fb54400000p+0;
constexpr double halfPiLow = 0x1.0b4611a626331p-34;
// log2 (10) cut to 29 significant bits, and the nearest double to the rest.
constexpr double log2TenHigh = 0x1.a934f09000000p+1;
constexpr double log2TenLow = 0x1.e68dc57f24960p-29;
// (ln 2)^n / n! for n = 1 to 6: 2^r = 1 + the sum of these times r^n.
constexpr double exp2Series[6] = { 0x1.62e42fefa39efp-1, 0x1.ebfbdff82c58fp-3, 0x1.c6b08d704a0c0p-5, 0x1.3b2ab6fba4e77p-7, 0x1.5d87fe78a6731p-10, 0x1.430912f86c787p-13 };
// 2^(j/32) for j = 0 to 31.
constexpr double exp2Table[32] = {
    0x1.0000000000000p+0,
    0x1.059b0d3158574p+0,
    0x1.0b5586cf9890fp+0,
    0x1.11301d0125b51p+0,
    0x1.172b83c7d517bp+0,
    0x1.1d4873168b9aap+0,
    0x1.2387a6e756238p+0,
    0x1.29e9df51fdee1p+0,
    0x1.306fe0a31b715p+0,
    0x1.371a7373aa9cbp+0,
    0x1.3dea64c123422p+0,
    0x1.44e086061892dp+0,
    0x1.4bfdad5362a27p+0,
    0x1.5342b569d4f82p+0,
    0x1.5ab07dd485429p+0,
    0x1.6247eb03a5585p+0,
    0x1.6a09e667f3bcdp+0,
    0x1.71f75e8ec5f74p+0,
    0x1.7a11473eb0187p+0,
    0x1.82589994cce13p+0,
    0x1.8ace5422aa0dbp+0,
    0x1.93737b0cdc5e5p+0,
    0x1.9c49182a3f090p+0,
    0x1.a5503b23e255dp+0,
    0x1.ae89f995ad3adp+0,
    0x1.b7f76f2fb5e47p+0,
    0x1.c199bdd85529cp+0,
    0x1.cb720dcef9069p+0,
    0x1.d5818dcfba487p+0,
    0x1.dfc97337b9b5fp+0,
    0x1.ea4afa2a490dap+0,
    0x1.f50765b6e4540p+0,
};

//==============================================================================
/** 1 / n!, rounded once: n! itself is exact in a double up to n = 18. */
constexpr double inverseFactorial (int n)
{
    double factorial = 1.0;
    for (int i = 2; i <= n; ++i)
        factorial *= i;
    return 1.0 / factorial;
}

/** Adding 1.5 x 2^52 to a double of magnitude below 2^51 rounds it to an integer, which lands in the sum's low bits. */
constexpr double roundingShift = 0x1.8p52;

constexpr uint64_t signBit = uint64_t { 1 } << 63;

/** (sin r - r) / r^3 as the Taylor series in z = r^2, to the term of r^17 (below 2^-62 relative after it for |r| <= pi/4). */
LARKSPIRE_INLINE double sinSeries (double z) noexcept
{
    return -inverseFactorial (3)
           + z * (inverseFactorial (5) + z * (-inverseFactorial (7) + z * (inverseFactorial (9) + z * (-inverseFactorial (11) + z * (inverseFactorial (13) + z * (-inverseFactorial (15) + z * inverseFactorial (17)))))));
}

/** (cos r - 1) / r^2 as the Taylor series in z = r^2, to the term of r^18 (below 2^-67 relative after it for |r| <= pi/4). */
LARKSPIRE_INLINE double cosSeries (double z) noexcept
{
    return -inverseFactorial (2)
           + z * (inverseFactorial (4) + z * (-inverseFactorial (6) + z * (inverseFactorial (8) + z * (-inverseFactorial (10) + z * (inverseFactorial (12) + z * (-inverseFactorial (14) + z * (inverseFactorial (16) - z * inverseFactorial (18))))))));
}

/**
    The double that portableSin rounds to float, for |x| <= sinReductionMax. Free of branches
    and table lookups (bit masks choose), so that a loop of it vectorises; the scalar function
    and both compilations of the block loop use this one definition, and therefore give the
    same bits.
*/
LARKSPIRE_INLINE double sineBeforeRounding (float x) noexcept
{
    // sin (-x) = -sin (x): work on |x| and give the result the sign of x.
    const double xd = static_cast<double> (x);
    const uint64_t sign = bitsOf (xd) & signBit;
    const double ax = doubleWithBits (bitsOf (xd) ^ sign);

    // k = the nearest whole number of quarter turns in ax (exactly which one near a half
    // does not matter: the series below hold a little beyond pi/4).
    const double shifted = ax * twoOverPi + roundingShift;
    const uint64_t k = bitsOf (shifted);
    const double kd = shifted - roundingShift;

    // r = ax - k pi/2. For k < 2^20, k x halfPiHigh (33 significant bits) is exact, and so
    // is ax minus it (both are multiples of 2^-32 and the difference is below 1); the
    // second step rounds once, and halfPiLow leaves out less than 2^-86.
    const double r = (ax - kd * halfPiHigh) - kd * halfPiLow;
    const double z = r * r;
    const double sine = r + r * (z * sinSeries (z));
    const double cosine = 1.0 + z * cosSeries (z);

    // Quadrant k mod 4 gives sin r, cos r, -sin r, -cos r; then the sign of x.
    const uint64_t odd = 0 - (k & 1);
    uint64_t bits = (bitsOf (cosine) & odd) | (bitsOf (sine) & ~odd);
    bits ^= ((k & 2) << 62) ^ sign;
    return doubleWithBits (bits);
}

/**
    portableSin itself: sineBeforeRounding rounded once to float. Past sinReductionMax
    k x halfPiHigh would round: NaN there, as for infinities and NaN.
*/
LARKSPIRE_INLINE float sineOf (float x) noexcept
{
    const auto result = static_cast<float> (sineBeforeRounding (x));
    return selectFloat (std::abs (x) <= sinReductionMax, result, std::numeric_limits<float>::quiet_NaN());
}

/** portableSinBlock's kernel (VectorUnits.h). */
LARKSPIRE_INLINE void sineBlockOn (const float* x, float* result, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        result[i] = sineOf (x[i]);
}
} // namespace

float portableSin (float x) noexcept
{
    return sineOf (x);
}

void portableSinBlock (const float* x, float* result, int n) noexcept
{
    VectorUnits::run<sineBlockOn> (x, result, n);
}

double portablePow10BeforeRounding (float y) noexcept
{
    // 10^y = 2^t with t = y log2 (10) = hi + lo, where hi is exact (24 times 29 significant bits).
    const double yd = static_cast<double> (y);
    const double hi = yd * log2TenHigh;
    const double lo = yd * log2TenLow;

    // t = n / 32 + r, n the nearest integer to 32 hi (formed alongside hi: 32 x log2TenHigh
    // is exact too). hi - n / 32 is exact: for n other than 0, |y| >= 2^-8, so hi is a
    // multiple of 2^-58, as n / 32 is, and their difference is below 2^-6. |r| <= 1/64 + |lo|.
    const double shifted = yd * (32.0 * log2TenHigh) + roundingShift;
    const auto n = static_cast<int64_t> (bitsOf (shifted) - bitsOf (roundingShift));
    const double r = (hi - (shifted - roundingShift) * 0x1p-5) + lo;

    // 2^t = 2^(n >> 5) x 2^(j / 32) x 2^r with j = n & 31 (n >> 5 rounds toward -infinity).
    // 2^r - 1 to the term of r^6 (the next is about 2^-58 relative), in pairs of terms so
    // that the chain of dependent operations stays short.
    const double r2 = r * r;
    const double powerOfR = (r * exp2Series[0] + r2 * exp2Series[1])
                            + (r2 * r) * ((exp2Series[2] + r * exp2Series[3]) + r2 * (exp2Series[4] + r * exp2Series[5]));
    const double fromTable = exp2Table[n & 31];
    const double scale = doubleWithBits (static_cast<uint64_t> ((n >> 5) + 1023) << 52);
    return (fromTable + fromTable * powerOfR) * scale;
}

double portableSinBeforeRounding (float x) noexcept
{
    return sineBeforeRounding (x);
}

float portablePow10 (float y) noexcept
{
    if (! (y >= pow10VerifiedMin && y <= 39.0f))
    {
        // Below the range 10^y < 2^-150 (-infinity included), whose nearest float is +0;
        // above it 10^y exceeds the largest float; NaN stays NaN.
        if (y < pow10VerifiedMin)
            return 0.0f;
        if (y > 39.0f)
            return std::numeric_limits<float>::infinity();
        return y + y;
    }
    return static_cast<float> (portablePow10BeforeRounding (y));
}
