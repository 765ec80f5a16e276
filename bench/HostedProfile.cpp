// A fixed amount of work for instruction counts as a user's host meets the plug-in: the
// built VST3 module loaded by file path through JUCE's hosting classes, prepared at the
// sample rate given (48 kHz unless given) in stereo for the block size given, with "Voice
// Count" and Mind 100 set as a host's automation sets them, then fed the same number of
// blocks of stereo noise every run. Only HostedBlock::render is counted, so the count
// covers the host's side of the VST3 call, the framework's VST3 wrapper and the plug-in's
// processing, not the loading, the preparing or the making of the noise:
//
//   valgrind --tool=callgrind --toggle-collect='HostedBlock::render*'
//       build/bench/hosted_profile [sample rate, default 48000] [blocks]
//       [voices, 1 to 3, default 3] [block=N, default 512]
//
// Instructions per stereo frame = the collected count ("Collected" in valgrind's summary)
// / (blocks x block size). The blocks default (when not given, or given as 0) to as many
// as make 102400 frames (200 of 512 samples), so every block size covers the same audio. The words after the block
// count may come in any order: a number sets "Voice Count", "block=N" the block size (1
// to 4096 samples). bench/callgrind-table.sh runs it for the usual block sizes and voice
// counts and prints the table. The module is the one this build folder made
// (Larkspire.vst3); build the target Larkspire_VST3 first.
#include "HostedBlock.h"
#include "PluginLoader.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
/** Sets a hosted parameter found by the name the host shows, from a 0-to-1 value; false if there is none. */
bool setNormalised (juce::AudioPluginInstance& plugin, const juce::String& name, float normalised)
{
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName (1024) == name)
        {
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (normalised);
            parameter->endChangeGesture();
            return true;
        }

    return false;
}
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const double rate = argc > 1 ? std::atof (argv[1]) : 48000.0;
    int voices = 3;
    int blockSize = 512;
    for (int i = 3; i < argc; ++i)
    {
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
    const int givenBlocks = argc > 2 ? std::atoi (argv[2]) : 0;
    const int blocks = givenBlocks > 0 ? givenBlocks : (102400 + blockSize - 1) / blockSize;

    larkspire::host::PluginLoader loader;
    juce::String error;
    auto plugin = loader.create (larkspire::host::PluginFormatKind::vst3, rate, blockSize, error);
    if (plugin == nullptr)
    {
        std::fprintf (stderr, "the VST3 module could not be loaded: %s\n", error.toRawUTF8());
        return 1;
    }

    juce::AudioProcessor::BusesLayout stereo;
    stereo.inputBuses.add (juce::AudioChannelSet::stereo());
    stereo.outputBuses.add (juce::AudioChannelSet::stereo());
    if (! plugin->setBusesLayout (stereo))
    {
        std::fprintf (stderr, "the plug-in refused the stereo layout\n");
        return 1;
    }

    // "Voice Count" runs from 1 to 3 and Mind from 0 to 100 in the normalised range.
    if (! setNormalised (*plugin, "Voice Count", static_cast<float> (voices - 1) / 2.0f) || ! setNormalised (*plugin, "Mind", 1.0f))
    {
        std::fprintf (stderr, "the plug-in lacks \"Voice Count\" or \"Mind\"\n");
        return 1;
    }

    plugin->setRateAndBufferSizeDetails (rate, blockSize);
    plugin->prepareToPlay (rate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    juce::Random random (1);
    float sum = 0.0f;

    for (int b = 0; b < blocks; ++b)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (c, i, random.nextFloat() - 0.5f);
        midi.clear();
        HostedBlock::render (*plugin, buffer, midi);
        sum += buffer.getSample (0, blockSize - 1);
    }

    plugin->releaseResources();
    std::printf ("%d blocks of %d at %g Hz through the VST3, %d voice%s; last-sample sum %g\n", blocks, blockSize, rate, voices, voices == 1 ? "" : "s", static_cast<double> (sum));
    return 0;
}
