// The engine's block paths give exactly what the sample-by-sample paths give: a modulated
// delay line run block-wise (renderReadOffsets, writeAndRead) against processSample, the
// reverb's chunks against its sample-by-sample path, and the chorus with its channels
// sharing read distances against one whose channels cannot share them. Bit for bit,
// including the rare cases the golden renders need not reach: a distance of exactly 0,
// written -0 samples, NaN and infinite input, the logical buffer's wrap, ring ends.
#include "EachVectorUnit.h"
#include "ReverbTestAccess.h"
#include "TestSignal.h"
#include "engine/BasicDelay.h"
#include "engine/BrumeVerb.h"
#include "engine/ChorusMultiVoice.h"
#include "engine/ModulatedDelay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace
{
uint32_t bits (float x)
{
    uint32_t b;
    std::memcpy (&b, &x, sizeof b);
    return b;
}

/** The test signal with stretches of -0, +0, and (when asked) a NaN and an infinity in it. */
std::vector<float> awkwardSignal (size_t n, uint32_t seed, bool nonFinite)
{
    auto signal = testSignal (n, seed);
    for (size_t i = 0; i < n; ++i)
    {
        if (i % 997 < 40)
            signal[i] = -0.0f;
        else if (i % 1499 < 30)
            signal[i] = 0.0f;
    }
    if (nonFinite && n > 3000)
    {
        signal[2000] = std::numeric_limits<float>::quiet_NaN();
        signal[2900] = -std::numeric_limits<float>::infinity();
    }
    return signal;
}

/** Index of the first sample whose bits differ, or -1. */
long firstDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    for (size_t i = 0; i < a.size(); ++i)
        if (bits (a[i]) != bits (b[i]))
            return static_cast<long> (i);
    return a.size() == b.size() ? -1 : static_cast<long> (std::min (a.size(), b.size()));
}
} // namespace

static void checkAModulatedDelayRunBlockWiseEqualsProcessSampleBitForBit()
{
    struct Case
    {
        const char* name;
        int rate, maxDelay, delay;
        bool modulationOnly, nonFinite;
        float depth, laterDepth, shape, laterShape, hz;
    };
    const Case cases[] = {
        { "chorus voice, sine", 48000, 6393, 3196, true, false, 0.33f, 1.0f, 0.0f, 1.5f, 0.93f },
        { "depth 0: every read at distance 0, NaN and infinity in", 44100, 5874, 2937, true, true, 0.0f, 0.0f, 3.0f, 3.0f, 0.4f },
        { "full depth, squared triangle, NaN and infinity in", 48000, 6393, 3196, true, true, 1.0f, 0.5f, 1.0f, 2.25f, 1.0f },
        { "short line wrapping often, delay minus modulation", 8000, 300, 250, false, false, 0.9f, 0.2f, 2.0f, 0.5f, 3.0f },
    };
    const int blockSizes[] = { 1, 7, 128, 300, 129 };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ModulatedDelay reference (c.rate, c.maxDelay), blockWise (c.rate, c.maxDelay);
        for (auto* line : { &reference, &blockWise })
        {
            line->setDelay (c.delay);
            line->setDepth (c.depth);
            line->setShape (c.shape);
            line->setRate (c.hz);
            line->offsetIsModulationOnly = c.modulationOnly;
        }

        const size_t total = 30000;
        const auto input = awkwardSignal (total, 3, c.nonFinite);
        std::vector<float> expected (total), actual (total), offsets (300);

        size_t done = 0;
        for (int block = 0; done < total; ++block)
        {
            if (done >= total / 2 && done < total / 2 + 300)
                for (auto* line : { &reference, &blockWise })
                {
                    line->setDepth (c.laterDepth); // glides
                    line->setShape (c.laterShape);
                    line->setDelay (c.delay / 2);
                }

            const auto n = std::min (total - done, static_cast<size_t> (blockSizes[static_cast<size_t> (block) % 5]));
            for (size_t i = done; i < done + n; ++i)
                expected[i] = reference.processSample (input[i]);

            ASSERT_TRUE (blockWise.feedbackIsInert()) << "a new line's feedback path must count as inert";
            blockWise.renderReadOffsets (offsets.data(), static_cast<int> (n));
            blockWise.writeAndRead (input.data() + done, offsets.data(), actual.data() + done, static_cast<int> (n));
            done += n;
        }

        EXPECT_EQ (firstDifference (expected, actual), -1) << "the block path moved an output bit";
        EXPECT_EQ (blockWise.writePos, reference.writePos) << "write position";
        EXPECT_EQ (blockWise.phase, reference.phase) << "oscillator phase";
        EXPECT_EQ (bits (blockWise.readOffset), bits (reference.readOffset)) << "read offset";
        EXPECT_EQ (bits (blockWise.lastOutput), bits (reference.lastOutput)) << "last output";
        EXPECT_EQ (blockWise.feedback.snap, reference.feedback.snap) << "feedback smoother stepped";
    }
}

TEST (BlockPaths, AModulatedDelayRunBlockWiseEqualsProcessSampleBitForBit)
{
    forEachVectorUnit (checkAModulatedDelayRunBlockWiseEqualsProcessSampleBitForBit);
}

static void checkTheDryPathsBlockProcessEqualsProcessBitForBit()
{
    // At delay 0 each output is (sample written 19 earlier - x) x 0 + x: x itself except for
    // zeros and after non-finite samples, which the block path must reproduce too.
    BasicDelay reference (20), blockWise (20);
    for (auto* line : { &reference, &blockWise })
    {
        line->delay.setCoefficient (1);
        line->setDelay (0);
        line->reset();
    }

    const size_t total = 12000;
    const auto input = awkwardSignal (total, 5, true);
    std::vector<float> expected (total), actual = input;
    const size_t blockSizes[] = { 1, 5, 19, 20, 21, 128, 129, 700 };
    size_t done = 0;
    for (size_t block = 0; done < total; ++block)
    {
        const auto n = std::min (total - done, blockSizes[block % 8]);
        for (size_t i = done; i < done + n; ++i)
            expected[i] = reference.process (input[i]);
        blockWise.processBlock (actual.data() + done, static_cast<int> (n));
        done += n;
    }

    EXPECT_EQ (firstDifference (expected, actual), -1) << "the block path moved an output bit";
    EXPECT_EQ (blockWise.writePos, reference.writePos) << "write position";
    EXPECT_EQ (firstDifference (blockWise.buffer, reference.buffer), -1) << "the ring holds other samples";
}

TEST (BlockPaths, TheDryPathsBlockProcessEqualsProcessBitForBit)
{
    forEachVectorUnit (checkTheDryPathsBlockProcessEqualsProcessBitForBit);
}

static void checkTheReverbInChunksEqualsItsSampleBySamplePathBitForBit()
{
    struct Case
    {
        uint32_t rate, channels;
        size_t numSamples;
        uint32_t block;
    };
    // 8 kHz runs past the logical buffer's wrap (126704 samples); 44.1 kHz has fractional delays.
    const Case cases[] = { { 8000, 2, 130000, 500 }, { 44100, 2, 30000, 333 }, { 48000, 1, 20000, 512 }, { 96000, 2, 30000, 1024 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, " << c.channels << " channels");
        BrumeVerb chunked (c.rate, c.channels), sampleBySample (c.rate, c.channels);
        // A coefficient no other line has, on a smoother at rest: the same sound, but the lines
        // no longer hold the same oscillator state, which sends the reverb sample by sample.
        ReverbTestAccess::runSampleBySampleFromNowOn (sampleBySample);

        std::vector<std::vector<float>> outputs[2];
        for (int which = 0; which < 2; ++which)
        {
            auto& verb = which == 0 ? chunked : sampleBySample;
            auto left = awkwardSignal (c.numSamples, 7, false);
            auto right = awkwardSignal (c.numSamples, 8, false);
            for (size_t done = 0; done < c.numSamples; done += c.block)
            {
                verb.setDecayMs (done < c.numSamples / 2 ? 2123.0f : 800.0f);
                verb.wetLevel.setTarget (done < c.numSamples / 3 ? 1.0f : 0.3f);
                verb.dryLevel.setTarget (0.7f);
                const auto n = static_cast<uint32_t> (std::min<size_t> (c.block, c.numSamples - done));
                float* channels[] = { left.data() + done, right.data() + done };
                verb.process (n, channels);
            }
            outputs[which] = { left, right };
        }

        EXPECT_EQ (firstDifference (outputs[0][0], outputs[1][0]), -1) << "left output moved";
        if (c.channels > 1)
        {
            EXPECT_EQ (firstDifference (outputs[0][1], outputs[1][1]), -1) << "right output moved";
        }
        for (size_t j = 0; j < 16; ++j)
        {
            const auto& a = ReverbTestAccess::line (chunked, j);
            const auto& b = ReverbTestAccess::line (sampleBySample, j);
            EXPECT_EQ (a.writePos, b.writePos) << "line " << j;
            EXPECT_EQ (bits (a.lastOutput), bits (b.lastOutput)) << "line " << j;
            EXPECT_EQ (bits (a.readOffset), bits (b.readOffset)) << "line " << j;
            EXPECT_EQ (a.phase, b.phase) << "line " << j;
        }
    }
}

TEST (BlockPaths, TheReverbInChunksEqualsItsSampleBySamplePathBitForBit)
{
    forEachVectorUnit (checkTheReverbInChunksEqualsItsSampleBySamplePathBitForBit);
}

static void checkAWrittenMinusZeroTakesTheSignOfTheLinesLastOutputInBothReverbPaths()
{
    // With depth 0 every line reads a whole number of samples back (a multiple of 4 at
    // 48 kHz). Rings filled with the pattern +1, -0, -1, +2 make every line read -0 on every
    // fourth sample, so the matrix's first row is -0 there and line 0 writes -0 (from a -0
    // input): the case where the zero the feedback path adds decides the written sign. The
    // line's previous output, read one slot earlier, is +1, so the sample written is +0.
    BrumeVerb chunked (48000, 2), sampleBySample (48000, 2);
    ReverbTestAccess::runSampleBySampleFromNowOn (sampleBySample);
    for (auto* verb : { &chunked, &sampleBySample })
    {
        verb->setDecayMs (1000.0f);
        verb->wetLevel.setTarget (1.0f);
        verb->dryLevel.setTarget (1.0f);
        for (size_t j = 0; j < 16; ++j)
        {
            auto& line = ReverbTestAccess::line (*verb, j);
            line.depth.setTarget (0.0f);
            const float pattern[] = { 1.0f, -0.0f, -1.0f, 2.0f };
            for (size_t i = 0; i < line.buffer.size(); ++i)
                line.buffer[i] = pattern[i % 4];
        }
    }

    std::vector<float> results[2];
    std::vector<float> ring0[2];
    for (int which = 0; which < 2; ++which)
    {
        auto& verb = which == 0 ? chunked : sampleBySample;
        std::vector<float> left (1024, -0.0f), right (1024, -0.0f);
        float* channels[] = { left.data(), right.data() };
        verb.process (1024, channels);
        results[which] = left;
        ring0[which] = ReverbTestAccess::line (verb, 0).buffer;
    }

    size_t positiveZerosWritten = 0; // the pattern has none: each was a -0 turned by the feedback path
    for (float x : ring0[1])
        positiveZerosWritten += bits (x) == 0u ? 1u : 0u;
    EXPECT_EQ (firstDifference (results[0], results[1]), -1) << "outputs differ";
    EXPECT_EQ (firstDifference (ring0[0], ring0[1]), -1) << "line 0 wrote different samples";
    EXPECT_GT (positiveZerosWritten, 0u) << "the set-up no longer reaches a written -0";
}

TEST (BlockPaths, AWrittenMinusZeroTakesTheSignOfTheLinesLastOutputInBothReverbPaths)
{
    forEachVectorUnit (checkAWrittenMinusZeroTakesTheSignOfTheLinesLastOutputInBothReverbPaths);
}

static void checkChorusChannelsSharingReadDistancesEqualChannelsThatCannot()
{
    ChorusMultiVoice shared (2, 256, 48000.0f, 3), separate (2, 256, 48000.0f, 3);
    // Channel 1's lines of `separate` differ from channel 0's in a coefficient of a smoother at
    // rest: the same sound, but each line has to work out its own read distances.
    for (auto& line : separate.voices[1])
        line->phaseOffset.coef = 0.5f;

    const size_t total = 20000;
    std::vector<std::vector<float>> outputs[2];
    for (int which = 0; which < 2; ++which)
    {
        auto& chorus = which == 0 ? shared : separate;
        for (uint32_t v = 0; v < 3; ++v)
        {
            chorus.setVoiceRate (v, 0.3f + 0.4f * static_cast<float> (v));
            chorus.setVoiceDepth (v, v == 1 ? 0.0f : 60.0f); // voice 2 reads at distance 0
            chorus.setVoiceShape (v, static_cast<float> (v) * 1.25f);
            chorus.setVoicePhase (v, 100.0f * static_cast<float> (v));
        }
        auto left = awkwardSignal (total, 11, true);
        auto right = awkwardSignal (total, 12, false);
        for (size_t done = 0; done < total; done += 200)
        {
            if (done == total / 2)
                for (uint32_t v = 0; v < 3; ++v)
                    chorus.setVoiceDepth (v, 30.0f);
            for (auto& gates : chorus.voiceGains)
                for (auto& gate : gates)
                    gate.setTarget (1.0f);
            float* channels[] = { left.data() + done, right.data() + done };
            chorus.process (channels, 200, 2);
        }
        outputs[which] = { left, right };
    }

    EXPECT_EQ (firstDifference (outputs[0][0], outputs[1][0]), -1) << "left output moved";
    EXPECT_EQ (firstDifference (outputs[0][1], outputs[1][1]), -1) << "right output moved";
}

TEST (BlockPaths, ChorusChannelsSharingReadDistancesEqualChannelsThatCannot)
{
    forEachVectorUnit (checkChorusChannelsSharingReadDistancesEqualChannelsThatCannot);
}
