// Saving and restoring through a host: the chunk a host stores in its project,
// what the plug-in's own state block inside it holds, and restoring it into a
// second instance.
#include "HostTestSupport.h"

using namespace larkspire::host;

namespace
{

/**
    The plug-in's own state block inside a host's chunk: JUCE's binary XML block
    (magic "VC2!", length, text, zero byte). In a VST3 host chunk it sits in the
    base64 "IComponent" element of the host's XML; in a VST2 chunk it is the
    program chunk inside the bank file. Also gives what follows the block.
*/
struct ProcessorBlock
{
    bool found = false;
    juce::MemoryBlock block;    ///< the block itself, header and zero byte included
    juce::MemoryBlock trailing; ///< what the client keeps after it
};

ProcessorBlock findProcessorBlock (const juce::MemoryBlock& hostChunk, PluginFormatKind kind)
{
    juce::MemoryBlock searched = hostChunk;

    if (kind == PluginFormatKind::vst3)
    {
        auto hostXml = juce::AudioProcessor::getXmlFromBinary (hostChunk.getData(), (int) hostChunk.getSize());

        if (hostXml == nullptr || hostXml->getChildByName ("IComponent") == nullptr)
            return {};

        searched.reset();
        searched.fromBase64Encoding (hostXml->getChildByName ("IComponent")->getAllSubText());
    }

    const auto* bytes = static_cast<const juce::uint8*> (searched.getData());
    const auto size = searched.getSize();

    for (size_t i = 0; i + 8 < size; ++i)
    {
        if (juce::ByteOrder::littleEndianInt (bytes + i) != 0x21324356)
            continue;

        const auto length = (size_t) juce::ByteOrder::littleEndianInt (bytes + i + 4);

        if (i + 8 + length + 1 > size)
            continue;

        ProcessorBlock result;
        result.found = true;
        result.block.append (bytes + i, 8 + length + 1);
        result.trailing.append (bytes + i + 8 + length + 1, size - (i + 8 + length + 1));
        return result;
    }

    return {};
}

class HostSavesAndRestores : public ::testing::TestWithParam<PluginFormatKind>
{
protected:
    std::unique_ptr<juce::AudioPluginInstance> create()
    {
        juce::String error;
        auto plugin = loader.create (GetParam(), 48000.0, 256, error);
        EXPECT_NE (plugin, nullptr) << "the host could not create the plug-in: " << error;
        return plugin;
    }

    PluginLoader loader;
};

INSTANTIATE_TEST_SUITE_P (Modules, HostSavesAndRestores, ::testing::Values (PluginFormatKind::vst3, PluginFormatKind::vst2), FormatName());

} // namespace

TEST_P (HostSavesAndRestores, ChunkOfANewInstanceCarriesTheDefaultsAsBrumeXml)
{
    auto plugin = create();
    ASSERT_NE (plugin, nullptr);

    juce::MemoryBlock chunk;
    plugin->getStateInformation (chunk);
    const auto found = findProcessorBlock (chunk, GetParam());
    ASSERT_TRUE (found.found) << "no binary XML state block in the host's chunk";

    const auto text = juce::String::fromUTF8 (static_cast<const char*> (found.block.getData()) + 8,
                                              (int) found.block.getSize() - 9);

    const auto expected = juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Brume_XML")
                          + " Dry=\"-5.0\" Wet=\"-1.0\" Mind=\"0.0\" Voice_Count=\"1\""
                          + " Voice_1_Phase=\"0.0\" Voice_1_Depth=\"15.0\" Voice_1_Rate=\"0.4000000059604645\" Voice_1_Shape=\"0.0\""
                          + " Voice_2_Phase=\"90.0\" Voice_2_Depth=\"15.0\" Voice_2_Rate=\"0.5\" Voice_2_Shape=\"0.0\""
                          + " Voice_3_Phase=\"180.0\" Voice_3_Depth=\"15.0\" Voice_3_Rate=\"0.6000000238418579\" Voice_3_Shape=\"0.0\"/>";

    EXPECT_EQ (text, expected) << "state text of a new instance";
    EXPECT_EQ (static_cast<const char*> (found.block.getData())[found.block.getSize() - 1], 0) << "block ends with a zero byte";

    if (GetParam() == PluginFormatKind::vst3)
    {
        const juce::String marker ("JUCEPrivateData");
        const auto* trailing = static_cast<const char*> (found.trailing.getData());
        const auto trailingSize = (int) found.trailing.getSize();

        ASSERT_GT (trailingSize, marker.length()) << "the VST3 client keeps its own data after the block";
        EXPECT_EQ (juce::String (trailing + trailingSize - marker.length(), (size_t) marker.length()), marker)
            << "the VST3 client's data after the block ends with its marker";
    }
}

TEST_P (HostSavesAndRestores, ValuesChangedThroughTheHostComeBackInAnotherInstance)
{
    struct Change
    {
        const char* parameter;
        float normalised;
        const char* text; ///< what the restored instance must show
    };

    const Change changes[] = {
        { "Dry", 6.0f / 21.0f, "-12.00" },
        { "Wet", 1.0f, "3.00" },
        { "Mind", 0.6f, "60.00" },
        { "Voice Count", 1.0f, "3" },
        { "Voice 1 Phase", 200.0f / 359.9f, "200.00" },
        { "Voice 2 Depth", 0.0f, "0.00" },
        { "Voice 2 Rate", (0.8f - 0.01f) / 0.99f, "0.80" },
        { "Voice 3 Shape", 2.5f / 3.0f, "SQUARE" },
    };

    auto source = create();
    ASSERT_NE (source, nullptr);
    source->prepareToPlay (48000.0, 256);

    for (const auto& change : changes)
    {
        auto* parameter = findParameter (*source, change.parameter);
        ASSERT_NE (parameter, nullptr) << change.parameter << " missing";
        setNormalised (*parameter, change.normalised);
    }

    // A host keeps processing while the user turns knobs; one block delivers the changes.
    SinePlayer (*source, 2, 48000.0, 256).play (256);

    juce::MemoryBlock chunk;
    source->getStateInformation (chunk);
    ASSERT_GT (chunk.getSize(), 0u) << "the host got an empty chunk";

    auto target = create();
    ASSERT_NE (target, nullptr);
    target->setStateInformation (chunk.getData(), (int) chunk.getSize());

    for (const auto& change : changes)
    {
        SCOPED_TRACE (change.parameter);
        auto* restored = findParameter (*target, change.parameter);
        auto* original = findParameter (*source, change.parameter);
        ASSERT_NE (restored, nullptr) << "parameter missing after restore";

        EXPECT_EQ (restored->getCurrentValueAsText(), change.text) << "restored value text";
        EXPECT_NEAR (restored->getValue(), original->getValue(), 1.0e-5f) << "restored normalised value";
    }

    // Parameters that were not touched keep their defaults on the way through.
    EXPECT_EQ (findParameter (*target, "Voice 1 Rate")->getCurrentValueAsText(), "0.40") << "untouched parameter";
    EXPECT_EQ (findParameter (*target, "Voice 3 Phase")->getCurrentValueAsText(), "180.00") << "untouched parameter";

    source->releaseResources();
}

TEST_P (HostSavesAndRestores, RestoringIntoAPlayingInstanceKeepsItPlaying)
{
    auto source = create();
    ASSERT_NE (source, nullptr);
    setNormalised (*findParameter (*source, "Mind"), 1.0f);
    setNormalised (*findParameter (*source, "Voice Count"), 1.0f);

    juce::MemoryBlock chunk;
    source->getStateInformation (chunk);

    auto target = create();
    ASSERT_NE (target, nullptr);
    target->prepareToPlay (48000.0, 256);
    SinePlayer player (*target, 2, 48000.0, 256);
    player.play (4800);

    // A host loading a preset while the transport runs.
    target->setStateInformation (chunk.getData(), (int) chunk.getSize());
    const auto take = player.play (48000);

    EXPECT_EQ (findParameter (*target, "Mind")->getCurrentValueAsText(), "100.00") << "restored while playing";
    EXPECT_TRUE (allFinite (take.output)) << "output after a restore while playing is not finite";
    EXPECT_GT (rms (take.output, 0, 24000, 24000), 0.01) << "output went silent after the restore";

    target->releaseResources();
}
