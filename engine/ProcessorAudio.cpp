// Placeholder until the block routine lands: passes audio through.
#include "engine/PluginProcessor.h"

void CVIAudioProcessor::prepareToPlay (double, int samplesPerBlock) { preparedBlockSize = samplesPerBlock; }
void CVIAudioProcessor::processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) {}
void CVIAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) {}
void CVIAudioProcessor::processBlockCommon (juce::AudioBuffer<float>&, juce::MidiBuffer&, bool) {}
void CVIAudioProcessor::renderBlock (std::array<float*, 2>&, int, bool) {}
void CVIAudioProcessor::serveResetRequest() {}
void CVIAudioProcessor::serveRandomiseRequest() {}
double CVIAudioProcessor::nextUniform() { return 0.0; }
