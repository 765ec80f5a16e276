#include "engine/ChorusMultiVoice.h"

#include "engine/FloatBits.h"
#include "engine/FloatOps.h"
#include "engine/TimeConstants.h"
#include "engine/VectorUnits.h"

#include <algorithm>
#include <limits>

namespace
{
std::shared_ptr<ModulatedDelay> makeVoiceLine (float sampleRate)
{
    const auto rate = static_cast<int> (sampleRate);
    // 2 x (rate x 0.0666) in float equals (2 x rate) x 0.0666 in float: doubling is exact.
    const auto maxDelay = samplesInSinglePrecision (2.0f * sampleRate, 0.0666f);

    auto line = std::make_shared<ModulatedDelay> (rate, maxDelay);
    line->setDelay (samplesInSinglePrecision (static_cast<float> (rate), 0.0666f)); // 66.6 ms, taken at once
    line->delay.setCoefficient (samplesInSinglePrecision (sampleRate, 0.1f));
    line->setRate (0.2f);
    line->setDepth (0.33f);
    return line;
}

/** True when a gate is shut: at rest at +0, so its voice is multiplied by +0. */
bool isShut (const OnePoleSmoother& gate) noexcept
{
    return gate.isAtRest() && bitsOf (gate.current) == 0u;
}

/** What a channel's block of input holds that decides how the lines of its shut voices may run. */
struct InputScan
{
    int lastHazard = -1;        ///< the last sample that a read can turn into a non-finite value, or -1
    bool zeroCanChange = false; ///< whether a sample is one the feedback path's zero can change (-0 or subnormal)
};

/** Scans a block of input. A kernel (VectorUnits.h). */
LARKSPIRE_INLINE InputScan scanInputOn (const float* x, int n) noexcept
{
    uint32_t hazards = 0, zeroCanChange = 0;
    for (int i = 0; i < n; ++i)
    {
        hazards |= hazardBit (x[i]);
        zeroCanChange |= ModulatedDelay::zeroCanChangeBits (x[i]);
    }

    InputScan scan;
    scan.zeroCanChange = zeroCanChange != 0u;
    if (hazards != 0u)
    {
        scan.lastHazard = n - 1;
        while (hazardBit (x[scan.lastHazard]) == 0u)
            --scan.lastHazard;
    }
    return scan;
}

/**
    True when the sum holds a sample that adding the +0 or -0 of a shut voice could change: a -0
    (-0 + +0 is +0), or a subnormal, which a processor that reads subnormal operands as zero (as
    the block routine sets it) adds like a zero. These are the samples the feedback path's zero
    can change too (ModulatedDelay::zeroCanChangeBits). A kernel (VectorUnits.h).
*/
LARKSPIRE_INLINE bool sumTakesAZeroOn (const float* sum, int n) noexcept
{
    uint32_t found = 0;
    for (int i = 0; i < n; ++i)
        found |= ModulatedDelay::zeroCanChangeBits (sum[i]);
    return found != 0u;
}

InputScan scanInput (const float* x, int n) noexcept
{
    return VectorUnits::run<scanInputOn> (x, n);
}

bool sumTakesAZero (const float* sum, int n) noexcept
{
    return VectorUnits::run<sumTakesAZeroOn> (sum, n);
}

/** sum[i] += y[i] x (the next value of gate), for n samples. A kernel (VectorUnits.h). */
LARKSPIRE_INLINE void addGatedOn (float* sum, const float* y, OnePoleSmoother& gate, int n) noexcept
{
    gate.forEachNext (n, [sum, y] (int i, float g)
                      { sum[i] += y[i] * g; });
}

/** out[i] = (the next value of gain) x x[i], for n samples. A kernel (VectorUnits.h). */
LARKSPIRE_INLINE void scaleOn (const float* x, float* out, OnePoleSmoother& gain, int n) noexcept
{
    gain.forEachNext (n, [x, out] (int i, float g)
                      { out[i] = g * x[i]; });
}

/**
    addGatedOn that also tells whether the sum it leaves takes a zero (sumTakesAZeroOn), in the
    same pass over the sum. A kernel (VectorUnits.h).
*/
LARKSPIRE_INLINE bool addGatedAndCheckOn (float* sum, const float* y, OnePoleSmoother& gate, int n) noexcept
{
    uint32_t found = 0;
    gate.forEachNext (n, [sum, y, &found] (int i, float g)
                      {
                          sum[i] += y[i] * g;
                          found |= ModulatedDelay::zeroCanChangeBits (sum[i]); });
    return found != 0u;
}

void addGated (float* sum, const float* y, OnePoleSmoother& gate, int n) noexcept
{
    VectorUnits::run<addGatedOn> (sum, y, gate, n);
}

bool addGatedAndCheck (float* sum, const float* y, OnePoleSmoother& gate, int n) noexcept
{
    return VectorUnits::run<addGatedAndCheckOn> (sum, y, gate, n);
}

void scale (const float* x, float* out, OnePoleSmoother& gain, int n) noexcept
{
    VectorUnits::run<scaleOn> (x, out, gain, n);
}
} // namespace

ChorusMultiVoice::ChorusMultiVoice (uint32_t numChannels, uint32_t blockSize, float sampleRate, uint32_t numVoices)
    : voices (numChannels),
      activeVoices (numVoices),
      scratch (blockSize, 0.0f),
      voiceGains (numChannels),
      channelGains (numChannels),
      voiceOffsets (static_cast<size_t> (numVoices) * blockSize, 0.0f),
      ownOffsets (blockSize, 0.0f),
      lineOutput (blockSize, 0.0f),
      followsLeader (static_cast<size_t> (numChannels) * numVoices, 0),
      offsetsRendered (numVoices, 0),
      cleanWrites (static_cast<size_t> (numChannels) * numVoices, 0),
      settingsSent (numVoices),
      distancesStayFinite (static_cast<size_t> (numChannels) * numVoices, 0)
{
    const int channelGainSamples = samplesInDoublePrecision (sampleRate, 0.01f);
    const int voiceGainSamples = samplesInDoublePrecision (sampleRate, 0.005f);

    for (uint32_t c = 0; c < numChannels; ++c)
    {
        auto& channelGain = channelGains[c];
        channelGain.setCoefficient (channelGainSamples);
        channelGain.current = 1.0f;
        channelGain.target = 1.0f;
        channelGain.snap = true;

        voiceGains[c].resize (numVoices);
        voices[c].reserve (numVoices);

        for (uint32_t v = 0; v < numVoices; ++v)
        {
            auto& gate = voiceGains[c][v];
            gate.setCoefficient (voiceGainSamples);
            gate.current = 0.0f;
            gate.target = 0.0f;
            gate.snap = true;

            voices[c].push_back (makeVoiceLine (sampleRate));
            cleanWrites[c * numVoices + v] = voices[c].back()->bufferLength; // silent memory
        }
    }
}

void ChorusMultiVoice::setVoiceDelay (uint32_t voice, float seconds) noexcept
{
    forgetFiniteDistances (voice);
    for (auto& channel : voices)
    {
        auto& line = *channel[voice];
        const float samples = static_cast<float> (line.sampleRate) * seconds;

        // Out-of-range values are ignored by setDelay anyway; this only avoids an undefined conversion.
        if (samples >= 0.0f && samples < static_cast<float> (std::numeric_limits<int>::max() / 2))
            line.setDelay (static_cast<int> (samples));
    }
}

void ChorusMultiVoice::forgetFiniteDistances (uint32_t voice) noexcept
{
    const size_t numVoices = voices[0].size();
    for (size_t c = 0; c < voices.size(); ++c)
        distancesStayFinite[c * numVoices + voice] = 0;
}

void ChorusMultiVoice::applyVoiceDepth (uint32_t voice, float percent) noexcept
{
    for (auto& channel : voices)
        channel[voice]->setDepth (percent / 100.0f);
}

void ChorusMultiVoice::applyVoiceRate (uint32_t voice, float hz) noexcept
{
    for (auto& channel : voices)
        channel[voice]->setRate (hz);
}

void ChorusMultiVoice::applyVoicePhase (uint32_t voice, float degrees) noexcept
{
    for (auto& channel : voices)
        channel[voice]->setPhaseOffset (degrees / 360.0f);
}

void ChorusMultiVoice::applyVoiceShape (uint32_t voice, float position) noexcept
{
    for (auto& channel : voices)
        channel[voice]->setShape (position);
}

//==============================================================================
// process() in steps: decide, then for each channel run its voices (each voice one of: with
// its feedback path, shut without its reads, heard) into the sum, and apply the channel gain.

/** A channel's block as its voices see it. */
struct ChorusMultiVoice::ChannelBlock
{
    uint32_t channel;
    const float* input;
    int count;
    bool watched;   ///< a gate of the channel is on its way out or out: only then is the input scanned
    InputScan scan; ///< what the input holds (nothing is known of it unless watched)
    bool sumKnown;  ///< whether sumIsSafe is known for the sum as it stands
    bool sumIsSafe; ///< the sum holds no sample that a shut voice's zero could change (sumTakesAZero)
    size_t lines;   ///< the index of the channel's first line in the [channel][voice] arrays

    /** The index of voice v's line on the channel in the [channel][voice] arrays. */
    size_t line (size_t v) const noexcept { return lines + v; }
};

void ChorusMultiVoice::process (float** channels, uint32_t numSamples, uint32_t numChannels) noexcept
{
    if (numChannels == 0)
        return;

    jassert (numSamples <= scratch.size());
    jassert (numChannels <= voices.size());

    decide (numChannels);

    const auto count = static_cast<int> (numSamples);
    float* sum = scratch.data();
    for (uint32_t c = 0; c < numChannels; ++c)
    {
        channelGains[c].setTarget (1.0f / static_cast<float> (activeVoices));
        if (count == 0)
            continue;

        zeroFloats (sum, count);
        runVoices (c, channels[c], count);
        scale (sum, channels[c], channelGains[c], count);
    }
}

LARKSPIRE_INLINE void ChorusMultiVoice::decide (uint32_t numChannels) noexcept
{
    // A line once found with the oscillator, delay and depth of its voice's line on channel 0
    // (so reading at the same distances) keeps them: only this class moves the lines, both
    // alike (the setters treat every channel alike, and every path moves a line's oscillator
    // as processSample would). So only the lines not known to follow are compared, before any
    // line moves; the lines of a channel left out of this block stop following.
    // Once every line follows, a block of every channel leaves nothing to compare.
    if (allLinesFollow && numChannels >= voices.size())
        return;

    const size_t numVoices = voices[0].size();
    bool all = true;
    for (size_t c = 1; c < voices.size(); ++c)
        for (size_t v = 0; v < numVoices; ++v)
        {
            auto& follows = followsLeader[c * numVoices + v];
            if (c >= numChannels)
                follows = 0;
            else if (follows == 0)
                follows = voices[c][v]->oscillatorMatches (*voices[0][v], true) ? 1 : 0;
            all = all && follows != 0;
        }
    allLinesFollow = all;
}

LARKSPIRE_INLINE void ChorusMultiVoice::runVoices (uint32_t c, const float* input, int count) noexcept
{
    // A voice can be shut only after its gate has been given the target 0, so the input is
    // scanned only while a gate of the channel has it (a gate takes far longer to shut than a
    // line's memory to fill, so its lines know by then what they hold); otherwise nothing is
    // known of what the lines hold. Measured through engine_profile, 3 voices: skipping the scan
    // saves 14.8, 8.9 and 3.8 instructions a frame at 32, 64 and 512-sample blocks.
    const size_t numVoices = voices[c].size();
    bool watched = false;
    for (const auto& gate : voiceGains[c])
        watched = watched || gate.target == 0.0f;

    ChannelBlock block { c, input, count, watched, watched ? scanInput (input, count) : InputScan(), true, true, c * numVoices };
    if (! watched)
    {
        std::fill_n (cleanWrites.begin() + static_cast<std::ptrdiff_t> (c * numVoices), numVoices, 0);
        for (size_t v = 0; v < numVoices; ++v)
        {
            if (! voices[c][v]->feedbackIsInert())
                runWithFeedback (block, v);
            else
                runHeard<false> (block, v);
        }
        return;
    }

    for (size_t v = 0; v < numVoices; ++v)
    {
        if (! voices[c][v]->feedbackIsInert())
            runWithFeedback (block, v);
        else if (skipsReads (block, v))
            runShut (block, v);
        else
            runHeard<true> (block, v);
    }
}

void ChorusMultiVoice::runWithFeedback (ChannelBlock& block, size_t v) noexcept
{
    auto& line = *voices[block.channel][v];
    auto& gate = voiceGains[block.channel][v];
    float* sum = scratch.data();
    for (int k = 0; k < block.count; ++k)
    {
        const float g = gate.next();
        sum[k] += line.processSample (block.input[k]) * g;
    }

    cleanWrites[block.line (v)] = 0; // the feedback path may have written anything
    if (block.channel == 0)
        offsetsRendered[v] = 0;
    block.sumKnown = false;
}

LARKSPIRE_INLINE bool ChorusMultiVoice::skipsReads (ChannelBlock& block, size_t v) noexcept
{
    // A shut voice adds y x +0 to the sum: +0 or -0 for every finite y, which leaves the sum as
    // it is unless it is -0 (or subnormal). So its line skips its reads for the block when all
    // of these hold: its gate is shut (at rest at +0); the block's input holds no hazard (a
    // non-finite sample, or one of 2^126 or more); the line has written at least its buffer's
    // length of samples since the last hazard, so its memory holds none; its read distances
    // are sure to stay finite; and the sum holds no -0 or subnormal. Then every read would be
    // finite and its product with the gate a zero that changes nothing.
    const auto& line = *voices[block.channel][v];
    auto& clean = cleanWrites[block.line (v)];
    const bool memoryClean = clean >= line.bufferLength;
    clean = block.scan.lastHazard >= 0 ? block.count - 1 - block.scan.lastHazard : std::min (clean + block.count, line.bufferLength);

    // (Whether the read distances stay finite depends on the line's settings alone: a glide never
    // leaves the span between its value and its target. So it is asked again only after a
    // setter has given the voice a new setting.)
    auto& finite = distancesStayFinite[block.line (v)];
    if (! (isShut (voiceGains[block.channel][v]) && block.scan.lastHazard < 0 && memoryClean
           && (finite != 0 || (finite = line.readDistancesStayFinite() ? 1 : 0) != 0)))
        return false;

    if (! block.sumKnown)
    {
        block.sumIsSafe = ! sumTakesAZero (scratch.data(), block.count);
        block.sumKnown = true;
    }
    return block.sumIsSafe;
}

LARKSPIRE_INLINE void ChorusMultiVoice::runShut (ChannelBlock& block, size_t v) noexcept
{
    const uint32_t c = block.channel;
    auto& line = *voices[c][v];
    voiceGains[c][v].nextAtRest();

    // A line that follows its voice's line on channel 0 (which has run the block) takes its
    // oscillator over, unless the input holds a sample whose written value needs its own outputs
    // (1 voice heard, through engine_profile: 14.9, 7.5 and 1.0 instructions a frame saved at
    // 32, 64 and 512-sample blocks).
    if (c > 0 && followsLeader[block.line (v)] != 0 && ! block.scan.zeroCanChange)
        line.followUnheard (*voices[0][v], block.input, block.count);
    else
        line.runUnheard (block.input, block.count, block.scan.zeroCanChange);

    if (c == 0)
        offsetsRendered[v] = 0;
    ++linesRunUnheard;
}

template <bool watched>
LARKSPIRE_INLINE void ChorusMultiVoice::runHeard (ChannelBlock& block, size_t v) noexcept
{
    const uint32_t c = block.channel;
    auto& line = *voices[c][v];
    const int count = block.count;

    // Channel 0's line renders its voice's read distances; a line that follows it reuses them.
    float* offsets = voiceOffsets.data() + v * scratch.size();
    if (c == 0)
    {
        line.renderReadOffsets (offsets, count);
        offsetsRendered[v] = 1;
    }
    else if (followsLeader[block.line (v)] != 0 && offsetsRendered[v] != 0)
    {
        line.copyOscillatorFrom (*voices[0][v], true);
    }
    else
    {
        offsets = ownOffsets.data();
        line.renderReadOffsets (offsets, count);
    }

    line.writeAndRead (block.input, offsets, lineOutput.data(), count);

    // A watched channel may have a shut voice still to run, which asks whether the sum takes a
    // zero: that is found in the same pass that adds this voice (1 voice heard, through
    // engine_profile at 32-sample blocks: 2.4 instructions a frame saved).
    if constexpr (watched)
    {
        block.sumIsSafe = ! addGatedAndCheck (scratch.data(), lineOutput.data(), voiceGains[c][v], count);
        block.sumKnown = true;
    }
    else
    {
        addGated (scratch.data(), lineOutput.data(), voiceGains[c][v], count);
        block.sumKnown = false;
    }
}
