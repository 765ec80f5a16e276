#pragma once

/**
    Single-precision sine and power of ten that give the same bits on every platform.

    The oscillators need sines and the reverb's decay gains powers of ten, and the C
    libraries' sinf and powf disagree in the last bit: MinGW's differ from glibc's for
    1 in 1000 floats of [0, 2 pi] and 7 in 100000 exponents of [-2, 0], and are ten to
    twenty times slower. These two follow glibc's own algorithms step by step in plain
    double arithmetic, so over their verified ranges they return exactly glibc's results
    with any C library, wherever doubles are evaluated as IEEE doubles (x86-64 SSE2,
    ARM64; not the x87 unit of 32-bit x86). The engine's tests prove it over every float
    of each range: against glibc where they run on glibc, and against a hash of glibc's
    results elsewhere.

    Outside the verified ranges (and for NaN) both fall back to the C library, so
    behaviour there is what it always was.

    Any thread; no allocation. PortableMath.cpp is compiled with -ffp-contract=off: a
    fused multiply-add would round once where glibc's code rounds twice.
*/

/** The largest argument of the verified sine range [0, sinVerifiedMax]: 2 pi as a float, 0x1.921fb6p+2. */
constexpr float sinVerifiedMax = 6.2831855f;

/** The verified exponent range of portablePow10 is [pow10VerifiedMin, 0], plus -infinity. */
constexpr float pow10VerifiedMin = -2.0f;

/** sin (x) in single precision: bit for bit glibc's sinf for every x in [0, sinVerifiedMax]; std::sin elsewhere. */
float portableSin (float x) noexcept;

/** 10 to the power y in single precision: bit for bit glibc's powf (10, y) for every y in [pow10VerifiedMin, 0] and for -infinity (0); std::pow elsewhere. */
float portablePow10 (float y) noexcept;
