#pragma once

#include "engine/ModulatedDelay.h"
#include "engine/OnePoleSmoother.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <memory>

/** The first 1000 prime numbers in ascending order, 2 (index 0) to 7919 (index 999). */
extern const std::array<int32_t, 1000> firstPrimes;

/**
    The orthonormal Sylvester-ordered Hadamard matrix of order 16 applied to d:
    out[k] = 0.25 x sum over j of (-1)^popcount(k & j) x d[j]. Applying it twice returns
    the input (up to rounding). Formed as a four-stage butterfly followed by the 0.25
    scaling. Stateless; any thread.
*/
std::array<float, 16> hadamard16 (const std::array<float, 16>& d) noexcept;

/**
    The reverb stage: a feedback delay network of sixteen modulated delay lines whose
    lengths are whole milliseconds from a table of primes, coupled through hadamard16,
    with per-line feedback gains that set the decay time.

    Each output sample is dryLevel x input + wetLevel x network output, in place.
    Built in prepareToPlay (the only place it allocates, about 48.7 MB at 48 kHz).
    Afterwards the audio thread calls setDecayMs, sets the level targets and calls
    process(), in that order, once per block.
*/
class BrumeVerb
{
public:
    static constexpr int numLines = 16;

    /** sampleRate in whole Hz (> 0); numChannels 1 (mono) or 2 and more (stereo: only the first two are used). */
    BrumeVerb (uint32_t sampleRate, uint32_t numChannels);

    /** Sets every line's feedback gain so that the network decays by 60 dB in ms milliseconds. Audio thread. */
    void setDecayMs (float ms) noexcept;

    /** Runs the reverb in place on channels[0] (and channels[1] when stereo). Call setDecayMs first. Audio thread. */
    void process (uint32_t numSamples, float** channels) noexcept;

    const std::array<int32_t, numLines> primeIndices { 9, 10, 11, 16, 21, 22, 27, 29, 33, 47, 53, 54, 56, 1, 2, 4 };
    const uint32_t sampleRate;
    const uint32_t numChannels;
    const int32_t maxDelay; ///< samples in 7919 ms
    std::array<float, numLines> delaySamples {};
    std::array<std::unique_ptr<ModulatedDelay>, numLines> lines;
    std::array<float, numLines> feedbackGains {};
    OnePoleSmoother wetLevel; ///< level of the network output, 250 ms
    OnePoleSmoother dryLevel; ///< level of the incoming signal, 250 ms

private:
    JUCE_DECLARE_NON_COPYABLE (BrumeVerb)
};
