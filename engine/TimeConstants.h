#pragma once

/**
    Whole samples in a time constant, in the two precisions the engine's units use.

    A time constant is a single-precision constant in seconds (0.01f, 0.25f, ...). The two
    forms give different counts for some rates: 48000 x 0.03f rounds to 1440 in single
    precision, while the exact product of the two (formed in double precision) is just
    below 1440 and truncates to 1439. Each unit keeps the form it has always used, so the
    smoothers' coefficients stay as they are. Any thread; no allocation.
*/

/** (int) (sampleRate x seconds), the product formed in single precision, truncated toward zero. */
inline int samplesInSinglePrecision (float sampleRate, float seconds) noexcept
{
    return static_cast<int> (sampleRate * seconds);
}

/** (int) (sampleRate x seconds), the constant widened to double and the product formed in double precision, truncated toward zero. */
inline int samplesInDoublePrecision (double sampleRate, float seconds) noexcept
{
    return static_cast<int> (sampleRate * static_cast<double> (seconds));
}
