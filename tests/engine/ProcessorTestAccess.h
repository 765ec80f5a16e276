#pragma once

#include "engine/BrumeVerb.h"
#include "engine/ChorusMultiVoice.h"
#include "engine/PluginProcessor.h"

/** Test-only window into CVIAudioProcessor's DSP objects and random engine (a friend of the processor). */
struct ProcessorTestAccess
{
    static BrumeVerb& reverb (CVIAudioProcessor& p) { return *p.reverb; }
    static ChorusMultiVoice& chorus (CVIAudioProcessor& p) { return *p.chorus; }
    static const OnePoleSmoother& dryGain (CVIAudioProcessor& p, size_t channel) { return p.dryGains[channel]; }
    static const OnePoleSmoother& wetGain (CVIAudioProcessor& p, size_t channel) { return p.wetGains[channel]; }
    static void seed (CVIAudioProcessor& p, uint32_t seed) { p.randomEngine.seed (seed); }
};
