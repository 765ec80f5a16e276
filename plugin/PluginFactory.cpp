// Where the plug-in is put together: the framework's clients create the processor
// through createPluginFilter, and the processor makes its editor through createEditor.
// Keeping these two here means the engine never includes the editor, so a program can
// link the engine without the user interface.
#include "engine/PluginProcessor.h"
#include "ui/PluginEditor.h"

juce::AudioProcessorEditor* CVIAudioProcessor::createEditor()
{
    return new CVIAudioProcessorEditor (*this);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new CVIAudioProcessor();
}
