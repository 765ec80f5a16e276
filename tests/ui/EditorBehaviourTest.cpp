// The editor after construction: the hover readout and its value text, the shape drawing,
// voice-count clicks and host automation, the context menu and its requests, dropped
// layout files. The tick runs with a given mouse position (the real one needs a display;
// the window tests drive the real pointer).
#include "EditorTestSupport.h"

#include "BinaryData.h"

#include <nlohmann/json.hpp>

namespace
{
/** Counts the repaints a component asks for (a cached image is told of every repaint). */
struct RepaintCounter : public juce::CachedComponentImage
{
    // Draws nothing; the object only counts invalidation calls.
    void paint (juce::Graphics&) override {}
    // Each invalidation counts as one repaint request, whether for the whole component or a
    // rectangle.
    bool invalidateAll() override
    {
        ++repaints;
        return false;
    }
    bool invalidate (const juce::Rectangle<int>&) override
    {
        ++repaints;
        return false;
    }
    void releaseResources() override {}
    int repaints = 0;
};

// The centre of the hover area the editor registered under this id; at() throws for an unknown id,
// so a misspelt id fails the test.
juce::Point<int> centreOf (CVIAudioProcessorEditor& editor, const std::string& id)
{
    return EditorTestAccess::hoverRects (editor).at (id).getCentre();
}
} // namespace

using EditorHover = EditorFixture;

// Cases run in order and share the editor's selection, so a case that hits no area keeps what the
// case before it selected.
TEST_F (EditorHover, SelectsTheFirstRegisteredKnobWhoseAreaHoldsTheMouse)
{
    struct Case
    {
        const char* name;
        juce::Point<int> mouse;
        const char* expected;
    };
    // The Dry cases trace its area: it starts at (107, 226), and since 179 is already outside, its
    // last column is 178; the background and right-edge cases only pass because the case before
    // left DRY selected.
    const std::vector<Case> cases {
        { "inside Voice 1 Rate only", { 150, 380 }, "VOICE 1 RATE" },
        { "Voice 1 Depth and Rate overlap (depth registered first)", { 170, 428 }, "VOICE 1 DEPTH" },
        { "last overlapping row of Depth and Rate", { 192, 429 }, "VOICE 1 DEPTH" },
        { "Voice 2 Depth over Voice 2 Phase", { 328, 490 }, "VOICE 2 DEPTH" },
        { "Voice 2 Depth over Voice 3 Phase", { 395, 490 }, "VOICE 2 DEPTH" },
        { "left and top edges belong to the area", { 107, 226 }, "DRY" },
        { "background leaves the last selection", { 5, 5 }, "DRY" },
        { "right edge is outside (first column after Dry)", { 179, 250 }, "DRY" },
        { "Mind", { 300, 100 }, "MIND" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        hover (c.mouse);
        EXPECT_EQ (lastParam(), juce::String (c.expected)) << "LastParam names the wrong knob";
    }
}

TEST_F (EditorHover, AHeldButtonFreezesTheSelectionWhileTheValueFollows)
{
    hover (centreOf (*editor, "Dry Knob"));
    ASSERT_EQ (lastParam(), "DRY");

    // Dragging the Dry knob across the Wet knob's area.
    processor.dryParam->setValueNotifyingHost (processor.dryParam->convertTo0to1 (1.0f));
    // The true argument marks a button as held; the false below releases it, after which the
    // readout moves to the knob under the mouse.
    hover (centreOf (*editor, "Wet Knob"), true);
    EXPECT_EQ (lastParam(), "DRY") << "the readout jumped to another knob while a button was held";
    EXPECT_EQ (lastValue(), "1.00dB") << "LastValue did not follow the dragged value";

    hover (centreOf (*editor, "Wet Knob"), false);
    EXPECT_EQ (lastParam(), "WET") << "the readout did not move on once the button was released";
}

TEST_F (EditorHover, LastValueShowsTheValueTextAndSuffix)
{
    struct Case
    {
        const char* knob;
        juce::AudioParameterFloat* parameter;
        float value;
        juce::String expected;
    };
    // Dry at -18 reads "-inf dB" while Wet at -17.99 still gets a number; the others show two
    // decimals with the unit straight after, and Rate's unit is lower-case.
    const std::vector<Case> cases {
        { "Dry Knob", processor.dryParam, -18.0f, "-inf dB" },
        { "Dry Knob", processor.dryParam, -5.0f, "-5.00dB" },
        { "Wet Knob", processor.wetParam, -17.99f, "-17.99dB" },
        { "Mind Knob", processor.mindParam, 42.0f, "42.00%" },
        { "Voice 2 Phase Knob", processor.phaseParams[1], 90.0f, "90.00" + juce::String::charToString (static_cast<juce::juce_wchar> (0x00b0)) },
        { "Voice 3 Rate Knob", processor.rateParams[2], 0.6f, "0.60hz" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.expected);
        c.parameter->setValueNotifyingHost (c.parameter->convertTo0to1 (c.value));
        hover (centreOf (*editor, c.knob));
        EXPECT_EQ (lastValue(), c.expected) << "LastValue text wrong";
        // None of these knobs is a Shape knob, so the drawing must stay hidden for every case.
        EXPECT_FALSE (child ("WaveShapeDraw").isVisible()) << "shape drawing shown for a knob that is not a Shape knob";
    }
}

TEST_F (EditorHover, ShapeKnobShowsTheDrawingRepaintedOnlyWhenItsValueChanges)
{
    auto& drawing = dynamic_cast<WaveShapeDraw&> (child ("WaveShapeDraw"));
    // Voice 2's Shape is set before hovering; the Mind knob is hovered first so the readout starts
    // with a non-empty value text, which the Shape knob must clear.
    processor.shapeParams[1]->setValueNotifyingHost (processor.shapeParams[1]->convertTo0to1 (1.5f));
    hover (centreOf (*editor, "Mind Knob"));
    ASSERT_FALSE (lastValue().isEmpty());

    hover (centreOf (*editor, "Voice 2 Shape Knob"));
    EXPECT_EQ (lastParam(), "VOICE 2 SHAPE");
    EXPECT_TRUE (lastValue().isEmpty()) << "a Shape knob shows a value text";
    EXPECT_TRUE (drawing.isVisible()) << "the shape drawing is hidden for a Shape knob";
    EXPECT_FLOAT_EQ (drawing.shapePosition, 1.5f) << "the drawing does not show the voice's Shape value";

    // The component takes ownership of the counter; setting nullptr below deletes it.
    auto* counter = new RepaintCounter();
    drawing.setCachedComponentImage (counter);
    counter->repaints = 0; // installing the counter repaints once
    // Two ticks with Shape unchanged must ask for no repaint.
    tick();
    tick();
    EXPECT_EQ (counter->repaints, 0) << "the drawing was repainted although its value did not change";

    processor.shapeParams[1]->setValueNotifyingHost (processor.shapeParams[1]->convertTo0to1 (2.25f));
    tick();
    EXPECT_EQ (counter->repaints, 1) << "a changed Shape value did not repaint the drawing exactly once";
    EXPECT_FLOAT_EQ (drawing.shapePosition, 2.25f);

    // Voice 1's Shape (index 0) changes while the drawing shows voice 2, so the count must stay at
    // one.
    processor.shapeParams[0]->setValueNotifyingHost (processor.shapeParams[0]->convertTo0to1 (3.0f));
    tick();
    EXPECT_EQ (counter->repaints, 1) << "another voice's Shape repainted the drawing";

    // Removes and deletes the counter before the hover below changes visibility.
    drawing.setCachedComponentImage (nullptr);
    hover (centreOf (*editor, "Voice 3 Depth Knob"));
    EXPECT_FALSE (drawing.isVisible()) << "the drawing stayed visible after hovering another knob";
}

//==============================================================================
using EditorVoiceCount = EditorFixture;

TEST_F (EditorVoiceCount, AClickSetsVoiceCountInsideAGesture)
{
    // Listens on the processor filtered to Voice Count's index, as a host would.
    ParameterEventRecorder host (processor.voiceCountParam->getParameterIndex());
    processor.addListener (&host);

    button (3).triggerClick();
    // Runs the message loop so anything the click posts is delivered while the recorder still
    // listens.
    pumpMessages (50);
    processor.removeListener (&host);

    EXPECT_EQ (processor.voiceCountParam->get(), 3) << "the click did not set Voice Count";
    const auto events = host.texts();
    ASSERT_FALSE (events.empty()) << "the host saw nothing of the click";
    // Three voices, the top of the range, is written as normalised 1.000.
    const auto set = std::find (events.begin(), events.end(), "set 1.000");
    ASSERT_NE (set, events.end()) << "the host was not told of the new value";
    // Begins minus ends before the write must be one: [begin, set 1.000, end] gives 1 - 0.
    EXPECT_EQ (std::count (events.begin(), set, "begin") - std::count (events.begin(), set, "end"), 1) << "the value was written outside a gesture";
    EXPECT_EQ (std::count (events.begin(), events.end(), "begin"), std::count (events.begin(), events.end(), "end")) << "a gesture was left open";
    EXPECT_EQ (events.back(), "end") << "the gesture did not close after the write";

    // The buttons and cross-outs follow the parameter only when the editor ticks.
    tick();
    EXPECT_TRUE (button (3).getToggleState()) << "the clicked button is not on";
    EXPECT_FALSE (button (1).getToggleState() || button (2).getToggleState()) << "another button stayed on";
    EXPECT_FALSE (child ("Voice1 Overlay X").isVisible() || child ("Voice2 Overlay X").isVisible()) << "a cross-out shows with three voices";
}

TEST_F (EditorVoiceCount, AClickOnTheButtonAlreadyOnOpensAndClosesAGestureWithoutAWrite)
{
    // Voice Count starts at one voice, so button 1 is already on.
    ASSERT_EQ (processor.voiceCountParam->get(), 1);
    ParameterEventRecorder host (processor.voiceCountParam->getParameterIndex());
    processor.addListener (&host);

    button (1).triggerClick();
    pumpMessages (50);
    processor.removeListener (&host);

    EXPECT_EQ (host.texts(), (std::vector<std::string> { "begin", "end" })) << "expected one empty gesture";
    EXPECT_EQ (processor.voiceCountParam->get(), 1);
    EXPECT_TRUE (button (1).getToggleState()) << "the button already on was turned off";
}

TEST_F (EditorVoiceCount, HostAutomationMovesButtonsAndCrossOutsWithoutNotifications)
{
    ParameterEventRecorder host (processor.voiceCountParam->getParameterIndex());
    processor.addListener (&host);
    // One counter per button catches click notifications the tick might send while it sets toggle
    // states.
    std::array<ClickCounter, 3> clicks;
    for (int n = 1; n <= 3; ++n)
        button (n).addListener (&clicks[static_cast<size_t> (n - 1)]);

    // Covers every value, steps up and down, and ends at 2, which the last check expects.
    for (int voices : { 2, 3, 1, 2 })
    {
        SCOPED_TRACE (voices);
        // The host sets the value without telling the plug-in's listeners.
        static_cast<juce::AudioProcessorParameter*> (processor.voiceCountParam)->setValue (processor.voiceCountParam->convertTo0to1 (static_cast<float> (voices)));
        tick();
        for (int n = 1; n <= 3; ++n)
            EXPECT_EQ (button (n).getToggleState(), voices == n) << "button " << n << " does not follow Voice Count";
        // Cross-out 1 shows only with one voice and cross-out 2 only with two; with three neither
        // shows.
        EXPECT_EQ (child ("Voice1 Overlay X").isVisible(), voices == 1) << "cross-out 1 does not follow Voice Count";
        EXPECT_EQ (child ("Voice2 Overlay X").isVisible(), voices == 2) << "cross-out 2 does not follow Voice Count";
    }
    // Delivers anything posted during the ticks before the counts are read.
    pumpMessages (30);

    for (int n = 1; n <= 3; ++n)
    {
        EXPECT_EQ (clicks[static_cast<size_t> (n - 1)].clicks, 0) << "the tick sent a click notification for button " << n;
        button (n).removeListener (&clicks[static_cast<size_t> (n - 1)]);
    }
    processor.removeListener (&host);
    // An empty record means following automation neither wrote the value back nor opened a
    // gesture.
    EXPECT_TRUE (host.events.empty()) << "following automation wrote Voice Count back or opened a gesture";
    EXPECT_EQ (processor.voiceCountParam->get(), 2) << "the editor changed the automated value";
}

//==============================================================================
using EditorMenu = EditorFixture;

TEST_F (EditorMenu, OffersTheRequestsTheDisabledJokesAndTheCreditsSubMenu)
{
    auto menu = EditorTestAccess::contextMenu (*editor);

    struct Row
    {
        int id;
        const char* text;
        bool enabled;
        bool separator;
        bool subMenu;
    };
    // Rows with ID 0 and empty text are separators, whose text, state and ID are not compared; the
    // last row is the credits sub-menu.
    const std::vector<Row> expected {
        { 1, "Reset All to Default", true, false, false },
        { 2, "Fuck Me Up", true, false, false },
        { 3, "Haunt Someone", false, false, false },
        { 0, "", true, true, false },
        { 4, "Honk at a slow car", false, false, false },
        { 5, "Feel Pure Joy", false, false, false },
        { 0, "", true, true, false },
        { 0, "Software We Use", true, false, true },
    };

    std::vector<const juce::PopupMenu::Item*> items;
    // The iterator walks only the top level here, so the sub-menu's entries are not counted among
    // these rows.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items.push_back (&it.getItem());

    ASSERT_EQ (items.size(), expected.size()) << "wrong number of menu entries";
    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto& e = expected[i];
        const auto& item = *items[i];
        SCOPED_TRACE (e.text);
        EXPECT_EQ (item.isSeparator, e.separator) << "separator misplaced";
        if (e.separator)
            continue;
        EXPECT_EQ (item.text, juce::String (e.text)) << "menu text differs";
        EXPECT_EQ (item.isEnabled, e.enabled) << "enabled state differs";
        EXPECT_FALSE (item.isTicked) << "menu entry is ticked";
        EXPECT_EQ (item.subMenu != nullptr, e.subMenu) << "sub-menu misplaced";
        // The sub-menu row's ID is not compared.
        if (! e.subMenu)
        {
            EXPECT_EQ (item.itemID, e.id) << "menu ID differs";
        }
    }

    std::vector<std::pair<int, juce::String>> credits;
    // After the size assertion the last row is the sub-menu row, so its sub-menu pointer is set.
    for (juce::PopupMenu::MenuItemIterator it (*items.back()->subMenu); it.next();)
    {
        EXPECT_TRUE (it.getItem().isEnabled) << "a credit link is disabled";
        credits.emplace_back (it.getItem().itemID, it.getItem().text);
    }
    // IDs 90 to 93, in the order shown.
    const std::vector<std::pair<int, juce::String>> expectedCredits {
        { 90, "Font 'Hack' from Source Foundry" }, { 91, "JUCE" }, { 92, "Intel IPP" }, { 93, "VST by Steinberg" }
    };
    EXPECT_EQ (credits, expectedCredits) << "credits sub-menu differs";

    auto& laf = EditorTestAccess::lookAndFeel (*editor);
    EXPECT_EQ (laf.findColour (juce::PopupMenu::backgroundColourId), juce::Colour (0xff454545)) << "menu background colour";
    EXPECT_EQ (laf.findColour (juce::PopupMenu::highlightedBackgroundColourId), juce::Colour (0xff202020)) << "menu highlight colour";
    EXPECT_EQ (laf.findColour (juce::PopupMenu::textColourId), juce::Colour (0xfff8f8ff)) << "menu text colour";

    // creditLinks is indexed by ID minus 90: index 0 belongs to 90 and index 3 to 93.
    EXPECT_EQ (CVIAudioProcessorEditor::creditLinks[0].toString (false), juce::String (LARKSPIRE_CREDIT_URL_FONT)) << "credit link 90 is not the font setting";
    EXPECT_EQ (CVIAudioProcessorEditor::creditLinks[3].toString (false), juce::String (LARKSPIRE_CREDIT_URL_VST)) << "credit link 93 is not the VST setting";
}

TEST_F (EditorMenu, ItemsOneAndTwoRaiseTheRequestFlagsAndNothingElseDoes)
{
    auto& storage = *processor.instanceStorage;
    // 0 stands for a dismissed menu and 3, 4 and 5 for the disabled items; none may raise a flag.
    for (int id : { 0, 3, 4, 5 })
        EditorTestAccess::performMenuAction (*editor, id);
    EXPECT_FALSE (storage.resetRequested.load() || storage.randomiseRequested.load()) << "a dismissed menu or disabled item raised a request";

    EditorTestAccess::performMenuAction (*editor, 1);
    EXPECT_TRUE (storage.resetRequested.load()) << "Reset All to Default did not request a reset";
    EXPECT_FALSE (storage.randomiseRequested.load()) << "Reset All to Default requested a randomise";

    EditorTestAccess::performMenuAction (*editor, 2);
    EXPECT_TRUE (storage.randomiseRequested.load()) << "item 2 did not request a randomise";

    // The flags live in the processor's instance storage, so destroying the editor must leave both
    // pending.
    editor.reset();
    EXPECT_TRUE (storage.resetRequested.load() && storage.randomiseRequested.load()) << "closing the editor dropped a pending request";
}

TEST_F (EditorMenu, AResetRequestIsServedByTheNextAudioBlock)
{
    processor.dryParam->setValueNotifyingHost (processor.dryParam->convertTo0to1 (2.0f));
    processor.voiceCountParam->setValueNotifyingHost (processor.voiceCountParam->convertTo0to1 (3.0f));
    processor.rateParams[1]->setValueNotifyingHost (processor.rateParams[1]->convertTo0to1 (0.9f));

    // Two requests before any block must still end in one served reset, with the flag cleared.
    EditorTestAccess::performMenuAction (*editor, 1);
    EditorTestAccess::performMenuAction (*editor, 1);

    // Prepared before processing; the buffer below matches the 256-sample block with two channels.
    processor.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    juce::MidiBuffer midi;
    EXPECT_FLOAT_EQ (processor.dryParam->get(), 2.0f) << "the reset happened before any audio block";
    processor.processBlock (buffer, midi);

    EXPECT_FALSE (processor.instanceStorage->resetRequested.load()) << "the block did not take the request";
    // The defaults: Dry -5 dB, one voice and Voice 2 Rate 0.5.
    EXPECT_FLOAT_EQ (processor.dryParam->get(), -5.0f) << "Dry not back at its default";
    EXPECT_EQ (processor.voiceCountParam->get(), 1) << "Voice Count not back at its default";
    EXPECT_FLOAT_EQ (processor.rateParams[1]->get(), 0.5f) << "Voice 2 Rate not back at its default";

    // The editor follows the reset on its next tick.
    tick();
    EXPECT_TRUE (button (1).getToggleState()) << "the button did not follow the reset";
    hover (centreOf (*editor, "Dry Knob"));
    EXPECT_EQ (lastValue(), "-5.00dB") << "the readout did not follow the reset";
    // Pairs with the prepareToPlay above.
    processor.releaseResources();
}

//==============================================================================
class EditorDrop : public EditorFixture
{
protected:
    /** The compiled-in layout description with a few changes, written to a file. */
    juce::File writeLayout (const std::function<void (nlohmann::json&)>& change)
    {
        // Parsing throws if the compiled-in text is invalid; each call writes a fresh file under
        // the temporary home, indented by two.
        auto json = nlohmann::json::parse (std::string (BinaryData::layout_json, static_cast<size_t> (BinaryData::layout_jsonSize)));
        change (json);
        auto file = home.get().getNonexistentChildFile ("dropped", ".json", false);
        file.replaceWithText (juce::String (json.dump (2)));
        return file;
    }
};

TEST_F (EditorDrop, AnyNonEmptyListIsOfInterestAndAnEmptyOneIsNot)
{
    // Any non-empty list is accepted, even one naming a missing file; whether a file is a layout
    // is checked only on drop.
    EXPECT_FALSE (editor->isInterestedInFileDrag ({})) << "an empty drag was accepted";
    EXPECT_TRUE (editor->isInterestedInFileDrag (juce::StringArray ("/no/such/file.txt"))) << "a drag with one entry was refused";
}

TEST_F (EditorDrop, AFileThatIsNotALayoutChangesNothing)
{
    // Has the constants a layout uses but the wrong FileType, so it must be refused.
    auto notLayout = home.get().getChildFile ("notes.json");
    notLayout.replaceWithText ("{ \"FileType\": \"NOTES\", \"Constants\": { \"UI WIDTH\": 300, \"UI HEIGHT\": 200 } }");
    const auto dryBounds = child ("Dry Knob").getBounds();

    editor->filesDropped (juce::StringArray (notLayout.getFullPathName()), 10, 10);
    editor->filesDropped (juce::StringArray (home.get().getChildFile ("missing.json").getFullPathName()), 10, 10);

    EXPECT_EQ (editor->getWidth(), 729) << "a refused file changed the editor's size";
    EXPECT_EQ (editor->getHeight(), 751) << "a refused file changed the editor's size";
    EXPECT_EQ (child ("Dry Knob").getBounds(), dryBounds) << "a refused file moved a knob";
    // Neither refused file may be watched.
    EXPECT_EQ (processor.instanceStorage->watchedLayoutFile, nullptr) << "a refused file is being watched";
}

TEST_F (EditorDrop, ADroppedLayoutResizesAndRearrangesTheEditorBeforeTheDropReturns)
{
    // Changes the window size and readout font and moves the Voice 1 Rate knob to (10, 10).
    auto file = writeLayout ([] (nlohmann::json& j)
                             {
                                 j["Constants"]["UI WIDTH"] = 800;
                                 j["Constants"]["UI HEIGHT"] = 600;
                                 j["Constants"]["READOUT FONT SIZE"] = 30;
                                 j["Components"]["Voice 1 Rate Knob"]["bounds"] = { { "x", 10 }, { "y", 10 }, { "w", 72 }, { "h", 72 } }; });

    // No message pumping follows, so each check below needs the layout applied inside this call.
    editor->filesDropped (juce::StringArray (file.getFullPathName()), 0, 0);

    EXPECT_EQ (editor->getWidth(), 800) << "the dropped layout's UI WIDTH was not applied at once";
    EXPECT_EQ (editor->getHeight(), 600) << "the dropped layout's UI HEIGHT was not applied at once";
    EXPECT_EQ (child ("Voice 1 Rate Knob").getBounds(), juce::Rectangle<int> (10, 10, 72, 72)) << "the knob was not moved";
    EXPECT_FLOAT_EQ (label ("LastParam").getFont().getHeight(), 30.0f) << "the readout font did not take the new size";
    EXPECT_FLOAT_EQ (label ("LastValue").getFont().getHeight(), 30.0f) << "the readout font did not take the new size";

    // Hover areas stay those of the layout the editor was built with.
    hover ({ 40, 40 });
    // (40, 40) lies inside the knob's new bounds, 10 to 81, yet must select nothing, as no knob
    // has been selected yet.
    EXPECT_TRUE (lastParam().isEmpty()) << "the knob's new place selects it for the readout";
    hover ({ 150, 380 });
    EXPECT_EQ (lastParam(), "VOICE 1 RATE") << "the knob's construction-time hover area no longer selects it";
}
