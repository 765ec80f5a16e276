#pragma once

#include "engine/OnePoleSmoother.h"
#include "engine/StateVariableFilter.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <vector>

/** The default feedback shaper: returns its argument. */
float identityShaper (float x) noexcept;

/**
    A fractional delay line whose read point is swept by a low-frequency oscillator.

    The oscillator has four curves (0: sine, 1: squared triangle, 2: triangle,
    3: inverted squared triangle); a fractional shape position blends the two
    neighbouring curves. Each chorus voice and each reverb line is one of these.

    The buffer is allocated in the constructor only. The owner configures the line
    right after construction (on the thread running prepareToPlay); afterwards only
    the audio thread calls it. The smoother fields are public so that owners can set
    their time constants.
*/
class ModulatedDelay
{
public:
    /** Builds a silent line for sampleRate (Hz, > 0) whose buffer holds 2 x maxDelay samples (maxDelay >= 1). */
    ModulatedDelay (int sampleRate, int maxDelay);

    /** Sets the base delay target in whole samples; accepted only for 0 <= samples < bufferLength. */
    void setDelay (int samples) noexcept;

    /** Sets the modulation depth target, a fraction of the delay from 0 to 1. */
    void setDepth (float fraction) noexcept;

    /** Sets the oscillator rate in Hz (> 0); takes effect at the next sample without smoothing. */
    void setRate (float hz) noexcept;

    /** Sets the phase offset target in cycles. */
    void setPhaseOffset (float cycles) noexcept;

    /** Sets the shape position target, 0 to 3. */
    void setShape (float position) noexcept;

    /** One sample in, one sample out. Audio thread. */
    float processSample (float x) noexcept;

    /** The value readOffset samples behind the write position. Audio thread. */
    float readInterpolated() const noexcept;

    /** Oscillator curve k (0 to 3, otherwise 0) at phase + offset cycles, in the range 0 to 1. */
    float shapeValue (float offset, int k) const noexcept;

    const int32_t sampleRate;
    OnePoleSmoother depth;      ///< modulation depth, fraction of the delay, 50 ms
    OnePoleSmoother delay;      ///< base delay in samples, 35 ms
    const int32_t bufferLength; ///< 2 x maxDelay
    std::vector<float> buffer;
    OnePoleSmoother shape;       ///< shape position 0 to 3, 250 ms
    double phase = 0.0;          ///< oscillator phase in cycles, [0, 1)
    OnePoleSmoother phaseOffset; ///< phase offset in cycles, 30 ms
    double phaseIncrement = 0.0; ///< cycles per sample
    bool offsetIsModulationOnly = true;
    int32_t writePos = 0;
    OnePoleSmoother feedback; ///< feedback amount, 35 ms; never given a target other than 0
    float lastOutput = 0.0f;
    float readOffset = 0.0f; ///< distance behind writePos read by readInterpolated
    StateVariableFilter filter;
    std::function<float (float)> shaper;

private:
    JUCE_DECLARE_NON_COPYABLE (ModulatedDelay)
};
