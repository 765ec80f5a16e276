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

/**
    The sign bit set for a hazard: a non-finite sample, or one of 2^126 or more in size (its
    difference with a neighbour may overflow); below that size an interpolated read of finite
    samples stays finite.
*/
LARKSPIRE_INLINE uint32_t hazardBit (float x) noexcept
{
    // |x| + this carries into the sign bit from 2^126 up (infinities and NaNs included).
    constexpr uint32_t hazardCarry = 0x80000000u - 0x7e800000u;
    return ((bitsOf (x) & 0x7fffffffu) + hazardCarry) & 0x80000000u;
}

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

/** sum[i] += y[i] x g, then sumTakesAZero in the same pass. A kernel (VectorUnits.h). */
LARKSPIRE_INLINE bool addTakingAZeroOn (float* sum, const float* y, float g, int n) noexcept
{
    uint32_t found = 0;
    for (int i = 0; i < n; ++i)
    {
        const float s = sum[i] + y[i] * g;
        sum[i] = s;
        found |= ModulatedDelay::zeroCanChangeBits (s);
    }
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

bool addTakingAZero (float* sum, const float* y, float g, int n) noexcept
{
    return VectorUnits::run<addTakingAZeroOn> (sum, y, g, n);
}

/** sum[i] += y[i] x (the next value of gate), for n samples. */
void addGated (float* sum, const float* y, OnePoleSmoother& gate, int n) noexcept
{
    gate.forEachNext (n, [sum, y] (int i, float g)
                      { sum[i] += y[i] * g; });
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
      inert (static_cast<size_t> (numChannels) * numVoices, 0),
      sharesOffsets (static_cast<size_t> (numChannels) * numVoices, 0),
      offsetsRendered (numVoices, 0),
      cleanWrites (static_cast<size_t> (numChannels) * numVoices, 0)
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
    for (auto& channel : voices)
    {
        auto& line = *channel[voice];
        const float samples = static_cast<float> (line.sampleRate) * seconds;

        // Out-of-range values are ignored by setDelay anyway; this only avoids an undefined conversion.
        if (samples >= 0.0f && samples < static_cast<float> (std::numeric_limits<int>::max() / 2))
            line.setDelay (static_cast<int> (samples));
    }
}

void ChorusMultiVoice::setVoiceDepth (uint32_t voice, float percent) noexcept
{
    for (auto& channel : voices)
        channel[voice]->setDepth (percent / 100.0f);
}

void ChorusMultiVoice::setVoiceRate (uint32_t voice, float hz) noexcept
{
    for (auto& channel : voices)
        channel[voice]->setRate (hz);
}

void ChorusMultiVoice::setVoicePhase (uint32_t voice, float degrees) noexcept
{
    for (auto& channel : voices)
        channel[voice]->setPhaseOffset (degrees / 360.0f);
}

void ChorusMultiVoice::setVoiceShape (uint32_t voice, float position) noexcept
{
    for (auto& channel : voices)
        channel[voice]->setShape (position);
}

void ChorusMultiVoice::process (float** channels, uint32_t numSamples, uint32_t numChannels) noexcept
{
    if (numChannels == 0)
        return;

    jassert (numSamples <= scratch.size());
    jassert (numChannels <= voices.size());

    const auto count = static_cast<int> (numSamples);
    const size_t numVoices = voices[0].size();
    const size_t blockSize = scratch.size();
    float* sum = scratch.data();

    // Decided before any line moves (no line's run changes another's feedback path): which
    // lines run block-wise, and which share their read distances. A line whose oscillator,
    // delay and depth are in the same state as the channel-0 line of its voice reads at the
    // same distances all block long.
    for (uint32_t c = 0; c < numChannels; ++c)
        for (size_t v = 0; v < numVoices; ++v)
        {
            const auto& line = *voices[c][v];
            const auto i = c * numVoices + v;
            inert[i] = line.feedbackIsInert() ? 1 : 0;
            sharesOffsets[i] = c > 0 && inert[v] != 0 && inert[i] != 0 && line.oscillatorMatches (*voices[0][v], true) ? 1 : 0;
        }

    std::fill (offsetsRendered.begin(), offsetsRendered.end(), 1);

    for (uint32_t c = 0; c < numChannels; ++c)
    {
        float* channel = channels[c];
        channelGains[c].setTarget (1.0f / static_cast<float> (activeVoices));
        if (count == 0)
            continue;

        zeroFloats (sum, count);

        // The input is scanned only while a voice of the channel is on its way out or out (a
        // gate takes far longer to shut than a line's memory to fill, so its lines know by
        // then); otherwise nothing is known of what the lines hold.
        bool watched = false;
        for (const auto& gate : voiceGains[c])
            watched = watched || gate.target == 0.0f;
        const auto input = watched ? scanInput (channel, count) : InputScan();
        if (! watched)
            std::fill_n (cleanWrites.begin() + static_cast<std::ptrdiff_t> (c * numVoices), numVoices, 0);

        // Whether the sum so far is known to hold no sample that a shut voice could change
        // (sumTakesAZero); a zeroed sum holds none.
        bool sumChecked = true, sumIsSafe = true;

        for (size_t v = 0; v < numVoices; ++v)
        {
            auto& line = *voices[c][v];
            auto& gate = voiceGains[c][v];
            const auto i = c * numVoices + v;

            if (inert[i] == 0)
            {
                for (int k = 0; k < count; ++k)
                {
                    const float x = channel[k];
                    const float g = gate.next();
                    const float y = line.processSample (x);
                    sum[k] += y * g;
                }
                cleanWrites[i] = 0; // the feedback path may have written anything
                sumChecked = false;
                continue;
            }

            if (watched)
            {
                // A shut voice adds y x +0 to the sum: +0 or -0 for every finite y, which leaves
                // the sum as it is unless it is -0 (or subnormal). Its lines skip their reads while
                // those are sure to be finite: no read distance can turn non-finite, and no sample
                // in the memory, there now or written in this block, can make a read so.
                auto& clean = cleanWrites[i];
                bool unheard = isShut (gate) && input.lastHazard < 0 && clean >= line.bufferLength && line.readDistancesStayFinite();
                clean = input.lastHazard >= 0 ? count - 1 - input.lastHazard : std::min (clean + count, line.bufferLength);

                if (unheard && ! sumChecked)
                {
                    sumIsSafe = ! sumTakesAZero (sum, count);
                    sumChecked = true;
                }

                if (unheard && sumIsSafe)
                {
                    gate.nextAtRest();
                    if (sharesOffsets[i] != 0 && ! input.zeroCanChange)
                        line.followUnheard (*voices[0][v], channel, count);
                    else
                        line.runUnheard (channel, count, input.zeroCanChange);

                    if (c == 0)
                        offsetsRendered[v] = 0;
                    ++linesRunUnheard;
                    continue;
                }
            }

            float* offsets = voiceOffsets.data() + v * blockSize;
            if (c == 0)
            {
                line.renderReadOffsets (offsets, count);
            }
            else if (sharesOffsets[i] != 0 && offsetsRendered[v] != 0)
            {
                line.copyOscillatorFrom (*voices[0][v], true);
            }
            else
            {
                offsets = ownOffsets.data();
                line.renderReadOffsets (offsets, count);
            }

            line.writeAndRead (channel, offsets, lineOutput.data(), count);

            if (watched && v + 1 < numVoices && isShut (voiceGains[c][v + 1]) && gate.isAtRest())
            {
                // The next voice may skip its reads if the sum takes no zero: check while adding.
                sumIsSafe = ! addTakingAZero (sum, lineOutput.data(), gate.nextAtRest(), count);
                sumChecked = true;
            }
            else
            {
                addGated (sum, lineOutput.data(), gate, count);
                sumChecked = false;
            }
        }

        channelGains[c].forEachNext (count, [sum] (int i, float g)
                                     { sum[i] = g * sum[i]; });

        copyFloats (sum, channel, count);
    }
}
