// Speed of the engine's units and of the whole block routine (512-sample blocks at 48 kHz).
#include "engine/BrumeVerb.h"
#include "engine/ChorusMultiVoice.h"
#include "engine/PluginProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <random>
#include <vector>

namespace
{
constexpr uint32_t blockSize = 512;
constexpr uint32_t rate = 48000;

std::vector<float> noise (size_t n)
{
    std::vector<float> v (n);
    std::mt19937 gen (1);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    for (auto& x : v)
        x = dist (gen);
    return v;
}

void reverbBlock (benchmark::State& state)
{
    BrumeVerb verb (rate, 2);
    verb.setDecayMs (2123.0f);
    verb.wetLevel.setTarget (1.0f);
    verb.dryLevel.setTarget (1.0f);
    const auto input = noise (blockSize);
    std::vector<float> left (blockSize), right (blockSize);
    float* channels[] = { left.data(), right.data() };

    for (auto _ : state)
    {
        left = input;
        right = input;
        verb.process (blockSize, channels);
        benchmark::DoNotOptimize (left.data());
    }
    state.SetItemsProcessed (state.iterations() * blockSize);
}
BENCHMARK (reverbBlock);

void chorusBlock (benchmark::State& state)
{
    ChorusMultiVoice chorus (2, blockSize, static_cast<float> (rate), 3);
    const auto input = noise (blockSize);
    std::vector<float> left (blockSize), right (blockSize);
    float* channels[] = { left.data(), right.data() };

    for (auto _ : state)
    {
        left = input;
        right = input;
        chorus.process (channels, blockSize, 2);
        benchmark::DoNotOptimize (left.data());
    }
    state.SetItemsProcessed (state.iterations() * blockSize);
}
BENCHMARK (chorusBlock);

void processBlockWhole (benchmark::State& state)
{
    CVIAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (rate, blockSize);
    processor.prepareToPlay (rate, static_cast<int> (blockSize));
    *processor.mindParam = 100.0f;
    *processor.voiceCountParam = 3;
    const auto input = noise (blockSize);
    juce::AudioBuffer<float> buffer (2, static_cast<int> (blockSize));
    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, input.data(), static_cast<int> (blockSize));
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    state.SetItemsProcessed (state.iterations() * blockSize);
}
BENCHMARK (processBlockWhole);

// An impulse, then silence: the time per block late in the tail (argument: seconds of
// silence before timing starts) shows whether decaying values slow down the routine.
void reverbTailAfterImpulse (benchmark::State& state)
{
    BrumeVerb verb (rate, 2);
    verb.setDecayMs (2123.0f);
    verb.wetLevel.setTarget (1.0f);
    verb.dryLevel.setTarget (1.0f);
    std::vector<float> left (blockSize, 0.0f), right (blockSize, 0.0f);
    float* channels[] = { left.data(), right.data() };

    left[0] = right[0] = 1.0f;
    verb.process (blockSize, channels);
    const auto silentBlocks = static_cast<long> (state.range (0)) * rate / blockSize;
    for (long b = 0; b < silentBlocks; ++b)
    {
        std::fill (left.begin(), left.end(), 0.0f);
        std::fill (right.begin(), right.end(), 0.0f);
        verb.process (blockSize, channels);
    }

    for (auto _ : state)
    {
        std::fill (left.begin(), left.end(), 0.0f);
        std::fill (right.begin(), right.end(), 0.0f);
        verb.process (blockSize, channels);
        benchmark::DoNotOptimize (left.data());
    }
    state.counters["lastSample"] = static_cast<double> (left[blockSize - 1]);
    state.SetItemsProcessed (state.iterations() * blockSize);
}
BENCHMARK (reverbTailAfterImpulse)->Arg (0)->Arg (10)->Arg (25)->Arg (28)->Arg (31)->Arg (35)->Arg (60)->Unit (benchmark::kMicrosecond);
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
