// The VST2 module as a VST2 host meets it: the AEffect record and the answers to
// the host's questions. Compiled with -Wno-cpp, since the fst headers it includes
// carry #warning notes of their own.
#include "HostTestSupport.h"

namespace vst2
{
#include <pluginterfaces/vst2.x/aeffectx.h>
}

using namespace larkspire::host;

namespace
{

/** The AEffect behind a hosted VST2 instance, as JUCE's hosting hands it out. */
vst2::AEffect* effectOf (juce::AudioPluginInstance& plugin)
{
    // JUCE's getExtensions calls the visit method that matches the instance's format; only
    // visitVSTClient is overridden, so for any other instance effect stays nullptr and the callers
    // stop at their assert.
    struct Visitor : juce::ExtensionsVisitor
    {
        vst2::AEffect* effect = nullptr;
        void visitVSTClient (const VSTClient& client) override { effect = reinterpret_cast<vst2::AEffect*> (client.getAEffectPtr()); }
    };

    Visitor visitor;
    plugin.getExtensions (visitor);
    return visitor.effect;
}

// The unique id as one word with the first character in the most significant byte, the form the
// module's uniqueID is compared in below.
constexpr juce::uint32 lksp = fourCharCode ("LKSP");

} // namespace

TEST (HostSeesTheVst2Plugin, EffectCarriesItsIdFlagsAndDeclinesEveryMidiCapability)
{
    PluginLoader loader;
    auto plugin = loader.create (PluginFormatKind::vst2);
    ASSERT_NE (plugin, nullptr) << "the host could not create the plug-in";

    auto* effect = effectOf (*plugin);
    ASSERT_NE (effect, nullptr) << "no AEffect behind the instance";

    // uniqueID is a signed field, so it is cast to compare its bits with the unsigned
    // four-character code.
    EXPECT_EQ ((juce::uint32) effect->uniqueID, lksp) << "unique id";
    // JUCE packs a version as major << 16 | minor << 8 | patch, so 1.0.0 gives 0x10000, the same
    // value the vendor version query must return.
    EXPECT_EQ (effect->version, 0x10000) << "version";
    EXPECT_EQ (effect->numInputs, 2) << "inputs";
    EXPECT_EQ (effect->numOutputs, 2) << "outputs";
    // Dry, Wet, Mind and Voice Count plus Phase, Depth, Rate and Shape for each of three voices: 4
    // + 3 × 4 = 16.
    EXPECT_EQ (effect->numParams, 16) << "parameters";
    EXPECT_EQ (effect->numPrograms, 1) << "programs";

    // Each check below tests one flag bit: set for what the module offers, clear for what it must
    // not claim.
    const auto flags = (int) effect->flags;
    EXPECT_NE (flags & vst2::effFlagsHasEditor, 0) << "has an editor";
    EXPECT_NE (flags & vst2::effFlagsCanReplacing, 0) << "processes 32-bit in place";
    EXPECT_NE (flags & vst2::effFlagsProgramChunks, 0) << "saves its state as a chunk";
    EXPECT_EQ (flags & vst2::effFlagsNoSoundInStop, 0) << "the reverb sounds on after the input stops: the module must not claim silence";
    EXPECT_EQ (flags & vst2::effFlagsCanDoubleReplacing, 0) << "no 64-bit processing";
    EXPECT_EQ (flags & vst2::effFlagsIsSynth, 0) << "not an instrument";

    // The queries here need only the opcode and the pointer, so index, value and opt are always
    // zero.
    auto dispatch = [effect] (int opcode, void* ptr)
    { return effect->dispatcher (effect, opcode, 0, 0, ptr, 0.0f); };

    EXPECT_EQ (dispatch (vst2::effGetPlugCategory, nullptr), 1) << "category effect";
    EXPECT_EQ (dispatch (vst2::effGetVendorVersion, nullptr), 0x10000) << "vendor version";

    // One zeroed buffer serves all three text queries, each answer written as a NUL-terminated
    // string over the last.
    char text[256] = {};
    dispatch (vst2::effGetEffectName, text);
    EXPECT_STREQ (text, "Larkspire") << "effect name";
    dispatch (vst2::effGetProductString, text);
    EXPECT_STREQ (text, "Larkspire") << "product text";
    dispatch (vst2::effGetVendorString, text);
    EXPECT_STREQ (text, "Corvane Industries") << "vendor text";

    // A VST2 effCanDo answers 1 for yes, -1 for no and 0 for unknown; every MIDI capability must
    // be an explicit no.
    for (const char* capability : { "sendVstEvents", "sendVstMidiEvent", "sendVstMidiEvents", "receiveVstEvents", "receiveVstMidiEvent", "receiveVstMidiEvents" })
    {
        SCOPED_TRACE (capability);
        EXPECT_EQ (dispatch (vst2::effCanDo, const_cast<char*> (capability)), -1) << "MIDI capability must be declined";
    }

    EXPECT_EQ (dispatch (vst2::effCanDo, const_cast<char*> ("bypass")), 1) << "the module takes the host's bypass itself";
}

TEST (HostSeesTheVst2Plugin, HostThatPlaysWithoutResumingTheEffectStillGetsProcessedAudio)
{
    // Some VST2 hosts call processReplacing without switching the effect on first
    // (effMainsChanged); the module must then prepare itself on that first block.
    PluginLoader loader;
    auto plugin = loader.create (PluginFormatKind::vst2, 44100.0, 512);
    ASSERT_NE (plugin, nullptr) << "the host could not create the plug-in";

    auto* effect = effectOf (*plugin);
    ASSERT_NE (effect, nullptr) << "no AEffect behind the instance";
    ASSERT_NE (effect->processReplacing, nullptr) << "no 32-bit process routine";

    constexpr int blockSize = 512;
    // Only the rate and block size reach the effect; no effMainsChanged precedes the first
    // processReplacing, which is the case under test.
    effect->dispatcher (effect, vst2::effSetSampleRate, 0, 0, nullptr, 44100.0f);
    effect->dispatcher (effect, vst2::effSetBlockSize, 0, blockSize, nullptr, 0.0f);

    // 86 × 512 = 44032 samples, 0.998 s at 44100 Hz, a whole number of blocks so every call gets a
    // full block.
    constexpr int played = 86 * blockSize; // about one second
    juce::AudioBuffer<float> input (2, blockSize), output (2, blockSize);
    juce::AudioBuffer<float> allInput (2, played), allOutput (2, played);

    for (int start = 0; start < played; start += blockSize)
    {
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
                input.setSample (channel, i, (float) (0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * (start + i) / 44100.0)));

        for (int channel = 0; channel < 2; ++channel)
            allInput.copyFrom (channel, start, input, channel, 0, blockSize);

        // Clearing first means a block the module leaves unwritten shows as silence, not as the
        // previous block's output.
        output.clear();
        // getArrayOfWritePointers gives float* const*, while processReplacing takes float**, hence
        // the casts.
        effect->processReplacing (effect, const_cast<float**> (input.getArrayOfWritePointers()), const_cast<float**> (output.getArrayOfWritePointers()), blockSize);

        for (int channel = 0; channel < 2; ++channel)
            allOutput.copyFrom (channel, start, output, channel, 0, blockSize);
    }

    EXPECT_TRUE (allFinite (allOutput)) << "output is not finite";

    for (int channel = 0; channel < 2; ++channel)
    {
        SCOPED_TRACE ("channel " + std::to_string (channel));
        // Only the second half, from sample 22016 on, is measured, so the first blocks, while the
        // module prepares itself, do not count.
        EXPECT_GT (rms (allOutput, channel, played / 2, played / 2), 0.05) << "output is (nearly) silent";
        EXPECT_GT (rmsDifference (allOutput, allInput, channel, played / 2, played / 2), 0.02)
            << "the output is the input: the effect did nothing";
    }
}
