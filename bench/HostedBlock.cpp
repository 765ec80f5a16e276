/*
 * Forwards one block to the hosted instance's processBlock, unchanged.
 */
#include "HostedBlock.h"

void HostedBlock::render (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    plugin.processBlock (buffer, midi);
}
