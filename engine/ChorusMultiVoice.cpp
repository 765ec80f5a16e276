#include "engine/ChorusMultiVoice.h"

#include "engine/FloatOps.h"

#include <limits>

namespace
{
/** Whole samples in a gain time constant: the single-precision constant widened to double. */
int gainSamples (float sampleRate, float seconds) noexcept
{
    return static_cast<int> (static_cast<double> (sampleRate) * static_cast<double> (seconds));
}

std::shared_ptr<ModulatedDelay> makeVoiceLine (float sampleRate)
{
    const auto rate = static_cast<int> (sampleRate);
    const auto maxDelay = static_cast<int> (2.0f * (sampleRate * 0.0666f));

    auto line = std::make_shared<ModulatedDelay> (rate, maxDelay);
    line->setDelay (static_cast<int> (static_cast<float> (rate) * 0.0666f)); // 66.6 ms, taken at once
    line->delay.setCoefficient (static_cast<int> (sampleRate * 0.1f));
    line->setRate (0.2f);
    line->setDepth (0.33f);
    return line;
}
} // namespace

ChorusMultiVoice::ChorusMultiVoice (uint32_t numChannels, uint32_t blockSize, float sampleRate, uint32_t numVoices)
    : voices (numChannels),
      activeVoices (numVoices),
      scratch (blockSize, 0.0f),
      voiceGains (numChannels),
      channelGains (numChannels)
{
    const int channelGainSamples = gainSamples (sampleRate, 0.01f);
    const int voiceGainSamples = gainSamples (sampleRate, 0.005f);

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
    float* sum = scratch.data();
    const size_t numVoices = voices[0].size();

    for (uint32_t c = 0; c < numChannels; ++c)
    {
        float* channel = channels[c];
        channelGains[c].setTarget (1.0f / static_cast<float> (activeVoices));
        zeroFloats (sum, count);

        for (size_t v = 0; v < numVoices; ++v)
        {
            auto& line = *voices[c][v];
            auto& gate = voiceGains[c][v];

            for (uint32_t i = 0; i < numSamples; ++i)
            {
                const float x = channel[i];
                const float g = gate.next();
                const float y = line.processSample (x);
                sum[i] += y * g;
            }
        }

        auto& channelGain = channelGains[c];
        for (uint32_t i = 0; i < numSamples; ++i)
            sum[i] = channelGain.next() * sum[i];

        copyFloats (sum, channel, count);
    }
}
