// Loads the built Larkspire modules the way a host does: by file path, through
// JUCE's own VST3 and VST2 hosting classes. Header-only, so that every host-side
// test program (with or without windows) can share it. Message thread only; the
// caller must have JUCE's message manager running.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <string>

namespace larkspire::host
{

/** The two plug-in formats built here. */
enum class PluginFormatKind
{
    vst3,
    vst2
};

/** A short name for test names and messages: "VST3" or "VST2". */
inline std::string formatName (PluginFormatKind kind)
{
    return kind == PluginFormatKind::vst3 ? "VST3" : "VST2";
}

/** The path a host is given: the .vst3 bundle folder (on Windows the module file inside it), or the VST2 module. */
inline juce::String modulePath (PluginFormatKind kind)
{
    return kind == PluginFormatKind::vst3 ? juce::String (LARKSPIRE_VST3_PATH)
                                          : juce::String (LARKSPIRE_VST2_PATH);
}

/**
    Finds and creates plug-in instances from the built modules.

    Each loader owns its two format objects; instances it creates may outlive it.
*/
class PluginLoader
{
public:
    /** The hosting format object that reads the given kind of module. */
    juce::AudioPluginFormat& format (PluginFormatKind kind)
    {
        if (kind == PluginFormatKind::vst3)
            return vst3Format;

        return vst2Format;
    }

    /** Every plug-in type the host finds in the module (scanning it as a plug-in list would). */
    juce::OwnedArray<juce::PluginDescription> findTypes (PluginFormatKind kind)
    {
        juce::OwnedArray<juce::PluginDescription> types;
        format (kind).findAllTypesForFile (types, modulePath (kind));
        return types;
    }

    /**
        The module's single plug-in description; an empty description (no name)
        if the host found none or more than one.
    */
    juce::PluginDescription describe (PluginFormatKind kind)
    {
        auto types = findTypes (kind);
        return types.size() == 1 ? *types.getFirst() : juce::PluginDescription {};
    }

    /**
        A new instance of the module's plug-in, created for the given sample rate (Hz)
        and largest block (samples); nullptr on failure, with the host's reason in
        errorMessage.
    */
    std::unique_ptr<juce::AudioPluginInstance> create (PluginFormatKind kind,
                                                       double sampleRate,
                                                       int blockSize,
                                                       juce::String& errorMessage)
    {
        const auto description = describe (kind);

        if (description.name.isEmpty())
        {
            errorMessage = "no single plug-in type found in " + modulePath (kind);
            return nullptr;
        }

        return format (kind).createInstanceFromDescription (description, sampleRate, blockSize, errorMessage);
    }

    /** As above, for callers that only need to know whether it worked. */
    std::unique_ptr<juce::AudioPluginInstance> create (PluginFormatKind kind, double sampleRate = 44100.0, int blockSize = 512)
    {
        juce::String ignored;
        return create (kind, sampleRate, blockSize, ignored);
    }

private:
    juce::VST3PluginFormat vst3Format;
    juce::VSTPluginFormat vst2Format;
};

} // namespace larkspire::host
