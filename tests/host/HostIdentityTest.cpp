// What a host sees when it scans and creates the built modules: the plug-in's
// identity, its parameters with their names and texts, the bus layouts it accepts,
// and the identifiers each format carries.
#include "HostTestSupport.h"

// The SDK headers inside this bracket are compiled with the listed GCC and Clang warnings switched
// off, and the warnings come back after the bracket, so the test's own code is still checked with
// the project's settings.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wzero-as-null-pointer-constant", "-Wsign-conversion", "-Wold-style-cast", "-Wextra-semi", "-Wnon-virtual-dtor", "-Wcast-align", "-Wundef", "-Wpedantic")
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstcomponent.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <array>
#include <cstring>

using namespace larkspire::host;

namespace
{

/**
    A VST3 class identifier from its four words, in the byte order the VST3 SDK gives it
    on this platform (each word big-endian on Linux; COM's GUID layout on Windows).
*/
std::array<char, 16> vst3ClassId (juce::uint32 w1, juce::uint32 w2, juce::uint32 w3, juce::uint32 w4)
{
    // INLINE_UID lays the four words out as the SDK does on the current platform, so the result
    // can be compared byte for byte with a cid read from the factory without the test knowing that
    // layout.
    const Steinberg::TUID tuid = INLINE_UID (w1, w2, w3, w4);
    // Copied into a std::array because a raw TUID cannot be returned by value, and so EXPECT_EQ
    // can compare and print two identifiers.
    std::array<char, 16> id {};
    std::memcpy (id.data(), tuid, id.size());
    return id;
}

/** The VST3 component behind a hosted instance, as JUCE's hosting hands it out. */
Steinberg::Vst::IComponent* componentOf (juce::AudioPluginInstance& plugin)
{
    // getExtensions calls back only the visit method for the instance's own format; for any other
    // format this override is not called, component stays nullptr, and the caller's ASSERT_NE
    // reports it.
    struct Visitor : juce::ExtensionsVisitor
    {
        Steinberg::Vst::IComponent* component = nullptr;
        // The pointer is used only while the instance it came from is still alive in the caller.
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
    };

    Visitor visitor;
    plugin.getExtensions (visitor);
    return visitor.component;
}

// The TUID parameter decays to a pointer, so exactly 16 bytes are read from it; callers must pass
// a whole identifier such as PClassInfo::cid.
std::array<char, 16> toArray (const Steinberg::TUID tuid)
{
    std::array<char, 16> id {};
    std::memcpy (id.data(), tuid, id.size());
    return id;
}

// gtest builds a new fixture for every test, so each test, and each format instance of it, works
// with a fresh loader.
class HostSeesThePlugin : public ::testing::TestWithParam<PluginFormatKind>
{
protected:
    PluginLoader loader;
};

INSTANTIATE_TEST_SUITE_P (Modules, HostSeesThePlugin, ::testing::Values (PluginFormatKind::vst3, PluginFormatKind::vst2), FormatName());

} // namespace

TEST_P (HostSeesThePlugin, ScanFindsOneStereoEffectNamedLarkspireByCorvaneIndustries)
{
    // Scans the built module of the format under test; a module holding two types, or none, fails
    // here before any field is read.
    const auto types = loader.findTypes (GetParam());
    ASSERT_EQ (types.size(), 1) << "the module should hold exactly one plug-in type";

    // getFirst is only reached with exactly one entry, because ASSERT_EQ returns from the test
    // otherwise.
    const auto& description = *types.getFirst();
    EXPECT_EQ (description.name, "Larkspire") << "plug-in name";
    EXPECT_EQ (description.manufacturerName, "Corvane Industries") << "manufacturer";
    EXPECT_FALSE (description.isInstrument) << "the plug-in is an effect, not an instrument";
    EXPECT_EQ (description.numInputChannels, 2) << "default input channels";
    EXPECT_EQ (description.numOutputChannels, 2) << "default output channels";

    if (GetParam() == PluginFormatKind::vst3)
    {
        // The two formats report version and category differently, so each branch holds its own
        // expected strings.
        EXPECT_EQ (description.version, "1.0.0") << "VST3 class version";
        EXPECT_EQ (description.category, "Fx") << "VST3 sub-category";
    }
    else
    {
        // JUCE's VST2 hosting prints the vendor version 0x10000 with four parts.
        EXPECT_EQ (description.version, "1.0.0.0") << "VST2 vendor version";
        EXPECT_EQ (description.category, "Effect") << "VST2 category";
        // fourCharCode packs the four characters into one 32-bit value; it is cast to int because
        // the description stores both identifier fields as int.
        EXPECT_EQ (description.uniqueId, (int) fourCharCode ("LKSP")) << "VST2 unique id";
        EXPECT_EQ (description.deprecatedUid, (int) fourCharCode ("LKSP")) << "VST2 unique id (old field)";
    }
}

TEST_P (HostSeesThePlugin, CreatedInstanceIsNamedLarkspireAndTakesNoMidiInOrOut)
{
    juce::String error;
    auto plugin = loader.create (GetParam(), 44100.0, 512, error);
    ASSERT_NE (plugin, nullptr) << "the host could not create the plug-in: " << error;

    EXPECT_EQ (plugin->getName(), "Larkspire") << "instance name";
    EXPECT_FALSE (plugin->acceptsMidi()) << "the host must see no MIDI input";
    EXPECT_FALSE (plugin->producesMidi()) << "the host must see no MIDI output";
    EXPECT_EQ (plugin->getTotalNumInputChannels(), 2) << "stereo input by default";
    EXPECT_EQ (plugin->getTotalNumOutputChannels(), 2) << "stereo output by default";
}

TEST_P (HostSeesThePlugin, ParametersComeInOrderWithTheirNamesAndDefaultTexts)
{
    struct Expected
    {
        const char* name;
        const char* defaultText;
    };

    // Entries are compared by position with the host's parameter list, so this order is the order
    // the host must see.
    const Expected expected[] = {
        { "Dry", "-5.00" },
        { "Wet", "-1.00" },
        { "Mind", "0.00" },
        { "Voice Count", "1" },
        { "Voice 1 Phase", "0.00" },
        { "Voice 1 Depth", "15.00" },
        { "Voice 1 Rate", "0.40" },
        { "Voice 1 Shape", "SINE" },
        { "Voice 2 Phase", "90.00" },
        { "Voice 2 Depth", "15.00" },
        { "Voice 2 Rate", "0.50" },
        { "Voice 2 Shape", "SINE" },
        { "Voice 3 Phase", "180.00" },
        { "Voice 3 Depth", "15.00" },
        { "Voice 3 Rate", "0.60" },
        { "Voice 3 Shape", "SINE" },
    };

    auto plugin = loader.create (GetParam());
    ASSERT_NE (plugin, nullptr) << "the host could not create the plug-in";

    const auto& parameters = plugin->getParameters();
    const auto isVst3 = GetParam() == PluginFormatKind::vst3;

    // VST3: the client's own "Bypass" follows the sixteen. VST2: the host's bypass is no parameter.
    ASSERT_EQ (parameters.size(), isVst3 ? 17 : 16) << "number of parameters the host lists";

    // Only the module's sixteen parameters are walked; the VST3 client's extra bypass is checked
    // separately below.
    for (int index = 0; index < 16; ++index)
    {
        SCOPED_TRACE (expected[index].name);
        auto* parameter = parameters[index];

        // 1024 is a length limit long enough that no name is cut short.
        EXPECT_EQ (parameter->getName (1024), expected[index].name) << "name at index " << index;
        EXPECT_EQ (parameter->getCurrentValueAsText(), expected[index].defaultText) << "value text of a new instance";
        EXPECT_TRUE (parameter->isAutomatable()) << "every parameter is automatable";

        if (isVst3) // only VST3 tells the host a default value
        {
            // Turns the normalised default back into text, so a host resetting a parameter shows
            // the same text as a new instance.
            EXPECT_EQ (parameter->getText (parameter->getDefaultValue(), 1024), expected[index].defaultText)
                << "text of the default value the host resets to";
        }
    }

    if (isVst3)
    {
        EXPECT_EQ (parameters[16]->getName (1024), "Bypass") << "the VST3 client's bypass comes last";
        EXPECT_EQ (plugin->getBypassParameter(), parameters[16]) << "the host should recognise it as the bypass";
    }
    else
    {
        // With sixteen listed parameters, this shows that the VST2 host supplies its bypass
        // outside the list.
        EXPECT_NE (plugin->getBypassParameter(), nullptr) << "the VST2 module should tell the host it can bypass";
    }
}

TEST_P (HostSeesThePlugin, ParameterTextsFollowValuesTheHostSets)
{
    struct Case
    {
        const char* parameter;
        float normalised;
        const char* text;
    };

    // Dry at 0 and Wet at 1 give the ends of their ranges. For shapes the normalised value times
    // three gives a position whose whole part picks the shape: 0.75 gives 2.25, SQUARE; 1.0 gives
    // 3, RAMP UP. The extra 0.01 keeps 1/3 from landing just under 1 after float rounding.
    const Case cases[] = {
        { "Dry", 0.0f, "-18.00" },
        { "Wet", 1.0f, "3.00" },
        { "Mind", 0.5f, "50.00" },
        { "Voice Count", 1.0f, "3" },
        { "Voice 1 Phase", 1.0f, "359.90" },
        { "Voice 2 Rate", 0.0f, "0.01" },
        { "Voice 1 Shape", 1.0f / 3.0f + 0.01f, "RAMP DOWN" }, // shape position 1.03
        { "Voice 2 Shape", 0.5f, "RAMP DOWN" },                // 1.5: the whole position names the shape
        { "Voice 3 Shape", 0.75f, "SQUARE" },                  // 2.25
        { "Voice 3 Shape", 1.0f, "RAMP UP" },                  // exactly 3
    };

    auto plugin = loader.create (GetParam());
    ASSERT_NE (plugin, nullptr) << "the host could not create the plug-in";

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.parameter) + " at " + juce::String (c.normalised));
        auto* parameter = findParameter (*plugin, c.parameter);
        ASSERT_NE (parameter, nullptr) << "parameter missing";

        // Values stay set between cases, so the second Voice 3 Shape case starts from SQUARE.
        setNormalised (*parameter, c.normalised);
        EXPECT_EQ (parameter->getCurrentValueAsText(), c.text) << "text the host displays";
    }
}

TEST (HostSeesTheVst3Plugin, OnlyMonoToMonoAndStereoToStereoLayoutsAreAccepted)
{
    using Set = juce::AudioChannelSet;

    struct Case
    {
        const char* name;
        Set input, output;
        bool accepted;
    };

    // Only matching mono or stereo pairs are accepted; any other channel count, or mixed counts,
    // must be refused.
    const Case cases[] = {
        { "mono to mono", Set::mono(), Set::mono(), true },
        { "stereo to stereo", Set::stereo(), Set::stereo(), true },
        { "mono to stereo", Set::mono(), Set::stereo(), false },
        { "stereo to mono", Set::stereo(), Set::mono(), false },
        { "LCR to LCR", Set::createLCR(), Set::createLCR(), false },
        { "quad to quad", Set::quadraphonic(), Set::quadraphonic(), false },
        { "5.1 to 5.1", Set::create5point1(), Set::create5point1(), false },
        { "stereo to 5.1", Set::stereo(), Set::create5point1(), false },
    };

    PluginLoader loader;
    auto plugin = loader.create (PluginFormatKind::vst3);
    ASSERT_NE (plugin, nullptr) << "the host could not create the plug-in";

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.input);
        layout.outputBuses.add (c.output);

        // A query only; whether it changes the layout is checked after the loop.
        EXPECT_EQ (plugin->checkBusesLayoutSupported (layout), c.accepted) << "answer to the host's layout query";
    }

    // A refused query must leave the plug-in on the layout it had.
    EXPECT_EQ (plugin->getChannelLayoutOfBus (true, 0), Set::stereo()) << "input layout after the queries";
    EXPECT_EQ (plugin->getChannelLayoutOfBus (false, 0), Set::stereo()) << "output layout after the queries";
}

TEST (HostSeesTheVst3Plugin, FactoryListsProcessorAndControllerUnderTheirClassIdentifiers)
{
    PluginLoader loader;
    ASSERT_EQ (loader.findTypes (PluginFormatKind::vst3).size(), 1) << "the host should find the plug-in first";

    // The module is loaded now; open it again, as any second host component would.
    juce::DynamicLibrary module;
    // LARKSPIRE_VST3_BINARY is the path of the built module, given by the build.
    ASSERT_TRUE (module.open (LARKSPIRE_VST3_BINARY)) << "could not open " << LARKSPIRE_VST3_BINARY;

    using GetFactory = Steinberg::IPluginFactory* (*) ();
    auto getFactory = (GetFactory) module.getFunction ("GetPluginFactory");
    ASSERT_NE (getFactory, nullptr) << "the module exports no GetPluginFactory";

    // The reference held here is released at the end of the test.
    auto* factory = getFactory();
    ASSERT_NE (factory, nullptr) << "GetPluginFactory returned no factory";

    Steinberg::PFactoryInfo factoryInfo {};
    ASSERT_EQ (factory->getFactoryInfo (&factoryInfo), Steinberg::kResultOk) << "factory info";
    EXPECT_STREQ (factoryInfo.vendor, "Corvane Industries") << "factory vendor";
    EXPECT_STREQ (factoryInfo.email, "") << "factory e-mail is empty";
    // Only that a web address is present is checked, not its value.
    EXPECT_STRNE (factoryInfo.url, "") << "factory carries the maker's web address";

    const auto crvn = fourCharCode ("CRVN");
    const auto lksp = fourCharCode ("LKSP");

    struct ExpectedClass
    {
        const char* category;
        std::array<char, 16> classId;
    };

    // The two identifiers differ only in their second word; the last two words are the maker and
    // plug-in codes. Index order matters, as the processor must be class 0.
    const ExpectedClass expected[] = {
        { "Audio Module Class", vst3ClassId (0xABCDEF01, 0x9182FAEB, crvn, lksp) },
        { "Component Controller Class", vst3ClassId (0xABCDEF01, 0x1234ABCD, crvn, lksp) },
    };

    ASSERT_EQ (factory->countClasses(), 2) << "classes in the factory";

    for (Steinberg::int32 index = 0; index < 2; ++index)
    {
        Steinberg::PClassInfo info {};
        ASSERT_EQ (factory->getClassInfo (index, &info), Steinberg::kResultOk) << "class info " << index;
        SCOPED_TRACE (info.category);

        EXPECT_STREQ (info.category, expected[index].category) << "class category at " << index;
        EXPECT_STREQ (info.name, "Larkspire") << "class name";
        // Both sides are converted to 16-byte arrays, so a byte-layout mismatch shows up as
        // unequal identifiers.
        EXPECT_EQ (toArray (info.cid), expected[index].classId) << "class identifier";
    }

    Steinberg::IPluginFactory2* factory2 = nullptr;

    // On success queryInterface adds a reference to factory2, which is released inside this
    // branch.
    if (factory->queryInterface (Steinberg::IPluginFactory2::iid, (void**) &factory2) == Steinberg::kResultOk)
    {
        Steinberg::PClassInfo2 info {};
        // Index 0 is the processor class, as checked in the loop above.
        ASSERT_EQ (factory2->getClassInfo2 (0, &info), Steinberg::kResultOk) << "extended class info";
        EXPECT_STREQ (info.subCategories, "Fx") << "VST3 sub-category";
        EXPECT_STREQ (info.version, "1.0.0") << "class version";
        EXPECT_STREQ (info.vendor, "Corvane Industries") << "class vendor";
        factory2->release();
    }
    else
    {
        // ADD_FAILURE does not return, so the factory is still released below.
        ADD_FAILURE() << "the factory offers no extended class info";
    }

    factory->release();
}

TEST (HostSeesTheVst3Plugin, ProcessorAnswersToTheFrameworksOwnInterfaceIdentifier)
{
    PluginLoader loader;
    auto plugin = loader.create (PluginFormatKind::vst3);
    ASSERT_NE (plugin, nullptr) << "the host could not create the plug-in";

    auto* component = componentOf (*plugin);
    ASSERT_NE (component, nullptr) << "no VST3 component behind the instance";

    // Built with the same layout as the class identifiers, but with first and second words that
    // belong to neither class.
    const auto interfaceId = vst3ClassId (0x0101ABAB, 0xABCDEF01, fourCharCode ("CRVN"), fourCharCode ("LKSP"));
    Steinberg::TUID tuid {};
    // queryInterface takes a TUID, so the array is copied back into one.
    std::memcpy (tuid, interfaceId.data(), sizeof (tuid));

    void* object = nullptr;
    ASSERT_EQ (component->queryInterface (tuid, &object), Steinberg::kResultOk)
        << "the component does not answer to 0x0101ABAB ABCDEF01 CRVN LKSP";
    ASSERT_NE (object, nullptr);
    // queryInterface added a reference; it is released through FUnknown because every VST3
    // interface derives from it and the test does not use the interface's own type.
    static_cast<Steinberg::FUnknown*> (object)->release();
}
