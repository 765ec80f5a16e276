#include "engine/PluginProcessor.h"

#include <string>

const std::array<const char*, 4> lfoShapeNames { "SINE", "RAMP DOWN", "SQUARE", "RAMP UP" };

juce::String shapeValueToText (float value, int /*maximumStringLength*/)
{
    // The whole name is returned whatever length the caller asks for.
    auto index = static_cast<int> (value);
    if (index < 0 || index > 3)
        index = 0;
    return juce::String (lfoShapeNames[static_cast<size_t> (index)]);
}

namespace
{

juce::AudioParameterFloat* makeFloat (const std::string& name, float start, float end, float def)
{
    // This constructor supplies the interval 0.01 and the skew 1.
    return new juce::AudioParameterFloat (juce::ParameterID { juce::String (name), 0 }, juce::String (name), start, end, def);
}

juce::AudioParameterFloat* makeShape (const std::string& name)
{
    return new juce::AudioParameterFloat (juce::ParameterID { juce::String (name), 0 },
                                          juce::String (name),
                                          juce::NormalisableRange<float> (0.0f, 3.0f, 0.0f, 1.0f),
                                          0.0f,
                                          juce::AudioParameterFloatAttributes().withStringFromValueFunction (shapeValueToText));
}
} // namespace

CVIAudioProcessor::CVIAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      randomEngine (std::random_device {}())
{
    instanceStorage = std::make_shared<InstanceStorage>();

    auto add = [this] (auto* parameter)
    {
        addParameter (parameter);
        return parameter;
    };

    dryParam = add (makeFloat ("Dry", -18.0f, 3.0f, -5.0f));
    wetParam = add (makeFloat ("Wet", -18.0f, 3.0f, -1.0f));
    mindParam = add (makeFloat ("Mind", 0.0f, 100.0f, 0.0f));
    voiceCountParam = add (new juce::AudioParameterInt (juce::ParameterID { "Voice Count", 0 }, "Voice Count", 1, 3, 1));

    for (int v = 1; v <= 3; ++v)
    {
        const auto i = static_cast<size_t> (v - 1);
        const auto base = "Voice " + std::to_string (v);
        phaseParams[i] = add (makeFloat (base + " Phase", 0.0f, 359.9f, 90.0f * static_cast<float> (v - 1)));
        depthParams[i] = add (makeFloat (base + " Depth", 0.0f, 100.0f, 15.0f));
        rateParams[i] = add (makeFloat (base + " Rate", 0.01f, 1.0f, 0.4f + 0.1f * static_cast<float> (v - 1)));
        shapeParams[i] = add (makeShape (base + " Shape"));
    }
}

CVIAudioProcessor::~CVIAudioProcessor() = default;

const juce::String CVIAudioProcessor::getName() const { return "Larkspire"; }

void CVIAudioProcessor::releaseResources() {}

double CVIAudioProcessor::getTailLengthSeconds() const
{
    // How long the output can go on sounding after the input stops, so that hosts
    // which suspend plug-ins on silent input, or end a render at the last region, keep
    // the reverb tail: a sample waits up to 133.2 ms in a chorus line (twice the
    // 66.6 ms base delay), up to 269 ms in the reverb's longest line, and the network
    // then takes up to 2123 ms (Mind at 100 %) to fall by 60 dB.
    constexpr double longestChorusDelay = 2.0 * 0.0666;
    constexpr double longestReverbLine = 0.269;
    constexpr double longestDecay = 2.123;
    return longestChorusDelay + longestReverbLine + longestDecay;
}
bool CVIAudioProcessor::acceptsMidi() const { return true; }
bool CVIAudioProcessor::producesMidi() const { return false; }

bool CVIAudioProcessor::hasEditor() const { return true; }

int CVIAudioProcessor::getNumPrograms() { return 1; }
int CVIAudioProcessor::getCurrentProgram() { return 0; }
void CVIAudioProcessor::setCurrentProgram (int) {}
const juce::String CVIAudioProcessor::getProgramName (int) { return {}; }
void CVIAudioProcessor::changeProgramName (int, const juce::String&) {}

bool CVIAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.outputBuses.isEmpty() ? juce::AudioChannelSet() : layouts.outputBuses.getReference (0);
    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    const auto input = layouts.inputBuses.isEmpty() ? juce::AudioChannelSet() : layouts.inputBuses.getReference (0);
    return input == output;
}
