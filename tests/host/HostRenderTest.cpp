// One fixed input rendered through each built module with fixed, non-default settings
// (three voices on blended shapes, a long reverb, a tail after the input stops). The
// render ties the builds of the same sources for different platforms together: the Linux
// host tests keep it as a WAV file (the input channels, then the output channels), and the
// host tests of the Windows modules, run under Wine, play the input from that file through
// their own modules and compare what comes out.
#include "HostTestSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <random>

using namespace larkspire::host;

namespace
{

struct RenderCase
{
    const char* name; ///< also the file name of the kept render
    PluginFormatKind format;
    int channels;
};

// JUCE's VST2 hosting cannot change the module's buses, so mono goes through VST3 only.
const RenderCase renderCases[] = {
    { "VST3_stereo", PluginFormatKind::vst3, 2 },
    { "VST3_mono", PluginFormatKind::vst3, 1 },
    { "VST2_stereo", PluginFormatKind::vst2, 2 },
};

std::string renderCaseName (const ::testing::TestParamInfo<RenderCase>& info)
{
    return info.param.name;
}

void PrintTo (const RenderCase& c, std::ostream* os)
{
    *os << c.name;
}

constexpr double renderRate = 48000.0;
constexpr int renderBlock = 480;
constexpr int inputLength = 72000;  ///< 1.5 s of signal ...
constexpr int renderLength = 96000; ///< ... then 0.5 s of silence for the tail

/** The settings every render uses, as normalised values a host would send. */
struct Setting
{
    const char* parameter;
    float normalised;
};

const Setting renderSettings[] = {
    { "Dry", 0.5f },         // -7.5 dB
    { "Wet", 0.9f },         // +0.9 dB
    { "Mind", 0.7f },        // full reverb level, decay lengthened
    { "Voice Count", 1.0f }, // three voices
    { "Voice 1 Depth", 0.6f },
    { "Voice 2 Depth", 0.4f },
    { "Voice 3 Depth", 0.8f },
    { "Voice 1 Rate", 0.3f },
    { "Voice 2 Rate", 0.7f },
    { "Voice 3 Rate", 1.0f },
    { "Voice 1 Shape", 0.2f },  // 0.6: between sine and ramp down
    { "Voice 2 Shape", 0.55f }, // 1.65: between ramp down and square
    { "Voice 3 Shape", 0.9f },  // 2.7: between square and ramp up
    { "Voice 2 Phase", 0.25f },
};

/** A new instance of the case's module with the render settings, prepared for the render. */
std::unique_ptr<juce::AudioPluginInstance> createForRender (PluginLoader& loader, const RenderCase& c)
{
    juce::String error;
    auto plugin = loader.create (c.format, renderRate, renderBlock, error);
    EXPECT_NE (plugin, nullptr) << "the host could not create the plug-in: " << error;

    if (plugin == nullptr)
        return nullptr;

    if (c.channels == 1)
    {
        juce::AudioProcessor::BusesLayout mono;
        mono.inputBuses.add (juce::AudioChannelSet::mono());
        mono.outputBuses.add (juce::AudioChannelSet::mono());
        EXPECT_TRUE (plugin->setBusesLayout (mono)) << "the host could not switch the plug-in to mono";
    }

    for (const auto& setting : renderSettings)
    {
        auto* parameter = findParameter (*plugin, setting.parameter);
        EXPECT_NE (parameter, nullptr) << setting.parameter << " missing";

        if (parameter != nullptr)
            setNormalised (*parameter, setting.normalised);
    }

    plugin->setRateAndBufferSizeDetails (renderRate, renderBlock);
    plugin->prepareToPlay (renderRate, renderBlock);
    EXPECT_EQ (plugin->getTotalNumInputChannels(), c.channels) << "input channels after preparing";
    return plugin;
}

/** Plays the input through the plug-in block by block, as a host's track would; returns the output. */
juce::AudioBuffer<float> render (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& input)
{
    juce::AudioBuffer<float> output (input);
    juce::MidiBuffer midi;

    for (int start = 0; start < output.getNumSamples(); start += renderBlock)
    {
        const auto length = std::min (renderBlock, output.getNumSamples() - start);
        juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), output.getNumChannels(), start, length);
        midi.clear();
        plugin.processBlock (block, midi);
    }

    return output;
}

class HostRender : public ::testing::TestWithParam<RenderCase>
{
protected:
    PluginLoader loader;
};

INSTANTIATE_TEST_SUITE_P (Modules, HostRender, ::testing::ValuesIn (renderCases), renderCaseName);

} // namespace

#if defined(LARKSPIRE_REFERENCE_RENDER_DIR)

// The modules under test were built for another platform than the reference render, with
// another compiler's code and another C runtime. The engine computes its sines and powers
// of ten itself (the runtimes' sinf and powf differ in their last bit), and the runtimes'
// double exp and pow that it still calls round to the same floats over the engine's
// arguments, so the two builds must give the same output, bit for bit: any difference is
// a fault (a parameter mapped or smoothed differently, a voice or channel lost, a
// platform-dependent computation crept into the engine).

TEST_P (HostRender, OutputMatchesTheReferenceRenderOfTheSameInput)
{
    const auto& c = GetParam();
    const auto file = juce::File (LARKSPIRE_REFERENCE_RENDER_DIR).getChildFile (juce::String (c.name) + ".wav");
    ASSERT_TRUE (file.existsAsFile()) << "no reference render at " << file.getFullPathName()
                                      << " (the Linux host tests write it; scripts/test.sh runs them first)";

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr) << "the reference render does not read as WAV";
    ASSERT_EQ ((int) reader->numChannels, 2 * c.channels) << "the reference holds the input, then the output channels";
    ASSERT_EQ ((int) reader->lengthInSamples, renderLength) << "length of the reference render";

    juce::AudioBuffer<float> kept (2 * c.channels, renderLength);
    ASSERT_TRUE (reader->read (&kept, 0, renderLength, 0, true, true)) << "reading the reference render failed";

    juce::AudioBuffer<float> input (c.channels, renderLength), reference (c.channels, renderLength);
    for (int channel = 0; channel < c.channels; ++channel)
    {
        input.copyFrom (channel, 0, kept, channel, 0, renderLength);
        reference.copyFrom (channel, 0, kept, c.channels + channel, 0, renderLength);
    }

    auto plugin = createForRender (loader, c);
    ASSERT_NE (plugin, nullptr);
    const auto output = render (*plugin, input);
    plugin->releaseResources();

    ASSERT_TRUE (allFinite (output)) << "the output holds NaN or infinity";

    for (int channel = 0; channel < c.channels; ++channel)
    {
        SCOPED_TRACE ("channel " + std::to_string (channel));
        const auto signal = rms (reference, channel, 0, renderLength);
        const auto largest = maxDifference (output, reference, channel, 0, renderLength);
        const auto relativeDb = juce::Decibels::gainToDecibels (rmsDifference (output, reference, channel, 0, renderLength) / signal, -400.0);

        std::cout << "    " << c.name << " channel " << channel << ": largest difference " << largest
                  << ", RMS difference " << relativeDb << " dB relative to the reference" << std::endl;

        ASSERT_GT (signal, 0.05) << "the reference render is (nearly) silent";
        EXPECT_EQ (largest, 0.0) << "the output differs from the reference render of the other platform's module";
    }
}

#else

namespace
{
/** The fixed input: a sine plus white noise (fixed seed), different per channel, then silence. */
juce::AudioBuffer<float> fixedInput (int channels)
{
    juce::AudioBuffer<float> input (channels, renderLength);
    input.clear();
    std::mt19937 generator (20240611);

    for (int channel = 0; channel < channels; ++channel)
    {
        for (int i = 0; i < inputLength; ++i)
        {
            const auto phase = juce::MathConstants<double>::twoPi * 220.0 * i / renderRate + 0.7 * channel;
            const auto noise = ((double) (generator() >> 8) - 8388608.0) / 8388608.0;
            input.setSample (channel, i, (float) (0.35 * std::sin (phase) + 0.15 * noise));
        }
    }

    return input;
}
} // namespace

TEST_P (HostRender, FixedInputRendersAudiblyAndIsKeptForComparison)
{
    const auto& c = GetParam();
    auto plugin = createForRender (loader, c);
    ASSERT_NE (plugin, nullptr);
    const auto input = fixedInput (c.channels);
    const auto output = render (*plugin, input);
    plugin->releaseResources();

    ASSERT_TRUE (allFinite (output)) << "the output holds NaN or infinity";

    for (int channel = 0; channel < c.channels; ++channel)
    {
        SCOPED_TRACE ("channel " + std::to_string (channel));
        EXPECT_GT (rmsDifference (output, input, channel, 0, inputLength), 0.02) << "the output is the input: the effect did nothing";
        EXPECT_GT (rms (output, channel, inputLength, renderLength - inputLength), 1.0e-3) << "no reverb tail after the input stopped";
    }

    juce::AudioBuffer<float> kept (2 * c.channels, renderLength);
    for (int channel = 0; channel < c.channels; ++channel)
    {
        kept.copyFrom (channel, 0, input, channel, 0, renderLength);
        kept.copyFrom (c.channels + channel, 0, output, channel, 0, renderLength);
    }

    const auto folder = juce::File (LARKSPIRE_RENDER_DIR);
    ASSERT_TRUE (folder.createDirectory()) << "cannot create " << folder.getFullPathName();
    const auto file = folder.getChildFile (juce::String (c.name) + ".wav");
    file.deleteFile();

    auto stream = file.createOutputStream();
    ASSERT_NE (stream, nullptr) << "cannot write " << file.getFullPathName();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), renderRate, (unsigned int) kept.getNumChannels(), 32, {}, 0));
    ASSERT_NE (writer, nullptr) << "no 32-bit float WAV writer";
    stream.release(); // the writer owns it now
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (kept, 0, renderLength)) << "writing the render failed";
}

#endif
