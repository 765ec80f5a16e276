// The engine's block paths give exactly what the sample-by-sample paths give: a modulated
// delay line run block-wise (renderReadOffsets, writeAndRead) or unheard (runUnheard,
// followUnheard) against processSample, the reverb's chunks against its sample-by-sample
// path, the chorus with its channels sharing read distances against one whose channels
// cannot share them, the chorus whose shut voices skip their reads against one run sample
// by sample, and the whole block routine against a twin whose chorus and reverb run sample
// by sample. Bit for bit, including the rare cases the golden renders need not reach: a
// distance of exactly 0, written -0 samples, NaN and infinite line outputs followed by
// signed zeros, values near the smallest normal float under flush-to-zero, the logical
// buffer's wrap, reads at the rings' ends. Each runs with both vector units.
#include "EachVectorUnit.h"
#include "PreparedProcessor.h"
#include "ProcessorTestAccess.h"
#include "ReverbTestAccess.h"
#include "TestSignal.h"
#include "engine/BasicDelay.h"
#include "engine/BrumeVerb.h"
#include "engine/ChorusMultiVoice.h"
#include "engine/FloatBits.h"
#include "engine/InterpolatedRead.h"
#include "engine/ModulatedDelay.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace
{
using Channels = std::vector<std::vector<float>>;

/**
    The test signal with stretches of -0, +0 and of values near the smallest normal float (some
    of them subnormal), and, when asked, NaNs, infinities and a huge finite value, each followed
    `echo` samples later by a -0 and a +0: a line whose output at some sample is that value
    takes the zero as its next input when its reads lag `echo` samples behind its writes.
*/
std::vector<float> awkwardSignal (size_t n, uint32_t seed, bool nonFinite, size_t echo = 1)
{
    auto signal = testSignal (n, seed);
    for (size_t i = 0; i < n; ++i)
    {
        if (i % 997 < 40)
            signal[i] = -0.0f;
        else if (i % 1499 < 30)
            signal[i] = 0.0f;
        else if (i % 1201 < 60)
            signal[i] *= 2.0e-37f;
    }
    if (nonFinite)
    {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const float inf = std::numeric_limits<float>::infinity();
        const float values[] = { nan, -nan, -inf, inf, -3.0e38f };
        for (size_t k = 0; k < 5; ++k)
        {
            const size_t at = 2000 + 900 * k;
            if (at + echo + 1 < n)
            {
                signal[at] = values[k];
                signal[at + echo] = -0.0f;
                signal[at + echo + 1] = 0.0f;
            }
        }
    }
    return signal;
}

/** Index of the first sample whose bits differ, or -1. */
long firstDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    for (size_t i = 0; i < a.size(); ++i)
        if (bitsOf (a[i]) != bitsOf (b[i]))
            return static_cast<long> (i);
    return a.size() == b.size() ? -1 : static_cast<long> (std::min (a.size(), b.size()));
}

bool sameSmoother (const OnePoleSmoother& a, const OnePoleSmoother& b)
{
    return bitsOf (a.current) == bitsOf (b.current) && bitsOf (a.target) == bitsOf (b.target) && a.snap == b.snap;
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
    check (bitsOf (a.phase) == bitsOf (b.phase), "phase");
    check (sameSmoother (a.phaseOffset, b.phaseOffset), "phase offset");
    check (sameSmoother (a.shape, b.shape), "shape");
    check (sameSmoother (a.delay, b.delay), "delay");
    check (sameSmoother (a.depth, b.depth), "depth");
    check (sameSmoother (a.feedback, b.feedback), "feedback smoother");
    check (a.writePos == b.writePos && a.slotMap().offset == b.slotMap().offset, "write position");
    check (firstDifference (a.buffer, b.buffer) == -1, "memory");
    check (bitsOf (a.readOffset) == bitsOf (b.readOffset), "readOffset");
    check (bitsOf (a.lastOutput) == bitsOf (b.lastOutput), "lastOutput");
    return found;
}

/** Whether x holds a sample whose written value the inert feedback path's zero can change (-0, subnormal). */
bool zeroCanChangeAny (const float* x, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (ModulatedDelay::zeroCanChangeBits (x[i]) != 0)
            return true;
    return false;
}

/** Flush-to-zero and subnormals-as-zero while it lives, as the block routine runs, when asked. */
struct MaybeFlushToZero
{
    explicit MaybeFlushToZero (bool flush)
    {
        if (flush)
            noDenormals.emplace();
    }

    std::optional<juce::ScopedNoDenormals> noDenormals;
};

/**
    Makes every line of the chorus run processSample on every sample, heard or not, and so
    take no block path: a feedback shaper that is not the identity function itself, though it
    returns its argument. The same sound, if every block path is right.
*/
void runEveryLineSampleBySample (ChorusMultiVoice& chorus)
{
    for (auto& channel : chorus.voices)
        for (auto& line : channel)
            line->shaper = [] (float x)
            { return x; };
}
} // namespace

/** Every case runs once per vector unit. */
class BlockPaths : public EachVectorUnit
{
};
LARKSPIRE_ON_EACH_VECTOR_UNIT (BlockPaths);

TEST_P (BlockPaths, AModulatedDelayRunBlockWiseEqualsProcessSampleBitForBit)
{
    struct Case
    {
        const char* name;
        int rate, maxDelay, delay;
        bool modulationOnly, nonFinite, flushToZero;
        size_t echo; ///< samples from a line's write to the read that first takes it as its later slot
        float depth, laterDepth, shape, laterShape, hz;
    };
    const Case cases[] = {
        { "chorus voice, sine", 48000, 6393, 3196, true, false, false, 1, 0.33f, 1.0f, 0.0f, 1.5f, 0.93f },
        { "chorus voice under flush-to-zero: subnormal input", 48000, 6393, 3196, true, false, true, 1, 0.33f, 1.0f, 0.0f, 1.5f, 0.93f },
        { "depth 0: every read at distance 0, non-finite outputs before signed zeros", 44100, 5874, 2937, true, true, false, 1, 0.0f, 0.0f, 3.0f, 3.0f, 0.4f },
        // The oscillator stands still (rate 0): each read lies 212.5 samples back, so a written
        // infinity comes out as such (through the later slot) just before the zeros go in.
        { "oscillator at rest: infinite outputs before signed zeros", 48000, 300, 250, false, true, false, 213, 0.3f, 0.3f, 0.0f, 0.0f, 0.0f },
        { "full depth, squared triangle, non-finite input", 48000, 6393, 3196, true, true, false, 1, 1.0f, 0.5f, 1.0f, 2.25f, 1.0f },
        { "short line wrapping often, delay minus modulation", 8000, 300, 250, false, false, false, 1, 0.9f, 0.2f, 2.0f, 0.5f, 3.0f },
    };
    const int blockSizes[] = { 1, 7, 128, 300, 129 };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const size_t total = 30000;
        const auto input = awkwardSignal (total, 3, c.nonFinite, c.echo); // made before flush-to-zero would flush it
        const MaybeFlushToZero flush (c.flushToZero);
        ModulatedDelay reference (c.rate, c.maxDelay), blockWise (c.rate, c.maxDelay);
        for (auto* line : { &reference, &blockWise })
        {
            line->setDelay (c.delay);
            line->setDepth (c.depth);
            line->setShape (c.shape);
            line->setRate (c.hz);
            line->offsetIsModulationOnly = c.modulationOnly;
        }

        std::vector<float> expected (total), actual (total), offsets (300);

        // The samples each path writes, slot by slot as it writes them (a written zero's sign
        // need not reach the output, and the slot is soon written again).
        std::vector<float> writtenExpected (total), writtenActual (total);
        auto takeWritten = [] (const ModulatedDelay& line, size_t from, size_t n, float* written)
        {
            const auto length = static_cast<size_t> (line.bufferLength);
            for (size_t i = 0; i < n; ++i)
                written[i] = line.buffer[(from + i) % length];
        };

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
            const auto from = static_cast<size_t> (reference.writePos);
            for (size_t i = done; i < done + n; ++i)
                expected[i] = reference.processSample (input[i]);

            ASSERT_TRUE (blockWise.feedbackIsInert()) << "a new line's feedback path must count as inert";
            blockWise.renderReadOffsets (offsets.data(), static_cast<int> (n));
            blockWise.writeAndRead (input.data() + done, offsets.data(), actual.data() + done, static_cast<int> (n));

            takeWritten (reference, from, n, writtenExpected.data() + done);
            takeWritten (blockWise, from, n, writtenActual.data() + done);
            done += n;
        }

        EXPECT_EQ (firstDifference (expected, actual), -1) << "the block path moved an output bit";
        EXPECT_EQ (firstDifference (writtenExpected, writtenActual), -1) << "the block path wrote another sample";
        EXPECT_EQ (lineStateDifference (blockWise, reference), "") << "the block path left another state";
    }
}

TEST_P (BlockPaths, ReadsWithinHalfAnUlpOfTheWritePositionLandInTheBufferAsReadAtFindsThem)
{
    // A read a hair more than w samples behind the write position w lies at w - distance, just
    // below 0; moved up by the length it rounds to the length itself when it lies within half
    // an ulp of the length below 0, and must then wrap to slot 0 (not one past the buffer's
    // end). Just over half an ulp, it stays below the length and reads the last slot and slot 0.
    struct Case
    {
        const char* name;
        int rate, maxDelay;
        int32_t w0;   ///< the write position at the block's first sample
        float beyond; ///< how far beyond the write position each read lies
    };
    const Case cases[] = {
        // 12786 (48 kHz): an ulp of 2^-10 there.
        { "at the buffer's start, a quarter ulp beyond", 48000, 6393, 0, 0x1p-12f },
        { "mid-buffer, exactly half an ulp beyond (a tie, rounded up to the length)", 48000, 6393, 3000, 0x1p-11f },
        { "mid-buffer, three quarters of an ulp beyond: the last slot", 48000, 6393, 3000, 0x3p-12f },
        { "at the write position itself", 48000, 6393, 3000, 0.0f },
        // 2130 (8 kHz): an ulp of 2^-12 there.
        { "a short buffer, half an ulp beyond", 8000, 1065, 1000, 0x1p-13f },
    };
    const int n = 64;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ModulatedDelay line (c.rate, c.maxDelay), reference (c.rate, c.maxDelay);
        const auto noise = testSignal (line.buffer.size(), 31);
        const auto input = testSignal (n, 32);
        std::vector<float> offsets (n), expected (n), actual (n);
        int outside = 0;
        for (int i = 0; i < n; ++i)
        {
            const auto w = c.w0 + i;
            offsets[static_cast<size_t> (i)] = static_cast<float> (w) + c.beyond;
            ASSERT_EQ (offsets[static_cast<size_t> (i)] - static_cast<float> (w), c.beyond) << "the case's distance is not a float";
            const float r = wrappedPositionBehind (w, offsets[static_cast<size_t> (i)], line.bufferLength);
            outside += r >= 0.0f && r < static_cast<float> (line.bufferLength) ? 0 : 1;
        }
        EXPECT_EQ (outside, 0) << "reads wrapped to a position outside the buffer";

        // The block path against readAt, one sample at a time: write, read, move on.
        for (auto* l : { &line, &reference })
        {
            l->buffer = noise;
            l->writePos = c.w0;
        }
        for (size_t i = 0; i < static_cast<size_t> (n); ++i)
        {
            reference.buffer[static_cast<size_t> (reference.writePos)] = input[i];
            expected[i] = reference.readAt (reference.writePos, offsets[i]);
            reference.advanceWritePosition();
        }
        line.writeAndRead (input.data(), offsets.data(), actual.data(), n);

        EXPECT_EQ (firstDifference (expected, actual), -1) << "the block path read another sample";
        EXPECT_EQ (firstDifference (line.buffer, reference.buffer), -1) << "the block path wrote another sample";
    }
}

TEST_P (BlockPaths, TheDryPathsBlockProcessEqualsProcessBitForBit)
{
    const size_t total = 12000;
    const auto input = awkwardSignal (total, 5, true);
    for (bool flushToZero : { false, true })
    {
        SCOPED_TRACE (flushToZero ? "flush-to-zero" : "subnormals kept");
        const MaybeFlushToZero flush (flushToZero);

        // At delay 0 each output is (sample written 19 earlier - x) x 0 + x: x itself except for
        // zeros and after non-finite samples, which the block path must reproduce too.
        BasicDelay reference (20), blockWise (20);
        for (auto* line : { &reference, &blockWise })
        {
            line->delay.setCoefficient (1);
            line->setDelay (0);
            line->reset();
        }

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
}

TEST_P (BlockPaths, TheDryPathGivesNaNForTheNineteenSamplesAfterANonFiniteOneInEveryLaterBlock)
{
    // A block of ordinary samples still reads the ring's older samples: a non-finite one there
    // turns the outputs 19 samples after it into NaN, wherever it lies in the ring.
    const float values[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() };
    for (const float bad : values)
        for (int before = 0; before < 20; ++before)
        {
            SCOPED_TRACE (std::to_string (bad) + " after " + std::to_string (before) + " samples");
            BasicDelay reference (20), blockWise (20);
            for (auto* line : { &reference, &blockWise })
            {
                line->delay.setCoefficient (1);
                line->setDelay (0);
                line->reset();
            }

            auto input = testSignal (static_cast<size_t> (before) + 1 + 40, 9);
            input[static_cast<size_t> (before)] = bad;
            std::vector<float> expected (input.size()), actual = input;
            for (size_t i = 0; i < input.size(); ++i)
                expected[i] = reference.process (input[i]);
            blockWise.processBlock (actual.data(), before + 1);
            blockWise.processBlock (actual.data() + before + 1, 40);

            EXPECT_EQ (firstDifference (expected, actual), -1) << "an output after the non-finite sample moved";
            EXPECT_TRUE (std::isnan (actual[static_cast<size_t> (before) + 19])) << "the sample 19 later must read the non-finite one";
        }
}

TEST_P (BlockPaths, TheDryPathGivesNaNWhereASampleAndTheOneNineteenBeforeItOverflowTheirDifference)
{
    // At delay 0 the read forms (sample written 19 earlier - x) x 0 + x: two finite samples of
    // opposite sign whose difference overflows give NaN; of the same sign they give x.
    struct Case
    {
        const char* name;
        float first, second; // 19 samples apart, at 3 and 22
        int firstBlock;      // the samples in one block, or the first one in the ring
        bool nan;
    };
    const Case cases[] = {
        { "3e38 then -3e38 in one block", 3.0e38f, -3.0e38f, 64, true },
        { "-3e38 in the ring, then 3e38", -3.0e38f, 3.0e38f, 10, true },
        { "2^127 then its negative in one block", 0x1p127f, -0x1p127f, 64, true },
        { "3e38 twice in one block", 3.0e38f, 3.0e38f, 64, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        BasicDelay reference (20), blockWise (20);
        for (auto* line : { &reference, &blockWise })
        {
            line->delay.setCoefficient (1);
            line->setDelay (0);
            line->reset();
        }
        auto input = testSignal (64, 12);
        input[3] = c.first;
        input[3 + 19] = c.second;
        std::vector<float> expected (input.size()), actual = input;
        for (size_t i = 0; i < input.size(); ++i)
            expected[i] = reference.process (input[i]);
        blockWise.processBlock (actual.data(), c.firstBlock);
        blockWise.processBlock (actual.data() + c.firstBlock, 64 - c.firstBlock);

        EXPECT_EQ (std::isnan (expected[22]), c.nan) << "the case does not show what it names";
        EXPECT_EQ (firstDifference (expected, actual), -1) << "the block path moved an output bit";
    }
}

namespace
{
/** How many slots short of its ring's end a chunk of n starts the line's reads (reads of n + 2 slots pass the end below 2). */
int32_t slotsShortOfTheRingEnd (const ModulatedDelay& line, int32_t n)
{
    const auto first = static_cast<int32_t> (positionBehind (line.writePos, line.readOffset));
    return line.ringSize() - n - line.slotOf (first, line.writePos);
}

/**
    The length of a block (one chunk) that starts the reads of the shortest line (13) `k` slots
    short of its ring's end, or 0 where no chunk of 48 to `longest` samples does (a long chunk
    gives the reads time to step on to the next slot before its end).
*/
uint32_t blockEndingKShortOfTheRingEnd (BrumeVerb& verb, int32_t k, int32_t longest)
{
    const int32_t n = slotsShortOfTheRingEnd (ReverbTestAccess::line (verb, 13), 0) - k;
    return static_cast<uint32_t> (n >= 48 && n <= longest ? n : 0);
}
} // namespace

TEST_P (BlockPaths, TheReverbInChunksEqualsItsSampleBySamplePathBitForBit)
{
    struct Case
    {
        const char* name;
        uint32_t rate, channels;
        size_t numSamples;
        std::vector<uint32_t> blocks;  ///< cycled through; none: blocks that end the reads at the ring's end
        float depth, lfoHz;            ///< every line's modulation; depth 0 keeps the reverb's own
        float lineZeroDistance = 0.0f; ///< above 0: every line at depth 0, and line 0 reads exactly this far back
        bool secondPass = false;       ///< the lines start the logical buffer's second pass (memory silent)
        size_t signalStart = 0;        ///< the test signal from this sample on (60: past its first stretches of -0 and tiny values)
    };
    const Case cases[] = {
        // 126704 samples (2 x 7919 ms) is the logical buffer: blocks of 500 put its wrap
        // inside a chunk of 20, which is split there.
        { "8 kHz, past the logical buffer's wrap", 8000, 2, 130000, { 500 }, 0.0f, 0.0f },
        { "44.1 kHz, fractional delays", 44100, 2, 30000, { 333 }, 0.0f, 0.0f },
        { "48 kHz, mono", 48000, 1, 20000, { 512 }, 0.0f, 0.0f },
        { "96 kHz", 96000, 2, 30000, { 1024 }, 0.0f, 0.0f },
        // Deep, fast modulation moves the shortest line's reads by up to about a sample per
        // chunk, so they often step to the next slot within a chunk, and its chunks (limited to
        // 112 samples by the depth) start its reads 1, 2 and 3 slots short of its ring's end.
        { "48 kHz, reads at the ring's end", 48000, 2, 40000, {}, 0.1f, 8.0f },
        // A first block one sample shorter than a line's delay (lines 13, 14 and 15: 144, 240
        // and 528 samples): the next chunk starts with that line's reads between one sample
        // and none before logical position 0, in the previous pass (silent), and position 0
        // (not silent: the signal starts with full-size noise).
        { "48 kHz, the second block starts one sample before line 13's delay", 48000, 2, 3000, { 143, 512 }, 0.0f, 0.0f, 0.0f, false, 60 },
        { "48 kHz, the second block starts one sample before line 14's delay", 48000, 2, 3000, { 239, 512 }, 0.0f, 0.0f, 0.0f, false, 60 },
        { "48 kHz, the second block starts one sample before line 15's delay", 48000, 1, 3000, { 527, 512 }, 0.0f, 0.0f, 0.0f, false, 60 },
        // Line 0 (ring of 2048) reads 1391 + 2^-13 back: at w = 3439 the read lies 2^-13 below
        // 2048, and one sample on from it rounds up to 2049, two slots on. In the second pass
        // the ring's slots are offset, so the chunk's reads do not meet the ring's end there.
        { "48 kHz, second pass, a read just below 2048 whose next slot is two on", 48000, 2, 5000, { 128 }, 0.0f, 0.0f, 1391.0f + 0x1p-13f, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        BrumeVerb chunked (c.rate, c.channels), sampleBySample (c.rate, c.channels);
        ReverbTestAccess::runSampleBySampleFromNowOn (sampleBySample);
        if (c.depth > 0.0f)
            for (auto* verb : { &chunked, &sampleBySample })
                for (size_t j = 0; j < 16; ++j)
                {
                    ReverbTestAccess::line (*verb, j).setDepth (c.depth);
                    ReverbTestAccess::line (*verb, j).setRate (c.lfoHz);
                }
        for (auto* verb : { &chunked, &sampleBySample })
            for (size_t j = 0; j < 16; ++j)
            {
                auto& line = ReverbTestAccess::line (*verb, j);
                if (c.lineZeroDistance > 0.0f)
                {
                    line.depth.setTarget (0.0f); // taken at once, as nothing has run yet
                    if (j == 0)
                        line.delay.setTarget (c.lineZeroDistance);
                }
                if (c.secondPass)
                    line.advanceWritePosition (line.bufferLength);
            }

        size_t startsShortOfTheEnd[4] = {}; // chunks by how many slots short of a ring's end their reads start
        std::vector<uint32_t> blockSizes;   // the chunked run's, replayed for the twin
        size_t steered = 0;
        Channels outputs[2];
        for (int which = 0; which < 2; ++which)
        {
            auto& verb = which == 0 ? chunked : sampleBySample;
            auto left = awkwardSignal (c.numSamples + c.signalStart, 7, false);
            auto right = awkwardSignal (c.numSamples + c.signalStart, 8, false);
            for (auto* signal : { &left, &right })
                signal->erase (signal->begin(), signal->begin() + static_cast<long> (c.signalStart));
            size_t block = 0;
            for (size_t done = 0; done < c.numSamples; ++block)
            {
                verb.setDecayMs (done < c.numSamples / 2 ? 2123.0f : 800.0f);
                verb.wetLevel.setTarget (done < c.numSamples / 3 ? 1.0f : 0.3f);
                verb.dryLevel.setTarget (0.7f);

                if (which == 0)
                {
                    // Steered blocks take k = 1, 2, 3 in turn; 97 samples move on where none fits.
                    auto wanted = c.blocks.empty() ? blockEndingKShortOfTheRingEnd (verb, static_cast<int32_t> (steered % 3) + 1, 112)
                                                   : c.blocks[block % c.blocks.size()];
                    steered += wanted != 0 ? 1 : 0;
                    wanted = wanted != 0 ? wanted : 97;
                    blockSizes.push_back (static_cast<uint32_t> (std::min<size_t> (wanted, c.numSamples - done)));
                    for (size_t j = 0; j < 16; ++j)
                    {
                        const auto k = slotsShortOfTheRingEnd (ReverbTestAccess::line (verb, j), static_cast<int32_t> (blockSizes.back()));
                        if (k >= 1 && k <= 3)
                            ++startsShortOfTheEnd[static_cast<size_t> (k)];
                    }
                }

                const auto n = blockSizes[block];
                float* channels[] = { left.data() + done, right.data() + done };
                verb.process (n, channels);
                done += n;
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
            EXPECT_EQ (lineStateDifference (ReverbTestAccess::line (chunked, j), ReverbTestAccess::line (sampleBySample, j)), "") << "line " << j;
        }

        EXPECT_LE (ReverbTestAccess::samplesRunOneByOne (chunked), 128u) << "the chunked reverb no longer runs in chunks";
        EXPECT_EQ (ReverbTestAccess::samplesRunOneByOne (sampleBySample), c.numSamples) << "the twin must run sample by sample";
        for (size_t k = 1; c.blocks.empty() && k <= 3; ++k)
        {
            EXPECT_GT (startsShortOfTheEnd[k], 20u) << "too few chunks started their reads " << k << " slots short of a ring's end";
        }
    }
}

TEST_P (BlockPaths, TheReverbGoesBackToChunksWhenAGlideOfItsLinesEndsAsItsSampleBySampleTwin)
{
    // After 0.1 s every line's depth glides from 0.002 to 0.003 (50 ms): while it glides the
    // lines run sample by sample, and once it has ended in chunks again, the first of them from
    // the read distances processSample left at the new depth (not those the last chunk before
    // the glide left). The twin runs sample by sample throughout.
    constexpr size_t total = 96000, block = 100, glideStart = 4800;
    BrumeVerb chunked (48000, 2), sampleBySample (48000, 2);
    ReverbTestAccess::runSampleBySampleFromNowOn (sampleBySample);
    Channels outputs[2];
    for (int which = 0; which < 2; ++which)
    {
        auto& verb = which == 0 ? chunked : sampleBySample;
        auto left = awkwardSignal (total, 11, false);
        auto right = awkwardSignal (total, 12, false);
        for (size_t done = 0; done < total; done += block)
        {
            verb.setDecayMs (1800.0f);
            verb.wetLevel.setTarget (1.0f);
            verb.dryLevel.setTarget (0.7f);
            if (done == glideStart)
                for (size_t j = 0; j < 16; ++j)
                    ReverbTestAccess::line (verb, j).setDepth (0.003f);
            float* channels[] = { left.data() + done, right.data() + done };
            verb.process (static_cast<uint32_t> (block), channels);
        }
        outputs[which] = { left, right };
    }

    EXPECT_EQ (firstDifference (outputs[0][0], outputs[1][0]), -1) << "left output moved";
    EXPECT_EQ (firstDifference (outputs[0][1], outputs[1][1]), -1) << "right output moved";
    for (size_t j = 0; j < 16; ++j)
    {
        EXPECT_EQ (lineStateDifference (ReverbTestAccess::line (chunked, j), ReverbTestAccess::line (sampleBySample, j)), "") << "line " << j;
    }
    const auto oneByOne = ReverbTestAccess::samplesRunOneByOne (chunked);
    EXPECT_GT (oneByOne, 2400u) << "the glide did not send the reverb sample by sample";
    EXPECT_LT (oneByOne, total - 20000) << "the reverb did not go back to chunks after the glide";
}

TEST_P (BlockPaths, AWrittenMinusZeroTakesTheSignOfTheLinesLastOutputInBothReverbPaths)
{
    // With depth 0 every line reads a whole number of samples back (a multiple of 4 at
    // 48 kHz). Rings filled with the pattern {before, -0, -1, 2} make every line read -0 on
    // every fourth sample, so the matrix's first row is -0 there and line 0 writes -0 (from a
    // -0 input): the case where the zero the feedback path adds decides the written sign. The
    // line's output just before is read from `before` (and the -0 after it): a positive or
    // non-finite one gives +0, a finite negative one -0. Blocks of 125 start chunks at every
    // place in the pattern, so the output before the -0 also comes from the previous chunk.
    struct Case
    {
        const char* name;
        float before;
        float written;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        { "after +1", 1.0f, 0.0f },
        { "after -1", -1.0f, -0.0f },
        { "after the largest negative values", -3.0e38f, -0.0f },
        { "after a NaN (read from -inf)", -inf, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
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
                const float pattern[] = { c.before, -0.0f, -1.0f, 2.0f };
                for (size_t i = 0; i < line.buffer.size(); ++i)
                    line.buffer[i] = pattern[i % 4];
            }
        }

        std::vector<float> results[2];
        std::vector<float> ring0[2];
        for (int which = 0; which < 2; ++which)
        {
            auto& verb = which == 0 ? chunked : sampleBySample;
            std::vector<float> left (1000, -0.0f), right (1000, -0.0f);
            for (size_t done = 0; done < left.size(); done += 125)
            {
                float* channels[] = { left.data() + done, right.data() + done };
                verb.process (125, channels);
            }
            results[which] = left;
            ring0[which] = ReverbTestAccess::line (verb, 0).buffer;
        }

        EXPECT_EQ (firstDifference (results[0], results[1]), -1) << "outputs differ";
        EXPECT_EQ (firstDifference (ring0[0], ring0[1]), -1) << "line 0 wrote different samples";
        // Until line 13 (144 samples) hears itself, every fourth sample line 0 writes is that zero.
        for (size_t w = 1; w < 144; w += 4)
            EXPECT_EQ (bitsOf (ring0[1][w]), bitsOf (c.written)) << "sample-by-sample path, slot " << w;
        EXPECT_LE (ReverbTestAccess::samplesRunOneByOne (chunked), 128u) << "the chunked reverb no longer runs in chunks";
    }
}

TEST_P (BlockPaths, ChorusChannelsSharingReadDistancesEqualChannelsThatCannot)
{
    ChorusMultiVoice shared (2, 256, 48000.0f, 3), separate (2, 256, 48000.0f, 3);
    // Channel 1's lines of `separate` differ from channel 0's in a coefficient of a smoother at
    // rest: the same sound, but each line has to work out its own read distances.
    for (auto& line : separate.voices[1])
        line->phaseOffset.coef = 0.5f;

    const size_t total = 20000;
    Channels outputs[2];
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

TEST_P (BlockPaths, ALineRunUnheardMovesOnExactlyAsProcessSampleWould)
{
    // Every other block, the first among them, runs unheard and must leave the state
    // processSample leaves; the heard blocks between them read what the unheard ones wrote.
    // A follower in the same state takes the leader's oscillator over where it may.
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
        { "a ring of 128 slots, shorter than some blocks", 8000, 3000, 100, 90, false, 3.0 / 8000.0 },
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
                const bool zeroCanChange = zeroCanChangeAny (in, n);
                follower.runUnheard (in, count, zeroCanChange);
                if (zeroCanChange)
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

TEST_P (BlockPaths, AChorusWhoseShutVoicesSkipTheirReadsEqualsOneRunSampleBySample)
{
    // The reference chorus's lines run processSample on every sample (runEveryLineSampleBySample).
    enum Input : uint32_t
    {
        signedZeros = 1,   ///< stretches of -0 and +0 (the test signal's silences hold -0 too)
        nonFinite = 2,     ///< a NaN on the left, an infinity on the right, a pair of huge samples on the left
        tiny = 4,          ///< a stretch of 2^-110, which the first two voices cancel to -0 under flush to zero
        minusZeroLeft = 8, ///< the left channel is -0 throughout, the right +0
        spacedHazards = 16 ///< a NaN and, 40 samples on in the same block of 64, an infinity (samples 6412 and 6452)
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
        bool farReach = false; // voice 3 reads its whole buffer back (but for a sample) every fourth sample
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
        // Voice 3 reads 2129 samples back (its buffer holds 2130) at every sample 4k + 1: the
        // infinity at 6452 at sample 8581. A shut voice may skip its reads only once its
        // memory has taken a whole buffer of writes after the block's last hazard (from 8640
        // on), not after its first (8576 would do): its read of the infinity makes the sum NaN.
        { "hazards 40 samples apart in one block, a shut voice reading far back", 8000.0f, 1, { 64 }, { { 0, 1 } }, 9000, spacedHazards, false, 1.0f, false, 0, true },
        // The second gate glides past -1 and comes to rest on -(1 + 2^-23) within a block of the
        // tiny stretch: from there the first two voices' sum is -0 under flush to zero, which
        // the shut third voice's +0 turns into +0, so it must read in that block.
        { "a sum of -0 after the second gate's glide, under a shut voice", 8000.0f, 1, { 64 }, { { 0, 1 }, { 3200, 2 } }, 8000, tiny, false, pastOne, true, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const MaybeFlushToZero flush (c.flushToZero);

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
        if ((c.input & spacedHazards) != 0)
        {
            signals[0][6412] = std::numeric_limits<float>::quiet_NaN();
            signals[0][6452] = std::numeric_limits<float>::infinity();
        }
        if ((c.input & nonFinite) != 0)
        {
            signals[0][c.length * 2 / 5] = std::numeric_limits<float>::quiet_NaN();
            signals[1][c.length * 3 / 5] = std::numeric_limits<float>::infinity();
            signals[0][c.length * 4 / 5] = 3.0e38f;
            signals[0][c.length * 4 / 5 + 1] = -3.0e38f;
        }

        const auto largest = *std::max_element (c.blocks.begin(), c.blocks.end());
        ChorusMultiVoice skipping (c.channels, largest, c.rate, 3), reference (c.channels, largest, c.rate, 3);
        runEveryLineSampleBySample (reference);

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
            if (c.farReach)
            {
                // A triangle at a quarter cycle per sample, full depth: at the triangle's peak
                // (samples 4k + 1) the read lies the whole delay back, elsewhere half or none of it.
                chorus.setVoiceRate (2, c.rate / 4.0f);
                chorus.setVoiceDepth (2, 100.0f);
                chorus.setVoicePhase (2, 0.0f);
                chorus.setVoiceShape (2, 2.0f);
                for (auto& channel : chorus.voices)
                    channel[2]->setDelay (channel[2]->bufferLength - 1);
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

//==============================================================================
namespace
{
struct TwinCase
{
    const char* name;
    double rate;
    bool mono;
    int blockSize;
    int voiceCount;
    Channels input;
    int plusZeroAt;                                      ///< an output sample that must be +0, or -1
    std::function<void (CVIAudioProcessor&)> setUp = {}; ///< parameters set before the first block
};

/**
    The case through a processor at its defaults but Voice Count, in host blocks. With
    oneByOne, its chorus lines run processSample and its reverb runs sample by sample: the
    same sound, if every block path is right. The chorus lines' memories are left in
    lineMemories, [channel x 3 + voice]: a shut voice's writes show there before it is heard.
*/
Channels renderThroughTheBlockRoutine (const TwinCase& c, bool oneByOne, Channels& lineMemories)
{
    CVIAudioProcessor processor;
    prepareProcessor (processor, c.rate, c.blockSize, c.mono);
    *processor.voiceCountParam = c.voiceCount;
    if (c.setUp)
        c.setUp (processor);
    if (oneByOne)
    {
        runEveryLineSampleBySample (ProcessorTestAccess::chorus (processor));
        ReverbTestAccess::runSampleBySampleFromNowOn (ProcessorTestAccess::reverb (processor));
    }

    auto data = c.input;
    const auto total = static_cast<int> (data[0].size());
    juce::MidiBuffer midi;
    for (int start = 0; start < total; start += c.blockSize)
    {
        float* pointers[2] = {};
        for (size_t ch = 0; ch < data.size(); ++ch)
            pointers[ch] = data[ch].data() + start;
        juce::AudioBuffer<float> buffer (pointers, static_cast<int> (data.size()), std::min (c.blockSize, total - start));
        processor.processBlock (buffer, midi);
    }

    lineMemories.clear();
    for (auto& channel : ProcessorTestAccess::chorus (processor).voices)
        for (auto& line : channel)
            lineMemories.push_back (line->buffer);
    return data;
}

/** seconds of a sine of `hz` at `amplitude`, formed in double precision. */
std::vector<float> sine (double rate, double hz, double amplitude, double seconds)
{
    std::vector<float> x (static_cast<size_t> (rate * seconds));
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<float> (amplitude * std::sin (2.0 * juce::MathConstants<double>::pi * hz * static_cast<double> (i) / rate));
    return x;
}
} // namespace

TEST_P (BlockPaths, TheBlockRoutineEqualsItsSampleBySampleTwinNearTheSmallestNormalFloat)
{
    auto tiny = [] (std::vector<float> x)
    {
        for (auto& v : x)
            v *= 3.0e-37f;
        return x;
    };
    const TwinCase cases[] = {
        // Two seconds of a 613 Hz sine of amplitude 1e-37: the block routine flushes subnormals
        // to zero, and the chorus lines' pieces once wrote its subnormal samples unflushed,
        // which turned output sample 21027 from +0 into -0.
        { "613 Hz sine of amplitude 1e-37, mono, 48 kHz", 48000.0, true, 512, 3, { sine (48000.0, 613.0, 1.0e-37, 2.0) }, 21027 },
        { "tiny noise, stereo, 44.1 kHz, blocks of 333", 44100.0, false, 333, 3, { tiny (testSignal (60000, 21)), tiny (testSignal (60000, 22)) }, -1 },
        // With fewer voices heard, the shut ones skip their reads once their gates reach 0
        // (after about 0.44 s): what they write must still follow the subnormal samples.
        { "613 Hz sine of amplitude 1e-37, one voice heard", 48000.0, true, 512, 1, { sine (48000.0, 613.0, 1.0e-37, 2.0) }, -1 },
        { "tiny noise, stereo, two voices heard, blocks of 333", 44100.0, false, 333, 2, { tiny (testSignal (60000, 23)), tiny (testSignal (60000, 24)) }, -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Channels blockWiseMemories, oneByOneMemories;
        const auto blockWise = renderThroughTheBlockRoutine (c, false, blockWiseMemories);
        const auto oneByOne = renderThroughTheBlockRoutine (c, true, oneByOneMemories);
        for (size_t ch = 0; ch < blockWise.size(); ++ch)
            EXPECT_EQ (firstDifference (blockWise[ch], oneByOne[ch]), -1) << "channel " << ch << " moved";
        for (size_t line = 0; line < blockWiseMemories.size(); ++line)
            EXPECT_EQ (firstDifference (blockWiseMemories[line], oneByOneMemories[line]), -1) << "chorus line " << line << " (channel x 3 + voice) wrote other samples";
        if (c.plusZeroAt >= 0)
        {
            EXPECT_EQ (bitsOf (blockWise[0][static_cast<size_t> (c.plusZeroAt)]), 0u) << "output sample " << c.plusZeroAt << " must be +0, as the sample-by-sample paths give it";
        }
    }
}

TEST_P (BlockPaths, TheBlockRoutineEqualsItsSampleBySampleTwinPastTheReverbsWholeLogicalBuffer)
{
    // The reverb's logical buffer holds 2 x 7919 ms (15.84 s); past it, its lines' rings map
    // the logical positions to slots with an offset (the logical length is no multiple of the
    // ring's), so the chunks' reads meet the rings' ends elsewhere. The chorus voices sweep
    // their buffers with distinct rates and phases, so their reads come within a fraction of
    // a sample of the write position now and then.
    auto sweeping = [] (CVIAudioProcessor& processor)
    {
        const float rates[] = { 0.13f, 0.44f, 0.75f }, phases[] = { 0.0f, 100.0f, 200.0f };
        for (size_t v = 0; v < 3; ++v)
        {
            *processor.depthParams[v] = 50.0f;
            *processor.rateParams[v] = rates[v];
            *processor.phaseParams[v] = phases[v];
        }
        *processor.mindParam = 100.0f;
    };
    auto noise = [] (double rate, double seconds, uint32_t seed)
    { return testSignal (static_cast<size_t> (rate * seconds), seed); };

    const TwinCase cases[] = {
        { "48 kHz, 512-sample blocks, 28 s", 48000.0, false, 512, 3, { noise (48000.0, 28.0, 41), noise (48000.0, 28.0, 42) }, -1, sweeping },
        { "44.1 kHz, 441-sample blocks, 16 s", 44100.0, false, 441, 3, { noise (44100.0, 16.0, 43), noise (44100.0, 16.0, 44) }, -1, sweeping },
        { "96 kHz mono, 1024-sample blocks, 16 s", 96000.0, true, 1024, 2, { noise (96000.0, 16.0, 45) }, -1, sweeping },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Channels blockWiseMemories, oneByOneMemories;
        const auto blockWise = renderThroughTheBlockRoutine (c, false, blockWiseMemories);
        const auto oneByOne = renderThroughTheBlockRoutine (c, true, oneByOneMemories);
        for (size_t ch = 0; ch < blockWise.size(); ++ch)
            EXPECT_EQ (firstDifference (blockWise[ch], oneByOne[ch]), -1) << "channel " << ch << " moved";
    }
}

TEST_P (BlockPaths, TheReverbNeverFallsBackToSampleBySampleOnceRunningAtTheCommonRates)
{
    // 51.2 kHz gives a line a delay of exactly a power of two (5 ms, 256 samples), which needs
    // a ring twice that long to run in chunks; at 42.5 and 51.1 kHz a delay is a power of two
    // less one (3 ms, 127 samples; 5 ms, 255 samples).
    for (double rate : { 44100.0, 48000.0, 51200.0, 88200.0, 96000.0, 176400.0, 192000.0, 42500.0, 51100.0 })
    {
        SCOPED_TRACE (rate);
        CVIAudioProcessor processor;
        prepareProcessor (processor, rate, 512, false);
        *processor.mindParam = 70.0f;
        auto& reverb = ProcessorTestAccess::reverb (processor);

        const auto blocks = static_cast<int> (rate / 512.0); // about a second
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        uint64_t afterTheFirstBlock = 0;
        for (int b = 0; b < blocks; ++b)
        {
            for (int ch = 0; ch < 2; ++ch)
            {
                const auto noise = testSignal (512, static_cast<uint32_t> (2 * b + ch + 1));
                buffer.copyFrom (ch, 0, noise.data(), 512);
            }
            processor.processBlock (buffer, midi);
            // The very first chunk reads at distance 0 (all the lines have after construction): sample by sample.
            if (b == 0)
                afterTheFirstBlock = ReverbTestAccess::samplesRunOneByOne (reverb);
        }

        ASSERT_EQ (ReverbTestAccess::line (reverb, 0).writePos, blocks * 512) << "not every sample went through the reverb";
        EXPECT_LE (afterTheFirstBlock, 128u) << "more than the first chunk ran sample by sample";
        EXPECT_EQ (ReverbTestAccess::samplesRunOneByOne (reverb), afterTheFirstBlock) << "the reverb fell back to sample by sample";
    }
}
