// ChorusMultiVoice: voice set-up, gates, normalisation and the fades between voice counts.
#include "engine/ChorusMultiVoice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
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

namespace
{
/**
    Runs the chorus in blocks of 512 with only `voice` heard (its gate open, the others shut,
    the normalisation at 1) on ramps, sample i being i on channel 0 and -i on channel 1 (exact
    in float), and returns per channel how far back the voice read at each sample: the ramp's
    value less the output, within a few hundredths of a sample (the rounding of the
    interpolated read). Valid once the reads no longer reach back before the first sample.
    `beforeBlock` runs before each block with the sample the block starts at.
*/
std::vector<std::vector<float>> readDistances (ChorusMultiVoice& chorus, uint32_t voice, size_t numSamples, const std::function<void (size_t)>& beforeBlock = {})
{
    const auto channels = static_cast<uint32_t> (chorus.voices.size());
    chorus.activeVoices = 1;
    for (auto& gates : chorus.voiceGains)
        for (size_t v = 0; v < gates.size(); ++v)
            gates[v].setTarget (v == voice ? 1.0f : 0.0f);

    std::vector<std::vector<float>> distances (channels, std::vector<float> (numSamples));
    std::vector<std::vector<float>> block (channels, std::vector<float> (512));
    for (size_t start = 0; start < numSamples; start += 512)
    {
        if (beforeBlock)
            beforeBlock (start);
        const auto n = std::min<size_t> (512, numSamples - start);
        std::vector<float*> pointers;
        for (uint32_t ch = 0; ch < channels; ++ch)
        {
            for (size_t i = 0; i < n; ++i)
                block[ch][i] = (ch == 0 ? 1.0f : -1.0f) * static_cast<float> (start + i);
            pointers.push_back (block[ch].data());
        }
        chorus.process (pointers.data(), static_cast<uint32_t> (n), channels);
        for (uint32_t ch = 0; ch < channels; ++ch)
            for (size_t i = 0; i < n; ++i)
                distances[ch][start + i] = static_cast<float> (start + i) - (ch == 0 ? 1.0f : -1.0f) * block[ch][i];
    }
    return distances;
}
} // namespace

TEST (ChorusMultiVoice, AVoiceSweepsItsReadFromNoDelayToItsDepthOfItsDelayAtItsRateAndPhase)
{
    // Each voice reads from its write position back to depth x delay and forth again, along
    // its curve: a sine, or (shape 2) a triangle. The read passes the middle of its sweep on
    // its way back at half a cycle less the phase offset, and lies at `eighth` of its sweep an
    // eighth of a cycle before that.
    struct Case
    {
        const char* name;
        uint32_t channels;
        float rate;
        uint32_t set, heard;               ///< the voice whose settings change (if any), the voice heard
        float depth, hz, degrees, seconds; ///< the settings given (none: not given)
        float shape;
        double reach, period, backThroughTheMiddle, eighth;
    };
    const float none = -1.0f;
    const Case cases[] = {
        { "as built: 33 % of 66.6 ms at 0.2 Hz, 48 kHz", 1, 48000.0f, 0, 0, none, none, none, none, none, 3196.0 * 0.33, 240000.0, 120000.0, 0.85355 },
        { "voice 2 at 50 % of 50 ms, 0.5 Hz and 90 degrees, stereo at 44.1 kHz", 2, 44100.0f, 1, 1, 50.0f, 0.5f, 90.0f, 0.05f, none, 2205.0 * 0.5, 88200.0, 22050.0, 0.85355 },
        { "voice 3 at full depth, 1 Hz and 200 degrees, a triangle, 8 kHz", 1, 8000.0f, 2, 2, 100.0f, 1.0f, 200.0f, none, 2.0f, 532.0, 8000.0, 8000.0 * (1.5 - 200.0 / 360.0), 0.75 },
        { "voice 1 as built while voice 2 changes, stereo at 48 kHz", 2, 48000.0f, 1, 0, 50.0f, 0.5f, 90.0f, 0.05f, 2.0f, 3196.0 * 0.33, 240000.0, 120000.0, 0.85355 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ChorusMultiVoice chorus (c.channels, 512, c.rate, 3);
        if (c.depth != none)
        {
            chorus.setVoiceDepth (c.set, c.depth);
            chorus.setVoiceRate (c.set, c.hz);
            chorus.setVoicePhase (c.set, c.degrees);
        }
        if (c.seconds != none)
            chorus.setVoiceDelay (c.set, c.seconds);
        if (c.shape != none)
            chorus.setVoiceShape (c.set, c.shape);

        const auto settled = static_cast<size_t> (2.0 * c.reach) + 2;
        const auto distances = readDistances (chorus, c.heard, static_cast<size_t> (c.backThroughTheMiddle + c.period) + 2);
        for (uint32_t ch = 0; ch < c.channels; ++ch)
        {
            SCOPED_TRACE (testing::Message() << "channel " << ch);
            const auto& d = distances[ch];
            const auto lowest = *std::min_element (d.begin() + static_cast<long> (settled), d.end());
            const auto highest = *std::max_element (d.begin() + static_cast<long> (settled), d.end());
            // The extremes fall between samples: off by up to the most a read moves in a sample (the triangle's slope).
            const double step = 4.0 * c.reach / c.period;
            EXPECT_NEAR (lowest, 0.0, 0.05 + step) << "the read must come up to the write position";
            EXPECT_NEAR (highest, c.reach, 0.05 + step) << "the read must reach depth x delay back";

            // Half the reach is passed between two samples, once a cycle on the way back.
            for (double cycle = 0; cycle < 2; ++cycle)
            {
                const auto at = static_cast<size_t> (c.backThroughTheMiddle + cycle * c.period);
                if (at < settled || at + 1 >= d.size())
                    continue;
                EXPECT_GE (d[at], c.reach / 2.0) << "not yet through the middle at " << at;
                EXPECT_LT (d[at + 1], c.reach / 2.0) << "through the middle after " << at;
            }
            const auto eighthBefore = static_cast<size_t> (c.backThroughTheMiddle - c.period / 8.0 + 0.5);
            EXPECT_NEAR (d[eighthBefore], c.reach * c.eighth, 0.2) << "the curve an eighth of a cycle before the middle";
        }
    }
}

TEST (ChorusMultiVoice, AVoicesDelayGlidesOver100msAndIgnoresDelaysItsBufferCannotHold)
{
    // Full depth at the oscillator's peak, held there by a rate of 10^-5 Hz: the read lies the
    // whole delay back. The delay starts at 66.6 ms, glides to 50 ms (1/e of the way left after
    // 100 ms), keeps it when given 55 s, glides to 266.3 ms (the buffer holds 2 x 133.2 ms) and
    // keeps that when given 266.4 ms, more than the buffer holds.
    struct Case
    {
        float rate;
        double first, shorter, longest;
    };
    const Case cases[] = { { 48000.0f, 3196.0, 2400.0, 12782.0 }, { 44100.0f, 2937.0, 2205.0, 11743.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        ChorusMultiVoice chorus (1, 512, c.rate, 3);
        chorus.setVoiceDepth (0, 100.0f);
        chorus.setVoicePhase (0, 90.0f);
        chorus.setVoiceRate (0, 1.0e-5f);

        const size_t second = static_cast<size_t> (c.rate);
        const size_t changes[] = { second / 2, 3 * second, 4 * second, 6 * second };
        const float seconds[] = { 0.05f, 55.0f, 0.2663f, 0.2664f };
        std::vector<size_t> changedAt;
        const auto distances = readDistances (chorus, 0, 7 * second, [&] (size_t start)
                                              {
                                          for (size_t k = changedAt.size(); k < 4 && start >= changes[k]; ++k)
                                          {
                                              chorus.setVoiceDelay (0, seconds[k]);
                                              changedAt.push_back (start);
                                          } });
        ASSERT_EQ (changedAt.size(), 4u);
        const auto& d = distances[0];

        const auto tenth = second / 10;
        EXPECT_NEAR (d[changedAt[0] - 1], c.first, 0.05) << "66.6 ms from the start";
        EXPECT_NEAR (d[changedAt[0] + tenth - 1], c.shorter + (c.first - c.shorter) / std::exp (1.0), 0.5) << "100 ms into the glide to 50 ms";
        EXPECT_NEAR (d[changedAt[1] - 1], c.shorter, 0.05) << "50 ms reached";
        EXPECT_NEAR (d[changedAt[2] - 1], c.shorter, 0.05) << "a delay of 55 s must be ignored";
        EXPECT_NEAR (d[changedAt[3] - 1], c.longest, 0.05) << "266.3 ms reached";
        EXPECT_NEAR (d.back(), c.longest, 0.05) << "266.4 ms does not fit the buffer and must be ignored";
    }
}

TEST (ChorusMultiVoice, AFreshChorusIsSilentUntilAGateOpensAndHearsAllThreeVoicesAtAThirdEach)
{
    // Voices at depth 0 read what they have just written.
    for (bool open : { false, true })
    {
        SCOPED_TRACE (open ? "every gate opened before the first block" : "no gate opened");
        ChorusMultiVoice chorus (2, 256, 48000.0f, 3);
        for (uint32_t v = 0; v < 3; ++v)
            chorus.setVoiceDepth (v, 0.0f);
        if (open)
            for (auto& gates : chorus.voiceGains)
                for (auto& gate : gates)
                    gate.setTarget (1.0f);

        for (unsigned block = 0; block < 2; ++block)
        {
            const auto inLeft = noise (256, 5 + block), inRight = noise (256, 7 + block);
            auto left = inLeft, right = inRight;
            float* channels[] = { left.data(), right.data() };
            chorus.process (channels, 256, 2);
            for (size_t i = 0; i < 256; ++i)
            {
                if (open)
                {
                    ASSERT_NEAR (left[i], inLeft[i], 1e-6f) << "a third of each voice, left sample " << i << " of block " << block;
                    ASSERT_NEAR (right[i], inRight[i], 1e-6f) << "a third of each voice, right sample " << i << " of block " << block;
                }
                else
                {
                    ASSERT_EQ (left[i], 0.0f) << "the gates start shut: left sample " << i << " of block " << block;
                    ASSERT_EQ (right[i], 0.0f) << "the gates start shut: right sample " << i << " of block " << block;
                }
            }
        }
    }
}

TEST (ChorusMultiVoice, AChannelLeftOutOfABlockComesBackWhereItsOwnLinesStopped)
{
    // Channel 1 sits out the middle blocks while channel 0 runs on: its lines stand still, so
    // their oscillators are no longer channel 0's and must not take them over. The reference's
    // lines run sample by sample (a shaper that is not identityShaper itself) and share nothing.
    ChorusMultiVoice chorus (2, 128, 48000.0f, 3), reference (2, 128, 48000.0f, 3);
    for (auto& channel : reference.voices)
        for (auto& line : channel)
            line->shaper = [] (float x)
            { return x; };

    std::vector<float> outputs[2];
    for (auto* c : { &chorus, &reference })
    {
        for (uint32_t v = 0; v < 3; ++v)
        {
            c->setVoiceRate (v, 2.0f + static_cast<float> (v));
            c->setVoiceDepth (v, 70.0f);
        }
        for (auto& gates : c->voiceGains)
            for (auto& gate : gates)
                gate.setTarget (1.0f);

        auto& out = outputs[c == &chorus ? 0 : 1];
        for (unsigned block = 0; block < 40; ++block)
        {
            auto left = noise (128, 11 + block), right = noise (128, 13 + block);
            float* channels[] = { left.data(), right.data() };
            const bool bothChannels = block < 10 || block >= 20;
            c->process (channels, 128, bothChannels ? 2u : 1u);
            if (block >= 20)
                out.insert (out.end(), right.begin(), right.end());
        }
    }

    ASSERT_EQ (outputs[0].size(), outputs[1].size());
    for (size_t i = 0; i < outputs[0].size(); ++i)
        ASSERT_EQ (outputs[0][i], outputs[1][i]) << "right channel, sample " << i << " after it came back";
}
