// A fixed amount of work for instruction-count profiling: the whole block routine at the
// benchmarks' settings (stereo noise, 512-sample blocks unless given, 3 voices, Mind 100).
// Unlike the timed benchmarks it runs the same number of blocks every time, so callgrind's
// counts can be compared between builds:
//
//   valgrind --tool=callgrind --toggle-collect='CVIAudioProcessor::processBlockCommon*'
//       build/bench/engine_profile [sample rate, default 48000] [blocks, default 200]
//       [voices, 1 to 3, default 3] [block=N, default 512] [tail] [baseline]
//
// Instructions per stereo frame = the collected count / (blocks x block size). The words
// after the block count may come in any order. A number sets "Voice Count" (the voices
// heard; the others are switched off from the first block on). "block=N" sets the block
// size, 1 to 4096 samples: the processor is prepared for it and every block has that
// length (at small sizes, give more blocks to cover the same audio). With "tail" the
// blocks are silent after one block of noise: the reverb's decaying tail. With "baseline"
// the block loops compiled for any x86-64 processor run even where AVX2 is there.
#include "engine/PluginProcessor.h"
#include "engine/VectorUnits.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const double rate = argc > 1 ? std::atof (argv[1]) : 48000.0;
    const int blocks = argc > 2 ? std::atoi (argv[2]) : 200;
    bool tail = false;
    int voices = 3;
    int blockSize = 512;
    for (int i = 3; i < argc; ++i)
    {
        tail = tail || std::strcmp (argv[i], "tail") == 0;
        if (std::strcmp (argv[i], "baseline") == 0)
            VectorUnits::allowWide (false);
        if (std::strncmp (argv[i], "block=", 6) == 0)
            blockSize = std::atoi (argv[i] + 6);
        else if (const int count = std::atoi (argv[i]); count >= 1 && count <= 3)
            voices = count;
    }
    if (blockSize < 1 || blockSize > 4096)
    {
        std::fprintf (stderr, "block=N takes a block size of 1 to 4096 samples\n");
        return 1;
    }

    CVIAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (rate, blockSize);
    processor.prepareToPlay (rate, blockSize);
    *processor.mindParam = 100.0f;
    *processor.voiceCountParam = voices;

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    juce::Random random (1);
    float sum = 0.0f;

    for (int b = 0; b < blocks; ++b)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (c, i, tail && b > 0 ? 0.0f : random.nextFloat() - 0.5f);
        processor.processBlock (buffer, midi);
        sum += buffer.getSample (0, blockSize - 1);
    }

    std::printf ("%d blocks of %d at %g Hz, %d voice%s%s, %s block loops; last-sample sum %g\n", blocks, blockSize, rate, voices, voices == 1 ? "" : "s", tail ? " (tail)" : "", VectorUnits::wide() ? "AVX2" : "baseline", static_cast<double> (sum));
    return 0;
}
