#pragma once

#include <juce_core/juce_core.h>

/**
    A topology-preserving (trapezoidal) state-variable filter with highpass output,
    computed in double precision. Used in the feedback path of ModulatedDelay.
    Audio thread; no allocation.
*/
class StateVariableFilter
{
public:
    /** Sets up the filter for a sample rate in Hz (> 0), with both integrators at 0. */
    explicit StateVariableFilter (int sampleRate) noexcept;

    /**
        One sample of the highpass output. cutoffHz is the cutoff in Hz, k the damping (1/Q).
        A NaN input counts as 0, and a NaN first integrator is reset to 0.
    */
    double processHighpass (double x, double cutoffHz, double k) noexcept;

    float piOverSampleRate; ///< pi / sample rate, formed in double precision
    double s1 = 0.0;
    double s2 = 0.0;

private:
    JUCE_DECLARE_NON_COPYABLE (StateVariableFilter)
};
