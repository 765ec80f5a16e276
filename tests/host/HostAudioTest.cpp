// Playing audio through the built modules as a host does: preparing at the usual
// sample rates, blocks of several sizes, mono and stereo, and the host's bypass,
// which must fade between the effect and the dry signal instead of cutting.
#include "HostTestSupport.h"

using namespace larkspire::host;

namespace
{

//==============================================================================
struct PlayCase
{
    PluginFormatKind format;
    double sampleRate;
    int channels;
    int preparedBlock; ///< the largest block given to prepareToPlay
    int playedBlock;   ///< the block size the host then plays with
};

std::string playCaseName (const ::testing::TestParamInfo<PlayCase>& info)
{
    const auto& c = info.param;
    return formatName (c.format) + "_" + std::to_string ((int) c.sampleRate) + "Hz_"
           + (c.channels == 1 ? "mono" : "stereo") + "_blocks" + std::to_string (c.playedBlock)
           + (c.playedBlock > c.preparedBlock ? "_over" + std::to_string (c.preparedBlock) : "");
}

void PrintTo (const PlayCase& c, std::ostream* os)
{
    *os << formatName (c.format) << " " << c.sampleRate << " Hz, " << c.channels << " channel(s), prepared "
        << c.preparedBlock << ", played in blocks of " << c.playedBlock;
}

class HostPlaysAudio : public ::testing::TestWithParam<PlayCase>
{
};

// JUCE's VST2 hosting cannot change the module's buses, so mono is played through VST3 only.
// The last case gives blocks longer than the size prepared for, which VST2 hosts may do
// although they should not. (A VST3 host must not: JUCE's VST3 client itself then writes
// past its own scratch buffer before the processor is even called.)
const PlayCase playCases[] = {
    { PluginFormatKind::vst3, 44100.0, 2, 512, 512 },
    { PluginFormatKind::vst3, 48000.0, 2, 512, 1 },
    { PluginFormatKind::vst3, 48000.0, 1, 480, 333 },
    { PluginFormatKind::vst3, 44100.0, 1, 64, 64 },
    { PluginFormatKind::vst2, 44100.0, 2, 512, 512 },
    { PluginFormatKind::vst2, 48000.0, 2, 480, 333 },
    { PluginFormatKind::vst2, 44100.0, 2, 256, 1024 },
};

INSTANTIATE_TEST_SUITE_P (Modules, HostPlaysAudio, ::testing::ValuesIn (playCases), playCaseName);

} // namespace

TEST_P (HostPlaysAudio, SineComesOutFiniteAudibleAndChangedByTheEffect)
{
    const auto& c = GetParam();
    PluginLoader loader;
    juce::String error;
    auto plugin = loader.create (c.format, c.sampleRate, c.preparedBlock, error);
    ASSERT_NE (plugin, nullptr) << "the host could not create the plug-in: " << error;

    if (c.channels == 1)
    {
        juce::AudioProcessor::BusesLayout mono;
        mono.inputBuses.add (juce::AudioChannelSet::mono());
        mono.outputBuses.add (juce::AudioChannelSet::mono());
        ASSERT_TRUE (plugin->setBusesLayout (mono)) << "the host could not switch the plug-in to mono";
    }

    // Voices and reverb switched in, so the whole chain runs.
    setNormalised (*findParameter (*plugin, "Voice Count"), 1.0f);
    setNormalised (*findParameter (*plugin, "Mind"), 0.75f);

    plugin->setRateAndBufferSizeDetails (c.sampleRate, c.preparedBlock);
    plugin->prepareToPlay (c.sampleRate, c.preparedBlock);
    ASSERT_EQ (plugin->getTotalNumInputChannels(), c.channels) << "input channels after preparing";

    const auto seconds = c.playedBlock == 1 ? 0.25 : 1.0; // single-sample blocks are slow to drive
    const auto numSamples = (int) (c.sampleRate * seconds);
    const auto take = SinePlayer (*plugin, c.channels, c.sampleRate, c.playedBlock).play (numSamples);

    EXPECT_TRUE (allFinite (take.output)) << "the output holds NaN or infinity";

    for (int channel = 0; channel < c.channels; ++channel)
    {
        SCOPED_TRACE ("channel " + std::to_string (channel));
        const auto secondHalf = numSamples / 2;

        EXPECT_GT (rms (take.output, channel, secondHalf, numSamples - secondHalf), 0.05) << "the output is (nearly) silent";
        EXPECT_LT (rms (take.output, channel, 0, numSamples), 4.0) << "the output is far louder than the 0.5 sine";
        EXPECT_GT (rmsDifference (take.output, take.input, channel, secondHalf, numSamples - secondHalf), 0.02)
            << "the output is the input: the effect did nothing";
    }

    plugin->releaseResources();
}

namespace
{
/** The layout a host asks for when it switches the input bus off and keeps the stereo output. */
juce::AudioProcessor::BusesLayout stereoOutputWithInputSwitchedOff()
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::disabled());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    return layout;
}
} // namespace

// A VST3 host may switch any bus off. JUCE's VST3 client always agrees (activateBus
// succeeds for every existing bus), keeps the processor on its last supported layout,
// stereo, and hands it silence in place of the switched-off input. So the request
// succeeds every time and the input the host still fills is never heard.
TEST (HostPlaysAudioOnVst3, SwitchedOffInputBusIsHeardAsSilenceAndSwitchingItBackOnRestoresTheEffect)
{
    PluginLoader loader;
    auto plugin = loader.create (PluginFormatKind::vst3, 48000.0, 512);
    ASSERT_NE (plugin, nullptr) << "the host could not create the plug-in";
    setNormalised (*findParameter (*plugin, "Mind"), 0.75f);

    const auto inputOff = stereoOutputWithInputSwitchedOff();
    ASSERT_TRUE (plugin->setBusesLayout (inputOff)) << "the module refused to have its input switched off";
    EXPECT_EQ (plugin->getTotalNumInputChannels(), 0) << "input channels with the input switched off";
    EXPECT_EQ (plugin->getTotalNumOutputChannels(), 2) << "output channels with the input switched off";

    plugin->prepareToPlay (48000.0, 512);
    const auto silenced = SinePlayer (*plugin, 2, 48000.0, 512).play (24000);
    ASSERT_GT (rms (silenced.input, 0, 0, 24000), 0.3) << "the host sent no sine: the test shows nothing";
    juce::AudioBuffer<float> silence (2, 24000);
    silence.clear(); // a new AudioBuffer holds whatever the heap held
    for (int channel = 0; channel < 2; ++channel)
        EXPECT_EQ (maxDifference (silenced.output, silence, channel, 0, 24000), 0.0)
            << "channel " << channel << ": the plug-in played the switched-off input instead of silence";
    plugin->releaseResources();

    juce::AudioProcessor::BusesLayout stereo;
    stereo.inputBuses.add (juce::AudioChannelSet::stereo());
    stereo.outputBuses.add (juce::AudioChannelSet::stereo());
    ASSERT_TRUE (plugin->setBusesLayout (stereo)) << "the module refused to have its input switched back on";

    plugin->prepareToPlay (48000.0, 512);
    const auto restored = SinePlayer (*plugin, 2, 48000.0, 512).play (48000);
    for (int channel = 0; channel < 2; ++channel)
    {
        SCOPED_TRACE ("channel " + std::to_string (channel));
        EXPECT_GT (rms (restored.output, channel, 24000, 24000), 0.05) << "silent after the input was switched back on";
        EXPECT_GT (rmsDifference (restored.output, restored.input, channel, 24000, 24000), 0.02)
            << "the output is the input: the effect did not come back";
    }
    EXPECT_TRUE (allFinite (silenced.output) && allFinite (restored.output)) << "non-finite output";
    plugin->releaseResources();
}

// VST2 has no switching of buses. JUCE's VST2 host accepts the request on its side and
// sends the module a speaker arrangement without inputs, which the module refuses (a
// disabled input is not a supported layout); the module keeps its two inputs and goes
// on processing the host's buffer in place, so the host still hears the effect.
TEST (HostPlaysAudioOnVst2, ARequestToSwitchOffTheInputIsRefusedAndTheEffectPlaysOn)
{
    PluginLoader loader;
    auto plugin = loader.create (PluginFormatKind::vst2, 48000.0, 512);
    ASSERT_NE (plugin, nullptr) << "the host could not create the plug-in";
    setNormalised (*findParameter (*plugin, "Mind"), 0.75f);

    const auto inputOff = stereoOutputWithInputSwitchedOff();
    plugin->setBusesLayout (inputOff); // JUCE's VST2 host only checks the channel counts

    plugin->prepareToPlay (48000.0, 512); // sends the arrangement to the module
    const auto take = SinePlayer (*plugin, 2, 48000.0, 512).play (48000);
    for (int channel = 0; channel < 2; ++channel)
    {
        SCOPED_TRACE ("channel " + std::to_string (channel));
        EXPECT_GT (rms (take.output, channel, 24000, 24000), 0.05) << "the module took the switched-off input and fell silent";
        EXPECT_GT (rmsDifference (take.output, take.input, channel, 24000, 24000), 0.02)
            << "the output is the input: the effect did nothing";
    }
    EXPECT_TRUE (allFinite (take.output)) << "non-finite output";
    plugin->releaseResources();
}

//==============================================================================
class HostSeesTheTail : public ::testing::TestWithParam<PluginFormatKind>
{
};

INSTANTIATE_TEST_SUITE_P (Modules, HostSeesTheTail, ::testing::Values (PluginFormatKind::vst3, PluginFormatKind::vst2), FormatName());

// Hosts that suspend a plug-in once its input falls silent, or end an offline render at
// the last region, keep processing for the tail the module reports. The reverb rings for
// up to its longest decay (2.123 s) plus its longest delays: 2.5252 s in all. (The VST3
// host reads it in whole samples; the VST2 host only asks when the module does not
// claim to make no sound once its input stops.)
TEST_P (HostSeesTheTail, TheModuleReportsTheReverbTail)
{
    for (const double rate : { 44100.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        PluginLoader loader;
        auto plugin = loader.create (GetParam(), rate, 512);
        ASSERT_NE (plugin, nullptr) << "the host could not create the plug-in";
        plugin->prepareToPlay (rate, 512);

        EXPECT_NEAR (plugin->getTailLengthSeconds(), 2.5252, 1.0 / rate)
            << "the host sees a tail other than the longest decay plus the longest delays";
        plugin->releaseResources();
    }
}

//==============================================================================
namespace
{

/** How the host bypasses the plug-in. */
enum class BypassRoute
{
    bypassParameter,     ///< sets the plug-in's bypass parameter and keeps calling processBlock
    processBlockBypassed ///< calls processBlockBypassed, which JUCE's hosting turns into the format's bypass
};

struct BypassCase
{
    PluginFormatKind format;
    BypassRoute route;
    double sampleRate;
};

std::string bypassCaseName (const ::testing::TestParamInfo<BypassCase>& info)
{
    const auto& c = info.param;
    return formatName (c.format) + (c.route == BypassRoute::bypassParameter ? "_BypassParameter" : "_ProcessBlockBypassed")
           + "_" + std::to_string ((int) c.sampleRate) + "Hz";
}

void PrintTo (const BypassCase& c, std::ostream* os)
{
    *os << formatName (c.format) << (c.route == BypassRoute::bypassParameter ? " bypass parameter" : " processBlockBypassed")
        << " at " << c.sampleRate << " Hz";
}

class HostBypass : public ::testing::TestWithParam<BypassCase>
{
protected:
    /** Switches the host's bypass on or off for the next blocks. */
    void setBypassed (juce::AudioPluginInstance& plugin, bool shouldBypass)
    {
        if (GetParam().route == BypassRoute::bypassParameter)
        {
            auto* parameter = plugin.getBypassParameter();
            ASSERT_NE (parameter, nullptr) << "the host found no bypass parameter";
            setNormalised (*parameter, shouldBypass ? 1.0f : 0.0f);
            viaProcessBlockBypassed = false;
        }
        else
        {
            viaProcessBlockBypassed = shouldBypass;
        }
    }

    bool viaProcessBlockBypassed = false;
};

// VST3: the client's "Bypass" parameter. VST2: the host's bypass request (effSetBypass),
// which JUCE's VST2 hosting sends both for its bypass parameter and for processBlockBypassed.
const BypassCase bypassCases[] = {
    { PluginFormatKind::vst3, BypassRoute::bypassParameter, 48000.0 },
    { PluginFormatKind::vst3, BypassRoute::processBlockBypassed, 44100.0 },
    { PluginFormatKind::vst2, BypassRoute::processBlockBypassed, 48000.0 },
    { PluginFormatKind::vst2, BypassRoute::bypassParameter, 44100.0 },
};

INSTANTIATE_TEST_SUITE_P (Modules, HostBypass, ::testing::ValuesIn (bypassCases), bypassCaseName);

} // namespace

TEST_P (HostBypass, FadesToTheExactDrySignalAndBackInsteadOfCutting)
{
    const auto& c = GetParam();
    constexpr int blockSize = 256;
    const auto ms = [&c] (double milliseconds)
    { return (int) (c.sampleRate * milliseconds / 1000.0); };

    PluginLoader loader;
    juce::String error;
    auto plugin = loader.create (c.format, c.sampleRate, blockSize, error);
    ASSERT_NE (plugin, nullptr) << "the host could not create the plug-in: " << error;
    plugin->prepareToPlay (c.sampleRate, blockSize);

    // Defaults: Dry -5 dB (gain 0.56234), Wet -1 dB, one voice, Mind 0.
    SinePlayer player (*plugin, 2, c.sampleRate, blockSize);
    const auto active = player.play (ms (300));
    ASSERT_GT (rmsDifference (active.output, active.input, 0, ms (200), ms (100)), 0.05)
        << "before bypass the output should be the effect's mix, not the input";

    // Bypass on: the wet gain glides to 0 (and is cut once below 0.001), the dry gain to 1.
    setBypassed (*plugin, true);
    const auto fadingOut = player.play (ms (400), viaProcessBlockBypassed);

    for (int channel = 0; channel < 2; ++channel)
    {
        SCOPED_TRACE ("channel " + std::to_string (channel));

        EXPECT_GT (rmsDifference (fadingOut.output, fadingOut.input, channel, 0, ms (1)), 0.05)
            << "bypass cut to the dry signal at once instead of fading";
        EXPECT_LT (rmsDifference (fadingOut.output, fadingOut.input, channel, ms (40), ms (10)),
                   rmsDifference (fadingOut.output, fadingOut.input, channel, 0, ms (10)) * 0.5)
            << "the fade toward the dry signal is not under way after 40 ms";
        EXPECT_EQ (maxDifference (fadingOut.output, fadingOut.input, channel, ms (250), ms (150)), 0.0)
            << "after the fade the output must be exactly the input: dry gain 1 and a silent wet path "
               "(VST2: a module that does not take the host's effSetBypass request never gets here)";
    }

    // Bypass off: the dry gain glides back to 0.56234 and the wet signal fades in.
    setBypassed (*plugin, false);
    const auto fadingIn = player.play (ms (400), viaProcessBlockBypassed);

    for (int channel = 0; channel < 2; ++channel)
    {
        SCOPED_TRACE ("channel " + std::to_string (channel));

        EXPECT_LT (maxDifference (fadingIn.output, fadingIn.input, channel, 0, 16), 0.05)
            << "leaving bypass jumped straight back to the effect instead of fading";
        EXPECT_GT (rmsDifference (fadingIn.output, fadingIn.input, channel, ms (300), ms (100)), 0.05)
            << "the effect did not come back after bypass was switched off";
        EXPECT_NEAR (rmsDifference (fadingIn.output, fadingIn.input, channel, ms (300), ms (100)),
                     rmsDifference (active.output, active.input, channel, ms (200), ms (100)),
                     0.05)
            << "after bypass the mix should sit where it was before";
    }

    EXPECT_TRUE (allFinite (fadingOut.output) && allFinite (fadingIn.output)) << "non-finite output around bypass";
    plugin->releaseResources();
}
