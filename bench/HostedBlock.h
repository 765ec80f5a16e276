#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/**
    The one call of hosted_profile that callgrind counts: a block handed to a hosted
    plug-in instance, as a host's audio callback hands it. It lives in its own source
    file so that the compiler cannot fold it into its caller, and its name stays a
    symbol callgrind can switch its collection on at (--toggle-collect).
*/
namespace HostedBlock
{
/** Processes one block in place through the instance (audio thread of the host's choosing). */
void render (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);
} // namespace HostedBlock
