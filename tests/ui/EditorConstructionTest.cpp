// The editor as it stands when the host opens the window: its size, the component tree
// in stacking order, the fifteen readout entries, the readout labels and the voice-count
// state mirrored from "Voice Count".
#include "EditorTestSupport.h"

namespace
{
struct KnobCase
{
    // Used both as the expected component ID of the knob and as the key into the layout's hover
    // map.
    const char* componentID;
    const char* readoutName;
    const char* suffix;
    // Expected parameter default, compared with a tolerance of 1.0e-6 because the slider stores it
    // as a double.
    double doubleClickValue;
    double interval;
    // Only the three Shape rows set this flag, and only they carry a nonzero voiceIndex: 0, 1 and
    // 2 for voices 1 to 3.
    bool isShape;
    int voiceIndex;
};

const juce::String degree = juce::String::charToString (static_cast<juce::juce_wchar> (0x00b0));

// Registration order, which is also the order of the readout list.
const std::vector<KnobCase> knobTable {
    { "Dry Knob", "DRY", "dB", -5.0, 0.01, false, 0 },
    { "Wet Knob", "WET", "dB", -1.0, 0.01, false, 0 },
    { "Mind Knob", "MIND", "%", 0.0, 0.01, false, 0 },
    { "Voice 1 Depth Knob", "VOICE 1 DEPTH", "%", 15.0, 0.01, false, 0 },
    { "Voice 1 Phase Knob", "VOICE 1 PHASE", "deg", 0.0, 0.1, false, 0 },
    { "Voice 1 Rate Knob", "VOICE 1 RATE", "hz", 0.4, 0.01, false, 0 },
    { "Voice 1 Shape Knob", "VOICE 1 SHAPE", "", 0.0, 0.01, true, 0 },
    { "Voice 2 Depth Knob", "VOICE 2 DEPTH", "%", 15.0, 0.01, false, 0 },
    { "Voice 2 Phase Knob", "VOICE 2 PHASE", "deg", 90.0, 0.1, false, 0 },
    { "Voice 2 Rate Knob", "VOICE 2 RATE", "hz", 0.5, 0.01, false, 0 },
    { "Voice 2 Shape Knob", "VOICE 2 SHAPE", "", 0.0, 0.01, true, 1 },
    { "Voice 3 Depth Knob", "VOICE 3 DEPTH", "%", 15.0, 0.01, false, 0 },
    { "Voice 3 Phase Knob", "VOICE 3 PHASE", "deg", 180.0, 0.1, false, 0 },
    { "Voice 3 Rate Knob", "VOICE 3 RATE", "hz", 0.6, 0.01, false, 0 },
    { "Voice 3 Shape Knob", "VOICE 3 SHAPE", "", 0.0, 0.01, true, 2 },
};
} // namespace

using EditorConstruction = EditorFixture;

TEST_F (EditorConstruction, OpensAtTheCompiledInLayoutSizeAndCannotBeResized)
{
    EXPECT_EQ (editor->getWidth(), 729) << "editor width is not the layout's UI WIDTH";
    EXPECT_EQ (editor->getHeight(), 751) << "editor height is not the layout's UI HEIGHT";
    EXPECT_FALSE (editor->isResizable()) << "the host may resize the editor";
    // Both sides are compared as AudioProcessor addresses, so the editor's processor reference
    // must point at the fixture's own processor object.
    EXPECT_EQ (&editor->processor, static_cast<juce::AudioProcessor*> (&processor)) << "the editor is not bound to the processor that created it";
}

TEST_F (EditorConstruction, ReadoutListHoldsTheFifteenKnobsInRegistrationOrder)
{
    const auto& readouts = EditorTestAccess::readouts (*editor);
    // An ASSERT rather than an EXPECT, because the loop below indexes readouts by knobTable's size
    // and a shorter list would be read out of range.
    ASSERT_EQ (readouts.size(), knobTable.size()) << "the readout list does not hold one entry per knob";

    for (size_t i = 0; i < knobTable.size(); ++i)
    {
        const auto& c = knobTable[i];
        const auto& entry = readouts[i];
        SCOPED_TRACE (c.componentID);

        // An ASSERT, because every following check dereferences entry.knob.
        ASSERT_NE (entry.knob, nullptr) << "entry holds no knob";
        EXPECT_EQ (entry.knob->getComponentID(), juce::String (c.componentID)) << "entry is out of registration order";
        EXPECT_EQ (entry.displayName, c.readoutName) << "readout name is not the display name in upper case";
        EXPECT_EQ (entry.isShape, c.isShape) << "wrong shape flag";
        EXPECT_EQ (entry.voiceIndex, c.voiceIndex) << "wrong voice index";
        EXPECT_EQ (entry.knob->getParentComponent(), editor.get()) << "knob is not a child of the editor";

        // The knob's parameter is the one whose name is the display name.
        EXPECT_EQ (entry.knob->parameter->getName (100).toUpperCase(), juce::String (c.readoutName)) << "knob is bound to the wrong parameter";

        // Worked example: "deg" becomes the degree string, "hz" stays "hz" and "" stays empty.
        const juce::String expectedSuffix = juce::String (c.suffix) == "deg" ? degree : juce::String (c.suffix);
        EXPECT_EQ (entry.knob->getTextValueSuffix(), expectedSuffix) << "wrong value suffix";
        EXPECT_NEAR (entry.knob->getDoubleClickReturnValue(), c.doubleClickValue, 1.0e-6) << "double-click value is not the parameter's default";
        EXPECT_NEAR (entry.knob->getInterval(), c.interval, 1.0e-6) << "wrong interval";
        EXPECT_EQ (entry.knob->getNumDecimalPlacesToDisplay(), 1) << "knob does not show one decimal place";
        EXPECT_NE (dynamic_cast<LookAndFeel_Corvane*> (&entry.knob->getLookAndFeel()), nullptr) << "knob does not draw with the editor's look-and-feel";

        // Hover areas are the layout's, taken at construction.
        const auto& layoutHover = EditorTestAccess::layout (*editor).hoverRects;
        // The count is checked first so that a missing key fails here instead of throwing from
        // at() below.
        ASSERT_EQ (layoutHover.count (c.componentID), 1u) << "compiled-in layout lacks the knob's hover area";
        EXPECT_EQ (entry.hoverRect, layoutHover.at (c.componentID)) << "hover area differs from the layout's";
        // The hover area doubles as the knob's placement, so changing one in the layout moves the
        // other.
        EXPECT_EQ (entry.knob->getBounds(), layoutHover.at (c.componentID)) << "knob not placed at its layout bounds";
    }

    // The fixture stopped the timer and no tick has run, so nothing can have been selected yet.
    EXPECT_EQ (EditorTestAccess::currentReadout (*editor), nullptr) << "a readout entry is selected before any hover";
}

TEST_F (EditorConstruction, OnlyTheDryAndWetKnobsShowTheFloorAsMinusInfinity)
{
    const auto& readouts = EditorTestAccess::readouts (*editor);
    for (const auto& entry : readouts)
    {
        SCOPED_TRACE (entry.displayName);
        // The gain knobs are recognised by their upper-cased display names.
        const bool isGain = entry.displayName == "DRY" || entry.displayName == "WET";
        // The transform converts to false when none is installed, so this requires a transform
        // exactly on DRY and WET.
        EXPECT_EQ (static_cast<bool> (entry.knob->textTransform), isGain) << "text transform set on the wrong knobs";
        if (isGain)
        {
            // "-18.00" is the text shown at the floor; it must become "-inf " with a trailing
            // space.
            EXPECT_EQ (entry.knob->textTransform ("-18.00"), "-inf ") << "installed transform is not floorAsMinusInf";
        }
    }
}

TEST (FloorAsMinusInf, TurnsExactlyTheFloorTextIntoMinusInfinity)
{
    // The match is on the exact text, not the number: other spellings of -18, a leading space, a
    // nearby value and the empty string all pass through unchanged.
    const std::vector<std::pair<const char*, const char*>> cases {
        { "-18.00", "-inf " },
        { "-17.99", "-17.99" },
        { "-18", "-18" },
        { "-18.0", "-18.0" },
        { "-18.000", "-18.000" },
        { " -18.00", " -18.00" },
        { "", "" },
    };
    for (const auto& [in, out] : cases)
    {
        SCOPED_TRACE (in);
        EXPECT_EQ (CVIAudioProcessorEditor::floorAsMinusInf (in), juce::String (out)) << "floorAsMinusInf maps the text wrongly";
    }
}

TEST_F (EditorConstruction, ChildrenStackFromBackgroundToReadoutLabels)
{
    // Expected order from back to front: the background first, then each voice's four knobs
    // followed by its four overlays, then the remaining pictures and buttons, and the two readout
    // labels last so they paint on top. The overlays run depth, phase, shape, rate, unlike the
    // knobs.
    std::vector<std::string> expected { "Background", "Dry Knob", "Wet Knob", "Mind Knob" };
    for (int v = 1; v <= 3; ++v)
    {
        const auto n = std::to_string (v);
        for (const char* kind : { " Depth Knob", " Phase Knob", " Rate Knob", " Shape Knob" })
            expected.push_back ("Voice " + n + kind);
        for (const char* kind : { " depth", " phase", " shape", " rate" })
            expected.push_back ("overlay " + n + kind);
    }
    for (const char* id : { "Dry Overlay", "Voice1 Overlay X", "Voice2 Overlay X", "Voices 1 Button", "Voices 2 Button", "Voices 3 Button", "WaveShapeDraw", "LastParam", "LastValue" })
        expected.push_back (id);

    std::vector<std::string> actual;
    // getChildren lists children in z-order, from back to front.
    for (auto* c : editor->getChildren())
        actual.push_back (c->getComponentID().toStdString());

    EXPECT_EQ (actual, expected) << "children are missing or out of stacking order";

    // The cross-out pictures' names are one higher than their IDs: the ID "Voice1 Overlay X"
    // carries the name "Voice2 X".
    EXPECT_EQ (child ("Voice1 Overlay X").getName(), "Voice2 X") << "cross-out picture 1 has the wrong component name";
    EXPECT_EQ (child ("Voice2 Overlay X").getName(), "Voice3 X") << "cross-out picture 2 has the wrong component name";
    EXPECT_EQ (child ("overlay 2 rate").getName(), "overlay 2 rate") << "overlay name differs from its ID";
    EXPECT_EQ (child ("Background").getBounds(), juce::Rectangle<int> (0, 0, 729, 751)) << "background not placed";
}

TEST_F (EditorConstruction, PicturesLetClicksThroughToTheKnobsAndButtonsBeneath)
{
    // Voice Count is set to 1 before the editor is rebuilt, because construction mirrors the
    // parameter and this makes the one-voice cross-out visible for the hit test below.
    processor.voiceCountParam->setValueNotifyingHost (processor.voiceCountParam->convertTo0to1 (1.0f));
    // The old editor is destroyed before a new one is opened, so only one editor exists for the
    // processor at a time.
    editor.reset();
    openEditor();

    for (const char* id : { "overlay 1 depth", "overlay 2 rate", "overlay 3 shape", "Dry Overlay", "Voice1 Overlay X", "Voice2 Overlay X" })
    {
        SCOPED_TRACE (id);
        bool selfClicks = true, childClicks = true;
        // Both flags start true, so the expectations pass only if the call cleared them.
        child (id).getInterceptsMouseClicks (selfClicks, childClicks);
        EXPECT_FALSE (selfClicks) << "picture takes clicks for itself";
        EXPECT_FALSE (childClicks) << "picture takes clicks for its children";
    }

    // What a real click would hit: the knob under its overlay and under the shown cross-out.
    editor->setVisible (true); // as the host's window shows it
    ASSERT_TRUE (child ("Voice1 Overlay X").isVisible());
    const auto rateCentre = child ("Voice 2 Rate Knob").getBounds().getCentre();
    // getComponentAt skips components that refuse clicks, so the knob's centre reaches the knob
    // through both its overlay and the visible cross-out.
    EXPECT_EQ (editor->getComponentAt (rateCentre), &child ("Voice 2 Rate Knob")) << "overlay or cross-out swallows the click on the knob";
    const auto dryCentre = child ("Dry Overlay").getBounds().getCentre();
    EXPECT_EQ (editor->getComponentAt (dryCentre), &child ("Dry Knob")) << "Dry overlay swallows the click on the Dry knob";
    // This point near the top-left corner is covered by nothing but the background.
    EXPECT_EQ (editor->getComponentAt (juce::Point<int> (5, 5)), &child ("Background")) << "background does not take clicks on empty areas";
}

TEST_F (EditorConstruction, ReadoutLabelsUseTheBoldBlackRightJustifiedFontAtTheLayoutSize)
{
    for (const char* id : { "LastParam", "LastValue" })
    {
        SCOPED_TRACE (id);
        auto& l = label (id);
        EXPECT_EQ (l.getName(), juce::String (id)) << "label name differs from its ID";
        EXPECT_TRUE (l.getText().isEmpty()) << "label shows text before any hover";
        EXPECT_FLOAT_EQ (l.getFont().getHeight(), 21.0f) << "font height is not READOUT FONT SIZE";
        EXPECT_TRUE (l.getFont().isBold()) << "readout font is not bold";
        EXPECT_EQ (l.findColour (juce::Label::textColourId), juce::Colours::black) << "readout text is not black";
        EXPECT_EQ (l.getJustificationType(), juce::Justification (juce::Justification::right)) << "readout is not right-justified";
    }

    // A reference dynamic_cast throws std::bad_cast if the child is not a WaveShapeDraw, which
    // fails the test.
    auto& shape = dynamic_cast<WaveShapeDraw&> (child ("WaveShapeDraw"));
    EXPECT_FALSE (shape.isVisible()) << "shape drawing shows before a Shape knob is hovered";
    EXPECT_FLOAT_EQ (shape.shapePosition, 10.0f) << "shape drawing does not start outside the shape range";
}

TEST_F (EditorConstruction, KnobWithoutHoverAreaGetsAnEmptyOneThatNeverMatches)
{
    // Bound to the Mind parameter, with an ID that the compiled-in layout's hover map does not
    // contain.
    auto phantom = std::make_shared<TextureKnob> (processor.mindParam, 0.0f, 0.01f);
    EditorTestAccess::addKnob (*editor, phantom, "Phantom Knob", "Phantom");

    const auto& entry = EditorTestAccess::readouts (*editor).back();
    // A default Rectangle has zero width and height, so it contains no point, not even (0, 0).
    EXPECT_EQ (entry.hoverRect, juce::Rectangle<int>()) << "missing hover entry did not give an empty area";
    EXPECT_EQ (entry.displayName, "PHANTOM") << "name not upper-cased";
    // The editor keeps its own copy of the hover map; the missing ID is inserted only into that
    // copy.
    EXPECT_EQ (EditorTestAccess::hoverRects (*editor).count ("Phantom Knob"), 1u) << "editor's hover copy lacks the inserted ID";
    EXPECT_EQ (EditorTestAccess::layout (*editor).hoverRects.count ("Phantom Knob"), 0u) << "the layout's own hover map was touched";

    hover ({ 0, 0 });
    EXPECT_EQ (EditorTestAccess::currentReadout (*editor), nullptr) << "an empty hover area selected its knob";
    // Detached here so the editor's child list no longer holds the phantom knob when the fixture
    // tears down.
    editor->removeChildComponent (phantom.get());
}

//==============================================================================
class EditorOpensWithVoiceCount : public ::testing::TestWithParam<int>
{
};

TEST_P (EditorOpensWithVoiceCount, CrossOutsAndButtonsAgreeWithoutClickNotifications)
{
    const int voices = GetParam();
    // A temporary HOME, because constructing the editor reads the preferences file under HOME.
    ScopedTemporaryHome home;
    CVIAudioProcessor processor;
    // Written before the recorder is attached, so this write is not recorded.
    processor.voiceCountParam->setValueNotifyingHost (processor.voiceCountParam->convertTo0to1 (static_cast<float> (voices)));

    // The recorder only records events for Voice Count's parameter index.
    ParameterEventRecorder host (processor.voiceCountParam->getParameterIndex());
    processor.addListener (&host);
    auto editor = openEditorOn (processor);

    auto& e = *editor;
    // Only the one- and two-voice cross-outs exist, so with 3 voices both are hidden.
    EXPECT_EQ (e.findChildWithID ("Voice1 Overlay X")->isVisible(), voices == 1) << "cross-out for one voice wrong";
    EXPECT_EQ (e.findChildWithID ("Voice2 Overlay X")->isVisible(), voices == 2) << "cross-out for two voices wrong";
    for (int n = 1; n <= 3; ++n)
    {
        SCOPED_TRACE (n);
        auto* b = dynamic_cast<juce::Button*> (e.findChildWithID ("Voices " + juce::String (n) + " Button"));
        ASSERT_NE (b, nullptr) << "voice-count button missing";
        EXPECT_EQ (b->getToggleState(), voices == n) << "button toggle state disagrees with Voice Count";
        EXPECT_EQ (b->getRadioGroupId(), 420) << "buttons are not one radio group";
    }
    // Mirroring Voice Count into the buttons must not write the parameter back or begin a gesture.
    EXPECT_TRUE (host.events.empty()) << "building the editor wrote Voice Count or opened a gesture";
    editor.reset();
    // host is declared after processor and is therefore destroyed first; removing it here leaves
    // the processor with no pointer to it.
    processor.removeListener (&host);
}

INSTANTIATE_TEST_SUITE_P (OneTwoThree, EditorOpensWithVoiceCount, ::testing::Values (1, 2, 3));

//==============================================================================
TEST (EditorLifecycle, EditorsComeAndGoWhileTheProcessorKeepsItsStorage)
{
    ScopedTemporaryHome home;
    CVIAudioProcessor processor;
    for (int i = 0; i < 3; ++i)
    {
        auto editor = openEditorOn (processor);
        // A count of 2 means the processor's own pointer plus one share held by the open editor's
        // layout.
        EXPECT_EQ (processor.instanceStorage.use_count(), 2) << "the editor's layout does not share the processor's storage";
        // Lets queued messages run while the editor is still open, before the loop's end destroys
        // it.
        pumpMessages (30);
    }
    // Once the last editor is destroyed, only the processor's pointer remains.
    EXPECT_EQ (processor.instanceStorage.use_count(), 1) << "a closed editor kept a share of the storage";
    EXPECT_EQ (processor.getActiveEditor(), nullptr) << "the processor still knows a deleted editor";
}

TEST (EditorLifecycle, ConstructionCreatesTheMissingPreferencesFile)
{
    ScopedTemporaryHome home;
    CVIAudioProcessor processor;
    auto editor = openEditorOn (processor);
    // The preferences path is resolved under the temporary HOME.
    const auto prefs = home.get().getChildFile (".config/Corvane/Larkspire_pref.json");
    EXPECT_TRUE (prefs.existsAsFile()) << "the first-launch read did not create the preferences file";
    // A size of 0 means the file was created empty and nothing was written into it.
    EXPECT_EQ (prefs.getSize(), 0) << "the editor wrote into the preferences file";
}
