// portableSin and portablePow10 return the float nearest the true value for every float of
// the ranges the engine passes them, and the block sine gives the scalar sine's bits.
//
// Where the build has an independent reference (LARKSPIRE_MATH_REFERENCE: glibc on x86-64,
// with 80-bit long double and GCC's __float128 from libquadmath), every result is compared
// with the nearest float to the true value, found in this order:
//   1. Tiny arguments, by a bound. For 0 < |x| < 2^-12, |x - sin x| < |x|^3 / 6 < |x| 2^-25,
//      less than half the gap between x and the next float toward zero, so the nearest
//      float is x. For -2^-27 <= y <= 0, 0 <= 1 - 10^y < |y| ln 10 < 2^-25, half the gap
//      below 1, so the nearest float is 1.
//   2. The C library's double sin (x), and exp (y ln 10), relied on to be within 2^-40 of the
//      true value (relative: thousands of times the few double ulps, about 2^-51, that
//      glibc's manual gives for them; for |y| <= 46 the rounding of y ln 10 adds at most
//      106 x 2^-53 < 2^-46). Where every value that close rounds to the same float, that
//      float is the answer.
//   3. Else sinl and exp10l (80-bit long double), relied on to be within 2^-56 (a few ulps
//      of the 64-bit significand would be about 2^-62).
//   4. Else libquadmath's sinq and powq, relied on to be within 2^-100 (a few ulps of the
//      113-bit significand would be about 2^-111); a result that even these cannot settle
//      fails the test.
// Every result is also hashed. Where no reference exists (the Windows build under Wine) the
// hash alone shows that the functions still give the results proven on Linux. If the
// functions change on purpose, the Linux run prints the new hashes.
#include "engine/PortableMath.h"
#include "EachVectorUnit.h"
#include "ResultHash.h"
#include "engine/FloatBits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iomanip>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#if LARKSPIRE_MATH_REFERENCE
#include <quadmath.h>
#endif

namespace
{
/** Hash of portableSin over the bit patterns of [0, sinVerifiedMax], as sweep() forms it. */
constexpr uint64_t sinHash = 0xdfa4baed6d309640;

/** Hash of portablePow10 over the bit patterns of [-0, pow10VerifiedMin] (ascending bits, so descending y), as sweep() forms it. */
constexpr uint64_t pow10Hash = 0x660ef08e8eec19f3;

std::string hex (uint64_t v)
{
    std::ostringstream s;
    s << "0x" << std::hex << std::setw (16) << std::setfill ('0') << v;
    return s.str();
}

/** How often the reference needed its later steps. */
struct Tally
{
    uint64_t longDouble = 0, quad = 0, undecided = 0;

    void add (const Tally& other)
    {
        longDouble += other.longDouble;
        quad += other.quad;
        undecided += other.undecided;
    }
};

#if LARKSPIRE_MATH_REFERENCE
__extension__ typedef __float128 Quad;

/**
    The float nearest the true value, given v within relativeError of it: true (and the float
    in nearest) when every value within twice that distance of v rounds to the same float.
    Twice, so that the rounding of the bounds themselves cannot matter.
*/
template <typename Real>
bool settle (Real v, Real relativeError, float& nearest)
{
    const Real spread = (v < 0 ? -v : v) * (relativeError + relativeError);
    const auto low = static_cast<float> (v - spread);
    const auto high = static_cast<float> (v + spread);
    nearest = low;
    return bitsOf (low) == bitsOf (high);
}

float referenceSin (float x, Tally& tally)
{
    if (std::abs (x) < 0x1p-12f)
        return x;
    float nearest = 0.0f;
    if (settle (std::sin (static_cast<double> (x)), 0x1p-40, nearest))
        return nearest;
    ++tally.longDouble;
    if (settle (std::sin (static_cast<long double> (x)), 0x1p-56L, nearest))
        return nearest;
    ++tally.quad;
    if (settle (sinq (static_cast<Quad> (x)), static_cast<Quad> (0x1p-100), nearest))
        return nearest;
    ++tally.undecided;
    return nearest;
}

/** ln 10, the nearest double. */
constexpr double ln10 = 0x1.26bb1bbb55516p+1;

float referencePow10 (float y, Tally& tally)
{
    if (y >= -0x1p-27f && y <= 0.0f)
        return 1.0f;
    float nearest = 0.0f;
    if (settle (std::exp (static_cast<double> (y) * ln10), 0x1p-40, nearest))
        return nearest;
    ++tally.longDouble;
    if (settle (exp10l (static_cast<long double> (y)), 0x1p-56L, nearest))
        return nearest;
    ++tally.quad;
    if (settle (powq (10, static_cast<Quad> (y)), static_cast<Quad> (0x1p-100), nearest))
        return nearest;
    ++tally.undecided;
    return nearest;
}
#endif

constexpr bool haveReference = LARKSPIRE_MATH_REFERENCE != 0;

/** What a sweep found: the hash of our results, and where they differ from the reference. */
struct Sweep
{
    uint64_t hash = fnvOffset;
    uint64_t mismatches = 0;
    std::vector<float> firstMismatches; ///< the smallest mismatching bit patterns, at most five
    Tally tally;
};

using BlockFunction = void (*) (const float*, float*, int);

/**
    Runs `ours` on every float whose bit pattern lies in [first, last] (bit patterns taken
    `stride` apart), on worker threads, and, unless reference is nullptr, counts the results
    whose bits differ from the reference's (a template argument, so the calls are direct).

    The hash is FNV-1a (64-bit, one step per 32-bit result) in four lanes, each taking every
    fourth result of a piece of 1024 (the lanes do not wait for each other), over each block
    of 2^20 arguments; then FNV-1a over the lanes, and over the blocks in order, so it does
    not depend on the number of workers.
*/
template <typename Reference>
Sweep sweep (uint32_t first, uint32_t last, BlockFunction ours, Reference reference, uint32_t stride = 1)
{
    constexpr uint64_t blockSize = uint64_t { 1 } << 20;
    constexpr int pieceSize = 1024;
    const uint64_t count = (uint64_t { last } - first) / stride + 1;
    const uint64_t numBlocks = (count + blockSize - 1) / blockSize;
    std::vector<Sweep> blocks (static_cast<size_t> (numBlocks));
    std::atomic<uint64_t> nextBlock { 0 };

    auto work = [&]
    {
        std::array<float, pieceSize> x, y;
        for (uint64_t b = nextBlock++; b < numBlocks; b = nextBlock++)
        {
            Sweep& block = blocks[static_cast<size_t> (b)];
            std::array<uint64_t, 4> lanes { fnvOffset, fnvOffset, fnvOffset, fnvOffset };
            const uint64_t end = std::min (count, (b + 1) * blockSize);
            for (uint64_t start = b * blockSize; start < end; start += pieceSize)
            {
                const int n = static_cast<int> (std::min<uint64_t> (pieceSize, end - start));
                for (int i = 0; i < n; ++i)
                    x[static_cast<size_t> (i)] = floatWithBits (static_cast<uint32_t> (first + (start + static_cast<uint64_t> (i)) * stride));
                ours (x.data(), y.data(), n);

                const auto numResults = static_cast<size_t> (n);
                size_t i = 0;
                for (; i + 4 <= numResults; i += 4)
                    for (size_t lane = 0; lane < 4; ++lane)
                        lanes[lane] = fnvStep (lanes[lane], bitsOf (y[i + lane]));
                for (; i < numResults; ++i)
                    lanes[0] = fnvStep (lanes[0], bitsOf (y[i]));

                if constexpr (! std::is_same_v<Reference, std::nullptr_t>)
                    for (i = 0; i < numResults; ++i)
                        if (bitsOf (y[i]) != bitsOf (reference (x[i], block.tally)))
                            if (block.mismatches++ < 5)
                                block.firstMismatches.push_back (x[i]);
            }
            for (uint64_t lane : lanes)
                block.hash = fnvStep (block.hash, lane);
        }
    };

    const unsigned numWorkers = std::clamp (std::thread::hardware_concurrency(), 2u, 16u);
    std::vector<std::thread> workers;
    for (unsigned w = 0; w < numWorkers; ++w)
        workers.emplace_back (work);
    for (auto& w : workers)
        w.join();

    Sweep total;
    for (const auto& block : blocks)
    {
        total.hash = fnvStep (total.hash, block.hash);
        total.mismatches += block.mismatches;
        total.tally.add (block.tally);
        for (float x : block.firstMismatches)
            if (total.firstMismatches.size() < 5)
                total.firstMismatches.push_back (x);
    }
    return total;
}

void pow10Block (const float* y, float* result, int n)
{
    for (int i = 0; i < n; ++i)
        result[i] = portablePow10 (y[i]);
}

#if LARKSPIRE_MATH_REFERENCE
const auto sinReference = [] (float x, Tally& tally)
{ return referenceSin (x, tally); };
const auto pow10Reference = [] (float y, Tally& tally)
{ return referencePow10 (y, tally); };
#else
constexpr std::nullptr_t sinReference = nullptr, pow10Reference = nullptr;
#endif

/** Checks a sweep against the reference, where there is one. */
void expectCorrectlyRounded (const Sweep& s, const char* name)
{
    std::ostringstream first;
    for (float x : s.firstMismatches)
        first << " " << std::hexfloat << x;
    EXPECT_EQ (s.mismatches, 0u) << s.mismatches << " arguments where " << name << " is not the nearest float; the first:" << first.str();
    EXPECT_EQ (s.tally.undecided, 0u) << "the reference could not settle " << s.tally.undecided << " results of " << name;
    ::testing::Test::RecordProperty (std::string (name) + " long double steps", std::to_string (s.tally.longDouble));
    ::testing::Test::RecordProperty (std::string (name) + " __float128 steps", std::to_string (s.tally.quad));
}

void expectHash (const Sweep& s, const char* name, uint64_t expected)
{
    EXPECT_EQ (s.hash, expected) << "the hash of " << name << " over its range is " << hex (s.hash)
                                 << (haveReference && s.mismatches == 0 && s.tally.undecided == 0 ? ", correctly rounded throughout: the constant is out of date" : "");
}
} // namespace

TEST (PortableMath, SineIsTheNearestFloatForEveryArgumentFromZeroToTwoPi)
{
    const auto s = sweep (bitsOf (0.0f), bitsOf (sinVerifiedMax), portableSinBlock, sinReference);
    expectCorrectlyRounded (s, "portableSin");
    expectHash (s, "portableSin", sinHash);
}

TEST (PortableMath, PowerOfTenIsTheNearestFloatForEveryExponentFromMinusFortySixToZero)
{
    const auto s = sweep (bitsOf (-0.0f), bitsOf (pow10VerifiedMin), pow10Block, pow10Reference);
    expectCorrectlyRounded (s, "portablePow10");
    expectHash (s, "portablePow10", pow10Hash);
}

TEST (PortableMath, BeyondTheEnginesRangesTheSameAlgorithmsStayCorrectlyRoundedInASample)
{
    if (! haveReference)
        GTEST_SKIP() << "no independent reference in this build";

    // Every 61st float: sines up to where the reduction stays exact, positive powers up to overflow.
    expectCorrectlyRounded (sweep (bitsOf (sinVerifiedMax), bitsOf (sinReductionMax), portableSinBlock, sinReference, 61), "portableSin beyond 2 pi");
    expectCorrectlyRounded (sweep (bitsOf (0.0f), bitsOf (39.0f), pow10Block, pow10Reference, 61), "portablePow10 of positive exponents");
}

TEST (PortableMath, KnownValuesSpecialArgumentsAndTheEdgesOfTheRanges)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    struct Case
    {
        const char* name;
        float (*function) (float);
        float argument, expected;
    };
    const Case cases[] = {
        { "sin 0", portableSin, 0.0f, 0.0f },
        { "sin -0 keeps its sign", portableSin, -0.0f, -0.0f },
        { "sin of a tiny argument is the argument", portableSin, 0x1p-13f, 0x1p-13f },
        { "sin 0.5 (no reduction)", portableSin, 0.5f, 0x1.eaee88p-2f },
        { "sin of pi/2 as a float", portableSin, 1.5707964f, 1.0f },
        { "sin of pi as a float (a little above pi)", portableSin, 3.1415927f, -0x1.777a5cp-24f },
        { "sin of minus pi as a float", portableSin, -3.1415927f, 0x1.777a5cp-24f },
        { "sin of 3 pi/2 as a float", portableSin, 4.712389f, -1.0f },
        { "sin of 2 pi as a float, the top of the oscillators' range", portableSin, sinVerifiedMax, 0x1.777a5cp-23f },
        { "sin where glibc's sinf is one ulp off", portableSin, 0x1.000064p+0f, 0x1.aed5b4p-1f },
        { "sin 9830.3984375, the one float up to 2^20 one ulp from its sine's nearest", portableSin, 0x1.33333p+13f, -0x1.63f4bcp-2f },
        { "sin 2^20, the top of the exact reduction", portableSin, sinReductionMax, 0x1.526cccp-2f },
        { "sin -2^20", portableSin, -sinReductionMax, -0x1.526cccp-2f },
        { "sin beyond the exact reduction is NaN", portableSin, 0x1.000002p20f, nan },
        { "sin just below -2^20 is NaN", portableSin, -0x1.000002p20f, nan },
        { "sin of infinity is NaN", portableSin, inf, nan },
        { "sin of minus infinity is NaN", portableSin, -inf, nan },
        { "sin of NaN is NaN", portableSin, nan, nan },
        { "10^0", portablePow10, 0.0f, 1.0f },
        { "10^-0", portablePow10, -0.0f, 1.0f },
        { "10^-0.5", portablePow10, -0.5f, 0x1.43d136p-2f },
        { "10^-1", portablePow10, -1.0f, 0.1f },
        { "10^-2", portablePow10, -2.0f, 0.01f },
        { "10^y where glibc's powf is one ulp off", portablePow10, -0x1.000dc8p-1f, 0x1.43bd24p-2f },
        { "10^-40, a subnormal float", portablePow10, -40.0f, 0x1.16c2p-133f },
        { "10^-45 rounds up to the smallest float", portablePow10, -45.0f, 0x1p-149f },
        { "10^-46, the bottom of the proven range, rounds to 0", portablePow10, pow10VerifiedMin, 0.0f },
        { "10^-100 is 0", portablePow10, -100.0f, 0.0f },
        { "10^-inf (a decay of 0 samples) is 0", portablePow10, -inf, 0.0f },
        { "10^1", portablePow10, 1.0f, 10.0f },
        { "10^38", portablePow10, 38.0f, 1.0e38f },
        { "10^39 overflows", portablePow10, 39.0f, inf },
        { "10^inf", portablePow10, inf, inf },
        { "10^NaN is NaN", portablePow10, nan, nan },
    };
    for (const auto& c : cases)
    {
        const float result = c.function (c.argument);
        if (std::isnan (c.expected))
            EXPECT_TRUE (std::isnan (result)) << c.name << ": " << std::hexfloat << result;
        else
            EXPECT_EQ (bitsOf (result), bitsOf (c.expected)) << c.name << ": " << std::hexfloat << result;
    }
}

TEST (PortableMath, SineOfMinusXIsMinusSineOfX)
{
    // Bit patterns 4099 apart across all finite floats of either sign.
    for (uint32_t bits = 0; bits < 0x7f800000u; bits += 4099)
    {
        const float x = floatWithBits (bits);
        const float plus = portableSin (x), minus = portableSin (-x);
        if (std::isnan (plus))
            ASSERT_TRUE (std::isnan (minus)) << std::hexfloat << x;
        else
            ASSERT_EQ (bitsOf (minus), bitsOf (plus) ^ 0x80000000u) << "sin (-x) is not -sin (x) at " << std::hexfloat << x;
    }
}

/** The block sine's cases run once per vector unit. */
class PortableSinBlock : public EachVectorUnit
{
};
LARKSPIRE_ON_EACH_VECTOR_UNIT (PortableSinBlock);

TEST_P (PortableSinBlock, GivesTheScalarSinesBitsInPiecesOfEveryLengthAndInPlace)
{
    // Bit patterns 4099 apart through every float (both signs, out of range, infinities and
    // NaNs), then the values around the edges of the ranges.
    std::vector<float> arguments;
    for (uint64_t bits = 0; bits <= 0xffffffffu; bits += 4099)
        arguments.push_back (floatWithBits (static_cast<uint32_t> (bits)));
    for (float edge : { 0x1p-12f, 1.5707964f, 3.1415927f, sinVerifiedMax, sinReductionMax })
        for (float x : { std::nextafter (edge, 0.0f), edge, std::nextafter (edge, 2.0f * edge) })
        {
            arguments.push_back (x);
            arguments.push_back (-x);
        }
    arguments.push_back (std::numeric_limits<float>::infinity());
    arguments.push_back (std::numeric_limits<float>::quiet_NaN());

    std::vector<float> scalar (arguments.size());
    for (size_t i = 0; i < arguments.size(); ++i)
        scalar[i] = portableSin (arguments[i]);

    // Pieces of every length from 1 to 9 (the vector loops' remainders) at every alignment.
    std::vector<float> block (arguments.size());
    size_t done = 0;
    for (int piece = 1; done < arguments.size(); piece = piece % 9 + 1)
    {
        const auto n = std::min (arguments.size() - done, static_cast<size_t> (piece));
        portableSinBlock (arguments.data() + done, block.data() + done, static_cast<int> (n));
        done += n;
    }
    for (size_t i = 0; i < arguments.size(); ++i)
        ASSERT_EQ (bitsOf (block[i]), bitsOf (scalar[i])) << "block and scalar sine differ at " << std::hexfloat << arguments[i];

    // In place, as the oscillators call it.
    block = arguments;
    portableSinBlock (block.data(), block.data(), static_cast<int> (block.size()));
    for (size_t i = 0; i < arguments.size(); ++i)
        ASSERT_EQ (bitsOf (block[i]), bitsOf (scalar[i])) << "the in-place block sine differs at " << std::hexfloat << arguments[i];
}
