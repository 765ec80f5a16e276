#pragma once

#include "engine/BrumeVerb.h"
#include "engine/ChorusMultiVoice.h"
#include "engine/PluginProcessor.h"

/** Test-only window into CVIAudioProcessor's DSP objects and random engine, and into the chorus (a friend of both). */
struct ProcessorTestAccess
{
    static BrumeVerb& reverb (CVIAudioProcessor& p) { return *p.reverb; }
    static ChorusMultiVoice& chorus (CVIAudioProcessor& p) { return *p.chorus; }
    static const OnePoleSmoother& dryGain (CVIAudioProcessor& p, size_t channel) { return p.dryGains[channel]; }
    static const OnePoleSmoother& wetGain (CVIAudioProcessor& p, size_t channel) { return p.wetGains[channel]; }
    static void seed (CVIAudioProcessor& p, uint32_t seed) { p.randomEngine.seed (seed); }

    /** How many times the chorus's lines have run a block without their reads. */
    static uint64_t linesRunUnheard (const ChorusMultiVoice& chorus) { return chorus.linesRunUnheard; }
};
