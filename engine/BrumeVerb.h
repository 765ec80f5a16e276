#pragma once

#include "engine/ModulatedDelay.h"
#include "engine/OnePoleSmoother.h"
#include "engine/VectorUnits.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <memory>

/** The first 1000 prime numbers in ascending order, 2 (index 0) to 7919 (index 999). */
extern const std::array<int32_t, 1000> firstPrimes;

/** One stage of the 16-point Walsh-Hadamard butterfly, in place: sums and differences of the entries `half` apart. */
template <size_t half>
LARKSPIRE_INLINE void butterflyStage (std::array<float, 16>& v) noexcept
{
    for (size_t k = 0; k < 16; ++k)
    {
        if ((k & half) == 0)
        {
            const float x = v[k];
            const float y = v[k + half];
            v[k] = x + y;
            v[k + half] = x - y;
        }
    }
}

/**
    The orthonormal Sylvester-ordered Hadamard matrix of order 16 applied to d:
    out[k] = 0.25 x sum over j of (-1)^popcount(k & j) x d[j]. Applying it twice returns
    the input (up to rounding). Formed as the four butterfly stages at distances 1, 2, 4 and 8
    (a fast Walsh-Hadamard transform), then the 0.25 scaling. Stateless; any thread.
*/
LARKSPIRE_INLINE std::array<float, 16> hadamard16 (const std::array<float, 16>& d) noexcept
{
    std::array<float, 16> out = d;
    butterflyStage<1> (out);
    butterflyStage<2> (out);
    butterflyStage<4> (out);
    butterflyStage<8> (out);
    for (auto& x : out)
        x *= 0.25f;
    return out;
}

/**
    The reverb stage: a feedback delay network of sixteen modulated delay lines whose
    lengths are whole milliseconds from a table of primes, coupled through hadamard16,
    with per-line feedback gains that set the decay time.

    Each output sample is dryLevel x input + wetLevel x network output, in place.
    Built in prepareToPlay (the only place it allocates). Afterwards the audio thread
    calls setDecayMs, sets the level targets and calls process(), in that order, once
    per block.

    The lines read at most a little more than their delay back, so each keeps only a ring
    of the next power of two above its delay (about 0.5 MB for all sixteen at 48 kHz).
    process() runs the network in chunks shorter than the shortest read distance: within a
    chunk every read touches only samples written before it, so the chunk takes the steps of
    one sample (read the lines, taps and matrix, write the lines) each as a loop over the
    chunk. The sixteen lines share one oscillator (same rate, phase, depth and shape); a state
    where they do not (never reached through the processor), or a chunk whose reads would not
    fit, runs sample by sample instead. The chunk's loops are compiled for each vector unit
    (VectorUnits.h).

    Whether the lines share their oscillator, and so how long a chunk may be, depends only on
    the lines' settings and on which of their smoothers glide. Nothing but the reverb itself
    moves its lines, and running in chunks keeps every one of those the same, so it is decided
    before the first chunk and again only after samples ran one by one (where a glide may have
    ended), not at every block.
*/
class BrumeVerb
{
public:
    static constexpr int numLines = 16;

    /** The longest chunk process() runs at once. */
    static constexpr int maxChunk = 128;

    /** sampleRate in whole Hz (> 0); numChannels 1 (mono) or 2 and more (stereo: only the first two are used). */
    BrumeVerb (uint32_t sampleRate, uint32_t numChannels);

    /** Sets every line's feedback gain so that the network decays by 60 dB in ms milliseconds. Audio thread. */
    void setDecayMs (float ms) noexcept;

    /** Runs the reverb in place on channels[0] (and channels[1] when stereo). Call setDecayMs first. Audio thread. */
    void process (uint32_t numSamples, float** channels) noexcept;

    OnePoleSmoother wetLevel; ///< level of the network output, 250 ms; the block routine sets its target
    OnePoleSmoother dryLevel; ///< level of the incoming signal, 250 ms; the block routine sets its target

private:
    /** The steps of one chunk (BrumeVerb.cpp). */
    struct Chunk;

    /** Work areas of one chunk, per sample of the chunk. */
    struct ChunkWork
    {
        std::array<std::array<float, maxChunk>, numLines> lineValues; ///< reads x gains, then the samples to write
        std::array<float, maxChunk + 1> modulation {};                ///< depth x oscillator value, after the last chunk's last one
        std::array<float, maxChunk> outLeft, outRight;                ///< the taps' outputs
    };

    bool linesShareTheirOscillator() const noexcept;
    int longestChunk() const noexcept;
    bool runChunk (int n, float* left, float* right) noexcept;
    void runSampleBySample (int n, float* left, float* right) noexcept;

    const std::array<int32_t, numLines> primeIndices { 9, 10, 11, 16, 21, 22, 27, 29, 33, 47, 53, 54, 56, 1, 2, 4 };
    const uint32_t sampleRate;
    const uint32_t numChannels;
    const int32_t maxDelay; ///< samples in 7919 ms
    std::array<float, numLines> delaySamples {};
    std::array<std::unique_ptr<ModulatedDelay>, numLines> lines;
    std::array<float, numLines> feedbackGains {};

    float decayMsSet;                ///< the decay the feedback gains were last computed for
    int chunkLimit = 0;              ///< longestChunk() as last decided
    bool chunkLimitStale = true;     ///< longestChunk() is to be decided again before the next chunk
    uint64_t samplesRunOneByOne = 0; ///< samples the sample-by-sample path has run, for tests
    ChunkWork work;

    friend struct ReverbTestAccess; // engine tests: the lines, gains and counters

    JUCE_DECLARE_NON_COPYABLE (BrumeVerb)
};
