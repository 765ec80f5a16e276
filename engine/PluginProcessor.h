#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/InstanceStorage.h"
#include "engine/OnePoleSmoother.h"

#include <array>
#include <limits>
#include <memory>
#include <random>
#include <vector>

class BasicDelay;
class ChorusMultiVoice;
class BrumeVerb;

/** Display names of the four oscillator shape positions 0 to 3. */
extern const std::array<const char*, 4> lfoShapeNames;

/** Value-to-text of the Shape parameters: the name of the whole shape position, the maximum length ignored. */
juce::String shapeValueToText (float value, int maximumStringLength);

/**
    The plug-in's audio processor: one per plug-in instance.

    Owns the sixteen parameters (registered with the framework, reached through the
    typed pointers below without any lookup), the InstanceStorage it shares with the
    editor, and the DSP objects that prepareToPlay builds. Construction only builds
    members: no timer, no file, no delay line.

    Threads: construction, state and prepareToPlay on a host thread; the block
    routine on the audio thread; createEditor on the message thread.
*/
class CVIAudioProcessor : public juce::AudioProcessor
{
public:
    CVIAudioProcessor();
    ~CVIAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // The parameter set, in the order of the members; set once by the constructor.
    juce::AudioParameterFloat* dryParam = nullptr;            ///< dB, -18 to 3
    juce::AudioParameterFloat* wetParam = nullptr;            ///< dB, -18 to 3
    juce::AudioParameterInt* voiceCountParam = nullptr;       ///< voices heard, 1 to 3
    std::array<juce::AudioParameterFloat*, 3> phaseParams {}; ///< degrees, 0 to 359.9
    std::array<juce::AudioParameterFloat*, 3> depthParams {}; ///< percent, 0 to 100
    std::array<juce::AudioParameterFloat*, 3> rateParams {};  ///< Hz, 0.01 to 1
    std::array<juce::AudioParameterFloat*, 3> shapeParams {}; ///< shape position, 0 to 3
    juce::AudioParameterFloat* mindParam = nullptr;           ///< reverb amount, percent

    std::shared_ptr<InstanceStorage> instanceStorage;

private:
    void processBlockCommon (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool active);
    void renderBlock (std::array<float*, 2>& channels, int numSamples, bool active);
    void serveResetRequest();
    void serveRandomiseRequest();
    void applyMind() noexcept;
    double nextUniform();

    /** A dB value and its gain, converted again only when the value changes. */
    struct CachedGain
    {
        float dB = std::numeric_limits<float>::quiet_NaN();
        float gain = 0.0f;
    };

    std::array<OnePoleSmoother, 2> dryGains;
    std::array<OnePoleSmoother, 2> wetGains;
    std::array<std::vector<float>, 2> dryBuffers;
    std::array<std::shared_ptr<BasicDelay>, 2> dryDelays;
    std::shared_ptr<ChorusMultiVoice> chorus;
    std::shared_ptr<BrumeVerb> reverb;
    std::mt19937 randomEngine;

    int preparedBlockSize = 0; ///< samplesPerBlock of the last prepareToPlay; longer host blocks are sliced
    int preparedInputs = 0;    ///< input channels the chorus was built for
    int preparedOutputs = 0;   ///< output channels the reverb was built for
    CachedGain dryGainOfParameter, wetGainOfParameter, reverbLevelOfMind;

    friend struct ProcessorTestAccess; // engine tests: read the DSP objects, seed randomEngine

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CVIAudioProcessor)
};
