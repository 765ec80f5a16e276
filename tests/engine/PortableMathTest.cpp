// portableSin and portablePow10 give glibc's sinf and powf bits over every float of their
// verified ranges, on every platform.
//
// On glibc each result is compared with the C library's, and a hash of all results is
// compared with a constant; elsewhere (the Windows build under Wine) the C library differs
// by design, so the hash alone proves that our functions still return glibc's bits. If the
// functions or their ranges ever change on purpose, the glibc run prints the new hashes.
#include "engine/PortableMath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iomanip>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
#ifdef __GLIBC__
constexpr bool libraryIsGlibc = true;
#else
constexpr bool libraryIsGlibc = false;
#endif

/** Hash of glibc's sinf over the bit patterns of [0, 6.2831855f], as sweep() forms it (glibc 2.36, x86-64, FMA and SSE2 variants alike). */
constexpr uint64_t glibcSinHash = 0x4dab2f4ca45b034d;

/** Hash of glibc's powf (10, y) over the bit patterns of [-0, -2] (ascending bits, so descending y), as sweep() forms it. */
constexpr uint64_t glibcPow10Hash = 0xc7a159439d85b55a;

uint32_t bitsOf (float f)
{
    uint32_t i;
    std::memcpy (&i, &f, sizeof i);
    return i;
}

float floatFromBits (uint32_t i)
{
    float f;
    std::memcpy (&f, &i, sizeof f);
    return f;
}

std::string hex (uint64_t v)
{
    std::ostringstream s;
    s << "0x" << std::hex << std::setw (16) << std::setfill ('0') << v;
    return s.str();
}

constexpr uint64_t fnvOffset = 0xcbf29ce484222325ull;
constexpr uint64_t fnvPrime = 0x100000001b3ull;

/** One FNV-1a step over a whole word (not byte by byte: one multiply per result keeps the sweep fast). */
constexpr uint64_t fnvStep (uint64_t hash, uint64_t word) { return (hash ^ word) * fnvPrime; }

/** What a sweep found: the hash of our results, and where they differ from the reference. */
struct Sweep
{
    uint64_t hash = fnvOffset;
    uint64_t mismatches = 0;
    std::vector<float> firstMismatches; ///< the smallest mismatching bit patterns, at most five
};

/**
    Runs `ours` on every float whose bit pattern lies in [first, last], on worker threads,
    and, where `compare` is set, counts the results whose bits differ from `reference`'s
    (function template arguments, so both are direct calls).

    The hash is FNV-1a (64-bit, one step per 32-bit result) over each block of 2^20
    consecutive bit patterns, then FNV-1a over the block hashes in order, so it does not
    depend on the number of workers.
*/
template <float (*ours) (float), float (*reference) (float)>
Sweep sweep (uint32_t first, uint32_t last, bool compare)
{
    constexpr uint64_t blockSize = uint64_t { 1 } << 20;
    const uint64_t count = uint64_t { last } - first + 1;
    const uint64_t numBlocks = (count + blockSize - 1) / blockSize;
    std::vector<Sweep> blocks (static_cast<size_t> (numBlocks));
    std::atomic<uint64_t> nextBlock { 0 };

    auto work = [&]
    {
        for (uint64_t b = nextBlock++; b < numBlocks; b = nextBlock++)
        {
            Sweep& block = blocks[static_cast<size_t> (b)];
            const uint64_t end = std::min (count, (b + 1) * blockSize);
            for (uint64_t i = b * blockSize; i < end; ++i)
            {
                const float x = floatFromBits (static_cast<uint32_t> (first + i));
                const uint32_t result = bitsOf (ours (x));
                block.hash = fnvStep (block.hash, result);
                if (compare && result != bitsOf (reference (x)))
                    if (block.mismatches++ < 5)
                        block.firstMismatches.push_back (x);
            }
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
        for (float x : block.firstMismatches)
            if (total.firstMismatches.size() < 5)
                total.firstMismatches.push_back (x);
    }
    return total;
}

float librarySin (float x) { return std::sin (x); }
float libraryPow10 (float y) { return std::pow (10.0f, y); }

std::string describe (const Sweep& s, const char* name)
{
    std::ostringstream out;
    out << s.mismatches << " arguments where " << name << " differs from the C library; the first:";
    for (float x : s.firstMismatches)
        out << " " << std::hexfloat << x;
    return out.str();
}
} // namespace

TEST (PortableMath, SineGivesGlibcSinfBitsForEveryFloatFromZeroToTwoPi)
{
    const auto s = sweep<portableSin, librarySin> (bitsOf (0.0f), bitsOf (sinVerifiedMax), libraryIsGlibc);

    EXPECT_EQ (s.mismatches, 0u) << describe (s, "portableSin");
    EXPECT_EQ (s.hash, glibcSinHash) << "the hash of portableSin over [0, 2 pi] is " << hex (s.hash)
                                     << (libraryIsGlibc && s.mismatches == 0 ? ", equal to glibc's sinf: the constant is out of date" : ", not glibc's");
}

TEST (PortableMath, PowerOfTenGivesGlibcPowfBitsForEveryExponentFromMinusTwoToZero)
{
    const auto s = sweep<portablePow10, libraryPow10> (bitsOf (-0.0f), bitsOf (pow10VerifiedMin), libraryIsGlibc);

    EXPECT_EQ (s.mismatches, 0u) << describe (s, "portablePow10");
    EXPECT_EQ (s.hash, glibcPow10Hash) << "the hash of portablePow10 over [-2, 0] is " << hex (s.hash)
                                       << (libraryIsGlibc && s.mismatches == 0 ? ", equal to glibc's powf: the constant is out of date" : ", not glibc's");
}

TEST (PortableMath, SpotValuesAndWhatHappensOutsideTheVerifiedRanges)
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
        { "sin 0.5 (polynomial without reduction)", portableSin, 0.5f, 0x1.eaee88p-2f },
        { "sin of pi/2 as a float", portableSin, 1.5707964f, 1.0f },
        { "sin of pi as a float (a little above pi)", portableSin, 3.1415927f, -0x1.777a5cp-24f },
        { "sin of 3 pi/2 as a float", portableSin, 4.712389f, -1.0f },
        { "sin of the largest float below 2 pi as a float", portableSin, 0x1.921fb4p+2f, -0x1.4442d2p-22f },
        { "sin of 2 pi as a float, the top of the range (a little above 2 pi)", portableSin, sinVerifiedMax, 0x1.777a5cp-23f },
        { "10^0", portablePow10, 0.0f, 1.0f },
        { "10^-0", portablePow10, -0.0f, 1.0f },
        { "10^-0.5", portablePow10, -0.5f, 0x1.43d136p-2f },
        { "10^-1", portablePow10, -1.0f, 0.1f },
        { "10^-2, the bottom of the range", portablePow10, -2.0f, 0.01f },
        { "10^-inf (a decay of 0 samples)", portablePow10, -inf, 0.0f },
    };
    for (const auto& c : cases)
        EXPECT_EQ (bitsOf (c.function (c.argument)), bitsOf (c.expected)) << c.name << ": " << std::hexfloat << c.function (c.argument);

    EXPECT_TRUE (std::isnan (portableSin (nan))) << "NaN must stay NaN";
    EXPECT_TRUE (std::isnan (portablePow10 (nan))) << "NaN must stay NaN";

    // Outside the verified ranges the C library answers, as it did before these functions.
    for (float x : { -0.5f, -4.0f, 7.0f, 100.0f, 1.0e6f, inf })
    {
        const float ours = portableSin (x), library = std::sin (x);
        EXPECT_TRUE (bitsOf (ours) == bitsOf (library) || (std::isnan (ours) && std::isnan (library))) << "sin " << x;
    }
    for (float y : { -2.5f, -40.0f, 0.5f, 1.0f, 38.0f, inf })
        EXPECT_EQ (bitsOf (portablePow10 (y)), bitsOf (std::pow (10.0f, y))) << "10^" << y;
}
