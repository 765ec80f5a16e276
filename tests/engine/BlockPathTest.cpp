// The engine's block paths give exactly what the sample-by-sample paths give: a modulated
// delay line run block-wise (renderReadOffsets, writeAndRead) or unheard (runUnheard,
// followUnheard) against processSample, the reverb's chunks against its sample-by-sample
// path, the chorus with its channels sharing read distances against one whose channels
// cannot share them, and the chorus whose shut voices skip their reads against one run
// sample by sample. Bit for bit, including the rare cases the golden renders need not
// reach: a distance of exactly 0, written -0 samples, NaN and infinite input, the logical
// buffer's wrap, ring ends.
#include "EachVectorUnit.h"
#include "ProcessorTestAccess.h"
#include "TestSignal.h"
#include "engine/BasicDelay.h"
#include "engine/BrumeVerb.h"
#include "engine/ChorusMultiVoice.h"
#include "engine/ModulatedDelay.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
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

bool sameSmoother (const OnePoleSmoother& a, const OnePoleSmoother& b)
{
    return bits (a.current) == bits (b.current) && bits (a.target) == bits (b.target) && a.snap == b.snap;
}

/** What differs between two lines' states (phase, smoothers, write position, memory, last read), or "". */
std::string lineStateDifference (const ModulatedDelay& a, const ModulatedDelay& b)
{
    std::string found;
    auto check = [&found] (bool same, const char* what)
    {
        if (! same)
            found += std::string (found.empty() ? "" : ", ") + what;
    };
    check (std::memcmp (&a.phase, &b.phase, sizeof a.phase) == 0, "phase");
    check (sameSmoother (a.phaseOffset, b.phaseOffset), "phase offset");
    check (sameSmoother (a.shape, b.shape), "shape");
    check (sameSmoother (a.delay, b.delay), "delay");
    check (sameSmoother (a.depth, b.depth), "depth");
    check (sameSmoother (a.feedback, b.feedback), "feedback smoother");
    check (a.writePos == b.writePos && a.ringOffset == b.ringOffset, "write position");
    check (firstDifference (a.buffer, b.buffer) == -1, "memory");
    check (bits (a.readOffset) == bits (b.readOffset), "readOffset");
    check (bits (a.lastOutput) == bits (b.lastOutput), "lastOutput");
    return found;
}

bool holdsMinusZero (const float* x, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (bits (x[i]) == 0x80000000u)
            return true;
    return false;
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
                    line->setPhaseOffset (0.3f);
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
        sampleBySample.lines[5]->shape.coef = 0.5f;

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
            EXPECT_EQ (chunked.lines[j]->writePos, sampleBySample.lines[j]->writePos) << "line " << j;
            EXPECT_EQ (bits (chunked.lines[j]->lastOutput), bits (sampleBySample.lines[j]->lastOutput)) << "line " << j;
            EXPECT_EQ (bits (chunked.lines[j]->readOffset), bits (sampleBySample.lines[j]->readOffset)) << "line " << j;
            EXPECT_EQ (chunked.lines[j]->phase, sampleBySample.lines[j]->phase) << "line " << j;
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
    sampleBySample.lines[5]->shape.coef = 0.5f;
    for (auto* verb : { &chunked, &sampleBySample })
    {
        verb->setDecayMs (1000.0f);
        verb->wetLevel.setTarget (1.0f);
        verb->dryLevel.setTarget (1.0f);
        for (auto& line : verb->lines)
        {
            line->depth.setTarget (0.0f);
            const float pattern[] = { 1.0f, -0.0f, -1.0f, 2.0f };
            for (size_t i = 0; i < line->buffer.size(); ++i)
                line->buffer[i] = pattern[i % 4];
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
        ring0[which] = verb.lines[0]->buffer;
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

static void checkALineRunUnheardMovesOnExactlyAsProcessSampleWould()
{
    // Every other block, the first among them, runs unheard and must leave the state
    // processSample leaves; the heard blocks between them read what the unheard ones wrote. A follower in the same state takes
    // the leader's oscillator over where it may.
    struct Case
    {
        const char* name;
        int rate, maxDelay, reach, delay;
        bool modulationOnly;
        double increment; // cycles per sample
    };
    const Case cases[] = {
        { "a chorus voice's line (the whole logical buffer)", 8000, 1065, 0, 532, true, 3.0 / 8000.0 },
        { "a ring line (short reach), delay minus modulation", 8000, 3000, 600, 500, false, 3.0 / 8000.0 },
        { "the slowest rate at 192 kHz", 192000, 25574, 0, 12787, true, 0.01 / 192000.0 },
        // In [0.5, 1) the phase's grid is 2^-53: this increment lies halfway between two
        // grid points there, so a step rounds by the parity of the phase (up from the odd
        // starting phase, down from then on).
        { "an increment halfway between grid points", 8000, 1065, 0, 532, true, 0x1p-12 + 0x1p-54 },
    };
    const int blockSizes[] = { 129, 1, 7, 128, 300, 64 };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ModulatedDelay reference (c.rate, c.maxDelay, c.reach), leader (c.rate, c.maxDelay, c.reach), follower (c.rate, c.maxDelay, c.reach);
        for (auto* line : { &reference, &leader, &follower })
        {
            line->setDelay (c.delay);
            line->setDepth (0.8f);
            line->setShape (1.5f);
            line->phaseIncrement = c.increment;
            line->phase = 0.5 + 0x1p-53;
            line->offsetIsModulationOnly = c.modulationOnly;
        }

        const size_t total = 20000;
        // Started 500 samples in, so that the first block holds no -0 and takes the quick path.
        auto input = awkwardSignal (total + 500, 9, true);
        input.erase (input.begin(), input.begin() + 500);
        std::vector<float> expected (total), actual (total), offsets (300);
        size_t done = 0;
        for (int block = 0; done < total; ++block)
        {
            if (done >= total / 2 && done < total / 2 + 300)
                for (auto* line : { &reference, &leader, &follower })
                {
                    line->setDepth (0.3f); // glides, heard and unheard
                    line->setShape (2.75f);
                    line->setPhaseOffset (0.4f);
                }

            const auto n = std::min (total - done, static_cast<size_t> (blockSizes[static_cast<size_t> (block) % 6]));
            const auto count = static_cast<int> (n);
            const float* in = input.data() + done;
            for (size_t i = done; i < done + n; ++i)
                expected[i] = reference.processSample (input[i]);

            if (block % 2 == 0)
            {
                const bool minusZero = holdsMinusZero (in, n);
                follower.runUnheard (in, count, minusZero);
                if (minusZero)
                    leader.runUnheard (in, count, true);
                else
                    leader.followUnheard (follower, in, count);
                std::copy (expected.begin() + static_cast<long> (done), expected.begin() + static_cast<long> (done + n), actual.begin() + static_cast<long> (done));
                ASSERT_EQ (lineStateDifference (leader, reference), "") << "the leader's state after the unheard block at " << done;
                ASSERT_EQ (lineStateDifference (follower, reference), "") << "the follower's state after the unheard block at " << done;
            }
            else
            {
                for (auto* line : { &leader, &follower })
                {
                    line->renderReadOffsets (offsets.data(), count);
                    line->writeAndRead (in, offsets.data(), actual.data() + done, count);
                }
            }
            done += n;
        }

        EXPECT_EQ (firstDifference (expected, actual), -1) << "a heard block after an unheard one moved an output bit";
        EXPECT_EQ (lineStateDifference (leader, reference), "") << "the leader's state differs from processSample's";
        EXPECT_EQ (lineStateDifference (follower, reference), "") << "the follower's state differs from processSample's";
    }
}

TEST (BlockPaths, ALineRunUnheardMovesOnExactlyAsProcessSampleWould)
{
    forEachVectorUnit (checkALineRunUnheardMovesOnExactlyAsProcessSampleWould);
}

static void checkAChorusWhoseShutVoicesSkipTheirReadsEqualsOneRunSampleBySample()
{
    // The reference chorus's lines have a feedback shaper that is not the identity function
    // itself (though it returns its argument), so they run processSample on every sample,
    // heard or not: the same sound, without any block path.
    enum Input : uint32_t
    {
        signedZeros = 1,  ///< stretches of -0 and +0 (the test signal's silences hold -0 too)
        nonFinite = 2,    ///< a NaN on the left, an infinity on the right, a pair of huge samples on the left
        tiny = 4,         ///< a stretch of 2^-110, which the first two voices cancel to -0 under flush to zero
        minusZeroLeft = 8 ///< the left channel is -0 throughout, the right +0
    };
    struct Case
    {
        const char* name;
        float rate;
        uint32_t channels;
        std::vector<uint32_t> blocks;                   // block sizes, in turn
        std::vector<std::pair<size_t, uint32_t>> heard; // from this sample on, this many voices heard
        size_t length;
        uint32_t input;
        bool glide;       // depth, shape and phase glide from every change of the voices heard
        float secondGate; // the second voice's gate when open
        bool flushToZero; // as the block routine runs the chorus
        size_t badDepthAt;
    };
    const float pastOne = -(1.0f + 0x1p-23f);
    const Case cases[] = {
        { "3 -> 1 -> 3, odd blocks", 8000.0f, 2, { 37 }, { { 0, 3 }, { 2000, 1 }, { 12000, 3 } }, 16000, signedZeros, false, 1.0f, false, 0 },
        { "2 -> 1 -> 2, shut while depth, shape and phase glide, one-sample blocks", 8000.0f, 2, { 1 }, { { 0, 2 }, { 1500, 1 }, { 9000, 2 } }, 11000, signedZeros, true, 1.0f, false, 0 },
        { "3 -> 1 -> 3 at 48 kHz in the largest blocks, flushing to zero", 48000.0f, 2, { 512 }, { { 0, 3 }, { 4000, 1 }, { 40000, 3 } }, 46000, signedZeros, false, 1.0f, true, 0 },
        { "shut from the first block, NaN, infinity and huge samples", 8000.0f, 2, { 1, 7, 512, 129 }, { { 0, 1 }, { 18000, 3 } }, 20000, nonFinite | signedZeros, false, 1.0f, false, 0 },
        { "a sum of -0 under a shut voice", 8000.0f, 1, { 64 }, { { 0, 2 } }, 8000, tiny, false, pastOne, true, 0 },
        { "silence: -0 on the left, +0 on the right", 8000.0f, 2, { 100 }, { { 0, 3 }, { 500, 1 }, { 8000, 3 } }, 9000, minusZeroLeft, false, 1.0f, false, 0 },
        { "a shut voice's depth turns infinite", 8000.0f, 1, { 64 }, { { 0, 1 } }, 8000, 0, false, 1.0f, false, 6000 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::optional<juce::ScopedNoDenormals> flushToZero;
        if (c.flushToZero)
            flushToZero.emplace();

        std::vector<float> signals[2];
        for (uint32_t ch = 0; ch < 2; ++ch)
        {
            auto& x = signals[ch];
            x = testSignal (c.length, 21 + ch);
            for (size_t i = 0; i < c.length; ++i)
            {
                if ((c.input & signedZeros) != 0 && (i + 333 * ch) % 997 < 40)
                    x[i] = -0.0f;
                if ((c.input & signedZeros) != 0 && (i + 333 * ch) % 1499 < 30)
                    x[i] = 0.0f;
                if ((c.input & tiny) != 0 && i >= c.length * 3 / 8 && i < c.length * 5 / 8)
                    x[i] = 0x1p-110f;
                if ((c.input & minusZeroLeft) != 0)
                    x[i] = ch == 0 ? -0.0f : 0.0f;
            }
        }
        if ((c.input & nonFinite) != 0)
        {
            signals[0][c.length * 2 / 5] = std::numeric_limits<float>::quiet_NaN();
            signals[1][c.length * 3 / 5] = std::numeric_limits<float>::infinity();
            signals[0][c.length * 4 / 5] = 3.0e38f;
            signals[0][c.length * 4 / 5 + 1] = -3.0e38f;
        }

        uint32_t largest = 0;
        for (auto n : c.blocks)
            largest = std::max (largest, n);
        ChorusMultiVoice skipping (c.channels, largest, c.rate, 3), reference (c.channels, largest, c.rate, 3);
        for (auto& row : reference.voices)
            for (auto& line : row)
                line->shaper = [] (float x)
                { return x; };

        std::vector<float> outputs[2][2];
        for (int which = 0; which < 2; ++which)
        {
            auto& chorus = which == 0 ? skipping : reference;
            const float rates[] = { 0.3f, 0.71f, 1.7f }, depths[] = { 20.0f, 55.0f, 90.0f };
            const float phases[] = { 0.0f, 45.0f, 200.0f }, shapes[] = { 0.0f, 1.25f, 2.0f };
            for (uint32_t v = 0; v < 3; ++v)
            {
                chorus.setVoiceRate (v, rates[v]);
                chorus.setVoiceDepth (v, (c.input & tiny) != 0 && v < 2 ? 0.0f : depths[v]); // the tiny case reads x itself
                chorus.setVoicePhase (v, phases[v]);
                chorus.setVoiceShape (v, shapes[v]);
            }

            auto left = signals[0], right = signals[1];
            uint32_t heard = 0;
            size_t done = 0;
            for (size_t block = 0; done < c.length; ++block)
            {
                uint32_t nowHeard = heard;
                for (const auto& change : c.heard)
                    nowHeard = done >= change.first ? change.second : nowHeard;
                if (c.glide && heard != 0 && nowHeard != heard)
                    for (uint32_t v = 0; v < 3; ++v)
                    {
                        chorus.setVoiceDepth (v, 100.0f - depths[v]);
                        chorus.setVoiceShape (v, 3.0f - shapes[v]);
                        chorus.setVoicePhase (v, 300.0f - phases[v]);
                    }
                if (c.badDepthAt != 0 && done >= c.badDepthAt)
                    chorus.setVoiceDepth (2, std::numeric_limits<float>::infinity());
                heard = nowHeard;

                chorus.activeVoices = heard;
                for (auto& gates : chorus.voiceGains)
                    for (uint32_t v = 0; v < 3; ++v)
                        gates[v].setTarget (v >= heard ? 0.0f : (v == 1 ? c.secondGate : 1.0f));

                const auto n = static_cast<uint32_t> (std::min<size_t> (c.blocks[block % c.blocks.size()], c.length - done));
                float* channels[] = { left.data() + done, right.data() + done };
                chorus.process (channels, n, c.channels);
                done += n;
            }
            outputs[which][0] = left;
            outputs[which][1] = right;
        }

        EXPECT_GT (ProcessorTestAccess::linesRunUnheard (skipping), 0u) << "no shut voice skipped its reads: the case proves nothing";
        for (uint32_t ch = 0; ch < c.channels; ++ch)
        {
            EXPECT_EQ (firstDifference (outputs[0][ch], outputs[1][ch]), -1) << "channel " << ch << ": an output bit moved";
            for (size_t v = 0; v < 3; ++v)
            {
                EXPECT_EQ (lineStateDifference (*skipping.voices[ch][v], *reference.voices[ch][v]), "") << "channel " << ch << ", voice " << v;
                EXPECT_TRUE (sameSmoother (skipping.voiceGains[ch][v], reference.voiceGains[ch][v])) << "gate of channel " << ch << ", voice " << v;
            }
        }
    }
}

TEST (BlockPaths, AChorusWhoseShutVoicesSkipTheirReadsEqualsOneRunSampleBySample)
{
    forEachVectorUnit (checkAChorusWhoseShutVoicesSkipTheirReadsEqualsOneRunSampleBySample);
}
