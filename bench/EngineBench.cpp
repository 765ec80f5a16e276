// Speed of the engine's units and of the whole block routine (512-sample blocks at 48 kHz).
#include "engine/BrumeVerb.h"
#include "engine/ChorusMultiVoice.h"
#include "engine/PluginProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <memory>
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

/** The reverb as the benchmarks run it: a 2123 ms decay, wet and dry at full level. */
void setUpReverb (BrumeVerb& verb)
{
    verb.setDecayMs (2123.0f);
    verb.wetLevel.setTarget (1.0f);
    verb.dryLevel.setTarget (1.0f);
}

/** Times process (channels) on a stereo block of noise, refilled before every run. */
template <typename Process>
void stereoNoiseBlocks (benchmark::State& state, Process&& process)
{
    const auto input = noise (blockSize);
    std::vector<float> left (blockSize), right (blockSize);
    float* channels[] = { left.data(), right.data() };

    for (auto _ : state)
    {
        left = input;
        right = input;
        process (channels);
        benchmark::DoNotOptimize (left.data());
    }
    state.SetItemsProcessed (state.iterations() * blockSize);
}

void reverbBlock (benchmark::State& state)
{
    BrumeVerb verb (rate, 2);
    setUpReverb (verb);
    stereoNoiseBlocks (state, [&verb] (float** channels)
                       { verb.process (blockSize, channels); });
}
BENCHMARK (reverbBlock);

void chorusBlock (benchmark::State& state)
{
    ChorusMultiVoice chorus (2, blockSize, static_cast<float> (rate), 3);
    stereoNoiseBlocks (state, [&chorus] (float** channels)
                       { chorus.process (channels, blockSize, 2); });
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

// An impulse, then silence: the time for one second of the tail that starts the given
// number of seconds after the impulse (first argument). Around 20 to 30 s after the
// impulse the tail passes through the subnormal range. The second argument runs the
// same second with flush-to-zero set (juce::ScopedNoDenormals) for comparison.
void reverbTailAfterImpulse (benchmark::State& state)
{
    const bool flushToZero = state.range (1) != 0;
    BrumeVerb verb (rate, 2);
    setUpReverb (verb);
    std::vector<float> left (blockSize, 0.0f), right (blockSize, 0.0f);
    float* channels[] = { left.data(), right.data() };
    constexpr long blocksPerSecond = rate / blockSize;

    auto silentBlock = [&]
    {
        std::fill (left.begin(), left.end(), 0.0f);
        std::fill (right.begin(), right.end(), 0.0f);
        verb.process (blockSize, channels);
    };

    {
        std::unique_ptr<juce::ScopedNoDenormals> noDenormals;
        if (flushToZero)
            noDenormals = std::make_unique<juce::ScopedNoDenormals>();

        left[0] = right[0] = 1.0f;
        verb.process (blockSize, channels);
        for (long b = 1; b < static_cast<long> (state.range (0)) * blocksPerSecond; ++b)
            silentBlock();
    }

    for (auto _ : state)
    {
        std::unique_ptr<juce::ScopedNoDenormals> noDenormals;
        if (flushToZero)
            noDenormals = std::make_unique<juce::ScopedNoDenormals>();
        for (long b = 0; b < blocksPerSecond; ++b)
            silentBlock();
        benchmark::DoNotOptimize (left.data());
    }
    state.counters["peakLast"] = static_cast<double> (std::abs (left[blockSize - 1]));
    state.SetItemsProcessed (state.iterations() * blocksPerSecond * blockSize);
}
BENCHMARK (reverbTailAfterImpulse)
    ->ArgsProduct ({ { 0, 10, 20, 24, 27, 30, 40 }, { 0, 1 } })
    ->Iterations (1)
    ->Repetitions (3)
    ->ReportAggregatesOnly (true)
    ->Unit (benchmark::kMillisecond);
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
