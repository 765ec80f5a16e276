// Real-time rules of the block routine: after prepareToPlay, no heap allocation and only finite output.
//
// This file replaces the global allocation functions of engine_tests with counting ones.
// They count only while `armed` is set, i.e. inside the measured loop.
#include "engine/PluginProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <random>
#include <thread>

namespace
{
// While armed is false, allocations pass through uncounted, so the test setup can allocate freely.
// Relaxed ordering is used because each count is read on the thread that cleared armed.
std::atomic<bool> armed { false };
std::atomic<long> allocations { 0 };

// A zero-byte request is raised to 1 byte, so new still returns a distinct non-null pointer. A
// failed malloc throws std::bad_alloc, as a throwing operator new must.
void* countedAllocate (std::size_t size)
{
    if (armed.load (std::memory_order_relaxed))
        allocations.fetch_add (1, std::memory_order_relaxed);
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

// posix_memalign needs an alignment that is a power-of-two multiple of sizeof (void*), so smaller
// requested alignments are raised to that. Its memory is released with free, like malloc's.
void* countedAllocateAligned (std::size_t size, std::align_val_t alignment)
{
    if (armed.load (std::memory_order_relaxed))
        allocations.fetch_add (1, std::memory_order_relaxed);
    void* p = nullptr;
    const auto align = std::max (sizeof (void*), static_cast<std::size_t> (alignment));
    if (posix_memalign (&p, align, size == 0 ? 1 : size) != 0)
        throw std::bad_alloc();
    return p;
}
} // namespace

// Replacing the global forms routes every heap allocation in this test binary through the
// counters, including those made inside the library and the engine.
void* operator new (std::size_t size) { return countedAllocate (size); }
void* operator new[] (std::size_t size) { return countedAllocate (size); }
// The nothrow form turns the bad_alloc thrown by countedAllocate into a null return.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return countedAllocate (size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[] (std::size_t size, const std::nothrow_t& tag) noexcept { return operator new (size, tag); }
void* operator new (std::size_t size, std::align_val_t a) { return countedAllocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return countedAllocateAligned (size, a); }
// Every delete form calls std::free, because both malloc and posix_memalign memory is released
// that way. The size and alignment arguments are ignored.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }

TEST (RealTime, TheCountingAllocatorSeesAllocationsWhenArmed)
{
    allocations = 0;
    armed = true;
    auto* p = new int (3);
    armed = false;
    delete p;
    // If the replacement were not linked in, the count would stay 0 and this check would fail.
    EXPECT_EQ (allocations.load(), 1) << "the counter is not wired in: the real-time test would prove nothing";
}

TEST (RealTime, BlocksOfEverySizeWithParameterChangesAndRequestsAllocateNothingAndStayFinite)
{
    constexpr int maxBlock = 256;
    constexpr int passes = 4;
    // 3 × 256 + 17 = 785 samples, more than the 256 passed to prepareToPlay.
    constexpr int oversized = 3 * maxBlock + 17;

    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        SCOPED_TRACE (rate);
        CVIAudioProcessor processor;
        processor.setRateAndBufferSizeDetails (rate, maxBlock);
        processor.prepareToPlay (rate, maxBlock);

        // The buffer, source and parameter list are all made before arming. setSize's last
        // argument (avoidReallocating) then lets sizes up to 785 reuse this storage without
        // allocating.
        juce::AudioBuffer<float> buffer (2, oversized);
        juce::MidiBuffer midi;
        std::mt19937 gen (static_cast<unsigned> (rate));
        std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
        std::vector<float> source (static_cast<size_t> (oversized));
        for (auto& x : source)
            x = dist (gen);
        const auto& params = processor.getParameters();

        bool allFinite = true;
        float peak = 0.0f;
        long blocks = 0;

        allocations = 0;
        // 4 passes of sizes 1 to 257 give 1028 blocks per rate, above the 1000 required below.
        armed = true;
        for (int pass = 0; pass < passes; ++pass)
        {
            for (int size = 1; size <= maxBlock + 1; ++size)
            {
                // One oversized block per pass exercises the slicing path.
                const int n = size == maxBlock + 1 ? oversized : size;
                buffer.setSize (2, n, false, false, true);
                for (int c = 0; c < 2; ++c)
                    juce::FloatVectorOperations::copy (buffer.getWritePointer (c), source.data(), n);

                // Cycles through the parameters by (size + pass) mod count. The draw in [-1, 1) is
                // mapped onto the normalised range [0, 1).
                params[(size + pass) % params.size()]->setValueNotifyingHost (dist (gen) * 0.5f + 0.5f);
                // A randomise request arrives every 7th size, and a reset every 61st (61, 122, 183
                // and 244).
                if (size % 7 == 0)
                    processor.instanceStorage->randomiseRequested = true;
                if (size % 61 == 0)
                    processor.instanceStorage->resetRequested = true;

                // Every 5th size takes the bypassed path, so bypassed and processed blocks
                // interleave with the requests above.
                if (size % 5 == 0)
                    processor.processBlockBypassed (buffer, midi);
                else
                    processor.processBlock (buffer, midi);
                ++blocks;

                for (int c = 0; c < 2; ++c)
                {
                    const float* out = buffer.getReadPointer (c);
                    for (int i = 0; i < n; ++i)
                    {
                        allFinite = allFinite && std::isfinite (out[i]);
                        peak = std::max (peak, std::abs (out[i]));
                    }
                }
            }
        }
        armed = false;

        EXPECT_EQ (allocations.load(), 0) << "the block routine allocated on the audio thread";
        EXPECT_TRUE (allFinite) << "the block routine produced a non-finite sample";
        EXPECT_LT (peak, 100.0f) << "the output ran away";
        EXPECT_GT (blocks, 1000) << "too few blocks to show anything";
    }
}

// The thread crossing as a host and the editor make it: the message thread stores the
// reset and randomise requests and sets parameter values while an audio thread renders.
// Run it under the ThreadSanitizer build (-DWITH_TSAN=ON) to check the crossing for races.
TEST (RealTime, RequestsAndParameterChangesFromTheMessageThreadReachTheAudioThreadWhileItRenders)
{
    constexpr int blockSize = 256;
    CVIAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (48000.0, blockSize);
    processor.prepareToPlay (48000.0, blockSize);
    auto& storage = *processor.instanceStorage;
    const auto& params = processor.getParameters();

    std::atomic<bool> stop { false };
    std::atomic<long> blocks { 0 };
    std::atomic<bool> allFinite { true };

    // Renders fresh noise blocks back to back until stop is set, checking each block for
    // non-finite samples.
    std::thread audioThread ([&]
                             {
                                 juce::AudioBuffer<float> buffer (2, blockSize);
                                 juce::MidiBuffer midi;
                                 std::mt19937 gen (5);
                                 std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
                                 while (! stop.load())
                                 {
                                     for (int c = 0; c < 2; ++c)
                                         for (int i = 0; i < blockSize; ++i)
                                             buffer.setSample (c, i, dist (gen));
                                     processor.processBlock (buffer, midi);
                                     for (int c = 0; c < 2; ++c)
                                         for (int i = 0; i < blockSize; ++i)
                                             if (! std::isfinite (buffer.getSample (c, i)))
                                                 allFinite = false;
                                     // Counted after the check, so awaitNextBlock sees a block
                                     // only once it has been rendered and checked.
                                     ++blocks;
                                 } });

    // Waits (without a clock) until the audio thread has rendered at least one more block.
    auto awaitNextBlock = [&blocks]
    {
        const auto seen = blocks.load();
        while (blocks.load() == seen)
            std::this_thread::yield();
    };

    std::mt19937 gen (11);
    std::uniform_real_distribution<float> normalised (0.0f, 1.0f);
    // Each of the 600 rounds waits for at least one more block, so blocks reaches at least 600.
    for (int round = 0; round < 600; ++round)
    {
        params[round % params.size()]->setValueNotifyingHost (normalised (gen));
        if (round % 5 == 0)
            storage.randomiseRequested.store (true);
        if (round % 17 == 0)
            storage.resetRequested.store (true);
        awaitNextBlock();
    }

    // A last reset request alone: once a block has taken it, every parameter the message
    // thread reads is back at its default.
    storage.randomiseRequested.store (false);
    // The randomise flag is cleared first, so no pending randomise can follow the reset and move
    // parameters away from their defaults.
    storage.resetRequested.store (true);
    // The audio thread clears the flag when it takes the request. The awaitNextBlock below then
    // waits for a further block to complete before the checks.
    while (storage.resetRequested.load())
        std::this_thread::yield();
    awaitNextBlock();
    // Stopping and joining before reading blocks and allFinite means no rendering overlaps the
    // checks.
    stop = true;
    audioThread.join();

    EXPECT_TRUE (allFinite.load()) << "the audio thread rendered a non-finite sample";
    EXPECT_GE (blocks.load(), 600) << "the two threads did not take turns";
    // Compares normalised values exactly, so every parameter must land on its stored default.
    for (auto* parameter : params)
        EXPECT_EQ (parameter->getValue(), parameter->getDefaultValue())
            << parameter->getName (64) << " is not at its default after the last reset request was taken";
}
