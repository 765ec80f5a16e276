#!/usr/bin/env python3
"""Prints the constants of engine/PortableMath.cpp that are not evident from the code.

Run it with Debian's python3-mpmath (apt install python3-mpmath):

    python3 tools/portable_math_constants.py

Every value is worked out with 256-bit arithmetic and rounded once to the nearest double
(or cut where the code needs a cut, as said next to it). The output is the C++ text that
PortableMath.cpp holds below the line naming this script, character for character.
"""

import math

from mpmath import mp, mpf, pi, log, ln2, factorial, floor

mp.prec = 256


def nearest_double(x):
    """The double nearest x (ties to even), as a Python float."""
    with mp.workprec(53):
        d = +x  # mpmath rounds to the working precision, to nearest by default
    d = float(d)
    # Check the rounding: x lies within half an ulp of d.
    assert abs(x - mpf(d)) <= mpf(math.ulp(d)) / 2, "not the nearest double"
    return d


def cut(x, fractional_bits):
    """x truncated toward zero to a multiple of 2^-fractional_bits (exact as a double here)."""
    scaled = floor(x * mpf(2) ** fractional_bits)
    value = scaled / mpf(2) ** fractional_bits
    d = float(value)
    assert mpf(d) == value, "the cut does not fit a double"
    return d


def literal(d):
    return float.hex(d)


def main():
    out = []

    # Sine: k = nearest integer to x * 2/pi; r = (x - k * halfPiHigh) - k * halfPiLow.
    # halfPiHigh keeps 32 fractional bits (33 significant), so k * halfPiHigh is exact for
    # k < 2^20 and x - k * halfPiHigh is exact too (both are multiples of 2^-32).
    half_pi = pi / 2
    half_pi_high = cut(half_pi, 32)
    half_pi_low = nearest_double(half_pi - mpf(half_pi_high))
    out.append("// 2 / pi: only chooses the quadrant, so its rounding does not matter.")
    out.append("constexpr double twoOverPi = %s;" % literal(nearest_double(2 / pi)))
    out.append("// pi / 2 cut to 32 fractional bits, and the nearest double to the rest.")
    out.append("constexpr double halfPiHigh = %s;" % literal(half_pi_high))
    out.append("constexpr double halfPiLow = %s;" % literal(half_pi_low))

    # Power of ten: y * log2(10) = y * log2TenHigh + y * log2TenLow, where a float y (24
    # significant bits) times log2TenHigh (29 significant bits) is exact.
    log2_ten = log(10, 2)
    log2_ten_high = cut(log2_ten, 27)
    assert log2_ten_high < 4, "below 2^2, a multiple of 2^-27 has at most 29 significant bits"
    out.append("// log2 (10) cut to 29 significant bits, and the nearest double to the rest.")
    out.append("constexpr double log2TenHigh = %s;" % literal(log2_ten_high))
    out.append("constexpr double log2TenLow = %s;" % literal(nearest_double(log2_ten - mpf(log2_ten_high))))

    # 2^r = sum of (r ln 2)^n / n!; the coefficients of r^1 to r^6.
    coefficients = [nearest_double(ln2 ** n / factorial(n)) for n in range(1, 7)]
    out.append("// (ln 2)^n / n! for n = 1 to 6: 2^r = 1 + the sum of these times r^n.")
    out.append("constexpr double exp2Series[6] = { %s };" % ", ".join(literal(c) for c in coefficients))

    # 2^(j/32) for j = 0 to 31.
    table = [nearest_double(mpf(2) ** (mpf(j) / 32)) for j in range(32)]
    out.append("// 2^(j/32) for j = 0 to 31.")
    out.append("constexpr double exp2Table[32] = {")
    out.extend("    %s," % literal(v) for v in table)
    out.append("};")

    print("\n".join(out))


if __name__ == "__main__":
    main()
