#pragma once

#include "engine/PluginProcessor.h"

#include <gtest/gtest.h>

/** Prepares processor as a host does: mono in and out when asked (stereo otherwise), then the rate and largest block. */
inline void prepareProcessor (CVIAudioProcessor& processor, double rate, int blockSize, bool mono)
{
    if (mono)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::mono());
        layout.outputBuses.add (juce::AudioChannelSet::mono());
        EXPECT_TRUE (processor.setBusesLayout (layout)) << "mono layout refused";
    }
    processor.setRateAndBufferSizeDetails (rate, blockSize);
    processor.prepareToPlay (rate, blockSize);
}
