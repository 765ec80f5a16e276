// Speed and memory of the engine: the whole block routine as a host runs it (stereo noise,
// 512-sample blocks, 3 voices, Mind 100) at 44.1, 48, 96 and 192 kHz, with 1, 2 and 3
// voices at 48 kHz and in the 32 and 64-sample blocks of live monitoring, a decaying tail,
// the heap one instance's engine holds, and the chorus and reverb alone (48 kHz).
//
// Counters: realTime is seconds of audio per second of CPU time, the real-time factor
// (printed as "/s"); engineBytes and reprepareBytes are explained at engineMemory. The
// machine may be shared, so run several repetitions and read the medians:
//
//   build/bench/engine_bench --benchmark_filter='processBlock|engineMemory'
//       --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include "AllocationCounter.h"
#include "engine/BrumeVerb.h"
#include "engine/ChorusMultiVoice.h"
#include "engine/PluginProcessor.h"
#include "engine/VectorUnits.h"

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

std::vector<float> noise (size_t n, unsigned seed = 1)
{
    std::vector<float> v (n);
    std::mt19937 gen (seed);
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

/** A processor prepared like a host would, at the benchmarks' settings: 3 voices (unless
    given), Mind 100, blocks of 512 samples (unless given; the inputs must be that long). */
struct PreparedProcessor
{
    explicit PreparedProcessor (double sampleRate, int voices = 3, int samplesPerBlock = static_cast<int> (blockSize))
        : buffer (2, samplesPerBlock)
    {
        processor.setRateAndBufferSizeDetails (sampleRate, samplesPerBlock);
        processor.prepareToPlay (sampleRate, samplesPerBlock);
        *processor.mindParam = 100.0f;
        *processor.voiceCountParam = voices;
    }

    void process (const std::vector<float>& left, const std::vector<float>& right)
    {
        buffer.copyFrom (0, 0, left.data(), buffer.getNumSamples());
        buffer.copyFrom (1, 0, right.data(), buffer.getNumSamples());
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    CVIAudioProcessor processor;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};

/** realTime: seconds of audio rendered per second, the real-time factor. */
void countRealTime (benchmark::State& state, double sampleRate, int64_t blocks, int64_t samplesPerBlock = blockSize)
{
    state.counters["realTime"] = benchmark::Counter (static_cast<double> (blocks * samplesPerBlock) / sampleRate, benchmark::Counter::kIsRate);
    state.SetItemsProcessed (blocks * samplesPerBlock);
}

// The whole block routine as a host calls it: stereo noise (different on each side) in
// 512-sample blocks, 3 voices, Mind 100, at the sample rate given. avx2:0 runs the block
// loops compiled for any x86-64 processor, avx2:1 their AVX2 versions where the processor
// has AVX2 (what the plug-in chooses; elsewhere the same as avx2:0).
void processBlockWhole (benchmark::State& state)
{
    const auto sampleRate = static_cast<double> (state.range (0));
    VectorUnits::allowWide (state.range (1) != 0);
    PreparedProcessor rig (sampleRate);
    const auto left = noise (blockSize, 1), right = noise (blockSize, 2);

    for (auto _ : state)
        rig.process (left, right);
    countRealTime (state, sampleRate, state.iterations());
    VectorUnits::allowWide (true);
}
BENCHMARK (processBlockWhole)->ArgNames ({ "rate", "avx2" })->ArgsProduct ({ { 44100, 48000, 96000, 192000 }, { 1 } })->Args ({ 48000, 0 });

// The whole block routine as processBlockWhole runs it at 48 kHz (the AVX2 loops where the
// processor has them), for each "Voice Count": the lines of the voices switched off move on
// without their reads.
void processBlockVoices (benchmark::State& state)
{
    constexpr double sampleRate = 48000.0;
    PreparedProcessor rig (sampleRate, static_cast<int> (state.range (0)));
    const auto left = noise (blockSize, 1), right = noise (blockSize, 2);

    for (auto _ : state)
        rig.process (left, right);
    countRealTime (state, sampleRate, state.iterations());
}
BENCHMARK (processBlockVoices)->ArgName ("voices")->DenseRange (1, 3);

// The whole block routine at 48 kHz in the block sizes of live monitoring (32 and 64
// samples) beside 512, with 1 and 3 voices: what each block costs whatever its length
// shows as the gap between the sizes' real-time factors.
void processBlockSize (benchmark::State& state)
{
    constexpr double sampleRate = 48000.0;
    const auto samplesPerBlock = state.range (0);
    PreparedProcessor rig (sampleRate, static_cast<int> (state.range (1)), static_cast<int> (samplesPerBlock));
    const auto left = noise (static_cast<size_t> (samplesPerBlock), 1), right = noise (static_cast<size_t> (samplesPerBlock), 2);

    for (auto _ : state)
        rig.process (left, right);
    countRealTime (state, sampleRate, state.iterations(), samplesPerBlock);
}
BENCHMARK (processBlockSize)->ArgNames ({ "block", "voices" })->ArgsProduct ({ { 32, 64, 512 }, { 1, 3 } });

// A decaying tail through the whole block routine at 48 kHz: one second of noise, then
// silence; the timing starts the given number of seconds into the silence (the reverb tail
// is long gone after 30 s, and would pass through the subnormal range around then).
void processBlockTail (benchmark::State& state)
{
    constexpr double sampleRate = 48000.0;
    PreparedProcessor rig (sampleRate);
    const auto left = noise (blockSize, 1), right = noise (blockSize, 2);
    const std::vector<float> silence (blockSize, 0.0f);
    const auto blocksPerSecond = static_cast<int64_t> (sampleRate / blockSize);

    for (int64_t b = 0; b < blocksPerSecond; ++b)
        rig.process (left, right);
    for (int64_t b = 0; b < state.range (0) * blocksPerSecond; ++b)
        rig.process (silence, silence);

    for (auto _ : state)
        rig.process (silence, silence);
    countRealTime (state, sampleRate, state.iterations());
}
BENCHMARK (processBlockTail)->Arg (0)->Arg (10)->Arg (30);

// Memory of one instance's engine: the heap bytes that prepareToPlay leaves allocated
// (engineBytes), and the most a second prepareToPlay holds at once above what the
// instance holds without an engine (reprepareBytes: one engine's worth means the old
// engine went before the new one came). The time is that of one prepareToPlay.
void engineMemory (benchmark::State& state)
{
    const auto sampleRate = static_cast<double> (state.range (0));
    CVIAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (sampleRate, static_cast<int> (blockSize));

    const auto withoutEngine = AllocationCounter::liveBytes();
    processor.prepareToPlay (sampleRate, static_cast<int> (blockSize));
    const auto engineBytes = AllocationCounter::liveBytes() - withoutEngine;

    AllocationCounter::resetPeak();
    processor.prepareToPlay (sampleRate, static_cast<int> (blockSize));
    const auto reprepareBytes = AllocationCounter::peakBytes() - withoutEngine;

    for (auto _ : state)
        processor.prepareToPlay (sampleRate, static_cast<int> (blockSize));

    state.counters["engineBytes"] = static_cast<double> (engineBytes);
    state.counters["reprepareBytes"] = static_cast<double> (reprepareBytes);
}
BENCHMARK (engineMemory)->Arg (44100)->Arg (48000)->Arg (96000)->Arg (192000)->Unit (benchmark::kMicrosecond);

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
