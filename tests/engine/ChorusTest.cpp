// ChorusMultiVoice: voice set-up, gates, normalisation and the fades between voice counts.
#include "engine/ChorusMultiVoice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
std::vector<float> noise (size_t n, unsigned seed)
{
    std::vector<float> v (n);
    unsigned state = seed;
    for (auto& x : v)
    {
        state = state * 1664525u + 1013904223u;
        x = static_cast<float> (state >> 8) / 16777216.0f - 0.5f;
    }
    return v;
}

/** A mono chorus whose voices read at distance 0 (depth 0 in the line), gates and voices heard as given. */
void makeTransparent (ChorusMultiVoice& chorus, std::initializer_list<float> gates, uint32_t heard)
{
    for (uint32_t v = 0; v < 3; ++v)
        for (auto& channel : chorus.voices)
            channel[v]->setDepth (0.0f);

    chorus.activeVoices = heard;
    for (auto& channelGates : chorus.voiceGains)
    {
        size_t v = 0;
        for (float g : gates)
            channelGates[v++].setTarget (g);
    }
}
} // namespace

TEST (ChorusMultiVoice, OneVoiceAtDepthZeroGivesTheInputBackFromTheFirstBlock)
{
    ChorusMultiVoice chorus (1, 256, 48000.0f, 3);
    makeTransparent (chorus, { 1.0f, 0.0f, 0.0f }, 1);

    for (int block = 0; block < 4; ++block)
    {
        auto input = noise (256, static_cast<unsigned> (block + 1));
        auto data = input;
        float* channels[] = { data.data() };
        chorus.process (channels, 256, 1);
        for (size_t i = 0; i < data.size(); ++i)
            ASSERT_EQ (data[i], input[i]) << "block " << block << " sample " << i << " is not the input";
    }
}

TEST (ChorusMultiVoice, EachHeardVoiceContributesOneThird)
{
    struct Case
    {
        const char* name;
        std::initializer_list<float> gates;
        float expectedGain;
    };
    const Case cases[] = { { "all three voices open", { 1.0f, 1.0f, 1.0f }, 1.0f },
                           { "one of three open", { 1.0f, 0.0f, 0.0f }, 1.0f / 3.0f },
                           { "two of three open", { 0.0f, 1.0f, 1.0f }, 2.0f / 3.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ChorusMultiVoice chorus (1, 128, 44100.0f, 3);
        makeTransparent (chorus, c.gates, 3);
        auto input = noise (128, 7);
        auto data = input;
        float* channels[] = { data.data() };
        chorus.process (channels, 128, 1);
        for (size_t i = 0; i < data.size(); ++i)
            ASSERT_NEAR (data[i], input[i] * c.expectedGain, 1e-6f) << "sample " << i;
    }
}

TEST (ChorusMultiVoice, GoingFromThreeVoicesToOneFadesTheGatesOver5msAndTheNormalisationOver10ms)
{
    ChorusMultiVoice chorus (2, 48, 48000.0f, 3);
    makeTransparent (chorus, { 1.0f, 1.0f, 1.0f }, 3);
    std::vector<float> left (48, 0.5f), right (48, -0.5f);
    float* channels[] = { left.data(), right.data() };
    chorus.process (channels, 48, 2);
    ASSERT_FLOAT_EQ (chorus.channelGains[0].current, 1.0f / 3.0f) << "the first block must take 1/3 at once";

    makeTransparent (chorus, { 1.0f, 0.0f, 0.0f }, 1);
    struct Checkpoint
    {
        int samples;
        float gate, gateTolerance, normalisation, normalisationTolerance;
    };
    // 5 ms = 240 samples: the gate is near 1/e; 10 ms = 480: the normalisation is 2/3 of the way there.
    const Checkpoint checkpoints[] = { { 240, 0.3679f, 0.01f, 1.0f - (2.0f / 3.0f) * 0.6065f, 0.01f },
                                       { 480, 0.1353f, 0.01f, 1.0f - (2.0f / 3.0f) * 0.3679f, 0.01f },
                                       { 1440, 0.0025f, 0.003f, 1.0f - (2.0f / 3.0f) * 0.0498f, 0.01f },
                                       { 48000, 0.0f, 0.0f, 1.0f, 0.0f } }; // a fade toward 0 ends on 0 once it turns subnormal
    int done = 0;
    for (const auto& c : checkpoints)
    {
        while (done < c.samples)
        {
            chorus.process (channels, 48, 2);
            done += 48;
        }
        SCOPED_TRACE (testing::Message() << c.samples << " samples after the change");
        for (size_t ch = 0; ch < 2; ++ch)
        {
            EXPECT_NEAR (chorus.voiceGains[ch][1].current, c.gate, c.gateTolerance) << "voice 2 gate";
            EXPECT_NEAR (chorus.voiceGains[ch][2].current, c.gate, c.gateTolerance) << "voice 3 gate";
            EXPECT_EQ (chorus.voiceGains[ch][0].current, 1.0f) << "voice 1 must stay open";
            EXPECT_NEAR (chorus.channelGains[ch].current, c.normalisation, c.normalisationTolerance) << "normalising gain";
        }
    }
}

TEST (ChorusMultiVoice, BuildsOneLinePerChannelAndVoiceWithTheDesignedSetUp)
{
    struct Case
    {
        uint32_t channels;
        float rate;
        int bufferLength, initialDelay, channelGainSamples, voiceGainSamples;
    };
    const Case cases[] = { { 1, 44100.0f, 11748, 2937, 440, 220 }, { 2, 48000.0f, 12786, 3196, 479, 239 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.channels << " channels at " << c.rate);
        ChorusMultiVoice chorus (c.channels, 64, c.rate, 3);
        ASSERT_EQ (chorus.voices.size(), c.channels) << "one voice row per channel";
        EXPECT_EQ (chorus.scratch.size(), 64u) << "scratch holds one block";
        EXPECT_EQ (chorus.activeVoices, 3u) << "all voices heard at construction";

        OnePoleSmoother channelRef, voiceRef, delayRef;
        channelRef.setCoefficient (c.channelGainSamples);
        voiceRef.setCoefficient (c.voiceGainSamples);
        delayRef.setCoefficient (static_cast<int> (c.rate * 0.1f));

        size_t lines = 0;
        for (size_t ch = 0; ch < c.channels; ++ch)
        {
            ASSERT_EQ (chorus.voices[ch].size(), 3u) << "three voices per channel";
            EXPECT_EQ (chorus.channelGains[ch].current, 1.0f) << "normalising gain starts at 1";
            EXPECT_EQ (chorus.channelGains[ch].coef, channelRef.coef) << "normalising gain is 10 ms";
            for (size_t v = 0; v < 3; ++v)
            {
                const auto& line = *chorus.voices[ch][v];
                ++lines;
                EXPECT_EQ (line.bufferLength, c.bufferLength) << "voice buffer is about 266.4 ms";
                EXPECT_EQ (line.delay.current, static_cast<float> (c.initialDelay)) << "initial delay is 66.6 ms, taken at once";
                EXPECT_EQ (line.delay.coef, delayRef.coef) << "the delay glides over 100 ms";
                EXPECT_FLOAT_EQ (line.depth.current, 0.33f) << "initial depth";
                EXPECT_DOUBLE_EQ (line.phaseIncrement, 1.0 / static_cast<double> (c.rate / 0.2f)) << "initial rate 0.2 Hz";
                EXPECT_TRUE (line.offsetIsModulationOnly) << "chorus voices sweep from 0";
                EXPECT_EQ (chorus.voiceGains[ch][v].current, 0.0f) << "gates start closed";
                EXPECT_EQ (chorus.voiceGains[ch][v].coef, voiceRef.coef) << "gates are 5 ms";
            }
        }
        EXPECT_EQ (lines, 3u * c.channels) << "mono builds three lines, stereo six";
    }
}

TEST (ChorusMultiVoice, SettersReachTheVoiceOnEveryChannelInTheirUnits)
{
    ChorusMultiVoice chorus (2, 64, 48000.0f, 3);
    chorus.setVoiceDepth (1, 50.0f);
    chorus.setVoicePhase (1, 90.0f);
    chorus.setVoiceShape (1, 2.5f);
    chorus.setVoiceRate (1, 0.5f);
    chorus.setVoiceDelay (1, 55.0f); // does not fit: ignored
    chorus.setVoiceDelay (2, 0.05f);

    for (size_t ch = 0; ch < 2; ++ch)
    {
        SCOPED_TRACE (ch);
        const auto& line = *chorus.voices[ch][1];
        EXPECT_EQ (line.depth.target, 0.5f) << "50 percent is a depth of 0.5";
        EXPECT_EQ (line.phaseOffset.target, 0.25f) << "90 degrees is a quarter cycle";
        EXPECT_EQ (line.shape.target, 2.5f) << "shape position passes through";
        EXPECT_DOUBLE_EQ (line.phaseIncrement, 1.0 / static_cast<double> (48000.0f / 0.5f)) << "rate";
        EXPECT_EQ (line.delay.target, 3196.0f) << "a 55 s delay must be ignored";
        EXPECT_EQ (chorus.voices[ch][2]->delay.target, 2400.0f) << "50 ms is 2400 samples at 48 kHz";
        EXPECT_EQ (chorus.voices[ch][0]->depth.target, 0.33f) << "other voices untouched";
    }
}
