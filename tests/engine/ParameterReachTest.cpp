// Every one of the sixteen parameters reaches the sound: two processors that differ only in
// that parameter render different output from the same input.
#include "TestSignal.h"
#include "engine/PluginProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
using Channels = std::vector<std::vector<float>>;

/** One second of a stereo render at 48 kHz with all three voices heard, the parameter at index `index` set to `value`. */
Channels render (int index, float value)
{
    constexpr int rate = 48000, blockSize = 256;
    CVIAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (rate, blockSize);
    processor.prepareToPlay (rate, blockSize);

    // The voice count lets every voice be heard (a muted voice's rate, phase and shape
    // cannot show), and Mind sits where both the reverb level and its decay are live.
    *processor.voiceCountParam = 3;
    *processor.mindParam = 60.0f;
    auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[index]);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));

    Channels data { testSignal (rate, 21u), testSignal (rate, 22u) };
    juce::MidiBuffer midi;
    for (int start = 0; start < rate; start += blockSize)
    {
        float* pointers[] = { data[0].data() + start, data[1].data() + start };
        juce::AudioBuffer<float> buffer (pointers, 2, std::min (blockSize, rate - start));
        processor.processBlock (buffer, midi);
    }
    return data;
}
} // namespace

TEST (ParameterReach, EachOfTheSixteenParametersChangesTheOutput)
{
    struct Case
    {
        const char* name;
        float a, b;
    };
    // In the processor's parameter order; each pair lies inside the parameter's range.
    const Case cases[] = {
        { "Dry", -18.0f, 0.0f },
        { "Wet", -18.0f, 0.0f },
        { "Mind", 0.0f, 100.0f },
        { "Voice Count", 1.0f, 3.0f },
        { "Voice 1 Phase", 0.0f, 180.0f },
        { "Voice 1 Depth", 0.0f, 100.0f },
        { "Voice 1 Rate", 0.01f, 1.0f },
        { "Voice 1 Shape", 0.0f, 2.0f },
        { "Voice 2 Phase", 0.0f, 180.0f },
        { "Voice 2 Depth", 0.0f, 100.0f },
        { "Voice 2 Rate", 0.01f, 1.0f },
        { "Voice 2 Shape", 0.0f, 2.0f },
        { "Voice 3 Phase", 0.0f, 180.0f },
        { "Voice 3 Depth", 0.0f, 100.0f },
        { "Voice 3 Rate", 0.01f, 1.0f },
        { "Voice 3 Shape", 0.0f, 2.0f },
    };

    CVIAudioProcessor names;
    ASSERT_EQ (names.getParameters().size(), 16) << "the table covers sixteen parameters";

    for (int index = 0; index < 16; ++index)
    {
        const auto& c = cases[static_cast<size_t> (index)];
        SCOPED_TRACE (c.name);
        ASSERT_EQ (names.getParameters()[index]->getName (64), juce::String (c.name)) << "table out of parameter order";

        const auto a = render (index, c.a);
        const auto b = render (index, c.b);
        size_t differing = 0, total = 0;
        double diffEnergy = 0.0, energy = 0.0;
        for (size_t ch = 0; ch < a.size(); ++ch)
            for (size_t i = 0; i < a[ch].size(); ++i)
            {
                ++total;
                differing += a[ch][i] != b[ch][i] ? 1u : 0u;
                const double diff = static_cast<double> (a[ch][i]) - b[ch][i];
                diffEnergy += diff * diff;
                energy += static_cast<double> (a[ch][i]) * a[ch][i];
            }

        EXPECT_GT (differing, total / 4) << c.name << " changed only " << differing << " of " << total << " samples";
        EXPECT_GT (diffEnergy, energy * 1e-4) << c.name << " moved the output by less than -40 dB";
    }
}
