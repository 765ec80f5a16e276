// Golden renders: the engine's output for a table of cases, compared bit for bit with raw
// float32 files (little-endian, one channel after the other) under tests/golden/.
//
// The files hold what the engine rendered when they were written, so any change that moves
// a single output bit fails here, with the size of the move in the message. The processor
// cases run the whole block routine (processBlock and processBlockBypassed, as a host calls
// them); the reverb and chorus cases pin what the processor cannot reach on its own (the
// reverb's input routing and output weights with different left and right inputs, a glide
// of a chorus voice's base delay, the chorus lines' feedback path).
//
// After a change of the sound that is intended and measured (say in the commit by how much
// it moved the output), regenerate the files and commit them with the change (each case
// runs with the baseline block loops and, where the processor has AVX2, with the AVX2 loops;
// both must match the same file):
//
//   LARKSPIRE_UPDATE_GOLDEN=1 build/tests/engine/engine_tests --gtest_filter='GoldenRender*'
#include "EachVectorUnit.h"
#include "PreparedProcessor.h"
#include "TestSignal.h"
#include "engine/BrumeVerb.h"
#include "engine/ChorusMultiVoice.h"
#include "engine/FloatBits.h"
#include "engine/PluginProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace
{
using Channels = std::vector<std::vector<float>>;

bool updating()
{
    const char* value = std::getenv ("LARKSPIRE_UPDATE_GOLDEN");
    return value != nullptr && std::string (value) == "1";
}

std::string goldenPath (const std::string& name)
{
    return std::string (LARKSPIRE_GOLDEN_DIR) + "/" + name + ".f32";
}

std::vector<float> flatten (const Channels& channels)
{
    std::vector<float> all;
    for (const auto& channel : channels)
        all.insert (all.end(), channel.begin(), channel.end());
    return all;
}

/** Writes the render in update mode; otherwise compares it bit for bit with the stored file. */
void checkAgainstGolden (const std::string& name, const Channels& channels)
{
    const auto rendered = flatten (channels);
    const auto path = goldenPath (name);

    if (updating())
    {
        std::ofstream out (path, std::ios::binary | std::ios::trunc);
        out.write (reinterpret_cast<const char*> (rendered.data()), static_cast<std::streamsize> (rendered.size() * sizeof (float)));
        ASSERT_TRUE (out.good()) << "could not write " << path;
        return;
    }

    std::ifstream in (path, std::ios::binary);
    ASSERT_TRUE (in.good()) << "missing golden file " << path << " (LARKSPIRE_UPDATE_GOLDEN=1 writes it)";
    std::vector<char> bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
    ASSERT_EQ (bytes.size(), rendered.size() * sizeof (float)) << "golden file " << path << " has another length";
    std::vector<float> golden (rendered.size());
    std::memcpy (golden.data(), bytes.data(), bytes.size());

    size_t differing = 0, first = 0;
    double maxAbs = 0.0, diffEnergy = 0.0, energy = 0.0;
    for (size_t i = 0; i < golden.size(); ++i)
    {
        energy += static_cast<double> (golden[i]) * golden[i];
        if (bitsOf (rendered[i]) == bitsOf (golden[i]))
            continue;
        if (differing++ == 0)
            first = i;
        const double diff = static_cast<double> (rendered[i]) - golden[i];
        maxAbs = std::max (maxAbs, std::abs (diff));
        diffEnergy += diff * diff;
    }

    const size_t perChannel = channels.empty() ? 0 : channels[0].size();
    EXPECT_EQ (differing, 0u) << name << ": " << differing << " of " << golden.size() << " samples moved; first at channel "
                              << (perChannel == 0 ? 0 : first / perChannel) << " sample " << (perChannel == 0 ? 0 : first % perChannel)
                              << " (" << (differing == 0 ? 0.0f : rendered[first]) << " instead of " << (differing == 0 ? 0.0f : golden[first])
                              << "); largest move " << maxAbs << ", difference "
                              << 10.0 * std::log10 ((diffEnergy + 1e-300) / (energy + 1e-300)) << " dB relative to the signal";
}

//==============================================================================
/** A parameter change (or a host bypass switch) that takes effect at the first block starting at or after atSample of the capture. */
struct Event
{
    enum Kind
    {
        voiceCount,
        mind,
        bypass
    };

    int atSample;
    Kind kind;
    float value;
};

/** Phase (degrees), depth (percent) and rate (Hz) of the three voices. */
struct VoiceSettings
{
    std::array<float, 3> phases, depths, rates;
};

/** Every voice differs from the others in each setting, and none sits at its default. */
const VoiceSettings distinctVoices { { 10.0f, 120.0f, 300.0f }, { 15.0f, 60.0f, 100.0f }, { 0.37f, 0.5f, 0.93f } };

struct ProcessorCase
{
    const char* name;
    double rate;
    bool mono;
    int blockSize;
    int voiceCount;
    float mind;
    std::array<float, 3> shapes;
    float dry, wet;
    int warmUp, capture;
    std::vector<Event> events;
    bool silentCapture; ///< the input falls silent where the capture starts: the decaying tail
    VoiceSettings voices = distinctVoices;
};

/** Renders a case through CVIAudioProcessor in host blocks and returns the captured window. */
Channels renderProcessor (const ProcessorCase& c)
{
    CVIAudioProcessor processor;
    prepareProcessor (processor, c.rate, c.blockSize, c.mono);

    for (size_t v = 0; v < 3; ++v)
    {
        *processor.phaseParams[v] = c.voices.phases[v];
        *processor.depthParams[v] = c.voices.depths[v];
        *processor.rateParams[v] = c.voices.rates[v];
        *processor.shapeParams[v] = c.shapes[v];
    }
    *processor.voiceCountParam = c.voiceCount;
    *processor.mindParam = c.mind;
    *processor.dryParam = c.dry;
    *processor.wetParam = c.wet;

    const int numChannels = c.mono ? 1 : 2;
    const int total = c.warmUp + c.capture;
    Channels data;
    for (int ch = 0; ch < numChannels; ++ch)
    {
        data.push_back (testSignal (static_cast<size_t> (total), 11u + static_cast<uint32_t> (ch)));
        if (c.silentCapture)
            std::fill (data.back().begin() + c.warmUp, data.back().end(), 0.0f);
    }

    std::vector<bool> applied (c.events.size(), false);
    bool bypassed = false;
    juce::MidiBuffer midi;
    for (int start = 0; start < total; start += c.blockSize)
    {
        for (size_t e = 0; e < c.events.size(); ++e)
        {
            const auto& event = c.events[e];
            if (applied[e] || c.warmUp + event.atSample > start)
                continue;
            applied[e] = true;
            if (event.kind == Event::voiceCount)
                *processor.voiceCountParam = static_cast<int> (event.value);
            else if (event.kind == Event::mind)
                *processor.mindParam = event.value;
            else
                bypassed = event.value != 0.0f;
        }

        const int n = std::min (c.blockSize, total - start);
        float* pointers[2] = {};
        for (int ch = 0; ch < numChannels; ++ch)
            pointers[ch] = data[static_cast<size_t> (ch)].data() + start;
        juce::AudioBuffer<float> buffer (pointers, numChannels, n);
        if (bypassed)
            processor.processBlockBypassed (buffer, midi);
        else
            processor.processBlock (buffer, midi);
    }

    for (auto& channel : data)
        channel.erase (channel.begin(), channel.begin() + c.warmUp);
    return data;
}
struct ReverbCase
{
    const char* name;
    uint32_t rate, channels;
    std::vector<uint32_t> blockSizes; ///< cycled through
    float firstDecayMs, laterDecayMs, wet, dry;
    size_t numSamples;
};

/** The reverb alone on different left and right inputs; halfway through, the decay changes and the levels swap. */
Channels renderReverb (const ReverbCase& c)
{
    BrumeVerb verb (c.rate, c.channels);
    Channels data;
    for (uint32_t ch = 0; ch < c.channels; ++ch)
        data.push_back (testSignal (c.numSamples, 101u + 7u * ch));

    size_t block = 0;
    for (size_t start = 0; start < c.numSamples; ++block)
    {
        const bool later = start >= c.numSamples / 2;
        verb.setDecayMs (later ? c.laterDecayMs : c.firstDecayMs);
        verb.wetLevel.setTarget (later ? c.dry : c.wet);
        verb.dryLevel.setTarget (later ? c.wet : c.dry);

        const auto n = static_cast<uint32_t> (std::min<size_t> (c.blockSizes[block % c.blockSizes.size()], c.numSamples - start));
        float* pointers[2] = { data[0].data() + start, c.channels > 1 ? data[1].data() + start : nullptr };
        verb.process (n, pointers);
        start += n;
    }
    return data;
}
/**
    Two channels with different inputs; halfway through, voice 2 gets a 50 ms base delay
    (reached by the 100 ms glide), voice 3 changes depth, phase and shape, the voices heard
    go from 3 to 2, and the right channel's voice 1 gets a feedback amount through a shaper.
*/
Channels renderChorus()
{
    const uint32_t rate = 48000, blockSize = 300;
    const size_t numSamples = 9600;
    ChorusMultiVoice chorus (2, blockSize, static_cast<float> (rate), 3);
    Channels data { testSignal (numSamples, 5u), testSignal (numSamples, 6u) };

    const float rates[] = { 0.3f, 0.71f, 1.7f };
    const float depths[] = { 20.0f, 55.0f, 90.0f };
    const float phases[] = { 0.0f, 45.0f, 200.0f };
    const float shapes[] = { 0.0f, 1.25f, 2.0f };
    for (uint32_t v = 0; v < 3; ++v)
    {
        chorus.setVoiceRate (v, rates[v]);
        chorus.setVoiceDepth (v, depths[v]);
        chorus.setVoicePhase (v, phases[v]);
        chorus.setVoiceShape (v, shapes[v]);
    }

    for (size_t start = 0; start < numSamples; start += blockSize)
    {
        if (start == numSamples / 2)
        {
            chorus.setVoiceDelay (1, 0.05f);
            chorus.setVoiceDepth (2, 35.0f);
            chorus.setVoicePhase (2, 90.0f);
            chorus.setVoiceShape (2, 3.0f);
            chorus.activeVoices = 2;
            chorus.voices[1][0]->feedback.setTarget (0.4f);
            chorus.voices[1][0]->shaper = [] (float x)
            { return x / (1.0f + std::abs (x)); };
        }
        for (auto& gates : chorus.voiceGains)
            for (size_t v = 0; v < gates.size(); ++v)
                gates[v].setTarget (v < chorus.activeVoices ? 1.0f : 0.0f);

        float* pointers[2] = { data[0].data() + start, data[1].data() + start };
        chorus.process (pointers, blockSize, 2);
    }
    return data;
}
} // namespace

/** Every case runs once per vector unit; both must match the same file. */
class GoldenRender : public EachVectorUnit
{
};
LARKSPIRE_ON_EACH_VECTOR_UNIT (GoldenRender);

TEST_P (GoldenRender, TheWholeBlockRoutineRendersEveryCaseBitForBitAsRecorded)
{
    const std::array<float, 3> spread { 0.0f, 1.5f, 3.0f };
    const std::array<float, 3> inBetween { 0.25f, 2.5f, 2.999f };
    // Values off every round number on the parameters' 0.01 grid, where a mapping that rounds
    // differently from the block routine's moves the output (the depths are among the 17 % of
    // the grid where / 100 x 82 and x 0.82 give other bits).
    const VoiceSettings offRound { { 123.4f, 271.7f, 45.9f }, { 37.47f, 71.29f, 4.93f }, { 0.77f, 0.13f, 0.59f } };
    const ProcessorCase cases[] = {
        { "processor-stereo-48k-3voices-mind100", 48000.0, false, 512, 3, 100.0f, spread, -5.0f, -1.0f, 8192, 4096, {}, false },
        { "processor-stereo-44k-1voice-mind50", 44100.0, false, 512, 1, 50.0f, { 1.5f, 3.0f, 0.0f }, -5.0f, -1.0f, 8192, 4096, {}, false },
        { "processor-stereo-96k-2voices-mind0", 96000.0, false, 1024, 2, 0.0f, { 3.0f, 0.0f, 1.5f }, -5.0f, -1.0f, 16384, 4096, {}, false },
        { "processor-mono-48k-3voices-mind50", 48000.0, true, 480, 3, 50.0f, inBetween, -18.0f, 3.0f, 8192, 4096, {}, false },
        { "processor-stereo-48k-voicecount-3-to-1-to-2", 48000.0, false, 256, 3, 70.0f, inBetween, -5.0f, -1.0f, 8192, 4096, { { 1024, Event::voiceCount, 1.0f }, { 2560, Event::voiceCount, 2.0f } }, false },
        { "processor-stereo-48k-mind-20-to-80", 48000.0, false, 512, 2, 20.0f, spread, -5.0f, -1.0f, 8192, 4096, { { 2048, Event::mind, 80.0f } }, false },
        { "processor-stereo-48k-bypass-on-off", 48000.0, false, 128, 3, 100.0f, spread, -5.0f, -1.0f, 8192, 4096, { { 1024, Event::bypass, 1.0f }, { 3072, Event::bypass, 0.0f } }, false },
        { "processor-stereo-48k-tail", 48000.0, false, 512, 3, 100.0f, spread, -5.0f, -1.0f, 16384, 4096, {}, true },
        { "processor-stereo-22k-block37", 22050.0, false, 37, 3, 90.0f, inBetween, -5.0f, 0.0f, 4096, 4096, {}, false },
        { "processor-mono-8k-block1", 8000.0, true, 1, 3, 100.0f, spread, -5.0f, -1.0f, 2048, 2048, {}, false },
        // The reverb's logical buffer (2 x 7919 ms, 126704 samples at 8 kHz) wraps inside the capture.
        { "processor-mono-8k-across-the-reverb-wrap", 8000.0, true, 512, 3, 100.0f, inBetween, -5.0f, -1.0f, 126704 - 1024, 2048, {}, false },
        { "processor-stereo-192k-3voices-mind60", 192000.0, false, 64, 3, 60.0f, inBetween, -5.0f, -1.0f, 16384, 4096, {}, false },
        { "processor-stereo-48k-off-round-settings", 48000.0, false, 512, 3, 63.7f, { 0.37f, 1.62f, 2.83f }, -4.37f, -0.83f, 8192, 4096, {}, false, offRound },
        // Blocks of 500 put the reverb's logical wrap (126704 samples at 8 kHz) 4 samples into a
        // chunk of 20, which is split there.
        { "processor-mono-8k-chunk-split-at-the-reverb-wrap", 8000.0, true, 500, 3, 100.0f, inBetween, -5.0f, -1.0f, 126704 - 1000, 2048, {}, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        checkAgainstGolden (c.name, renderProcessor (c));
    }
}

TEST_P (GoldenRender, TheReverbAloneRendersDifferentLeftAndRightInputsBitForBitAsRecorded)
{
    // Long enough for every line (up to 269 ms) to reach the outputs several times.
    const ReverbCase cases[] = {
        { "reverb-stereo-16k", 16000, 2, { 512, 100, 1, 333 }, 1500.0f, 700.0f, 0.8f, 0.5f, 12000 },
        { "reverb-mono-11k", 11025, 1, { 64 }, 2123.0f, 900.0f, 1.0f, 1.0f, 8000 },
        { "reverb-stereo-48k", 48000, 2, { 1000, 37 }, 666.0f, 2000.0f, 0.7f, 0.3f, 16000 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        checkAgainstGolden (c.name, renderReverb (c));
    }
}

TEST_P (GoldenRender, TheChorusAloneRendersDelayGlidesAndTheFeedbackPathBitForBitAsRecorded)
{
    checkAgainstGolden ("chorus-stereo-48k", renderChorus());
}
