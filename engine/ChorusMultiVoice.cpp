#include "engine/ChorusMultiVoice.h"

#include "engine/FloatOps.h"
#include "engine/TimeConstants.h"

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

/** sum[i] += y[i] x (the next value of gate), for n samples. */
void addGated (float* sum, const float* y, OnePoleSmoother& gate, int n) noexcept
{
    if (gate.isAtRest())
    {
        const float g = gate.nextAtRest();
        for (int i = 0; i < n; ++i)
            sum[i] += y[i] * g;
    }
    else
    {
        for (int i = 0; i < n; ++i)
            sum[i] += y[i] * gate.next();
    }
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
      sharesOffsets (static_cast<size_t> (numChannels) * numVoices, 0)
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

    // Decided before any line moves: a line whose oscillator, delay and depth are in the same
    // state as the channel-0 line of its voice reads at the same distances all block long.
    for (uint32_t c = 1; c < numChannels; ++c)
        for (size_t v = 0; v < numVoices; ++v)
        {
            const auto& first = *voices[0][v];
            const auto& line = *voices[c][v];
            sharesOffsets[c * numVoices + v] = first.feedbackIsInert() && line.feedbackIsInert()
                                                       && line.oscillatorMatches (first, true)
                                                   ? 1
                                                   : 0;
        }

    for (uint32_t c = 0; c < numChannels; ++c)
    {
        float* channel = channels[c];
        channelGains[c].setTarget (1.0f / static_cast<float> (activeVoices));
        if (count == 0)
            continue;

        zeroFloats (sum, count);

        for (size_t v = 0; v < numVoices; ++v)
        {
            auto& line = *voices[c][v];
            auto& gate = voiceGains[c][v];

            if (line.feedbackIsInert())
            {
                float* offsets = voiceOffsets.data() + v * blockSize;
                if (c == 0)
                {
                    line.renderReadOffsets (offsets, count);
                }
                else if (sharesOffsets[c * numVoices + v] != 0)
                {
                    line.copyOscillatorFrom (*voices[0][v], true);
                }
                else
                {
                    offsets = ownOffsets.data();
                    line.renderReadOffsets (offsets, count);
                }

                line.writeAndRead (channel, offsets, lineOutput.data(), count);
                addGated (sum, lineOutput.data(), gate, count);
            }
            else
            {
                for (int i = 0; i < count; ++i)
                {
                    const float x = channel[i];
                    const float g = gate.next();
                    const float y = line.processSample (x);
                    sum[i] += y * g;
                }
            }
        }

        auto& channelGain = channelGains[c];
        if (channelGain.isAtRest())
        {
            const float g = channelGain.nextAtRest();
            for (int i = 0; i < count; ++i)
                sum[i] = g * sum[i];
        }
        else
        {
            for (int i = 0; i < count; ++i)
                sum[i] = channelGain.next() * sum[i];
        }

        copyFloats (sum, channel, count);
    }
}
