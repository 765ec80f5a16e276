#include "engine/BrumeVerb.h"

#include "engine/FloatBits.h"
#include "engine/InterpolatedRead.h"
#include "engine/PortableMath.h"
#include "engine/TimeConstants.h"
#include "engine/VectorUnits.h"

#include <algorithm>
#include <cmath>
#include <limits>

// clang-format off
const std::array<int32_t, 1000> firstPrimes {
    2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37, 41, 43, 47, 53,
    59, 61, 67, 71, 73, 79, 83, 89, 97, 101, 103, 107, 109, 113, 127, 131,
    137, 139, 149, 151, 157, 163, 167, 173, 179, 181, 191, 193, 197, 199, 211, 223,
    227, 229, 233, 239, 241, 251, 257, 263, 269, 271, 277, 281, 283, 293, 307, 311,
    313, 317, 331, 337, 347, 349, 353, 359, 367, 373, 379, 383, 389, 397, 401, 409,
    419, 421, 431, 433, 439, 443, 449, 457, 461, 463, 467, 479, 487, 491, 499, 503,
    509, 521, 523, 541, 547, 557, 563, 569, 571, 577, 587, 593, 599, 601, 607, 613,
    617, 619, 631, 641, 643, 647, 653, 659, 661, 673, 677, 683, 691, 701, 709, 719,
    727, 733, 739, 743, 751, 757, 761, 769, 773, 787, 797, 809, 811, 821, 823, 827,
    829, 839, 853, 857, 859, 863, 877, 881, 883, 887, 907, 911, 919, 929, 937, 941,
    947, 953, 967, 971, 977, 983, 991, 997, 1009, 1013, 1019, 1021, 1031, 1033, 1039, 1049,
    1051, 1061, 1063, 1069, 1087, 1091, 1093, 1097, 1103, 1109, 1117, 1123, 1129, 1151, 1153, 1163,
    1171, 1181, 1187, 1193, 1201, 1213, 1217, 1223, 1229, 1231, 1237, 1249, 1259, 1277, 1279, 1283,
    1289, 1291, 1297, 1301, 1303, 1307, 1319, 1321, 1327, 1361, 1367, 1373, 1381, 1399, 1409, 1423,
    1427, 1429, 1433, 1439, 1447, 1451, 1453, 1459, 1471, 1481, 1483, 1487, 1489, 1493, 1499, 1511,
    1523, 1531, 1543, 1549, 1553, 1559, 1567, 1571, 1579, 1583, 1597, 1601, 1607, 1609, 1613, 1619,
    1621, 1627, 1637, 1657, 1663, 1667, 1669, 1693, 1697, 1699, 1709, 1721, 1723, 1733, 1741, 1747,
    1753, 1759, 1777, 1783, 1787, 1789, 1801, 1811, 1823, 1831, 1847, 1861, 1867, 1871, 1873, 1877,
    1879, 1889, 1901, 1907, 1913, 1931, 1933, 1949, 1951, 1973, 1979, 1987, 1993, 1997, 1999, 2003,
    2011, 2017, 2027, 2029, 2039, 2053, 2063, 2069, 2081, 2083, 2087, 2089, 2099, 2111, 2113, 2129,
    2131, 2137, 2141, 2143, 2153, 2161, 2179, 2203, 2207, 2213, 2221, 2237, 2239, 2243, 2251, 2267,
    2269, 2273, 2281, 2287, 2293, 2297, 2309, 2311, 2333, 2339, 2341, 2347, 2351, 2357, 2371, 2377,
    2381, 2383, 2389, 2393, 2399, 2411, 2417, 2423, 2437, 2441, 2447, 2459, 2467, 2473, 2477, 2503,
    2521, 2531, 2539, 2543, 2549, 2551, 2557, 2579, 2591, 2593, 2609, 2617, 2621, 2633, 2647, 2657,
    2659, 2663, 2671, 2677, 2683, 2687, 2689, 2693, 2699, 2707, 2711, 2713, 2719, 2729, 2731, 2741,
    2749, 2753, 2767, 2777, 2789, 2791, 2797, 2801, 2803, 2819, 2833, 2837, 2843, 2851, 2857, 2861,
    2879, 2887, 2897, 2903, 2909, 2917, 2927, 2939, 2953, 2957, 2963, 2969, 2971, 2999, 3001, 3011,
    3019, 3023, 3037, 3041, 3049, 3061, 3067, 3079, 3083, 3089, 3109, 3119, 3121, 3137, 3163, 3167,
    3169, 3181, 3187, 3191, 3203, 3209, 3217, 3221, 3229, 3251, 3253, 3257, 3259, 3271, 3299, 3301,
    3307, 3313, 3319, 3323, 3329, 3331, 3343, 3347, 3359, 3361, 3371, 3373, 3389, 3391, 3407, 3413,
    3433, 3449, 3457, 3461, 3463, 3467, 3469, 3491, 3499, 3511, 3517, 3527, 3529, 3533, 3539, 3541,
    3547, 3557, 3559, 3571, 3581, 3583, 3593, 3607, 3613, 3617, 3623, 3631, 3637, 3643, 3659, 3671,
    3673, 3677, 3691, 3697, 3701, 3709, 3719, 3727, 3733, 3739, 3761, 3767, 3769, 3779, 3793, 3797,
    3803, 3821, 3823, 3833, 3847, 3851, 3853, 3863, 3877, 3881, 3889, 3907, 3911, 3917, 3919, 3923,
    3929, 3931, 3943, 3947, 3967, 3989, 4001, 4003, 4007, 4013, 4019, 4021, 4027, 4049, 4051, 4057,
    4073, 4079, 4091, 4093, 4099, 4111, 4127, 4129, 4133, 4139, 4153, 4157, 4159, 4177, 4201, 4211,
    4217, 4219, 4229, 4231, 4241, 4243, 4253, 4259, 4261, 4271, 4273, 4283, 4289, 4297, 4327, 4337,
    4339, 4349, 4357, 4363, 4373, 4391, 4397, 4409, 4421, 4423, 4441, 4447, 4451, 4457, 4463, 4481,
    4483, 4493, 4507, 4513, 4517, 4519, 4523, 4547, 4549, 4561, 4567, 4583, 4591, 4597, 4603, 4621,
    4637, 4639, 4643, 4649, 4651, 4657, 4663, 4673, 4679, 4691, 4703, 4721, 4723, 4729, 4733, 4751,
    4759, 4783, 4787, 4789, 4793, 4799, 4801, 4813, 4817, 4831, 4861, 4871, 4877, 4889, 4903, 4909,
    4919, 4931, 4933, 4937, 4943, 4951, 4957, 4967, 4969, 4973, 4987, 4993, 4999, 5003, 5009, 5011,
    5021, 5023, 5039, 5051, 5059, 5077, 5081, 5087, 5099, 5101, 5107, 5113, 5119, 5147, 5153, 5167,
    5171, 5179, 5189, 5197, 5209, 5227, 5231, 5233, 5237, 5261, 5273, 5279, 5281, 5297, 5303, 5309,
    5323, 5333, 5347, 5351, 5381, 5387, 5393, 5399, 5407, 5413, 5417, 5419, 5431, 5437, 5441, 5443,
    5449, 5471, 5477, 5479, 5483, 5501, 5503, 5507, 5519, 5521, 5527, 5531, 5557, 5563, 5569, 5573,
    5581, 5591, 5623, 5639, 5641, 5647, 5651, 5653, 5657, 5659, 5669, 5683, 5689, 5693, 5701, 5711,
    5717, 5737, 5741, 5743, 5749, 5779, 5783, 5791, 5801, 5807, 5813, 5821, 5827, 5839, 5843, 5849,
    5851, 5857, 5861, 5867, 5869, 5879, 5881, 5897, 5903, 5923, 5927, 5939, 5953, 5981, 5987, 6007,
    6011, 6029, 6037, 6043, 6047, 6053, 6067, 6073, 6079, 6089, 6091, 6101, 6113, 6121, 6131, 6133,
    6143, 6151, 6163, 6173, 6197, 6199, 6203, 6211, 6217, 6221, 6229, 6247, 6257, 6263, 6269, 6271,
    6277, 6287, 6299, 6301, 6311, 6317, 6323, 6329, 6337, 6343, 6353, 6359, 6361, 6367, 6373, 6379,
    6389, 6397, 6421, 6427, 6449, 6451, 6469, 6473, 6481, 6491, 6521, 6529, 6547, 6551, 6553, 6563,
    6569, 6571, 6577, 6581, 6599, 6607, 6619, 6637, 6653, 6659, 6661, 6673, 6679, 6689, 6691, 6701,
    6703, 6709, 6719, 6733, 6737, 6761, 6763, 6779, 6781, 6791, 6793, 6803, 6823, 6827, 6829, 6833,
    6841, 6857, 6863, 6869, 6871, 6883, 6899, 6907, 6911, 6917, 6947, 6949, 6959, 6961, 6967, 6971,
    6977, 6983, 6991, 6997, 7001, 7013, 7019, 7027, 7039, 7043, 7057, 7069, 7079, 7103, 7109, 7121,
    7127, 7129, 7151, 7159, 7177, 7187, 7193, 7207, 7211, 7213, 7219, 7229, 7237, 7243, 7247, 7253,
    7283, 7297, 7307, 7309, 7321, 7331, 7333, 7349, 7351, 7369, 7393, 7411, 7417, 7433, 7451, 7457,
    7459, 7477, 7481, 7487, 7489, 7499, 7507, 7517, 7523, 7529, 7537, 7541, 7547, 7549, 7559, 7561,
    7573, 7577, 7583, 7589, 7591, 7603, 7607, 7621, 7639, 7643, 7649, 7669, 7673, 7681, 7687, 7691,
    7699, 7703, 7717, 7723, 7727, 7741, 7753, 7757, 7759, 7789, 7793, 7817, 7823, 7829, 7841, 7853,
    7867, 7873, 7877, 7879, 7883, 7901, 7907, 7919,
};
// clang-format on

namespace
{
using Lines = std::array<std::unique_ptr<ModulatedDelay>, BrumeVerb::numLines>;

/** Output weights of lines 3 to 15, which reach both sides alike (lines 0 and 2 have 0.35, line 1 only the right side). */
constexpr float sharedWeights[] = { 0.35f, 0.25f, 0.15f, 0.0625f, 0.0625f, 0.25f, 0.25f, 0.35f, 0.35f, 0.25f, 0.15f, 0.0625f, 0.0625f };

/**
    The output taps of one sample, from the values read (the ones that enter the matrix): line 0
    reaches only the left side, line 1 only the right (c1 is its weight, 0 in mono), lines 2 to
    15 both sides with equal weight.
*/
LARKSPIRE_INLINE void tapOutputs (const std::array<float, 16>& v, float c1, float& outL, float& outR) noexcept
{
    const float shared2 = 0.35f * v[2];
    outL = 0.35f * v[0] + shared2;
    outR = c1 * v[1] + shared2;
    for (size_t j = 3; j < 16; ++j)
    {
        const float term = sharedWeights[j - 3] * v[j];
        outL += term;
        outR += term;
    }
}

/** The samples the lines take, from the matrix output: line 0 the left input, line 1 the right (the left again in mono), the rest their mean. */
LARKSPIRE_INLINE void lineInputs (const std::array<float, 16>& fb, float inL, float inR, std::array<float, 16>& x) noexcept
{
    x[0] = fb[0] + inL;
    x[1] = fb[1] + inR;
    const float mid = (inL + inR) * 0.5f;
    for (size_t j = 2; j < 16; ++j)
        x[j] = mid + fb[j];
}
} // namespace

BrumeVerb::BrumeVerb (uint32_t rate, uint32_t channelCount)
    : sampleRate (rate),
      numChannels (channelCount),
      maxDelay (static_cast<int32_t> (static_cast<float> (rate) * 7919.0f / 1000.0f)),
      decayMsSet (std::numeric_limits<float>::quiet_NaN())
{
    for (size_t i = 0; i < static_cast<size_t> (numLines); ++i)
    {
        const auto prime = firstPrimes[static_cast<size_t> (primeIndices[i])];
        delaySamples[i] = static_cast<float> (prime) * static_cast<float> (sampleRate) / 1000.0f;
        const auto delay = static_cast<int> (delaySamples[i]);

        // With a depth of 0.002 a line reads between 0.998 and 1 times its delay behind its write
        // position, so a ring just longer than the delay holds everything it will read.
        auto line = std::make_unique<ModulatedDelay> (static_cast<int> (sampleRate), maxDelay, delay);
        line->setDelay (delay);
        line->setRate (1.1f);
        line->setDepth (0.002f);
        line->offsetIsModulationOnly = false;
        lines[i] = std::move (line);
    }

    const auto levelSamples = samplesInDoublePrecision (static_cast<double> (sampleRate), 0.25f);
    wetLevel.setCoefficient (levelSamples);
    dryLevel.setCoefficient (levelSamples);
}

void BrumeVerb::setDecayMs (float ms) noexcept
{
    // The gains depend on nothing else, so an unchanged decay (the usual case, once per block) costs nothing.
    if (bitsOf (ms) == bitsOf (decayMsSet))
        return;
    decayMsSet = ms;

    const float samples = static_cast<float> (sampleRate) * (ms / 1000.0f);
    const auto n = samples >= 0.0f && samples < 4294967296.0f ? static_cast<uint32_t> (samples) : 0u;

    // Each pass through line i costs -60 dB x delaySamples[i] / n. n = 0 gives gains of 0.
    for (size_t i = 0; i < static_cast<size_t> (numLines); ++i)
        feedbackGains[i] = portablePow10 (-3.0f * delaySamples[i] / static_cast<float> (n));
}

void BrumeVerb::process (uint32_t numSamples, float** channels) noexcept
{
    float* left = channels[0];
    float* right = numChannels >= 2 ? channels[1] : nullptr;
    const auto total = static_cast<int> (numSamples);
    if (chunkLimitStale)
    {
        chunkLimit = longestChunk();
        chunkLimitStale = false;
    }
    const int limit = chunkLimit;

    for (int done = 0; done < total;)
    {
        // A chunk ends where the write position wraps, so each line's writes are one run of logical
        // positions (ModulatedDelay::writeRun). Its reads would not need it: every read lies at
        // least n + 2 samples behind its write, in the slot map's current or previous pass.
        const int n = limit < 1 ? total - done : std::min ({ limit, total - done, lines[0]->bufferLength - lines[0]->writePos });
        float* chunkLeft = left + done;
        float* chunkRight = right != nullptr ? right + done : nullptr;
        if (limit < 1 || ! runChunk (n, chunkLeft, chunkRight))
        {
            runSampleBySample (n, chunkLeft, chunkRight);
            samplesRunOneByOne += static_cast<uint64_t> (n);
            // The lines' smoothers may have ended a glide meanwhile: decide again at the next call.
            chunkLimitStale = true;
        }
        done += n;
    }
}

bool BrumeVerb::linesShareTheirOscillator() const noexcept
{
    const auto& first = *lines[0];
    for (const auto& line : lines)
    {
        if (! line->feedbackIsInert() || line->offsetIsModulationOnly || ! line->oscillatorMatches (first, false)
            || ! line->delay.isAtRest() || ! (line->delay.current >= 0.0f) || ! line->depth.isAtRest()
            || bitsOf (line->depth.current) != bitsOf (first.depth.current) || line->writePos != first.writePos
            || line->bufferLength != first.bufferLength)
            return false;
    }
    return true;
}

int BrumeVerb::longestChunk() const noexcept
{
    // A chunk must be shorter than every read distance (delay x (1 - depth x oscillator)), with
    // room for the interpolation's second slot; each chunk checks its exact distances again.
    // 0 when the lines cannot run in chunks at all.
    const float depthNow = lines[0]->depth.current;
    if (! (depthNow >= 0.0f && depthNow <= 0.25f && linesShareTheirOscillator()))
        return 0;

    double shortest = static_cast<double> (lines[0]->delay.current);
    for (const auto& line : lines)
        shortest = std::min (shortest, static_cast<double> (line->delay.current));
    shortest *= 1.0 - 2.0 * static_cast<double> (depthNow);
    return std::min (maxChunk, static_cast<int> (shortest) - 3);
}

void BrumeVerb::runSampleBySample (int n, float* left, float* right) noexcept
{
    const bool stereo = right != nullptr;
    const float c1 = stereo ? 0.35f : 0.0f;
    std::array<float, numLines> d, x;

    for (int i = 0; i < n; ++i)
    {
        for (size_t j = 0; j < static_cast<size_t> (numLines); ++j)
            d[j] = lines[j]->readInterpolated() * feedbackGains[j];

        const auto fb = hadamard16 (d);

        const float inL = left[i];
        const float inR = stereo ? right[i] : inL;
        lineInputs (fb, inL, inR, x);
        for (size_t j = 0; j < static_cast<size_t> (numLines); ++j)
            lines[j]->processSample (x[j]);

        float outL, outR;
        tapOutputs (d, c1, outL, outR);

        const float dry = dryLevel.next();
        const float wet = wetLevel.next();

        left[i] = dry * left[i] + wet * outL;
        if (stereo)
            right[i] = dry * right[i] + wet * outR;
    }
}

//==============================================================================
// One chunk: the steps of runSampleBySample, each as a loop over the chunk.

namespace
{
/** Per-sample work areas of one line's reads in a chunk. */
struct ReadScratch
{
    std::array<float, BrumeVerb::maxChunk> fraction;
    std::array<int32_t, BrumeVerb::maxChunk> slot0, slot1;
};

/**
    The shared oscillator over a chunk, run on the first line: mod[t] = depth x the oscillator's
    value at sample t, and the extremes of mod. `values` holds maxChunk + 1 floats: mod starts
    at its second, so that previous[t] = mod[t - 1]; previous[0] is left as it is, the last
    chunk's last modulation (ChunkDistances). A chunk that cannot run gives the first line back
    the oscillator state of another line, which has not moved.
*/
struct ChunkModulation
{
    LARKSPIRE_INLINE ChunkModulation (ModulatedDelay& first, int n, float* values) noexcept
        : previous (values), mod (values + 1)
    {
        float* m = values + 1;
        first.renderOscillator (m, n);
        lastLfo = m[n - 1];
        const float p = first.depth.current;
        float sum = 0.0f;
        lowest = ModulatedDelay::modulationOf (p, m[0]);
        highest = lowest;
        for (int t = 0; t < n; ++t)
        {
            m[t] = ModulatedDelay::modulationOf (p, m[t]);
            lowest = std::min (lowest, m[t]);
            highest = std::max (highest, m[t]);
            sum += m[t] * 0.0f; // NaN once any value is NaN or infinite
        }
        finite = sum == 0.0f;
    }

    /** The read distance of a reverb line (offsetIsModulationOnly clear) with delay d at modulation m. */
    LARKSPIRE_INLINE static float distance (float d, float m) noexcept { return ModulatedDelay::readDistance (d, m, false); }

    const float* previous;
    const float* mod;
    float lastLfo; ///< the oscillator's value at the chunk's last sample
    float lowest, highest;
    bool finite;
};

/** The nearest and farthest read distances of a line over the chunk (rounding is monotonic, so the extremes of mod give them). */
struct DistanceRange
{
    LARKSPIRE_INLINE DistanceRange (const ModulatedDelay& line, const ChunkModulation& m) noexcept
        : nearest (std::min (line.readOffset, ChunkModulation::distance (line.delay.current, m.highest))),
          farthest (std::max (line.readOffset, ChunkModulation::distance (line.delay.current, m.lowest)))
    {
    }

    const float nearest, farthest;
};

/**
    A line's read distances over a chunk: sample t reads where the previous sample left the
    line, at the distance of modulation previous[t], but for sample 0, which reads at the line's
    readOffset. After a chunk that is the distance of the chunk's last modulation, which
    previous[0] holds then (firstFollows): so the loops over the chunk take every sample's
    distance alike, and a first sample that does not follow is read again.
*/
struct ChunkDistances
{
    LARKSPIRE_INLINE ChunkDistances (const ModulatedDelay& line, const ChunkModulation& m) noexcept
        : previous (m.previous), delay (line.delay.current), first (line.readOffset), firstFollows (bitsOf (ChunkModulation::distance (delay, previous[0])) == bitsOf (first))
    {
    }

    /** Sample t's distance for t >= 1, and for t = 0 where firstFollows. */
    LARKSPIRE_INLINE float at (int t) const noexcept { return ChunkModulation::distance (delay, previous[t]); }

    /** Sample t's distance. */
    LARKSPIRE_INLINE float exactAt (int t) const noexcept { return t == 0 ? first : at (t); }

    const float* previous;
    const float delay, first;
    const bool firstFollows;
};

/** values[t] = the line's value at its distance t behind w0 + t, times gain, for t from t0 to t1 - 1, slot by slot. */
LARKSPIRE_INLINE void readSlotBySlot (const ModulatedDelay& line, const ChunkDistances& distances, int32_t w0, int t0, int t1, float gain, float* values, ReadScratch& scratch) noexcept
{
    const float* data = line.buffer.data();
    const int32_t length = line.bufferLength;
    const SlotMap map = line.slotMap();
    float* fraction = scratch.fraction.data();
    int32_t* slot0 = scratch.slot0.data();
    int32_t* slot1 = scratch.slot1.data();

    for (int t = t0; t < t1; ++t)
    {
        const int32_t w = w0 + t;
        const auto p = slotsAt (wrappedPositionBehind (w, distances.exactAt (t), length), length);
        fraction[t] = p.frac;
        slot0[t] = map.slotOf (p.i0, w);
        slot1[t] = map.slotOf (p.i1, w);
    }

    for (int t = t0; t < t1; ++t)
        values[t] = interpolate (data[slot0[t]], data[slot1[t]], fraction[t]) * gain;
}

/**
    readSlotBySlot for t from t0 to t1 - 1 where run[t + k] holds the slot of logical position
    low + t + k for k from 0 to 2 (all in the pass of low). Over a chunk the read position moves
    on by one sample per sample give or take a fraction (the modulation is slow), so sample t's
    first slot is low + t or the one after, and its second slot the next one: the values come
    from three contiguous runs of memory instead of one load per slot. False (values undefined)
    where a first slot or the step to the second is anything else: a read beyond the runs, or
    in another pass. With inPass every read lies in the current pass (at or after logical
    position 0), so its position needs no wrap. Without stepsMayJump every second slot is known
    to follow the first (readLine), and the loop does not look. (values never overlap the
    line's memory: the __restrict spares the loop a check for that.)
*/
template <bool inPass, bool stepsMayJump>
LARKSPIRE_INLINE bool readRuns (const ChunkDistances& distances, int32_t w0, int32_t length, int32_t low, const float* __restrict run, int t0, int t1, float gain, float* __restrict values) noexcept
{
    uint32_t unreadable = 0;
    for (int t = t0; t < t1; ++t)
    {
        const float r = inPass ? positionBehind (w0 + t, distances.at (t)) : wrappedPositionBehind (w0 + t, distances.at (t), length);
        const auto p = slotsAt (r);
        const int32_t later = p.i0 - t - low; // 0 or 1 where the runs hold the slots
        unreadable |= (static_cast<uint32_t> (later) & ~1u) | (stepsMayJump ? static_cast<uint32_t> (p.i1 - p.i0) ^ 1u : 0u);
        const bool ahead = later != 0;
        const float y0 = selectFloat (ahead, run[t + 1], run[t]);
        const float y1 = selectFloat (ahead, run[t + 2], run[t + 1]);
        values[t] = interpolate (y0, y1, p.frac) * gain;
    }
    return unreadable == 0;
}

/**
    values[t] = the line's value at its distance t behind w0 + t, times gain, for the chunk's n
    samples, whose distances lie in [n + 2, ringSize - 2] (Chunk::readLines) and in [nearest, farthest].
    The lowest first slot less t lies at sample 0's or one before (at the farthest distance):
    from there, readRuns reads the samples whose runs stay before the memory's end, and those
    whose runs start after it from the memory's start on; the two or so that straddle the end,
    and any range readRuns cannot read, are read slot by slot. (With those distances, a read in
    the previous pass stays there over the chunk unless the logical buffer's wrap comes between,
    which readRuns finds.)
*/
template <bool inPass>
LARKSPIRE_INLINE void readLine (const ModulatedDelay& line, const ChunkDistances& distances, float nearest, float farthest, int32_t w0, int n, float gain, float* values, ReadScratch& scratch) noexcept
{
    const int32_t length = line.bufferLength;
    const int32_t ring = line.ringSize();
    auto position = [w0, length] (float distance)
    { return slotsAt (inPass ? positionBehind (w0, distance) : wrappedPositionBehind (w0, distance, length)).i0; };
    const int32_t first0 = position (distances.first);
    const int32_t farthest0 = position (farthest);
    const int32_t low = farthest0 == first0 - 1 ? first0 - 1 : first0;
    int32_t base = (inPass ? line.slotMap().slotInPass (first0) : line.slotOf (first0, w0)) + (low - first0);
    base += base < 0 ? ring : 0;

    const float* data = line.buffer.data();
    const int beforeTheEnd = std::clamp (ring - 2 - base, 0, n);
    const int afterTheEnd = std::clamp (ring - base, 0, n);
    // A position r's second slot lies two on only where r + 1 rounds up to a power of two, one
    // in (r, r + 1]. In the current pass the chunk's positions lie in [lo, hi] (a sample's margin
    // each side covers their rounding), so where no power of two lies in (lo, hi + 1] (nearly
    // always) none of them does.
    const int32_t lo = farthest0 - 1;
    const int32_t hi = slotsAt (positionBehind (w0 + n, nearest)).i0 + 1;
    const bool stepsMayJump = ! inPass || lo < 1 || (lo ^ (hi + 1)) > lo;
    auto runs = [&] (const float* run, int t0, int t1)
    {
        return stepsMayJump ? readRuns<inPass, true> (distances, w0, length, low, run, t0, t1, gain, values)
                            : readRuns<inPass, false> (distances, w0, length, low, run, t0, t1, gain, values);
    };

    if (! runs (data + base, 0, beforeTheEnd))
        readSlotBySlot (line, distances, w0, 0, beforeTheEnd, gain, values, scratch);
    readSlotBySlot (line, distances, w0, beforeTheEnd, afterTheEnd, gain, values, scratch);
    if (afterTheEnd < n && ! runs (data + base - ring, afterTheEnd, n))
        readSlotBySlot (line, distances, w0, afterTheEnd, n, gain, values, scratch);
    if (! distances.firstFollows)
        readSlotBySlot (line, distances, w0, 0, 1, gain, values, scratch);
}
} // namespace

/**
    One chunk of the reverb, n <= maxChunk samples whose writes stay within the logical buffer,
    in place. Each step is a loop over the chunk and does for every sample what
    runSampleBySample does: read the lines, taps and matrix, write the lines; then the lines'
    state moves on and the levels mix the outputs in.
*/
struct BrumeVerb::Chunk
{
    /** The chunk; false (and nothing changed) where its reads would not fit. The kernel of runChunk. */
    LARKSPIRE_INLINE static bool run (BrumeVerb& verb, int n, float* left, float* right) noexcept
    {
        auto& work = verb.work;
        jassert (verb.lines[0]->writePos + n <= verb.lines[0]->bufferLength);

        ChunkModulation modulation (*verb.lines[0], n, work.modulation.data());
        if (! readLines (verb.lines, verb.feedbackGains, n, modulation, work))
        {
            // The lines share their oscillator, so line 1 still holds the first line's state before it ran.
            verb.lines[0]->copyOscillatorFrom (*verb.lines[1], false);
            return false;
        }

        const bool zerosToAdd = tapsAndMatrix (work, n, left, right);
        writeLines (verb.lines, work, n, modulation, zerosToAdd);
        mix (verb.dryLevel, verb.wetLevel, work, n, left, right);
        work.modulation[0] = modulation.mod[n - 1]; // the next chunk's previous[0]
        return true;
    }

    /**
        Read lines: each line's values over the chunk, times its feedback gain, into lineValues;
        false (lineValues undefined, nothing else changed) where a read would not fit: every
        read must land on samples written before the chunk, within the line's memory.
    */
    LARKSPIRE_INLINE static bool readLines (const Lines& lines, const std::array<float, numLines>& gains, int n, const ChunkModulation& m, ChunkWork& work) noexcept
    {
        if (! m.finite)
            return false;
        ReadScratch scratch;
        const int32_t w0 = lines[0]->writePos;
        for (size_t j = 0; j < lines.size(); ++j)
        {
            const auto& line = *lines[j];
            const DistanceRange range (line, m);
            if (! (range.nearest >= static_cast<float> (n + 2) && range.farthest + 2.0f <= static_cast<float> (line.ringSize())
                   && range.farthest <= static_cast<float> (line.bufferLength)))
                return false;

            float* values = work.lineValues[j].data();
            const ChunkDistances distances (line, m);
            if (range.farthest <= static_cast<float> (w0))
                readLine<true> (line, distances, range.nearest, range.farthest, w0, n, gains[j], values, scratch);
            else
                readLine<false> (line, distances, range.nearest, range.farthest, w0, n, gains[j], values, scratch);
        }
        return true;
    }

    /**
        Taps and matrix, sample by sample: the outputs from the values read, then the matrix and
        the samples the lines take, which replace the values in lineValues. True when one of them
        needs the feedback path's zero (addFeedbackZeros).
    */
    LARKSPIRE_INLINE static bool tapsAndMatrix (ChunkWork& work, int n, const float* left, const float* right) noexcept
    {
        const float c1 = right != nullptr ? 0.35f : 0.0f;
        const float* inRight = right != nullptr ? right : left;
        uint32_t zerosToAdd = 0;
        for (int t = 0; t < n; ++t)
        {
            const auto i = static_cast<size_t> (t);
            std::array<float, numLines> d, x;
            for (size_t j = 0; j < static_cast<size_t> (numLines); ++j)
                d[j] = work.lineValues[j][i];

            tapOutputs (d, c1, work.outLeft[i], work.outRight[i]);

            const auto fb = hadamard16 (d);
            const float inL = left[t];
            const float inR = inRight[t];
            lineInputs (fb, inL, inR, x);

            for (size_t j = 0; j < static_cast<size_t> (numLines); ++j)
            {
                work.lineValues[j][i] = x[j];
                zerosToAdd |= zeroCanChange (x[j]) ? 1u : 0u;
            }
        }
        return zerosToAdd != 0;
    }

    /**
        True for a sample of the chunk that the feedback path's zero can change. The chunk's
        samples are results of its own arithmetic, never subnormal under flush-to-zero (as the
        block routine runs), and a subnormal is written unchanged where subnormals are not
        treated as zero; so of ModulatedDelay::zeroCanChangeBits only the -0 is left.
    */
    LARKSPIRE_INLINE static bool zeroCanChange (float x) noexcept { return bitsOf (x) == 0x80000000u; }

    /**
        processSample adds the inert feedback path's zero to every sample it writes; the chunk
        writes its samples as they are, which differs only where zeroCanChange holds. Those
        samples get the zero added here, its sign taken from the line's output just before them.
    */
    LARKSPIRE_INLINE static void addFeedbackZeros (const ModulatedDelay& line, int n, const ChunkModulation& m, float* x) noexcept
    {
        const int32_t w0 = line.writePos;
        const float d = line.delay.current;
        for (int t = 0; t < n; ++t)
        {
            if (zeroCanChange (x[t]))
            {
                const float previous = t == 0 ? line.lastOutput : line.readAt (w0 + t - 1, ChunkModulation::distance (d, m.mod[t - 1]));
                x[t] = ModulatedDelay::writtenWithInertFeedback (x[t], previous);
            }
        }
    }

    /**
        Write lines: each line's samples of the chunk into its memory, then the line moves on to
        the state processSample leaves after the chunk's last sample (its last read lies at least
        n + 2 samples back, before the samples just written).
    */
    LARKSPIRE_INLINE static void writeLines (Lines& lines, ChunkWork& work, int n, const ChunkModulation& m, bool zerosToAdd) noexcept
    {
        const auto& first = *lines[0];
        for (size_t j = 0; j < lines.size(); ++j)
        {
            auto& line = *lines[j];
            float* x = work.lineValues[j].data();
            if (zerosToAdd)
                addFeedbackZeros (line, n, m, x);
            line.writeRun (x, n);
            line.endRun (n, m.lastLfo, first);
        }
    }

    /** Mix: dry level x input + wet level x output, in place (left and right still hold the input). */
    LARKSPIRE_INLINE static void mix (OnePoleSmoother& dryLevel, OnePoleSmoother& wetLevel, const ChunkWork& work, int n, float* left, float* right) noexcept
    {
        const float* outLeft = work.outLeft.data();
        const float* outRight = work.outRight.data();
        if (right == nullptr)
        {
            OnePoleSmoother::forEachNext (dryLevel, wetLevel, n, [left, outLeft] (int t, float dry, float wet)
                                          { left[t] = dry * left[t] + wet * outLeft[t]; });
            return;
        }
        OnePoleSmoother::forEachNext (dryLevel, wetLevel, n, [left, right, outLeft, outRight] (int t, float dry, float wet)
                                      {
                                          left[t] = dry * left[t] + wet * outLeft[t];
                                          right[t] = dry * right[t] + wet * outRight[t]; });
    }
};

bool BrumeVerb::runChunk (int n, float* left, float* right) noexcept
{
    return VectorUnits::run<Chunk::run> (*this, n, left, right);
}
