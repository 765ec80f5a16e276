// Saving and restoring the parameter values: one "Brume_XML" element with one
// attribute per parameter, wrapped in JUCE's binary XML block.
#include "engine/PluginProcessor.h"

#include <cmath>

namespace
{
const char* const stateTag = "Brume_XML";

juce::String attributeName (const juce::AudioProcessorParameter& parameter)
{
    return parameter.getName (50).replaceCharacter (' ', '_');
}

float defaultRealValue (const juce::RangedAudioParameter& parameter)
{
    return parameter.convertFrom0to1 (parameter.getDefaultValue());
}

/** A float attribute as a number; text that reads as NaN ("nan") counts as 0, like any other non-number. */
float readFloatAttribute (const juce::XmlElement& xml, const juce::String& name)
{
    // JUCE's reader turns "nan" into a NaN, which the parameter's range limiting lets
    // through; a NaN parameter would make the engine's smoothers and delay lines NaN for good.
    const double number = xml.getDoubleAttribute (name);
    return std::isnan (number) ? 0.0f : static_cast<float> (number);
}
} // namespace

void CVIAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::XmlElement xml (stateTag);

    for (auto* parameter : getParameters())
    {
        const auto name = attributeName (*parameter);

        if (auto* f = dynamic_cast<juce::AudioParameterFloat*> (parameter))
            xml.setAttribute (name, static_cast<double> (f->get()));
        else if (auto* c = dynamic_cast<juce::AudioParameterChoice*> (parameter))
            xml.setAttribute (name, juce::roundToInt (static_cast<float> (c->getIndex())));
        else if (auto* i = dynamic_cast<juce::AudioParameterInt*> (parameter))
            xml.setAttribute (name, juce::roundToInt (static_cast<float> (i->get())));
        else if (auto* b = dynamic_cast<juce::AudioParameterBool*> (parameter))
            xml.setAttribute (name, static_cast<juce::AudioProcessorParameter*> (b)->getValue() >= 0.5f ? 1 : 0);
    }

    copyXmlToBinary (xml, destData);
}

void CVIAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = getXmlFromBinary (data, sizeInBytes);

    if (xml == nullptr || ! xml->hasTagName (stateTag))
        return;

    for (auto* parameter : getParameters())
    {
        const auto name = attributeName (*parameter);
        const bool present = xml->hasAttribute (name);

        if (auto* f = dynamic_cast<juce::AudioParameterFloat*> (parameter))
            *f = present ? readFloatAttribute (*xml, name) : defaultRealValue (*f);
        else if (auto* c = dynamic_cast<juce::AudioParameterChoice*> (parameter))
            *c = present ? xml->getIntAttribute (name) : static_cast<int> (defaultRealValue (*c));
        else if (auto* i = dynamic_cast<juce::AudioParameterInt*> (parameter))
            *i = present ? xml->getIntAttribute (name) : static_cast<int> (defaultRealValue (*i));
        else if (auto* b = dynamic_cast<juce::AudioParameterBool*> (parameter))
            *b = present ? xml->getIntAttribute (name) != 0 : defaultRealValue (*b) != 0.0f;
    }
}
