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
// double: the engine's own portableSinBeforeRounding and portablePow10BeforeRounding; its
// rounding to float is compared with the library function for every argument, and the
// program fails if any differs.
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

const Subject sine { "portableSin", 0.0f, sinVerifiedMax, portableSin, portableSinBeforeRounding, [] (float x)
                     { return std::sin (static_cast<long double> (x)); },
                     [] (float x)
                     { return sinq (static_cast<Quad> (x)); },
                     nullptr };

const Subject powerOfTen { "portablePow10", -0.0f, pow10VerifiedMin, portablePow10, portablePow10BeforeRounding, [] (float y)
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
