// The audio side of CVIAudioProcessor: prepareToPlay and the block routine.
#include "engine/BasicDelay.h"
#include "engine/BrumeVerb.h"
#include "engine/ChorusMultiVoice.h"
#include "engine/FloatOps.h"
#include "engine/PluginProcessor.h"
#include "engine/TimeConstants.h"
#include "engine/VectorUnits.h"

#include <cmath>
#include <cstring>

namespace
{
/**
    10^(dB / 20), computed in double precision and stored as a float. (For every value of the
    parameters' grids the C library's pow gives the same gains on every platform the plug-in
    is built for: the engine tests hash them on Linux and under Wine.)
*/
float decibelsToGain (float dB) noexcept
{
    return static_cast<float> (std::pow (10.0, static_cast<double> (dB) * 0.05));
}

/** decibelsToGain, reusing the last result while the dB value stays the same. */
template <typename Cache>
float decibelsToGain (Cache& cache, float dB) noexcept
{
    if (std::memcmp (&cache.dB, &dB, sizeof dB) != 0)
    {
        cache.dB = dB;
        cache.gain = decibelsToGain (dB);
    }
    return cache.gain;
}

/** Below this smoothed wet gain (-60 dB) the wet path is cut, so a fade ends in silence. */
constexpr float wetFloor = 0.001f;

/** out = dry gain x dry + wet gain x out, each product rounded before the sum. A kernel (VectorUnits.h). */
LARKSPIRE_INLINE void mixOn (float* out, const float* dry, OnePoleSmoother& wetGain, OnePoleSmoother& dryGain, int n) noexcept
{
    OnePoleSmoother::forEachNext (wetGain, dryGain, n, [dry, out] (int i, float w, float d)
                                  { out[i] = d * dry[i] + (w < wetFloor ? 0.0f : w) * out[i]; });
}
} // namespace

void CVIAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    // A non-positive size would leave no room at all; one sample keeps slicing well defined.
    const int preparedSize = juce::jmax (1, samplesPerBlock);
    const int gainSamples = samplesInDoublePrecision (sampleRate, 0.01f);

    // The old engine goes first, so a re-prepare never holds two of them.
    reverb.reset();
    chorus.reset();
    for (auto& dryDelay : dryDelays)
        dryDelay.reset();

    for (size_t c = 0; c < 2; ++c)
    {
        dryGains[c].setCoefficient (gainSamples);
        dryGains[c].snapToTarget();
        wetGains[c].setCoefficient (gainSamples);
        wetGains[c].snapToTarget();

        dryDelays[c] = std::make_shared<BasicDelay> (20);
        dryDelays[c]->delay.setCoefficient (1);
        dryDelays[c]->setDelay (0);
        dryDelays[c]->reset();
    }

    reverb = std::make_shared<BrumeVerb> (static_cast<uint32_t> (sampleRate),
                                          static_cast<uint32_t> (getTotalNumOutputChannels()));

    // The voices keep the chorus's own 66.6 ms base delay: they get no base delays of their own.
    chorus = std::make_shared<ChorusMultiVoice> (static_cast<uint32_t> (getTotalNumInputChannels()),
                                                 static_cast<uint32_t> (preparedSize),
                                                 static_cast<float> (sampleRate),
                                                 3u);

    for (auto& dry : dryBuffers)
        dry.resize (static_cast<size_t> (preparedSize));

    preparedBlockSize = preparedSize;
    preparedInputs = getTotalNumInputChannels();
    preparedOutputs = getTotalNumOutputChannels();
}

void CVIAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    processBlockCommon (buffer, midi, true);
}

void CVIAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    processBlockCommon (buffer, midi, false);
}

void CVIAudioProcessor::processBlockCommon (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&, bool active)
{
    // A decaying reverb tail passes through subnormal values, which made each block about
    // 2.5 times slower in bench/ (reverbTailAfterImpulse); flushing them to zero only changes
    // values below 1.2e-38.
    const juce::ScopedNoDenormals noDenormals;

    if (instanceStorage->resetRequested.exchange (false))
        serveResetRequest();

    if (instanceStorage->randomiseRequested.exchange (false))
        serveRandomiseRequest();

    // Rendering needs objects built for the current channel layout (hosts prepare again
    // after a layout change); until then the buffer is left as it came.
    const int numSamples = buffer.getNumSamples();
    if (numSamples == 0 || chorus == nullptr || preparedInputs != getTotalNumInputChannels()
        || preparedOutputs != getTotalNumOutputChannels() || buffer.getNumChannels() < preparedOutputs)
        return;

    const int numChannels = juce::jmin (2, getTotalNumOutputChannels(), buffer.getNumChannels());
    float* const* writePointers = buffer.getArrayOfWritePointers();

    // Blocks longer than the prepared size are rendered in slices that fit the dry
    // buffers and the chorus scratch; the sound equals the host sending those slices.
    for (int start = 0; start < numSamples; start += preparedBlockSize)
    {
        std::array<float*, 2> channels { nullptr, nullptr };
        for (int c = 0; c < numChannels; ++c)
            channels[static_cast<size_t> (c)] = writePointers[c] + start;

        renderBlock (channels, juce::jmin (preparedBlockSize, numSamples - start), active);
    }
}

void CVIAudioProcessor::renderBlock (std::array<float*, 2>& channels, int numSamples, bool active)
{
    if (numSamples == 0)
        return;

    const int numInputs = juce::jmin (2, getTotalNumInputChannels());
    const int numOutputs = juce::jmin (2, getTotalNumOutputChannels());

    for (int c = numInputs; c < numOutputs; ++c)
        if (auto* channel = channels[static_cast<size_t> (c)])
            zeroFloats (channel, numSamples);

    // Both channels take the same gain targets, worked out once for the block.
    float dryTarget = 1.0f;
    float wetTarget = 0.0f;
    if (active)
    {
        // Dry is muted at exactly -17 dB, Wet only below it.
        const float dry = dryParam->get();
        const float wet = wetParam->get();
        dryTarget = dry <= -17.0f ? 0.0f : decibelsToGain (dryGainOfParameter, dry);
        wetTarget = wet < -17.0f ? 0.0f : decibelsToGain (wetGainOfParameter, wet);
    }

    for (int j = 0; j < numInputs; ++j)
    {
        const auto c = static_cast<size_t> (j);
        wetGains[c].setTarget (wetTarget);
        dryGains[c].setTarget (dryTarget);
        copyFloats (channels[c], dryBuffers[c].data(), numSamples);
    }

    for (uint32_t v = 0; v < 3; ++v)
    {
        const auto p = static_cast<size_t> (v);
        chorus->setVoiceRate (v, rateParams[p]->get());
        chorus->setVoiceDepth (v, (depthParams[p]->get() - 0.0f) / 100.0f * 82.0f + 18.0f); // 18 to 100 percent
        chorus->setVoicePhase (v, phaseParams[p]->get());
        chorus->setVoiceShape (v, shapeParams[p]->get());
    }

    chorus->activeVoices = static_cast<uint32_t> (juce::jmax (1, voiceCountParam->get()));
    for (auto& gates : chorus->voiceGains)
        for (size_t v = 0; v < gates.size(); ++v)
            gates[v].setTarget (v < chorus->activeVoices ? 1.0f : 0.0f);

    chorus->process (channels.data(), static_cast<uint32_t> (numSamples), static_cast<uint32_t> (numInputs));

    applyMind();

    reverb->process (static_cast<uint32_t> (numSamples), channels.data());

    for (int j = 0; j < numInputs; ++j)
    {
        const auto c = static_cast<size_t> (j);
        float* dry = dryBuffers[c].data();
        float* out = channels[c];
        auto& wetGain = wetGains[c];
        auto& dryGain = dryGains[c];

        dryDelays[c]->processBlock (dry, numSamples);

        VectorUnits::run<mixOn> (out, dry, wetGain, dryGain, numSamples);
    }
}

void CVIAudioProcessor::applyMind() noexcept
{
    const float m = mindParam->get() / 100.0f;

    if (m < 0.5f)
    {
        // -30 to 0 dB over the first half; -30 dB itself counts as off.
        const float levelDb = (m - 0.0f) * 2.0f * 30.0f - 30.0f;
        reverb->wetLevel.setTarget (levelDb > -29.99f ? decibelsToGain (reverbLevelOfMind, levelDb) : 0.0f);
        reverb->dryLevel.setTarget (1.0f);
        reverb->setDecayMs (666.0f);
    }
    else
    {
        // 666 to 2123 ms over the second half, at full level.
        reverb->setDecayMs ((m - 0.5f) * 2.0f * 1457.0f + 666.0f);
        reverb->wetLevel.setTarget (1.0f);
        reverb->dryLevel.setTarget (1.0f);
    }
}

void CVIAudioProcessor::serveResetRequest()
{
    for (auto* parameter : getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr)
            continue;

        const float value = ranged->convertFrom0to1 (ranged->getDefaultValue());

        if (auto* f = dynamic_cast<juce::AudioParameterFloat*> (ranged))
            *f = value;
        else if (auto* i = dynamic_cast<juce::AudioParameterInt*> (ranged))
            *i = static_cast<int> (value);
        else if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (ranged))
            *choice = static_cast<int> (value);
        else if (auto* b = dynamic_cast<juce::AudioParameterBool*> (ranged))
            *b = value != 0.0f;
    }
}

void CVIAudioProcessor::serveRandomiseRequest()
{
    {
        // Count 3 is drawn with weight 0.9 against 1 for each of the others.
        const auto range = voiceCountParam->getRange();
        const int start = range.getStart();
        const int largest = juce::jmax (start, range.getEnd());
        const float upper = static_cast<float> (largest) + 0.9f;
        const double u = nextUniform();
        *voiceCountParam = static_cast<int> ((static_cast<double> (upper) - start) * u + start);
    }

    auto draw = [this] (juce::AudioParameterFloat& parameter)
    {
        const auto start = static_cast<double> (parameter.range.start);
        const auto end = static_cast<double> (parameter.range.end);
        const double u = nextUniform();
        parameter = static_cast<float> (start + (end - start) * u);
    };

    draw (*mindParam);

    for (size_t v = 0; v < 3; ++v)
    {
        draw (*phaseParams[v]);
        draw (*depthParams[v]);
        draw (*rateParams[v]);
        draw (*shapeParams[v]);
    }
}

double CVIAudioProcessor::nextUniform()
{
    // Two 32-bit outputs make one 64-bit fraction, rounded to double (it can round to exactly 1).
    const auto a = static_cast<double> (randomEngine());
    const auto b = static_cast<double> (randomEngine());
    return (a + b * 4294967296.0) / 18446744073709551616.0;
}
