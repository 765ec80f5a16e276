// Shared pieces of the host_tests cases: the format parameter with readable test
// names, and small measurements of played audio. Message thread only.
#pragma once

#include "PluginLoader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace larkspire::host
{
/** A four-character code as one 32-bit word, first character in the most significant byte. */
constexpr juce::uint32 fourCharCode (const char (&code)[5])
{
    return ((juce::uint32) (unsigned char) code[0] << 24) | ((juce::uint32) (unsigned char) code[1] << 16)
           | ((juce::uint32) (unsigned char) code[2] << 8) | (juce::uint32) (unsigned char) code[3];
}

/** Names TEST_P instances after their format: ".../VST3", ".../VST2". */
struct FormatName
{
    std::string operator() (const ::testing::TestParamInfo<PluginFormatKind>& info) const
    {
        return formatName (info.param);
    }
};

/** Prints the format of a TEST_P instance in failure messages. */
inline void PrintTo (PluginFormatKind kind, std::ostream* os)
{
    *os << formatName (kind);
}

/** A parameter of the hosted plug-in found by the name the host shows; nullptr if there is none. */
inline juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName (1024) == name)
            return parameter;

    return nullptr;
}

/** Sets a hosted parameter, as a host's automation does, from a value in the normalised 0-to-1 range. */
inline void setNormalised (juce::AudioProcessorParameter& parameter, float normalised)
{
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (normalised);
    parameter.endChangeGesture();
}

/** True if every sample of every channel is finite. */
inline bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (channel, i)))
                return false;

    return true;
}

/** Root mean square of one channel over [start, start + length). */
inline double rms (const juce::AudioBuffer<float>& buffer, int channel, int start, int length)
{
    double sum = 0.0;

    for (int i = start; i < start + length; ++i)
        sum += (double) buffer.getSample (channel, i) * (double) buffer.getSample (channel, i);

    return length > 0 ? std::sqrt (sum / length) : 0.0;
}

/** Root mean square of (a - b) on one channel over [start, start + length). */
inline double rmsDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channel, int start, int length)
{
    double sum = 0.0;

    for (int i = start; i < start + length; ++i)
    {
        const auto d = (double) a.getSample (channel, i) - (double) b.getSample (channel, i);
        sum += d * d;
    }

    return length > 0 ? std::sqrt (sum / length) : 0.0;
}

/** Largest |a - b| on one channel over [start, start + length). */
inline double maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channel, int start, int length)
{
    double largest = 0.0;

    for (int i = start; i < start + length; ++i)
        largest = std::max (largest, std::abs ((double) a.getSample (channel, i) - (double) b.getSample (channel, i)));

    return largest;
}

/**
    Plays a continuous sine through a hosted plug-in block by block, keeping the
    input it sent and the output it got back, as a host's track would.
*/
class SinePlayer
{
public:
    /** Plays on the given plug-in, which must already be prepared for sampleRate (Hz) and blockSize. */
    SinePlayer (juce::AudioPluginInstance& pluginToPlay, int numChannelsToPlay, double sampleRateHz, int blockSizeToUse)
        : plugin (pluginToPlay), numChannels (numChannelsToPlay), sampleRate (sampleRateHz), blockSize (blockSizeToUse)
    {
    }

    /** What was sent and what came back over one stretch of playing. */
    struct Take
    {
        juce::AudioBuffer<float> input, output;
    };

    /**
        Plays numSamples samples of a 0.5-amplitude 440 Hz sine (with a small phase
        offset per channel) in blocks of the player's size; with bypassed set, through
        the host's processBlockBypassed.
    */
    Take play (int numSamples, bool bypassed = false)
    {
        Take take;
        take.input.setSize (numChannels, numSamples);
        take.output.setSize (numChannels, numSamples);

        juce::AudioBuffer<float> block (numChannels, blockSize);
        juce::MidiBuffer midi;

        for (int start = 0; start < numSamples; start += blockSize)
        {
            const auto length = std::min (blockSize, numSamples - start);
            block.setSize (numChannels, length, false, false, true);

            for (int channel = 0; channel < numChannels; ++channel)
                for (int i = 0; i < length; ++i)
                    block.setSample (channel, i, sampleAt (channel, position + i));

            for (int channel = 0; channel < numChannels; ++channel)
                take.input.copyFrom (channel, start, block, channel, 0, length);

            midi.clear();

            if (bypassed)
                plugin.processBlockBypassed (block, midi);
            else
                plugin.processBlock (block, midi);

            for (int channel = 0; channel < numChannels; ++channel)
                take.output.copyFrom (channel, start, block, channel, 0, length);

            position += length;
        }

        return take;
    }

private:
    float sampleAt (int channel, juce::int64 sample) const
    {
        const auto phase = juce::MathConstants<double>::twoPi * 440.0 * (double) sample / sampleRate + 0.3 * channel;
        return (float) (0.5 * std::sin (phase));
    }

    juce::AudioPluginInstance& plugin;
    int numChannels;
    double sampleRate;
    int blockSize;
    juce::int64 position = 0;
};

} // namespace larkspire::host
