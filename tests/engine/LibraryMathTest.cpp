// The two C library functions the engine still calls give the same bits on every platform,
// for every argument the engine can give them. Both work in double precision and are rounded
// to float, so two C libraries could part only where their doubles differ near the midpoint
// between two floats: unlikely, but the rendered output would differ between the Linux and
// Windows modules if it happened. Each argument set is finite, so each test hashes every
// result; the Linux run fixes the hash and the Windows build, run under Wine, must match it.
// (The sine and the power of ten, which the C libraries do not round alike, are the engine's
// own: PortableMath.h.)
//   - exp: a smoother's coefficient 1 - exp (-1 / n) for a time constant of n samples. The
//     longest time constant is 0.25 s, so every n up to 2^20 covers any rate up to 4 MHz.
//   - pow: the gains 10^(dB / 20) the block routine derives from "Dry", "Wet" and "Mind".
//     The host sets a parameter anywhere in its range, but the parameter snaps it to its grid
//     (start + interval x k), so the grid is every value the block routine reads.
// If the results change on purpose, the Linux run prints the new hashes.
#include "PreparedProcessor.h"
#include "ProcessorTestAccess.h"
#include "ResultHash.h"
#include "engine/FloatBits.h"
#include "engine/OnePoleSmoother.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
/** Hash of every smoother coefficient for n = 0 to 2^20. */
constexpr uint64_t coefficientHash = 0xf6f6398cd1197827;

/** Hash of the gain targets for every grid value of "Dry", then "Wet", then "Mind". */
constexpr uint64_t gainHash = 0x0f6b884e71c03f6e;

/** Every value a float parameter can hold: its range's grid, start to end. */
std::vector<float> gridOf (juce::AudioParameterFloat& parameter)
{
    const auto& range = parameter.range;
    const auto steps = static_cast<int> (std::lround ((range.end - range.start) / range.interval));
    std::vector<float> values;
    for (int k = 0; k <= steps; ++k)
        values.push_back (range.snapToLegalValue (range.start + range.interval * static_cast<float> (k)));
    return values;
}
} // namespace

TEST (LibraryMath, SmootherCoefficientsAreTheSameOnEveryPlatformForEveryTimeConstant)
{
    uint64_t hash = fnvOffset;
    OnePoleSmoother smoother;
    for (int n = 0; n <= 1 << 20; ++n)
    {
        smoother.setCoefficient (n);
        hash = fnvStep (hash, bitsOf (smoother.coef));
    }
    EXPECT_EQ (hash, coefficientHash) << "the hash of the smoother coefficients is 0x" << std::hex << hash
                                      << ": not the Linux build's (or, on Linux, the constant is out of date)";
}

TEST (LibraryMath, DecibelGainsAreTheSameOnEveryPlatformForEveryParameterValue)
{
    CVIAudioProcessor processor;
    prepareProcessor (processor, 48000.0, 1, false);
    juce::AudioBuffer<float> buffer (2, 1);
    juce::MidiBuffer midi;

    uint64_t hash = fnvOffset;
    size_t values = 0;
    // Each value goes in as the host would set it; the block routine reads it at the next block.
    auto gainsFor = [&] (juce::AudioParameterFloat& parameter, const OnePoleSmoother& gain)
    {
        for (float value : gridOf (parameter))
        {
            parameter.setValueNotifyingHost (parameter.convertTo0to1 (value));
            ASSERT_EQ (bitsOf (parameter.get()), bitsOf (value)) << parameter.getName (32) << " " << value << " does not come back as itself";
            buffer.clear();
            processor.processBlock (buffer, midi);
            hash = fnvStep (hash, bitsOf (gain.target));
            ++values;
        }
    };
    gainsFor (*processor.dryParam, ProcessorTestAccess::dryGain (processor, 0));
    gainsFor (*processor.wetParam, ProcessorTestAccess::wetGain (processor, 0));
    gainsFor (*processor.mindParam, ProcessorTestAccess::reverb (processor).wetLevel);

    EXPECT_EQ (values, 2101u + 2101u + 10001u) << "the grids are not the parameters' 0.01 steps";
    EXPECT_EQ (hash, gainHash) << "the hash of the decibel gains is 0x" << std::hex << hash
                               << ": not the Linux build's (or, on Linux, the constant is out of date)";
}
