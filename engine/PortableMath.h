#pragma once

/**
    Single-precision sine and power of ten, each returning the float nearest the true value
    (correctly rounded), with the same bits on every platform.

    The C libraries' sinf and powf are not correctly rounded and disagree with each other in
    the last bit, so the engine computes both itself in plain double arithmetic, rounding
    once to float at the end. Doubles must be evaluated as IEEE doubles (x86-64 SSE2 or AVX,
    ARM64; not the x87 unit of 32-bit x86) without fused multiply-adds: PortableMath.cpp is
    compiled with -ffp-contract=off.

    The arguments the engine passes:
    - portableSin (6.2831855f x a), the oscillators' curve 0, with a = phase + phase offset
      wrapped once into [0, 1). The phase stays in [0, 1]: it advances by rate / sample rate,
      less than one cycle per sample (the Rate parameters end at 1 Hz and the reverb's lines
      run at 1.1 Hz, below any sample rate of 2 Hz or more), and wraps by subtracting 1.
      The phase offsets glide between targets in [0, 359.9 / 360] (the Phase parameters, in
      degrees; the reverb's are 0), so the sum stays below 2 and one wrap brings it below 1.
      The argument therefore lies in [0, sinVerifiedMax]. NaN reaches it only from NaN
      settings.
    - portablePow10 (-3 x delay / decay), the reverb lines' gains (BrumeVerb::setDecayMs),
      with both in samples. The block routine's decays run from 666 to 2123 ms and the line
      delays up to 269 ms, so y lies in [-1.22, 0) at every usual sample rate and reaches
      -2.43 at 3 Hz, where the decay rounds down to a single sample; a decay of 0 samples
      gives -infinity.

    The engine's tests prove correct rounding over every float of [0, sinVerifiedMax] and of
    [pow10VerifiedMin, 0], against an independent reference (PortableMathTest.cpp).

    Elsewhere:
    - portableSin (-x) is -portableSin (x) exactly, so [-sinVerifiedMax, 0] is proven too.
      Up to |x| <= sinReductionMax the reduction by pi/2 stays exact. Every float of
      (sinVerifiedMax, sinReductionMax] was checked once, when this was written (the tests
      sample every 61st): all are correctly rounded but 9830.3984375 (0x1.33333p+13), whose
      sine lies 2^-53.5 from the midpoint between two floats, closer than the double
      evaluation resolves; it gets the other of the two, one ulp away. Beyond
      sinReductionMax, and for infinities and NaN, the result is NaN.
    - portablePow10 is +0 below pow10VerifiedMin (10^y < 2^-150 there, which rounds to 0;
      -infinity included), so it is correctly rounded for every y <= 0. Positive exponents
      run the same algorithm: every float of (0, 39] was checked once and is correctly
      rounded (the tests sample every 61st); above 39 the result is infinity. NaN stays NaN.

    Constants: the Taylor series' 1/n! are computed by the compiler; the others (pi/2 and
    log2 (10) in two parts, 2/pi, (ln 2)^n / n!, 2^(j/32)) are printed by
    tools/portable_math_constants.py, which runs with Debian's python3-mpmath:
        python3 tools/portable_math_constants.py

    Any thread; no allocation.
*/

/** The largest sine argument the engine passes, 2 pi as a float (0x1.921fb6p+2, a little above 2 pi). */
constexpr float sinVerifiedMax = 6.2831855f;

/** portableSin is NaN for |x| above this: 2^20, up to where its reduction by pi/2 is exact. */
constexpr float sinReductionMax = 0x1p20f;

/** portablePow10 is proven correctly rounded over every float of [pow10VerifiedMin, 0]; below, it returns +0. */
constexpr float pow10VerifiedMin = -46.0f;

/** sin (x) in single precision, correctly rounded; see above for |x| > sinVerifiedMax. */
float portableSin (float x) noexcept;

/**
    portableSin of each of x[0 .. n-1] into result[0 .. n-1], bit for bit the same values, a
    block at a time (four doubles wide where the processor has AVX2, two otherwise).
    x and result may be the same array.
*/
void portableSinBlock (const float* x, float* result, int n) noexcept;

/** 10 to the power y in single precision, correctly rounded for every y <= 0; see above for y > 0. */
float portablePow10 (float y) noexcept;

/**
    The doubles that portableSin and portablePow10 round to float at their end, for x within
    sinReductionMax and y in [pow10VerifiedMin, 39]: for measuring how much room their
    rounding has (tools/PortableMathMargins.cpp).
*/
double portableSinBeforeRounding (float x) noexcept;
double portablePow10BeforeRounding (float y) noexcept;
