// The processor as a host describes it: parameters, texts, bus layouts, constant answers.
#include "engine/PluginProcessor.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Moves the object createPluginFilter returns from a base-class owner into a CVIAudioProcessor
// owner. release() comes after the cast, so only the returned pointer deletes the object.
std::unique_ptr<CVIAudioProcessor> makeProcessor()
{
    std::unique_ptr<juce::AudioProcessor> p (createPluginFilter());
    auto* typed = dynamic_cast<CVIAudioProcessor*> (p.get());
    EXPECT_NE (typed, nullptr) << "createPluginFilter did not make a CVIAudioProcessor";
    p.release();
    return std::unique_ptr<CVIAudioProcessor> (typed);
}

// Indexes and casts without a check. The index must be below getParameters().size(), and the
// parameter there must be a RangedAudioParameter, or the dereference is undefined.
juce::RangedAudioParameter& parameterAt (CVIAudioProcessor& p, int index)
{
    return *dynamic_cast<juce::RangedAudioParameter*> (p.getParameters()[index]);
}
} // namespace

TEST (Processor, RegistersSixteenParametersInHostOrderWithIdentifiersEqualToNames)
{
    // Host order is the three globals and Voice Count, then four per voice (Phase, Depth, Rate,
    // Shape). Voice v's k-th parameter (k from 0) sits at 4 + 4 (v - 1) + k; for example, Voice 2
    // Depth is 4 + 4 + 1 = 9.
    const char* const expected[] = { "Dry", "Wet", "Mind", "Voice Count", "Voice 1 Phase", "Voice 1 Depth", "Voice 1 Rate", "Voice 1 Shape", "Voice 2 Phase", "Voice 2 Depth", "Voice 2 Rate", "Voice 2 Shape", "Voice 3 Phase", "Voice 3 Depth", "Voice 3 Rate", "Voice 3 Shape" };

    auto p = makeProcessor();
    // ASSERT rather than EXPECT, so the loop below never indexes past a short list.
    ASSERT_EQ (p->getParameters().size(), 16) << "wrong number of parameters";

    for (int i = 0; i < 16; ++i)
    {
        auto& parameter = parameterAt (*p, i);
        // A maximum length of 100 leaves room for every name, so no name is cut short before the
        // comparison.
        EXPECT_EQ (parameter.getName (100), expected[i]) << "parameter " << i << " has the wrong name";
        EXPECT_EQ (parameter.getParameterID(), expected[i]) << "parameter " << i << " identifier differs from its name";
        EXPECT_TRUE (parameter.isAutomatable()) << expected[i];
        EXPECT_TRUE (parameter.getLabel().isEmpty()) << expected[i] << " carries a unit label";
    }

    // Spot checks that the public pointers read by the engine are the very objects the host sees.
    // For example, index 9 is voice 2's depth, and 14 and 15 are voice 3's rate and shape.
    EXPECT_EQ (p->getParameters()[0], p->dryParam);
    EXPECT_EQ (p->getParameters()[2], p->mindParam);
    EXPECT_EQ (p->getParameters()[3], p->voiceCountParam);
    EXPECT_EQ (p->getParameters()[4], p->phaseParams[0]);
    EXPECT_EQ (p->getParameters()[9], p->depthParams[1]);
    EXPECT_EQ (p->getParameters()[14], p->rateParams[2]);
    EXPECT_EQ (p->getParameters()[15], p->shapeParams[2]);
}

TEST (Processor, NewInstanceReportsTheDefaultsRangesAndTexts)
{
    // One row per checked parameter: its index, default, range start and end, step and default
    // text. An interval of 0 means the range is continuous.
    struct Case
    {
        int index;
        float defaultValue, start, end, interval;
        const char* defaultText;
    };

    // Indices 9 and 11 (voice 2's depth and shape) have no row, while voices 1 and 3 are checked
    // in full.
    const Case cases[] = {
        { 0, -5.0f, -18.0f, 3.0f, 0.01f, "-5.00" },
        { 1, -1.0f, -18.0f, 3.0f, 0.01f, "-1.00" },
        { 2, 0.0f, 0.0f, 100.0f, 0.01f, "0.00" },
        { 3, 1.0f, 1.0f, 3.0f, 1.0f, "1" },
        { 4, 0.0f, 0.0f, 359.9f, 0.01f, "0.00" },
        { 5, 15.0f, 0.0f, 100.0f, 0.01f, "15.00" },
        { 6, 0.4f, 0.01f, 1.0f, 0.01f, "0.40" },
        { 7, 0.0f, 0.0f, 3.0f, 0.0f, "SINE" },
        { 8, 90.0f, 0.0f, 359.9f, 0.01f, "90.00" },
        { 10, 0.5f, 0.01f, 1.0f, 0.01f, "0.50" },
        { 12, 180.0f, 0.0f, 359.9f, 0.01f, "180.00" },
        { 13, 15.0f, 0.0f, 100.0f, 0.01f, "15.00" },
        { 14, 0.6f, 0.01f, 1.0f, 0.01f, "0.60" },
        { 15, 0.0f, 0.0f, 3.0f, 0.0f, "SINE" },
    };

    auto p = makeProcessor();

    for (const auto& c : cases)
    {
        auto& parameter = parameterAt (*p, c.index);
        SCOPED_TRACE (parameter.getName (100).toStdString());
        const auto& range = parameter.getNormalisableRange();
        // Index 3 is read through voiceCountParam and converted to float. Every other row is read
        // as an AudioParameterFloat, where a reference dynamic_cast to a wrong type would throw
        // std::bad_cast.
        const auto current = c.index == 3 ? static_cast<float> (p->voiceCountParam->get()) : dynamic_cast<juce::AudioParameterFloat&> (parameter).get();
        EXPECT_EQ (current, c.defaultValue) << "current value is not the default";
        // Checks that the stored normalised default maps back to the plain default, within 1e-5
        // for the float rounding of the range conversion.
        EXPECT_NEAR (parameter.convertFrom0to1 (parameter.getDefaultValue()), c.defaultValue, 1e-5f) << "wrong default";
        EXPECT_EQ (range.start, c.start) << "wrong range start";
        EXPECT_EQ (range.end, c.end) << "wrong range end";
        EXPECT_EQ (range.interval, c.interval) << "wrong interval";
        EXPECT_EQ (range.skew, 1.0f) << "wrong skew";
        EXPECT_EQ (parameter.getCurrentValueAsText(), c.defaultText) << "wrong default text";
    }

    // Dry spans -18 to 3, which is 21 dB, and its default of -5 lies 13 dB above the start, so it
    // normalises to 13/21 ≈ 0.619. Voice Count's default 1 is its range start, so it normalises to
    // 0.
    EXPECT_NEAR (parameterAt (*p, 0).getValue(), 13.0f / 21.0f, 1e-6f) << "Dry's normalised default";
    EXPECT_EQ (parameterAt (*p, 3).getValue(), 0.0f) << "Voice Count's normalised default";
}

TEST (Processor, ParametersKeepValuesInsideTheirRangeAndOnTheirStep)
{
    auto p = makeProcessor();

    *p->phaseParams[0] = 360.0f;
    // Assigning 360 lies above the range end, so the stored value is held at the end, 359.9.
    EXPECT_EQ (p->phaseParams[0]->get(), 359.9f) << "phase above its range is not held at 359.9";

    *p->rateParams[1] = 0.0f;
    EXPECT_EQ (p->rateParams[1]->get(), 0.01f) << "rate below its range is not held at 0.01 Hz";

    *p->dryParam = -18.0f;
    // -18 is exactly the range start, so this pins the text at the floor to two decimals.
    EXPECT_EQ (p->dryParam->getCurrentValueAsText(), "-18.00") << "the Dry floor's text, which the editor's readout relies on";

    *p->shapeParams[0] = 1.2345f;
    // The Shape interval is 0, so an off-grid position such as 1.2345 must survive assignment
    // unchanged.
    EXPECT_FLOAT_EQ (p->shapeParams[0]->get(), 1.2345f) << "shape positions are not snapped";
}

TEST (Processor, ShapeTextsNameTheWholeShapePosition)
{
    struct Case
    {
        float value;
        int maximumLength;
        const char* text;
    };

    // As the rows show, the whole-number part of the position picks the name: 0.99 is still SINE,
    // and 2.5 is SQUARE. Positions outside 0 to 3, such as -1.5 or 4, give SINE. A maximum length
    // of 4 does not shorten RAMP DOWN.
    const Case cases[] = {
        { 0.0f, 100, "SINE" },
        { 0.99f, 100, "SINE" },
        { 1.0f, 100, "RAMP DOWN" },
        { 1.0f, 4, "RAMP DOWN" },
        { 2.5f, 100, "SQUARE" },
        { 3.0f, 100, "RAMP UP" },
        { -1.5f, 100, "SINE" },
        { 4.0f, 100, "SINE" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (shapeValueToText (c.value, c.maximumLength), c.text) << "value " << c.value << " length " << c.maximumLength;

    auto p = makeProcessor();
    *p->shapeParams[1] = 2.0f;
    // Ties the Shape parameter's text to shapeValueToText: the position 2.0 must read SQUARE
    // through the parameter too.
    EXPECT_EQ (p->shapeParams[1]->getCurrentValueAsText(), "SQUARE") << "the Shape parameters do not use the shape texts";
}

TEST (Processor, AcceptsOnlyMonoToMonoAndStereoToStereo)
{
    using Set = juce::AudioChannelSet;

    struct Case
    {
        const char* name;
        std::vector<Set> inputs, outputs;
        bool accepted;
    };

    // Only the two matching layouts are accepted. Mismatched, disabled or missing buses, and
    // multichannel sets, are all refused.
    const std::vector<Case> cases = {
        { "mono to mono", { Set::mono() }, { Set::mono() }, true },
        { "stereo to stereo", { Set::stereo() }, { Set::stereo() }, true },
        { "mono to stereo", { Set::mono() }, { Set::stereo() }, false },
        { "stereo to mono", { Set::stereo() }, { Set::mono() }, false },
        { "disabled input to stereo", { Set::disabled() }, { Set::stereo() }, false },
        { "disabled input to mono", { Set::disabled() }, { Set::mono() }, false },
        { "no output bus", { Set::stereo() }, {}, false },
        { "no buses", {}, {}, false },
        { "5.1 to 5.1", { Set::create5point1() }, { Set::create5point1() }, false },
        { "quadraphonic", { Set::quadraphonic() }, { Set::quadraphonic() }, false },
    };

    auto p = makeProcessor();

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        // An empty case vector adds no bus, so "no output bus" and "no buses" reach
        // checkBusesLayoutSupported with empty bus arrays.
        layout.inputBuses.addArray (c.inputs.data(), static_cast<int> (c.inputs.size()));
        layout.outputBuses.addArray (c.outputs.data(), static_cast<int> (c.outputs.size()));
        EXPECT_EQ (p->checkBusesLayoutSupported (layout), c.accepted) << c.name;
    }
}

TEST (Processor, DeclaresStereoBusesNamedInputAndOutput)
{
    auto p = makeProcessor();
    ASSERT_EQ (p->getBusCount (true), 1);
    ASSERT_EQ (p->getBusCount (false), 1);
    EXPECT_EQ (p->getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p->getBus (false, 0)->getName(), "Output");
    // Two channels each way, so the default layout is the stereo one.
    EXPECT_EQ (p->getTotalNumInputChannels(), 2);
    EXPECT_EQ (p->getTotalNumOutputChannels(), 2);
}

TEST (Processor, GivesTheConstantAnswers)
{
    auto p = makeProcessor();
    EXPECT_EQ (p->getName(), "Larkspire");
    EXPECT_GT (p->getTailLengthSeconds(), 2.123) << "the tail must cover at least the longest reverb decay";
    EXPECT_TRUE (p->acceptsMidi());
    EXPECT_FALSE (p->producesMidi());
    EXPECT_FALSE (p->isMidiEffect());
    EXPECT_TRUE (p->hasEditor());
    EXPECT_EQ (p->getNumPrograms(), 1);
    EXPECT_EQ (p->getCurrentProgram(), 0);
    // Index 7 lies outside the single program, yet it still gives the empty name.
    EXPECT_EQ (p->getProgramName (0), "");
    EXPECT_EQ (p->getProgramName (7), "");
    EXPECT_FALSE (p->supportsDoublePrecisionProcessing());
    EXPECT_EQ (p->getBypassParameter(), nullptr) << "the processor must not own a bypass parameter";

    // With one program, both calls must leave the program index and its name as they were.
    p->setCurrentProgram (3);
    p->changeProgramName (0, "renamed");
    EXPECT_EQ (p->getCurrentProgram(), 0) << "setCurrentProgram changed something";
    EXPECT_EQ (p->getProgramName (0), "") << "changeProgramName changed something";
}

TEST (Processor, InstancesHaveTheirOwnStorageAndRequestsStayPendingUntilTaken)
{
    auto a = makeProcessor();
    auto b = makeProcessor();

    ASSERT_NE (a->instanceStorage, nullptr);
    // Each processor creates its own InstanceStorage, so the two pointers must differ.
    EXPECT_NE (a->instanceStorage, b->instanceStorage) << "two instances share one InstanceStorage";
    EXPECT_EQ (a->instanceStorage->watchedLayoutFile, nullptr);
    EXPECT_FALSE (a->instanceStorage->resetRequested.load());
    EXPECT_FALSE (a->instanceStorage->randomiseRequested.load());

    // Sets only a's flag; b's must stay false, since separate storage means separate atomics.
    a->instanceStorage->resetRequested = true;
    EXPECT_FALSE (b->instanceStorage->resetRequested.load()) << "a request in one instance reached the other";
}
