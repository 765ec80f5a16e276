// The engine's own sine and power of ten against the C library's sinf and powf, per call
// (items_per_second), over the arguments the engine gives them: the oscillator's 2 pi a
// for a in [0, 1), and the reverb's decay exponents -3 delay / decay in about [-1.22, 0].
// The sine runs over one oscillator cycle in order (the engine's pattern) and over the same
// range in random order (65536 arguments, too many for a branch predictor to learn), one
// call at a time and, as the oscillators run it, a block at a time (AVX2 where the
// processor has it, and the baseline loop).
#include "engine/PortableMath.h"
#include "engine/VectorUnits.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
/** Arguments drawn uniformly from [low, high), in a fixed order. */
std::vector<float> spread (float low, float high)
{
    std::vector<float> v (65536);
    std::mt19937 gen (7);
    std::uniform_real_distribution<float> dist (low, high);
    for (auto& x : v)
        x = dist (gen);
    return v;
}

/** Times f over every argument, writing the results to an array as a caller would. */
template <typename F>
void callsOver (benchmark::State& state, const std::vector<float>& arguments, F&& f)
{
    std::vector<float> results (arguments.size());
    for (auto _ : state)
    {
        for (size_t i = 0; i < arguments.size(); ++i)
            results[i] = f (arguments[i]);
        benchmark::DoNotOptimize (results.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (state.iterations() * static_cast<int64_t> (arguments.size()));
}

const std::vector<float>& oscillatorCycle()
{
    static const auto v = []
    {
        std::vector<float> cycle (4096);
        for (size_t i = 0; i < cycle.size(); ++i)
            cycle[i] = 6.2831855f * (static_cast<float> (i) / static_cast<float> (cycle.size()));
        return cycle;
    }();
    return v;
}

const std::vector<float>& sineArgumentsInRandomOrder()
{
    static const auto v = spread (0.0f, sinVerifiedMax);
    return v;
}

const std::vector<float>& decayExponents()
{
    static const auto v = spread (-1.22f, 0.0f);
    return v;
}

void portableSinOscillator (benchmark::State& state)
{
    callsOver (state, oscillatorCycle(), [] (float x)
               { return portableSin (x); });
}
BENCHMARK (portableSinOscillator);

void librarySinOscillator (benchmark::State& state)
{
    callsOver (state, oscillatorCycle(), [] (float x)
               { return std::sin (x); });
}
BENCHMARK (librarySinOscillator);

void portableSinRandom (benchmark::State& state)
{
    callsOver (state, sineArgumentsInRandomOrder(), [] (float x)
               { return portableSin (x); });
}
BENCHMARK (portableSinRandom);

void librarySinRandom (benchmark::State& state)
{
    callsOver (state, sineArgumentsInRandomOrder(), [] (float x)
               { return std::sin (x); });
}
BENCHMARK (librarySinRandom);

/** Times portableSinBlock over every argument in one call, with the wide loops allowed or not. */
void blockOver (benchmark::State& state, const std::vector<float>& arguments, bool wide)
{
    VectorUnits::allowWide (wide);
    std::vector<float> results (arguments.size());
    for (auto _ : state)
    {
        portableSinBlock (arguments.data(), results.data(), static_cast<int> (arguments.size()));
        benchmark::DoNotOptimize (results.data());
        benchmark::ClobberMemory();
    }
    VectorUnits::allowWide (true);
    state.SetItemsProcessed (state.iterations() * static_cast<int64_t> (arguments.size()));
}

void portableSinBlockOscillator (benchmark::State& state)
{
    blockOver (state, oscillatorCycle(), true);
}
BENCHMARK (portableSinBlockOscillator);

void portableSinBlockOscillatorBaseline (benchmark::State& state)
{
    blockOver (state, oscillatorCycle(), false);
}
BENCHMARK (portableSinBlockOscillatorBaseline);

void portablePow10Decay (benchmark::State& state)
{
    callsOver (state, decayExponents(), [] (float y)
               { return portablePow10 (y); });
}
BENCHMARK (portablePow10Decay);

void libraryPow10Decay (benchmark::State& state)
{
    callsOver (state, decayExponents(), [] (float y)
               { return std::pow (10.0f, y); });
}
BENCHMARK (libraryPow10Decay);
} // namespace
