#pragma once

#include "engine/BrumeVerb.h"

/** Test-only window into BrumeVerb's lines, gains and counters (a friend of the reverb). */
struct ReverbTestAccess
{
    /**
        Line j, to look at or to change before the next process(). The reverb decides whether its
        lines can run in chunks only now and then, so taking a line through here makes it decide
        again at the next process(); a change made after that call is not seen.
    */
    static ModulatedDelay& line (BrumeVerb& verb, size_t j)
    {
        verb.chunkLimitStale = true;
        return *verb.lines[j];
    }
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
    static void runSampleBySampleFromNowOn (BrumeVerb& verb) { line (verb, 5).shape.coef = 0.5f; }
};
