// Single-precision sine and power of ten, following glibc's sinf and powf.
//
// The algorithms, their constants and their tables are taken from the GNU C Library 2.36
// (sysdeps/ieee754/flt-32/s_sinf.c, s_sincosf.h, sincosf_poly.h, s_sincosf_data.c,
// e_powf.c, e_powf_log2_data.c, e_exp2f_data.c), which carry this notice:
//
//   Copyright (C) 2017-2022 Free Software Foundation, Inc.
//   This file is part of the GNU C Library.
//
//   The GNU C Library is free software; you can redistribute it and/or
//   modify it under the terms of the GNU Lesser General Public
//   License as published by the Free Software Foundation; either
//   version 2.1 of the License, or (at your option) any later version.
//
//   The GNU C Library is distributed in the hope that it will be useful,
//   but WITHOUT ANY WARRANTY; without even the implied warranty of
//   MERCHANTABILITY or FITNESS FOR A PARTICULAR PURPOSE.  See the GNU
//   Lesser General Public License for more details.
//
// The GNU C Library's sinf and powf are in turn contributions of Arm Ltd (Szabolcs Nagy
// and Wilco Dijkstra). This file is distributed with the rest of the project under the
// GNU General Public License, version 3 or later, as the LGPL 2.1 (section 3) permits.
//
// Only the paths the verified ranges take are kept (no large-argument reduction, no
// special cases beyond the ones handled explicitly), and the operations are written in
// glibc's order: every double product and sum rounds exactly where glibc's does.
#include "engine/PortableMath.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
uint64_t bitsOf (double d) noexcept
{
    uint64_t i;
    std::memcpy (&i, &d, sizeof i);
    return i;
}

double doubleFromBits (uint64_t i) noexcept
{
    double d;
    std::memcpy (&d, &i, sizeof d);
    return d;
}

//==============================================================================
// Sine: glibc's sinf for |x| < 120 (the range its single-multiply reduction serves).

/** The polynomials of one quadrant pair; the second table negates the cosine. */
struct SinCosTable
{
    double c0, c1, c2, c3, c4; // cosine polynomial
    double s1, s2, s3;         // sine polynomial
};

constexpr SinCosTable sinCosTables[2] = {
    { 0x1p0, -0x1.ffffffd0c621cp-2, 0x1.55553e1068f19p-5, -0x1.6c087e89a359dp-10, 0x1.99343027bf8c3p-16, -0x1.555545995a603p-3, 0x1.1107605230bc4p-7, -0x1.994eb3774cf24p-13 },
    { -0x1p0, 0x1.ffffffd0c621cp-2, -0x1.55553e1068f19p-5, 0x1.6c087e89a359dp-10, -0x1.99343027bf8c3p-16, -0x1.555545995a603p-3, 0x1.1107605230bc4p-7, -0x1.994eb3774cf24p-13 }
};

/** The sign of the sine in quadrants 0 to 3. */
constexpr double quadrantSign[4] = { 1.0, -1.0, -1.0, 1.0 };

/** 2 / pi, scaled by 2^24 so the quadrant lands in bits 24 to 31 of the integer conversion. */
constexpr double halfPiInverseScaled = 0x1.45F306DC9C883p+23;
constexpr double halfPi = 0x1.921FB54442D18p0;

/** sin (x) for an even quadrant n, else +-cos (x), from x and x2 = x * x. */
inline float sinPoly (double x, double x2, const SinCosTable& p, int n) noexcept
{
    if ((n & 1) == 0)
    {
        const double x3 = x * x2;
        const double s1 = p.s2 + x2 * p.s3;
        const double x7 = x3 * x2;
        const double s = x + x3 * p.s1;
        return static_cast<float> (s + x7 * s1);
    }

    const double x4 = x2 * x2;
    const double c2 = p.c3 + x2 * p.c4;
    const double c1 = p.c0 + x2 * p.c1;
    const double x6 = x4 * x2;
    const double c = c1 + x4 * p.c2;
    return static_cast<float> (c + x6 * c2);
}

/** glibc's sinf for |y| < 120 (x86-64 build: no rounding intrinsics, the scaled conversion). */
inline float glibcSinBelow120 (float y) noexcept
{
    const double x = y;

    // glibc compares the top twelve bits of |y| with those of pi/4 and 2^-12; as floats
    // those tests read |y| < 0.75 and |y| < 2^-12.
    if (std::abs (y) < 0.75f)
    {
        if (std::abs (y) < 0x1p-12f)
            return y;
        return sinPoly (x, x * x, sinCosTables[0], 0);
    }

    // Reduction by a single multiply-subtract: quadrant n, remainder in [-pi/4, pi/4].
    const double r = x * halfPiInverseScaled;
    const int n = (static_cast<int32_t> (r) + 0x800000) >> 24;
    const double reduced = x - n * halfPi;

    const double s = quadrantSign[n & 3];
    const SinCosTable& p = sinCosTables[(n >> 1) & 1]; // indexed, not branched: n & 2 is unpredictable
    return sinPoly (reduced * s, reduced * reduced, p, n);
}

//==============================================================================
// Power of ten: glibc's powf with x = 10, whose log2 (x) is therefore a constant.

constexpr int exp2TableBits = 5;
constexpr int exp2TableSize = 1 << exp2TableBits;

/** Bits of 2^(i/32) minus i << 47, so adding k << 47 gives 2^(k/32) for any integer k. */
constexpr uint64_t exp2Table[exp2TableSize] = {
    0x3ff0000000000000,
    0x3fefd9b0d3158574,
    0x3fefb5586cf9890f,
    0x3fef9301d0125b51,
    0x3fef72b83c7d517b,
    0x3fef54873168b9aa,
    0x3fef387a6e756238,
    0x3fef1e9df51fdee1,
    0x3fef06fe0a31b715,
    0x3feef1a7373aa9cb,
    0x3feedea64c123422,
    0x3feece086061892d,
    0x3feebfdad5362a27,
    0x3feeb42b569d4f82,
    0x3feeab07dd485429,
    0x3feea47eb03a5585,
    0x3feea09e667f3bcd,
    0x3fee9f75e8ec5f74,
    0x3feea11473eb0187,
    0x3feea589994cce13,
    0x3feeace5422aa0db,
    0x3feeb737b0cdc5e5,
    0x3feec49182a3f090,
    0x3feed503b23e255d,
    0x3feee89f995ad3ad,
    0x3feeff76f2fb5e47,
    0x3fef199bdd85529c,
    0x3fef3720dcef9069,
    0x3fef5818dcfba487,
    0x3fef7c97337b9b5f,
    0x3fefa4afa2a490da,
    0x3fefd0765b6e4540,
};

constexpr double exp2Shift = 0x1.8p+52 / exp2TableSize;
constexpr double exp2Poly[3] = { 0x1.c6af84b912394p-5, 0x1.ebfce50fac4f3p-3, 0x1.62e42ff0c52d6p-1 };

/**
    glibc powf's log2 (10): its log2_inline on the bits of 10.0f, evaluated by the compiler
    (every step is a correctly rounded double operation, as at run time). 10 = 2^3 * 1.25;
    1.25 falls in subinterval 13 of the 16-entry table, whose entry is { invc, logc } below.
*/
constexpr double log2Of10 = []
{
    constexpr uint32_t ix = 0x41200000u; // 10.0f
    constexpr uint32_t tableOffset = 0x3f330000u;
    constexpr uint32_t tmp = ix - tableOffset;
    constexpr int i = static_cast<int> ((tmp >> (23 - 4)) % 16);
    static_assert (i == 13, "10.0f falls in subinterval 13 of glibc's log2 table");
    constexpr uint32_t top = tmp & 0xff800000u;
    constexpr int k = static_cast<int> (top >> 23);
    static_assert (k == 3 && ix - top == 0x3fa00000u, "10.0f is 2^3 * 1.25f");

    constexpr double invc = 0x1.9c2d163a1aa2dp-1;
    constexpr double logc = 0x1.40645f0c6651cp-2;
    constexpr double poly[5] = { 0x1.27616c9496e0bp-2, -0x1.71969a075c67ap-2, 0x1.ec70a6ca7baddp-2, -0x1.7154748bef6c8p-1, 0x1.71547652ab82bp0 };

    const double z = 1.25; // the float with the bits ix - top
    const double r = z * invc - 1;
    const double y0 = logc + static_cast<double> (k);
    const double r2 = r * r;
    double y = poly[0] * r + poly[1];
    const double p = poly[2] * r + poly[3];
    const double r4 = r2 * r2;
    double q = poly[4] * r + y0;
    q = p * r2 + q;
    y = y * r4 + q;
    return y;
}();

/** glibc powf's exp2_inline for a positive result, |xd| well inside [-126, 126]. */
inline float glibcExp2 (double xd) noexcept
{
    // xd = k/32 + r with r in [-1/64, 1/64]; k sits in the low bits of the shifted sum.
    double kd = xd + exp2Shift;
    const uint64_t ki = bitsOf (kd);
    kd -= exp2Shift;
    const double r = xd - kd;

    // 2^xd = 2^(k/32) * 2^r ~= s * (C0 r^3 + C1 r^2 + C2 r + 1)
    uint64_t t = exp2Table[ki % exp2TableSize];
    t += ki << (52 - exp2TableBits);
    const double s = doubleFromBits (t);
    const double z = exp2Poly[0] * r + exp2Poly[1];
    const double r2 = r * r;
    double y = exp2Poly[2] * r + 1;
    y = z * r2 + y;
    y = y * s;
    return static_cast<float> (y);
}
} // namespace

float portableSin (float x) noexcept
{
    if (x >= 0.0f && x <= sinVerifiedMax)
        return glibcSinBelow120 (x);
    return std::sin (x);
}

float portablePow10 (float y) noexcept
{
    if (y >= pow10VerifiedMin && y <= 0.0f)
    {
        // powf returns exactly 1 for a zero exponent; the general path gives 1 as well.
        return glibcExp2 (static_cast<double> (y) * log2Of10);
    }
    if (y == -INFINITY)
        return 0.0f;
    return std::pow (10.0f, y);
}
