// The saved state: one "Brume_XML" element in JUCE's binary XML block.
#include "engine/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace
{
// Owns one processor and drives its state through getStateInformation and setStateInformation.
// values() lists the parameters in the processor's order, which gives the indices the tests use: 0
// Dry, 1 Wet, 2 Mind, 3 Voice_Count, then four per voice (phase, depth, rate, shape), so voice 1's
// rate is 6 and the shapes are 7, 11 and 15.
struct Instance
{
    std::unique_ptr<CVIAudioProcessor> processor { new CVIAudioProcessor() };

    juce::MemoryBlock save() const
    {
        juce::MemoryBlock block;
        processor->getStateInformation (block);
        return block;
    }

    void restore (const juce::MemoryBlock& block) { processor->setStateInformation (block.getData(), static_cast<int> (block.getSize())); }

    // Every text passed here parses, and copyXmlToBinary gives it the same header a saved block
    // has, so only the XML content differs from a real save.
    void restoreXml (const juce::String& text)
    {
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (text), block);
        restore (block);
    }

    // Int parameters are widened to float so that one vector holds every parameter and two states
    // compare with a single ==.
    std::vector<float> values() const
    {
        std::vector<float> result;
        for (auto* parameter : processor->getParameters())
        {
            if (auto* f = dynamic_cast<juce::AudioParameterFloat*> (parameter))
                result.push_back (f->get());
            else
                result.push_back (static_cast<float> (dynamic_cast<juce::AudioParameterInt*> (parameter)->get()));
        }
        return result;
    }

    /** Moves every parameter away from its default. */
    void changeAll()
    {
        auto& p = *processor;
        *p.dryParam = 1.5f;
        *p.wetParam = -17.0f;
        *p.mindParam = 62.5f;
        *p.voiceCountParam = 3;
        for (size_t v = 0; v < 3; ++v)
        {
            *p.phaseParams[v] = 12.34f + 100.0f * static_cast<float> (v);
            *p.depthParams[v] = 77.0f - static_cast<float> (v);
            *p.rateParams[v] = 0.91f - 0.1f * static_cast<float> (v);
            *p.shapeParams[v] = 0.3f + static_cast<float> (v);
        }
    }
};

// The exact text a fresh processor writes, attribute order included. The rates 0.4 and 0.6 appear
// as their float values printed at double precision.
const char* const freshStateText =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Brume_XML Dry=\"-5.0\" Wet=\"-1.0\" Mind=\"0.0\" Voice_Count=\"1\" "
    "Voice_1_Phase=\"0.0\" Voice_1_Depth=\"15.0\" Voice_1_Rate=\"0.4000000059604645\" Voice_1_Shape=\"0.0\" "
    "Voice_2_Phase=\"90.0\" Voice_2_Depth=\"15.0\" Voice_2_Rate=\"0.5\" Voice_2_Shape=\"0.0\" "
    "Voice_3_Phase=\"180.0\" Voice_3_Depth=\"15.0\" Voice_3_Rate=\"0.6000000238418579\" Voice_3_Shape=\"0.0\"/>";
} // namespace

TEST (State, FreshInstanceWritesTheExactBlock)
{
    Instance fresh;
    const auto block = fresh.save();
    const auto textLength = std::strlen (freshStateText);

    // A block is a 4-byte magic number, a 4-byte little-endian text length, the text and a zero
    // byte. A text of N bytes therefore gives N + 9 bytes.
    ASSERT_EQ (block.getSize(), 8 + textLength + 1) << "block is not header + text + zero byte";
    const auto* bytes = static_cast<const unsigned char*> (block.getData());
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x21324356u) << "wrong magic number";
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), textLength) << "length field differs from the text length";
    EXPECT_EQ (std::string (reinterpret_cast<const char*> (bytes + 8), textLength), freshStateText) << "state text differs";
    EXPECT_EQ (bytes[8 + textLength], 0) << "missing terminating zero byte";
}

TEST (State, RoundTripRestoresEveryParameter)
{
    Instance source;
    source.changeAll();

    Instance target;
    target.restore (source.save());

    const auto expected = source.values();
    const auto actual = target.values();
    ASSERT_EQ (actual.size(), expected.size());

    for (size_t i = 0; i < expected.size(); ++i)
    {
        // These are the three voice shapes. With four global parameters and four per voice, shape
        // v sits at 7 + 4(v - 1).
        const bool isShape = i == 7 || i == 11 || i == 15;
        // Shapes have no step, so the trip through their 0-to-1 form may cost one rounding step.
        if (isShape)
            EXPECT_NEAR (actual[i], expected[i], 1e-6f) << "parameter " << i;
        else
            EXPECT_EQ (actual[i], expected[i]) << "parameter " << i;
    }

    // Restoring a fresh block into a fresh instance must leave every default exactly as it was.
    Instance fresh;
    Instance restoredFresh;
    restoredFresh.restore (fresh.save());
    EXPECT_EQ (restoredFresh.values(), fresh.values()) << "restoring a fresh block changed something";
}

TEST (State, RestoresByAttributeNameWithDefaultsForMissingOnes)
{
    struct Case
    {
        const char* name;
        const char* xml;
        int index;
        float expected;
    };

    // Each case gives the XML, the index into values() to check and the value expected there. Per
    // these cases, Dry's top is 3 and a rate's bottom is 0.01.
    const Case cases[] = {
        { "missing rate gets its default", "<Brume_XML Dry='2'/>", 6, 0.4f },
        { "missing Dry gets its default", "<Brume_XML Wet='2'/>", 0, -5.0f },
        { "present attribute is restored", "<Brume_XML Wet='2'/>", 1, 2.0f },
        { "attribute order does not matter", "<Brume_XML Voice_3_Depth='40' Dry='1.25'/>", 0, 1.25f },
        { "extra attributes are ignored", "<Brume_XML Colour='blue' Mind='33'/>", 2, 33.0f },
        { "value above range goes to the top", "<Brume_XML Dry='10'/>", 0, 3.0f },
        { "value below range goes to the bottom", "<Brume_XML Voice_1_Rate='-4'/>", 6, 0.01f },
        { "integer attribute with a fraction reads its integer part", "<Brume_XML Voice_Count='2.7'/>", 3, 2.0f },
        { "integer attribute below range goes to 1", "<Brume_XML Voice_Count='0'/>", 3, 1.0f },
        { "non-numeric text reads as 0", "<Brume_XML Mind='lots'/>", 2, 0.0f },
        { "nan text reads as 0, not as a NaN", "<Brume_XML Dry='nan'/>", 0, 0.0f },
        { "-NaN text reads as 0, then the bottom of the range", "<Brume_XML Voice_1_Rate='-NaN'/>", 6, 0.01f },
        { "nan text on an unstepped shape reads as 0", "<Brume_XML Voice_2_Shape='nan'/>", 11, 0.0f },
        { "child elements are ignored", "<Brume_XML Mind='12'><Mind value='99'/></Brume_XML>", 2, 12.0f },
    };

    for (const auto& c : cases)
    {
        Instance instance;
        // changeAll runs first, so a default read back afterwards shows that the restore reset a
        // missing attribute rather than leaving it untouched.
        instance.changeAll();
        instance.restoreXml (c.xml);
        EXPECT_NEAR (instance.values()[static_cast<size_t> (c.index)], c.expected, 1e-6f) << c.name;
    }
}

TEST (State, MalformedBlocksChangeNothing)
{
    Instance reference;
    reference.changeAll();
    const auto good = reference.save();

    // Copies the good block before editing it, so every case starts from the same intact bytes.
    auto withBytes = [&] (auto edit)
    {
        juce::MemoryBlock block (good);
        edit (block);
        return block;
    };

    juce::MemoryBlock otherTag;
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("Other_XML"), otherTag);

    // A valid header claiming 5 bytes of text, followed by text that does not parse as XML.
    juce::MemoryBlock notXml;
    {
        // The stream goes out of scope before notXml is used, so the block holds exactly what was
        // written.
        juce::MemoryOutputStream out (notXml, false);
        out.writeInt (0x21324356);
        out.writeInt (5);
        out.write ("<<<<<", 5);
        out.writeByte (0);
    }

    struct Case
    {
        const char* name;
        juce::MemoryBlock block;
    };

    // "eight bytes" is a header with no text. Byte 7 is the most significant byte of the
    // little-endian length field, so setting it to 0x80 sets the length's top bit.
    const Case cases[] = {
        { "empty block", juce::MemoryBlock() },
        { "eight bytes", juce::MemoryBlock (good.getData(), 8) },
        { "wrong magic number", withBytes ([] (juce::MemoryBlock& b)
                                           { static_cast<char*> (b.getData())[0] = 'X'; }) },
        { "length field zero", withBytes ([] (juce::MemoryBlock& b)
                                          { b.copyFrom ("\0\0\0\0", 4, 4); }) },
        { "length field with the top bit set", withBytes ([] (juce::MemoryBlock& b)
                                                          { static_cast<unsigned char*> (b.getData())[7] = 0x80; }) },
        { "another tag", otherTag },
        { "text that does not parse", notXml },
    };

    for (const auto& c : cases)
    {
        Instance instance;
        // Each case restores over a known state, so any change at all would show against before.
        instance.restore (good);
        const auto before = instance.values();
        instance.restore (c.block);
        EXPECT_EQ (instance.values(), before) << c.name;
    }
}

TEST (State, LengthFieldLongerThanTheDataIsCutToTheData)
{
    Instance source;
    source.changeAll();
    auto block = source.save();
    // Byte 5 is the second byte of the length field. Setting it to 0x7f adds 0x7f00 (32512) to the
    // length, far past the end of the text.
    static_cast<unsigned char*> (block.getData())[5] = 0x7f; // claims far more text than there is

    Instance target;
    target.restore (block);
    // Index 0 is Dry, which changeAll set to 1.5, so this checks that the text that is there was
    // still read.
    EXPECT_EQ (target.values()[0], 1.5f) << "a too-long length field should still restore what is there";
}
