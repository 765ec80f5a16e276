#pragma once

#include "engine/BrumeVerb.h"

/** Test-only window into BrumeVerb's lines, gains and counters (a friend of the reverb). */
struct ReverbTestAccess
{
    static ModulatedDelay& line (BrumeVerb& verb, size_t j) { return *verb.lines[j]; }
    static float delaySamples (const BrumeVerb& verb, size_t j) { return verb.delaySamples[j]; }
    static float feedbackGain (const BrumeVerb& verb, size_t j) { return verb.feedbackGains[j]; }
    static int32_t maxDelay (const BrumeVerb& verb) { return verb.maxDelay; }

    /** The prime number of milliseconds of line j's delay. */
    static int32_t delayMs (const BrumeVerb& verb, size_t j) { return firstPrimes[static_cast<size_t> (verb.primeIndices[j])]; }

    /** How many samples the reverb has run sample by sample instead of in chunks. */
    static uint64_t samplesRunOneByOne (const BrumeVerb& verb) { return verb.samplesRunOneByOne; }

    /**
        Sends the reverb sample by sample from now on without changing its sound: one line's
        shape smoother, at rest, gets a coefficient no other line has, so the lines no longer
        hold the same oscillator state.
    */
    static void runSampleBySampleFromNowOn (BrumeVerb& verb) { verb.lines[5]->shape.coef = 0.5f; }
};
