// BrumeVerb and hadamard16: line delays, decay gains, the matrix, and measured behaviour of the network.
#include "ReverbTestAccess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bitset>
#include <cmath>
#include <utility>
#include <vector>

namespace
{
std::array<float, 16> unit (size_t j)
{
    std::array<float, 16> d {};
    d[j] = 1.0f;
    return d;
}

/** Runs the reverb on stereo (or mono) copies of the given signals and returns the left output. */
std::vector<float> run (BrumeVerb& verb, std::vector<float> left, std::vector<float>* right = nullptr)
{
    std::vector<float> rightData = right != nullptr ? *right : left;
    float* channels[] = { left.data(), rightData.data() };
    const uint32_t block = 512;
    for (size_t start = 0; start < left.size(); start += block)
    {
        const auto n = static_cast<uint32_t> (std::min<size_t> (block, left.size() - start));
        float* slice[] = { channels[0] + start, channels[1] + start };
        verb.process (n, slice);
    }
    if (right != nullptr)
        *right = rightData;
    return left;
}
} // namespace

TEST (Hadamard16, ImpulsesGiveTheSignedColumnsAndTwoPassesGiveTheInputBack)
{
    for (size_t j = 0; j < 16; ++j)
    {
        SCOPED_TRACE (j);
        const auto column = hadamard16 (unit (j));
        for (size_t k = 0; k < 16; ++k)
        {
            const float sign = std::bitset<4> (k & j).count() % 2 == 0 ? 1.0f : -1.0f;
            EXPECT_EQ (column[k], 0.25f * sign) << "entry " << k << " of column " << j;
        }
    }

    std::array<float, 16> d {};
    for (size_t j = 0; j < 16; ++j)
        d[j] = std::sin (1.7f * static_cast<float> (j) + 0.3f);

    const auto once = hadamard16 (d);
    const auto twice = hadamard16 (once);
    float energyIn = 0.0f, energyOut = 0.0f;
    for (size_t j = 0; j < 16; ++j)
    {
        EXPECT_NEAR (twice[j], d[j], 1e-6f) << "applying the matrix twice must return entry " << j;
        energyIn += d[j] * d[j];
        energyOut += once[j] * once[j];
    }
    EXPECT_NEAR (energyOut, energyIn, 1e-5f) << "the matrix must preserve energy";
}

TEST (BrumeVerb, LineDelaysAreWholeMillisecondPrimesAtTheSampleRate)
{
    ASSERT_EQ (firstPrimes[0], 2) << "prime table start";
    ASSERT_EQ (firstPrimes[999], 7919) << "prime table end";
    for (size_t i = 1; i < firstPrimes.size(); ++i)
    {
        ASSERT_LT (firstPrimes[i - 1], firstPrimes[i]) << "primes ascend";
        for (int32_t p = 2; p * p <= firstPrimes[i]; ++p)
            ASSERT_NE (firstPrimes[i] % p, 0) << firstPrimes[i] << " is not prime";
    }

    struct Case
    {
        uint32_t rate;
        std::array<int, 16> delays;
        int maxDelay;
    };
    const Case cases[] = {
        { 48000, { 1392, 1488, 1776, 2832, 3792, 3984, 5136, 5424, 6672, 10704, 12048, 12336, 12912, 144, 240, 528 }, 380112 },
        { 44100, { 1278, 1367, 1631, 2601, 3483, 3660, 4718, 4983, 6129, 9834, 11069, 11333, 11862, 132, 220, 485 }, 349227 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        BrumeVerb verb (c.rate, 2);
        EXPECT_EQ (ReverbTestAccess::maxDelay (verb), c.maxDelay) << "7919 ms of samples";
        for (size_t i = 0; i < 16; ++i)
        {
            EXPECT_EQ (ReverbTestAccess::line (verb, i).delay.current, static_cast<float> (c.delays[i])) << "line " << i;
            EXPECT_EQ (ReverbTestAccess::line (verb, i).bufferLength, 2 * c.maxDelay) << "line " << i << " buffer";
            EXPECT_FALSE (ReverbTestAccess::line (verb, i).offsetIsModulationOnly) << "reverb lines read delay minus modulation";
            EXPECT_FLOAT_EQ (ReverbTestAccess::line (verb, i).depth.current, 0.002f) << "line " << i << " depth";
        }
    }

    BrumeVerb verb (44100, 2);
    EXPECT_FLOAT_EQ (ReverbTestAccess::delaySamples (verb, 0), 1278.9f) << "the line delay keeps its fraction for the gain";
}

TEST (BrumeVerb, EachLineKeepsOnlyARingJustLongerThanItsDelay)
{
    // The lines read at most a sample beyond their delay back, so each keeps the power of two
    // above it instead of its whole logical buffer (2 x 7919 ms): about 0.5 MB for all sixteen at
    // 48 kHz and 2 MB at 192 kHz, instead of 48.7 and 195 MB.
    for (uint32_t rate : { 44100u, 48000u, 192000u })
    {
        SCOPED_TRACE (rate);
        BrumeVerb verb (rate, 2);
        size_t bytes = 0;
        for (size_t i = 0; i < 16; ++i)
        {
            const auto& line = ReverbTestAccess::line (verb, i);
            const auto delay = static_cast<size_t> (ReverbTestAccess::delaySamples (verb, i));
            EXPECT_GE (line.buffer.size(), delay + 2) << "line " << i << " cannot hold what it reads";
            EXPECT_LT (line.buffer.size(), 2 * (delay + 2)) << "line " << i << " keeps more than the next power of two";
            EXPECT_EQ (line.buffer.size() & (line.buffer.size() - 1), 0u) << "line " << i << " ring is not a power of two";
            bytes += line.buffer.size() * sizeof (float);
        }
        EXPECT_LT (bytes, rate * 11u) << "the sixteen rings take more than about 0.5 MB at 48 kHz";
    }
}

TEST (BrumeVerb, EveryLinesRingHoldsAChunksReadsAtEveryWholeSampleRateFrom8To192kHz)
{
    // A chunk reads each line up to its delay back (at the oscillator's trough) and one slot
    // beyond for the interpolation, while the slot being written must not be among them: a ring
    // shorter than delay + 2 sends the reverb sample by sample for good, silently. Checked for
    // every delay a line has at a whole rate from 8 to 192 kHz (whole samples of a prime number
    // of milliseconds, formed in single precision as the reverb forms them, which reverbs built
    // at some of the rates confirm), through the ring sizes: a line's ring grows with its reach,
    // so going up the delays a line needs building only where a delay no longer fits the ring
    // of the last one built. Without rendering: BlockPaths.TheReverbNeverFallsBack... renders
    // at some of the rates.
    const BrumeVerb sample (8000, 1);
    std::array<int32_t, 16> primes {};
    for (size_t j = 0; j < 16; ++j)
        primes[j] = ReverbTestAccess::delayMs (sample, j);

    auto delayAt = [&primes] (uint32_t rate, size_t j)
    { return static_cast<int32_t> (static_cast<float> (primes[j]) * static_cast<float> (rate) / 1000.0f); };
    auto maxDelayAt = [] (uint32_t rate)
    { return static_cast<int32_t> (static_cast<float> (rate) * 7919.0f / 1000.0f); };

    // Every delay that occurs, with the first rate and line that have it (rate 0: none).
    int32_t longest = 0;
    for (size_t j = 0; j < 16; ++j)
        longest = std::max (longest, delayAt (192000, j));
    std::vector<std::pair<uint32_t, size_t>> firstWith (static_cast<size_t> (longest) + 1, { 0u, 0 });
    for (uint32_t rate = 8000; rate <= 192000; ++rate)
        for (size_t j = 0; j < 16; ++j)
        {
            auto& first = firstWith[static_cast<size_t> (delayAt (rate, j))];
            if (first.first == 0)
                first = { rate, j };
        }

    int32_t ring = 0;
    size_t built = 0;
    for (int32_t delay = 0; delay <= longest; ++delay)
    {
        const auto [rate, j] = firstWith[static_cast<size_t> (delay)];
        if (rate == 0 || delay + 2 <= ring)
            continue;
        ring = ModulatedDelay (static_cast<int> (rate), maxDelayAt (rate), delay).ringSize();
        ++built;
        EXPECT_GE (ring, delay + 2) << "line " << j << " at " << rate << " Hz: the ring cannot hold a chunk's reads " << delay << " samples back";
    }
    EXPECT_GE (built, 12u) << "fewer ring sizes than the delays from 24 to 51648 samples need";

    // The reverb's own lines: at the ends of the sweep, at the ends of the spans of rates where
    // a delay is a power of two less one (lines 13, 15 and 14: 127, 511 and 255 samples), and
    // at a rate in every five thousand.
    std::vector<uint32_t> checked { 8000, 42334, 42666, 46455, 46545, 51000, 51199, 192000 };
    for (uint32_t rate = 8500; rate < 192000; rate += 4999)
        checked.push_back (rate);
    for (auto rate : checked)
    {
        SCOPED_TRACE (rate);
        BrumeVerb verb (rate, 1);
        ASSERT_EQ (ReverbTestAccess::maxDelay (verb), maxDelayAt (rate));
        for (size_t j = 0; j < 16; ++j)
        {
            const auto delay = delayAt (rate, j);
            const auto& line = ReverbTestAccess::line (verb, j);
            ASSERT_EQ (line.delay.current, static_cast<float> (delay)) << "line " << j;
            EXPECT_GE (line.ringSize(), delay + 2) << "line " << j;
        }
    }
}

TEST (BrumeVerb, DecayGainsFor666msAt48kHz)
{
    BrumeVerb verb (48000, 2);
    verb.setDecayMs (666.0f);
    EXPECT_NEAR (ReverbTestAccess::feedbackGain (verb, 13), 0.9694f, 1e-4f) << "3 ms line";
    EXPECT_NEAR (ReverbTestAccess::feedbackGain (verb, 12), 0.0614f, 1e-4f) << "269 ms line";
    for (size_t i = 0; i < 16; ++i)
    {
        // -60 dB per 31968 samples, whatever the line.
        const double dbPerSample = 20.0 * std::log10 (static_cast<double> (ReverbTestAccess::feedbackGain (verb, i))) / ReverbTestAccess::delaySamples (verb, i);
        EXPECT_NEAR (dbPerSample * 31968.0, -60.0, 1e-3) << "line " << i;
    }

    verb.setDecayMs (0.0f);
    for (size_t i = 0; i < 16; ++i)
        EXPECT_EQ (ReverbTestAccess::feedbackGain (verb, i), 0.0f) << "a decay of 0 samples switches the feedback off";
}

TEST (BrumeVerb, SilenceInGivesSilenceOut)
{
    BrumeVerb verb (48000, 2);
    verb.setDecayMs (2123.0f);
    verb.wetLevel.setTarget (1.0f);
    verb.dryLevel.setTarget (1.0f);
    const auto out = run (verb, std::vector<float> (24000, 0.0f));
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ (out[i], 0.0f) << "sample " << i;
}

TEST (BrumeVerb, AnImpulseFirstArrivesAfterAbout3msThroughTheShortestLineAtWeight015)
{
    struct Case
    {
        uint32_t channels;
    };
    for (const auto& c : { Case { 1 }, Case { 2 } })
    {
        SCOPED_TRACE (c.channels);
        BrumeVerb verb (48000, c.channels);
        verb.setDecayMs (666.0f);
        verb.wetLevel.setTarget (1.0f);
        verb.dryLevel.setTarget (0.0f);

        std::vector<float> in (230, 0.0f);
        in[0] = 1.0f;
        std::vector<float> right = in;
        const auto left = run (verb, in, &right);

        size_t first = 0;
        while (first < left.size() && left[first] == 0.0f)
            ++first;
        EXPECT_GE (first, 142u) << "the impulse arrived before 3 ms";
        EXPECT_LE (first, 144u) << "the impulse arrived after 3 ms";

        float sum = 0.0f;
        for (float x : left)
            sum += x;
        // The read position near the end of the 15.8 s buffer is resolved to 1/16 sample in
        // single precision, so the two interpolation weights add up to 1 only within a few percent.
        EXPECT_NEAR (sum, 0.15f * ReverbTestAccess::feedbackGain (verb, 13), 0.03f * 0.15f) << "first arrival must carry weight 0.15 times the line gain";

        for (size_t i = 0; c.channels == 2 && i < left.size(); ++i)
            ASSERT_EQ (left[i], right[i]) << "line 13 reaches both sides equally, sample " << i;
    }
}

TEST (BrumeVerb, WetZeroDryOneGivesTheInputBackWhileTheNetworkRuns)
{
    BrumeVerb verb (44100, 2);
    verb.setDecayMs (1394.5f);
    verb.wetLevel.setTarget (0.0f);
    verb.dryLevel.setTarget (1.0f);

    std::vector<float> in (20000);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = std::sin (0.01f * static_cast<float> (i)) * 0.7f;
    std::vector<float> right = in;
    const auto left = run (verb, in, &right);
    for (size_t i = 0; i < in.size(); ++i)
    {
        ASSERT_EQ (left[i], in[i]) << "left sample " << i;
        ASSERT_EQ (right[i], in[i]) << "right sample " << i;
    }

    float stored = 0.0f;
    for (float x : ReverbTestAccess::line (verb, 13).buffer)
        stored = std::max (stored, std::abs (x));
    EXPECT_GT (stored, 0.1f) << "the network must keep running under a wet level of 0";
}

TEST (BrumeVerb, MonoWritesOnlyChannelZeroAndMatchesStereoLeftForEqualInputs)
{
    BrumeVerb mono (48000, 1), stereo (48000, 2);
    for (auto* verb : { &mono, &stereo })
    {
        verb->setDecayMs (1000.0f);
        verb->wetLevel.setTarget (1.0f);
        verb->dryLevel.setTarget (1.0f);
    }

    std::vector<float> in (6000, 0.0f);
    for (size_t i = 0; i < 200; ++i)
        in[i] = std::sin (0.2f * static_cast<float> (i));

    std::vector<float> sentinel (in.size(), 123.0f);
    std::vector<float> monoLeft = in;
    float* monoChannels[] = { monoLeft.data(), sentinel.data() };
    mono.process (static_cast<uint32_t> (in.size()), monoChannels);

    std::vector<float> right = in;
    const auto stereoLeft = run (stereo, in, &right);

    for (size_t i = 0; i < in.size(); ++i)
    {
        ASSERT_EQ (sentinel[i], 123.0f) << "mono must not touch a second channel";
        ASSERT_EQ (monoLeft[i], stereoLeft[i]) << "mono must equal stereo left with equal inputs, sample " << i;
    }
}

TEST (BrumeVerb, MeasuredTailFalls60dBInAboutTheDecayTimeSet)
{
    for (float decayMs : { 666.0f, 1394.5f, 2123.0f })
    {
        SCOPED_TRACE (decayMs);
        const uint32_t rate = 48000;
        BrumeVerb verb (rate, 2);
        verb.setDecayMs (decayMs);
        verb.wetLevel.setTarget (1.0f);
        verb.dryLevel.setTarget (0.0f);

        const auto total = static_cast<size_t> (rate * (decayMs / 1000.0f + 1.0f));
        std::vector<float> in (total, 0.0f);
        unsigned state = 1;
        for (size_t i = 0; i < rate / 20; ++i) // 50 ms of noise
        {
            state = state * 1664525u + 1013904223u;
            in[i] = static_cast<float> (state >> 8) / 16777216.0f - 0.5f;
        }
        const auto out = run (verb, in);

        // Energy in 20 ms windows after the burst and the longest line; fit the slope of the level in dB.
        const size_t window = rate / 50;
        std::vector<double> t, level;
        for (size_t start = rate / 2; start + window <= total; start += window)
        {
            double energy = 0.0;
            for (size_t i = start; i < start + window; ++i)
                energy += static_cast<double> (out[i]) * out[i];
            const double db = 10.0 * std::log10 (energy / static_cast<double> (window) + 1e-30);
            t.push_back (static_cast<double> (start) / rate);
            level.push_back (db);
        }

        double mt = 0, ml = 0;
        for (size_t i = 0; i < t.size(); ++i)
        {
            mt += t[i];
            ml += level[i];
        }
        mt /= static_cast<double> (t.size());
        ml /= static_cast<double> (t.size());
        double num = 0, den = 0;
        for (size_t i = 0; i < t.size(); ++i)
        {
            num += (t[i] - mt) * (level[i] - ml);
            den += (t[i] - mt) * (t[i] - mt);
        }
        const double slopeDbPerSecond = num / den;
        const double measuredMs = -60.0 / slopeDbPerSecond * 1000.0;
        EXPECT_NEAR (measuredMs, decayMs, 0.1 * decayMs) << "the tail does not fall 60 dB in the decay time set";
    }
}
