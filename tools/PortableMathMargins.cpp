// How much room portableSin and portablePow10 have for their correct rounding, over every
// float of the ranges the engine's tests prove ([0, sinVerifiedMax] and
// [pow10VerifiedMin, 0]). For each argument it works out:
//   - the evaluation error: how far the double that the function rounds to float at its end
//     lies from the true value, relative to the true value;
//   - the distance: how far the true value lies from the nearest midpoint between two
//     floats, relative to the true value.
// The float result is the nearest float whenever the error is below the distance. The
// program prints the largest error, the smallest distance, how many arguments come within
// 2^-50 ... 2^-55 of a midpoint, and, for every argument whose distance is below 2^-48, both
// figures side by side.
//
// The true value: glibc's 80-bit long double sinl and exp10l over the whole range, checked
// against libquadmath's __float128 sinq and powq (113-bit significand) on every 1024th
// argument and on every argument near a midpoint, whose figures then come from __float128.
// powq itself is checked there against expq (y ln 10) worked out in __float128. The
// double: DoubleEvaluation below repeats the function's arithmetic step for step with the
// same constants; its rounding to float is compared with the library function for every
// argument, and the program fails if any differs.
//
// It takes a few minutes on four cores, so it is not part of the build or the tests:
//
//   cmake --build build --target portable_math_margins
//   build/tools/portable_math_margins [worker threads, default 4]
#include "engine/FloatBits.h"
#include "engine/PortableMath.h"

#include <quadmath.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace
{
__extension__ typedef __float128 Quad;

/**
    The doubles that portableSin and portablePow10 round to float, by the same operations in
    the same order on the same constants (PortableMath.cpp; this file is compiled with
    -ffp-contract=off as that one is). Valid inside the proven ranges only.
*/
namespace DoubleEvaluation
{
constexpr double twoOverPi = 0x1.45f306dc9c883p-1;
constexpr double halfPiHigh = 0x1.921fb54400000p+0;
constexpr double halfPiLow = 0x1.0b4611a626331p-34;
constexpr double log2TenHigh = 0x1.a934f09000000p+1;
constexpr double log2TenLow = 0x1.e68dc57f24960p-29;
constexpr double exp2Series[6] = { 0x1.62e42fefa39efp-1, 0x1.ebfbdff82c58fp-3, 0x1.c6b08d704a0c0p-5, 0x1.3b2ab6fba4e77p-7, 0x1.5d87fe78a6731p-10, 0x1.430912f86c787p-13 };
constexpr double exp2Table[32] = {
    0x1.0000000000000p+0,
    0x1.059b0d3158574p+0,
    0x1.0b5586cf9890fp+0,
    0x1.11301d0125b51p+0,
    0x1.172b83c7d517bp+0,
    0x1.1d4873168b9aap+0,
    0x1.2387a6e756238p+0,
    0x1.29e9df51fdee1p+0,
    0x1.306fe0a31b715p+0,
    0x1.371a7373aa9cbp+0,
    0x1.3dea64c123422p+0,
    0x1.44e086061892dp+0,
    0x1.4bfdad5362a27p+0,
    0x1.5342b569d4f82p+0,
    0x1.5ab07dd485429p+0,
    0x1.6247eb03a5585p+0,
    0x1.6a09e667f3bcdp+0,
    0x1.71f75e8ec5f74p+0,
    0x1.7a11473eb0187p+0,
    0x1.82589994cce13p+0,
    0x1.8ace5422aa0dbp+0,
    0x1.93737b0cdc5e5p+0,
    0x1.9c49182a3f090p+0,
    0x1.a5503b23e255dp+0,
    0x1.ae89f995ad3adp+0,
    0x1.b7f76f2fb5e47p+0,
    0x1.c199bdd85529cp+0,
    0x1.cb720dcef9069p+0,
    0x1.d5818dcfba487p+0,
    0x1.dfc97337b9b5fp+0,
    0x1.ea4afa2a490dap+0,
    0x1.f50765b6e4540p+0,
};
constexpr double roundingShift = 0x1.8p52;
constexpr uint64_t signBit = uint64_t { 1 } << 63;

constexpr double inverseFactorial (int n)
{
    double factorial = 1.0;
    for (int i = 2; i <= n; ++i)
        factorial *= i;
    return 1.0 / factorial;
}

double sinSeries (double z)
{
    return -inverseFactorial (3)
           + z * (inverseFactorial (5) + z * (-inverseFactorial (7) + z * (inverseFactorial (9) + z * (-inverseFactorial (11) + z * (inverseFactorial (13) + z * (-inverseFactorial (15) + z * inverseFactorial (17)))))));
}

double cosSeries (double z)
{
    return -inverseFactorial (2)
           + z * (inverseFactorial (4) + z * (-inverseFactorial (6) + z * (inverseFactorial (8) + z * (-inverseFactorial (10) + z * (inverseFactorial (12) + z * (-inverseFactorial (14) + z * (inverseFactorial (16) - z * inverseFactorial (18))))))));
}

double sine (float x)
{
    const double xd = static_cast<double> (x);
    const uint64_t sign = bitsOf (xd) & signBit;
    const double ax = doubleWithBits (bitsOf (xd) ^ sign);
    const double shifted = ax * twoOverPi + roundingShift;
    const uint64_t k = bitsOf (shifted);
    const double kd = shifted - roundingShift;
    const double r = (ax - kd * halfPiHigh) - kd * halfPiLow;
    const double z = r * r;
    const double sine = r + r * (z * sinSeries (z));
    const double cosine = 1.0 + z * cosSeries (z);
    const uint64_t odd = 0 - (k & 1);
    uint64_t bits = (bitsOf (cosine) & odd) | (bitsOf (sine) & ~odd);
    bits ^= ((k & 2) << 62) ^ sign;
    return doubleWithBits (bits);
}

double pow10 (float y)
{
    const double yd = static_cast<double> (y);
    const double hi = yd * log2TenHigh;
    const double lo = yd * log2TenLow;
    const double shifted = yd * (32.0 * log2TenHigh) + roundingShift;
    const auto n = static_cast<int64_t> (bitsOf (shifted) - bitsOf (roundingShift));
    const double r = (hi - (shifted - roundingShift) * 0x1p-5) + lo;
    const double r2 = r * r;
    const double powerOfR = (r * exp2Series[0] + r2 * exp2Series[1])
                            + (r2 * r) * ((exp2Series[2] + r * exp2Series[3]) + r2 * (exp2Series[4] + r * exp2Series[5]));
    const double fromTable = exp2Table[n & 31];
    const double scale = doubleWithBits (static_cast<uint64_t> ((n >> 5) + 1023) << 52);
    return (fromTable + fromTable * powerOfR) * scale;
}
} // namespace DoubleEvaluation

/** The relative distance from v (not 0) to the nearest midpoint between two floats. */
template <typename Real>
Real distanceToMidpoint (Real v)
{
    const auto nearest = static_cast<float> (v);
    const auto other = std::nextafter (nearest, static_cast<Real> (nearest) < v ? INFINITY : -INFINITY);
    const Real midpoint = (static_cast<Real> (nearest) + static_cast<Real> (other)) / 2;
    const Real distance = v > midpoint ? v - midpoint : midpoint - v;
    return distance / (v < 0 ? -v : v);
}

template <typename Real>
Real relativeError (Real value, Real truth)
{
    const Real e = (value - truth) / truth;
    return e < 0 ? -e : e;
}

double log2Of (long double v)
{
    return v > 0 ? std::log2 (static_cast<double> (v)) : -INFINITY;
}

/** One of the two functions as the scan sees it. */
struct Subject
{
    const char* name;
    float first, last; ///< the range, first nearer 0
    float (*ours) (float);
    double (*evaluation) (float);
    long double (*longDoubleTruth) (float);
    Quad (*quadTruth) (float);
    Quad (*quadCheck) (float); ///< a second __float128 route to the true value, or nullptr
};

/** What the scan of part of a range found. */
struct Findings
{
    uint64_t arguments = 0, mismatches = 0;
    long double largestError = 0, smallestDistance = 1;
    float largestErrorAt = 0, smallestDistanceAt = 0;
    uint64_t within[6] = {};            ///< arguments whose distance is below 2^-50, 2^-51, ... 2^-55
    long double sampleDisagreement = 0; ///< largest relative gap between long double and __float128 on the sample
    std::vector<float> nearMidpoint;    ///< distance below 2^-48

    void add (const Findings& o)
    {
        arguments += o.arguments;
        mismatches += o.mismatches;
        if (o.largestError > largestError)
        {
            largestError = o.largestError;
            largestErrorAt = o.largestErrorAt;
        }
        if (o.smallestDistance < smallestDistance)
        {
            smallestDistance = o.smallestDistance;
            smallestDistanceAt = o.smallestDistanceAt;
        }
        for (int i = 0; i < 6; ++i)
            within[i] += o.within[i];
        sampleDisagreement = std::max (sampleDisagreement, o.sampleDisagreement);
        nearMidpoint.insert (nearMidpoint.end(), o.nearMidpoint.begin(), o.nearMidpoint.end());
    }
};

Findings scan (const Subject& s, unsigned workers)
{
    const uint32_t first = bitsOf (s.first), last = bitsOf (s.last);
    constexpr uint32_t chunk = 1u << 20;
    std::atomic<uint64_t> next { first };
    std::vector<Findings> found (workers);

    auto work = [&] (Findings& f)
    {
        for (uint64_t start = next.fetch_add (chunk); start <= last; start = next.fetch_add (chunk))
            for (uint64_t b = start; b < start + chunk && b <= last; ++b)
            {
                const float x = floatWithBits (static_cast<uint32_t> (b));
                const double d = s.evaluation (x);
                if (bitsOf (static_cast<float> (d)) != bitsOf (s.ours (x)))
                    ++f.mismatches;
                const long double truth = s.longDoubleTruth (x);
                ++f.arguments;
                if (truth == 0)
                    continue;

                const long double error = relativeError (static_cast<long double> (d), truth);
                if (error > f.largestError)
                {
                    f.largestError = error;
                    f.largestErrorAt = x;
                }
                const long double distance = distanceToMidpoint (truth);
                if (distance < f.smallestDistance)
                {
                    f.smallestDistance = distance;
                    f.smallestDistanceAt = x;
                }
                for (int i = 0; i < 6; ++i)
                    f.within[i] += distance < std::ldexp (1.0L, -50 - i);
                if (distance < 0x1p-48L)
                    f.nearMidpoint.push_back (x);
                if (b % 1024 == 0)
                {
                    const Quad q = s.quadTruth (x);
                    f.sampleDisagreement = std::max (f.sampleDisagreement, static_cast<long double> (relativeError (static_cast<Quad> (truth), q)));
                }
            }
    };

    std::vector<std::thread> threads;
    for (unsigned w = 0; w < workers; ++w)
        threads.emplace_back (work, std::ref (found[w]));
    for (auto& t : threads)
        t.join();

    Findings total;
    for (const auto& f : found)
        total.add (f);
    std::sort (total.nearMidpoint.begin(), total.nearMidpoint.end(), [&] (float a, float b)
               { return distanceToMidpoint (s.quadTruth (a)) < distanceToMidpoint (s.quadTruth (b)); });
    return total;
}

/** Prints what the scan found; false if the double evaluation or the rounding failed anywhere. */
bool report (const Subject& s, const Findings& f)
{
    std::printf ("%s over [%a, %a]: %llu floats\n", s.name, static_cast<double> (s.last), static_cast<double> (s.first), static_cast<unsigned long long> (f.arguments));
    std::printf ("  double evaluation rounded to float differs from the library function at %llu arguments\n", static_cast<unsigned long long> (f.mismatches));
    std::printf ("  long double against __float128 on every 1024th argument: at most 2^%.2f apart\n", log2Of (f.sampleDisagreement));
    std::printf ("  largest evaluation error: 2^%.2f at %a\n", log2Of (f.largestError), static_cast<double> (f.largestErrorAt));
    std::printf ("  smallest distance to a midpoint (long double): 2^%.2f at %a\n", log2Of (f.smallestDistance), static_cast<double> (f.smallestDistanceAt));
    for (int i = 0; i < 6; ++i)
        std::printf ("  arguments within 2^-%d of a midpoint: %llu\n", 50 + i, static_cast<unsigned long long> (f.within[i]));

    bool allRight = f.mismatches == 0;
    long double quadDisagreement = 0, routeDisagreement = 0;
    std::printf ("  arguments within 2^-48 of a midpoint, nearest first (__float128 figures):\n");
    std::printf ("    %-16s %10s %10s %10s  %s\n", "argument", "distance", "error", "margin", "result");
    for (float x : f.nearMidpoint)
    {
        const Quad truth = s.quadTruth (x);
        quadDisagreement = std::max (quadDisagreement, static_cast<long double> (relativeError (static_cast<Quad> (s.longDoubleTruth (x)), truth)));
        if (s.quadCheck != nullptr)
            routeDisagreement = std::max (routeDisagreement, static_cast<long double> (relativeError (s.quadCheck (x), truth)));
        const auto distance = static_cast<long double> (distanceToMidpoint (truth));
        const auto error = static_cast<long double> (relativeError (static_cast<Quad> (s.evaluation (x)), truth));
        const bool nearest = bitsOf (s.ours (x)) == bitsOf (static_cast<float> (truth));
        allRight = allRight && nearest;
        std::printf ("    %-16a 2^%-8.2f 2^%-8.2f 2^%-8.2f  %s\n", static_cast<double> (x), log2Of (distance), log2Of (error), log2Of (distance - error), nearest ? "nearest" : "NOT THE NEAREST");
    }
    std::printf ("  there, long double against __float128: at most 2^%.2f apart\n", log2Of (quadDisagreement));
    if (s.quadCheck != nullptr)
        std::printf ("  there, the two __float128 routes: at most 2^%.2f apart\n", log2Of (routeDisagreement));
    std::printf ("\n");
    return allRight;
}

Quad quadLn10()
{
    return logq (static_cast<Quad> (10));
}

const Subject sine { "portableSin", 0.0f, sinVerifiedMax, portableSin, DoubleEvaluation::sine, [] (float x)
                     { return std::sin (static_cast<long double> (x)); },
                     [] (float x)
                     { return sinq (static_cast<Quad> (x)); },
                     nullptr };

const Subject powerOfTen { "portablePow10", -0.0f, pow10VerifiedMin, portablePow10, DoubleEvaluation::pow10, [] (float y)
                           { return exp10l (static_cast<long double> (y)); },
                           [] (float y)
                           { return powq (static_cast<Quad> (10), static_cast<Quad> (y)); },
                           [] (float y)
                           { return expq (static_cast<Quad> (y) * quadLn10()); } };
} // namespace

int main (int argc, char** argv)
{
    const unsigned workers = argc > 1 ? static_cast<unsigned> (std::max (1, std::atoi (argv[1]))) : 4u;
    bool allRight = true;
    for (const Subject* s : { &sine, &powerOfTen })
        allRight = report (*s, scan (*s, workers)) && allRight;
    std::printf ("%s\n", allRight ? "every argument near a midpoint rounds to the nearest float" : "FAILED: see above");
    return allRight ? 0 : 1;
}
