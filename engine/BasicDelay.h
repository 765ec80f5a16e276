#pragma once

#include "engine/OnePoleSmoother.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

/**
    A fractional delay line whose delay time glides through a smoother.

    The block routine keeps one per channel on the dry path at a delay of 0 samples.
    The buffer is allocated in the constructor only; every other operation runs on the
    audio thread without allocating.
*/
class BasicDelay
{
public:
    /** Builds a line of `length` samples (at least 1), silent, at delay 0 with a coefficient of 1. */
    explicit BasicDelay (int length);

    /** Sets the delay target in whole samples; accepted only for 0 <= samples < length, otherwise ignored. */
    void setDelay (int samples) noexcept;

    /** Snaps the delay to its target and clears the samples still waiting to be read. */
    void reset() noexcept;

    /** Writes x, reads back through the smoothed delay, advances the write position. */
    float process (float x) noexcept;

    /** Takes one step of the delay smoother and reads that many samples behind the write position. */
    float readInterpolated() noexcept;

    /** process() on each of the numSamples samples of data, in place. Audio thread. */
    void processBlock (float* data, int numSamples) noexcept;

    const int32_t length;
    std::vector<float> buffer;
    int32_t writePos = 0;
    OnePoleSmoother delay; ///< delay in samples

private:
    // The next two run at every block at a delay of 0 and are inlined into processBlock.

    /** True when every one of the n samples of x comes back unchanged at a delay of 0 at rest. */
    inline bool comesBackUnchanged (const float* x, int n) const noexcept;

    /** Writes the last of the n samples of x that the ring holds after them, and moves the write position on by n. */
    inline void keepLatest (const float* x, int n) noexcept;

    /** processBlock at a delay of 0 at rest for any samples, in place. */
    void readAtDelayZero (float* data, int numSamples) noexcept;

    /**
        How many of the latest writes (up to length) were no hazard (finite and below 2^126 in
        size), counting this class's own writes: what processBlock needs to know of the ring's
        older samples at a delay of 0.
    */
    int32_t moderateWrites = 0;

    JUCE_DECLARE_NON_COPYABLE (BasicDelay)
};
