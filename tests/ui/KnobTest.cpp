// The knobs as the editor uses them: bound to a real processor's parameters and driven
// through the framework's own mouse routing, with the 16 Hz poll running on the pumped
// message loop.
#include "HeadlessWindow.h"
#include "support/ParameterEventRecorder.h"

#include "engine/PluginProcessor.h"
#include "ui/CVIKnob.h"

#include <gtest/gtest.h>

#include <memory>

using larkspire_test::HeadlessWindow;
using larkspire_test::ParameterEventRecorder;
using larkspire_test::pumpMessages;
using larkspire_test::pumpUntil;
using Kind = ParameterEventRecorder::Kind;

namespace
{
// The value a double-click or Alt-click returns Mind to. It differs from the parameter's starting
// value, so the write is visible.
constexpr float mindDoubleClickValue = 25.0f;

/** A processor and a Mind knob (0 to 100 %, step 0.01) at (100, 100, 72, 72) in a window. */
class KnobTest : public ::testing::Test
{
protected:
    // GoogleTest runs this before each test, after processor and window are constructed, so the
    // knob can bind to a live parameter.
    void SetUp() override
    {
        // Step 0.01 matches the fixture's Mind range. The knob starts from the parameter's current
        // value.
        knob = std::make_shared<TextureKnob> (processor.mindParam, mindDoubleClickValue, 0.01f);
        knob->setBounds (100, 100, 72, 72);
        window.addAndMakeVisible (*knob);
    }

    // Releases whatever a test left pressed, even after a failed assert. release also clears the
    // shared keyboard modifiers, so an Alt-click does not leak into the next test.
    void TearDown() override { window.release (centre); }

    /** True when the knob shows value, compared in the parameter's single precision (the
        slider snaps to its double-precision step, 60 may become 59.9999987). */
    static bool shows (const juce::Slider& k, float value) { return static_cast<float> (k.getValue()) == value; }

    // Maps Mind in percent to the 0-to-1 value that hosts and listeners use, through the
    // parameter's own range.
    float normalised (float mind) const { return processor.mindParam->range.convertTo0to1 (mind); }

    /** Sets Mind as a host does, telling the parameter's listeners. */
    void hostSets (float mind) { processor.mindParam->setValueNotifyingHost (normalised (mind)); }

    // Member order matters: the knob is destroyed first, then the window, then the processor. That
    // way the knob never outlives the parameter it polls.
    CVIAudioProcessor processor;
    HeadlessWindow window;
    std::shared_ptr<TextureKnob> knob;
    // Middle of the knob at (100, 100, 72, 72): 100 + 72 / 2 = 136.
    const juce::Point<float> centre { 136.0f, 136.0f };
};
} // namespace

TEST_F (KnobTest, ItTakesRangeNameAndDoubleClickValueFromItsParameter)
{
    // Uses a second parameter so the name, range and double-click value cannot come from the
    // fixture's Mind knob.
    auto phaseKnob = std::make_shared<TextureKnob> (processor.phaseParams[1], 90.0f, 0.01f);

    EXPECT_EQ (phaseKnob->getName(), "Voice 2 Phase") << "the component name is not the parameter's name";
    EXPECT_DOUBLE_EQ (phaseKnob->getMinimum(), 0.0) << "range start not taken from the parameter";
    // The parameter stores its range end as float, so the slider holds 359.9f widened to double,
    // not 359.9.
    EXPECT_DOUBLE_EQ (phaseKnob->getMaximum(), static_cast<double> (359.9f)) << "range end not taken from the parameter";
    EXPECT_DOUBLE_EQ (phaseKnob->getInterval(), static_cast<double> (0.01f)) << "interval argument not used";
    EXPECT_DOUBLE_EQ (phaseKnob->getSkewFactor(), 1.0) << "the slider must keep its default skew";
    EXPECT_EQ (phaseKnob->getSliderStyle(), juce::Slider::RotaryVerticalDrag) << "wrong slider style";
    EXPECT_EQ (phaseKnob->getTextBoxPosition(), juce::Slider::NoTextBox) << "a knob shows no text box";
    EXPECT_TRUE (phaseKnob->isDoubleClickReturnEnabled()) << "double-click return is off";
    EXPECT_DOUBLE_EQ (phaseKnob->getDoubleClickReturnValue(), 90.0) << "wrong double-click value";
    EXPECT_TRUE (shows (*phaseKnob, 90.0f)) << "a new knob must start at the parameter's value";
    // 1000 ms / 16 is 62.5, and the timer takes whole milliseconds, so 62.
    EXPECT_EQ (phaseKnob->getTimerInterval(), 62) << "the knob must poll 16 times a second (62 ms)";
    EXPECT_TRUE (phaseKnob->filmstrip.isNull()) << "no filmstrip before a layout sets one";
    EXPECT_EQ (phaseKnob->frameCount, 0) << "frame count must start at 0";
    EXPECT_EQ (phaseKnob->drawOffset, juce::Point<int>()) << "draw offset must start at 0, 0";
    EXPECT_TRUE (phaseKnob->hitbox.isEmpty() && phaseKnob->hitbox.getPosition().isOrigin()) << "hit box must start all zero";
}

TEST_F (KnobTest, ANewKnobStartsAtTheParametersValueWithoutWritingIt)
{
    hostSets (60.0f);
    // Made after the host's change, so it records only what creating and polling the new knob
    // does.
    ParameterEventRecorder recorder (*processor.mindParam);

    TextureKnob fresh (processor.mindParam, mindDoubleClickValue, 0.01f);
    EXPECT_TRUE (shows (fresh, processor.mindParam->get()))
        << "a new knob does not show its parameter's value";

    // About three 62 ms polls: none of them may write a value equal to the one already held.
    pumpMessages (200);
    EXPECT_TRUE (recorder.events.empty()) << "creating a knob wrote to its parameter";
    EXPECT_FLOAT_EQ (processor.mindParam->get(), 60.0f) << "the parameter changed when a knob was made";
}

TEST_F (KnobTest, AHostChangeReachesTheKnobByItsPollAndIsNotWrittenBack)
{
    hostSets (40.0f);
    // The recorder starts after the host write, so any event it catches comes from the knob.
    ParameterEventRecorder recorder (*processor.mindParam);

    EXPECT_TRUE (pumpUntil ([&]
                            { return shows (*knob, 40.0f); }))
        << "the knob never followed the host's change";
    // Extra polls after the knob caught up, to catch a write-back that comes only later.
    pumpMessages (200);

    EXPECT_TRUE (recorder.events.empty()) << "the poll wrote the parameter back (" << recorder.events.size() << " events)";
    EXPECT_FLOAT_EQ (processor.mindParam->get(), 40.0f) << "the parameter moved after the host's change";
}

TEST_F (KnobTest, ADragIsOneGestureWithAWriteForEveryStepWhileTheButtonIsDown)
{
    ParameterEventRecorder recorder (*processor.mindParam);

    window.moveTo (centre);
    // Pressing after hovering lets the framework's mouse source mark the button as down on the
    // knob. The poll checks this state.
    window.press (centre);
    ASSERT_TRUE (knob->isMouseButtonDown()) << "the framework does not see the button down on the knob";

    // Upward steps of 10, 16 and 10 pixels. In RotaryVerticalDrag moving up raises the value, one
    // write per step.
    for (float y : { 126.0f, 110.0f, 100.0f })
        window.dragTo ({ centre.x, y });

    const auto valueWhileDown = knob->getValue();
    window.release ({ centre.x, 100.0f });

    EXPECT_GT (valueWhileDown, 10.0) << "dragging up did not raise the knob";
    ASSERT_FALSE (recorder.events.empty()) << "the drag reached no listener";
    EXPECT_EQ (recorder.events.front().kind, Kind::gestureBegin) << "the drag did not open with a gesture";
    EXPECT_EQ (recorder.events.back().kind, Kind::gestureEnd) << "the drag did not close its gesture on release";
    EXPECT_EQ (recorder.count (Kind::gestureBegin), 1) << "one drag must give exactly one gesture start";
    EXPECT_EQ (recorder.count (Kind::gestureEnd), 1) << "one drag must give exactly one gesture end";
    EXPECT_EQ (recorder.count (Kind::value), 3) << "each of the three drag steps must write the parameter once";
    EXPECT_TRUE (recorder.valuesOnlyInsideGestures()) << "a drag wrote outside its gesture";
    // Half a step: the parameter and the slider may differ only by the rounding to the 0.01
    // interval.
    EXPECT_NEAR (processor.mindParam->get(), static_cast<float> (valueWhileDown), 0.005f)
        << "the parameter does not hold the dragged value";

    const auto eventsAfterDrag = recorder.events.size();
    // Polls after release must find the parameter equal to the knob's value and write nothing.
    pumpMessages (200);
    EXPECT_EQ (recorder.events.size(), eventsAfterDrag) << "the knob wrote its parameter after the button was released";
}

TEST_F (KnobTest, AHostChangeDuringADragWaitsUntilTheButtonIsReleased)
{
    window.moveTo (centre);
    window.press (centre);
    window.dragTo ({ centre.x, 116.0f });
    const auto draggedValue = knob->getValue();

    hostSets (80.0f);
    // The recorder starts after the host's write, so it sees only the release's gesture end and
    // any later write by the knob.
    ParameterEventRecorder recorder (*processor.mindParam);
    pumpMessages (200);
    // While the button is down, the poll must leave the slider alone, or the host would yank it
    // from under the mouse.
    EXPECT_DOUBLE_EQ (knob->getValue(), draggedValue) << "the poll moved the knob under the user's mouse";

    // Once released, the next poll picks up 80 without writing it back.
    window.release ({ centre.x, 116.0f });
    EXPECT_TRUE (pumpUntil ([&]
                            { return shows (*knob, 80.0f); }))
        << "after release the knob did not follow the host";
    pumpMessages (100);

    EXPECT_FLOAT_EQ (processor.mindParam->get(), 80.0f) << "the knob overwrote the host's value";
    EXPECT_EQ (recorder.count (Kind::value), 0) << "the knob wrote its parameter while following the host";
    EXPECT_EQ (recorder.count (Kind::gestureEnd), 1) << "the release did not close the drag's gesture";
}

TEST_F (KnobTest, ADoubleClickSetsTheParameterAtOnceOutsideAnyGesture)
{
    ParameterEventRecorder recorder (*processor.mindParam);

    window.moveTo (centre);
    // Two clicks 40 ms apart at one point are counted by the framework as a double-click on the
    // second press.
    window.click (centre);
    window.click (centre);

    EXPECT_FLOAT_EQ (processor.mindParam->get(), mindDoubleClickValue) << "the double-click did not set the parameter";
    ASSERT_EQ (recorder.count (Kind::value), 1) << "a double-click must write the parameter exactly once";

    // Tracks nesting of gesture begin and end: at the single value event it must be 0, showing the
    // write sits outside any gesture.
    int openGestures = 0;
    for (const auto& e : recorder.events)
    {
        if (e.kind == Kind::gestureBegin)
            ++openGestures;
        else if (e.kind == Kind::gestureEnd)
            --openGestures;
        else
        {
            EXPECT_EQ (openGestures, 0) << "the double-click's write came inside a gesture";
            EXPECT_FLOAT_EQ (e.normalisedValue, normalised (mindDoubleClickValue)) << "wrong normalised double-click value";
        }
    }

    // The slider keeps its starting 0. The double-click writes only the parameter, and the display
    // follows at the next poll.
    EXPECT_DOUBLE_EQ (knob->getValue(), 0.0) << "the double-click set the slider itself";
    EXPECT_TRUE (pumpUntil ([&]
                            { return shows (*knob, mindDoubleClickValue); }))
        << "the knob did not show the double-click value after the next poll";
}

TEST_F (KnobTest, AnAltClickReturnsToTheDoubleClickValueInsideAGesture)
{
    hostSets (70.0f);
    ASSERT_TRUE (pumpUntil ([&]
                            { return shows (*knob, 70.0f); }));
    ParameterEventRecorder recorder (*processor.mindParam);

    window.moveTo (centre);
    // Holds Alt during press and release. release clears it again.
    window.click (centre, juce::ModifierKeys (juce::ModifierKeys::altModifier));

    EXPECT_FLOAT_EQ (processor.mindParam->get(), mindDoubleClickValue) << "Alt-click did not reach the parameter";
    // Checked without pumping: unlike the double-click, Alt-click moves the slider at once.
    EXPECT_TRUE (shows (*knob, mindDoubleClickValue)) << "Alt-click did not move the knob";
    EXPECT_EQ (recorder.count (Kind::gestureBegin), 1) << "Alt-click must open one gesture";
    EXPECT_EQ (recorder.count (Kind::gestureEnd), 1) << "Alt-click must close its gesture";
    EXPECT_EQ (recorder.count (Kind::value), 1) << "Alt-click must write the parameter once";
    EXPECT_TRUE (recorder.valuesOnlyInsideGestures()) << "Alt-click wrote outside its gesture";
}

TEST_F (KnobTest, TheMouseWheelChangesNothing)
{
    hostSets (50.0f);
    ASSERT_TRUE (pumpUntil ([&]
                            { return shows (*knob, 50.0f); }));
    ParameterEventRecorder recorder (*processor.mindParam);

    window.moveTo (centre);
    // Deltas in both directions, so a wheel handler that moved the knob either way would show.
    for (float delta : { 0.5f, 0.5f, -1.0f, 0.25f })
        window.wheel (centre, delta);
    pumpMessages (150);

    EXPECT_TRUE (shows (*knob, 50.0f)) << "the wheel moved the knob";
    EXPECT_TRUE (recorder.events.empty()) << "the wheel wrote the parameter";
}

TEST_F (KnobTest, TheValueTextIsTheParametersTextThroughTheOptionalTransform)
{
    hostSets (12.5f);
    // The host's write goes straight to the parameter, so its text is current without a poll.
    EXPECT_EQ (knob->getValueText(), processor.mindParam->getCurrentValueAsText())
        << "without a transform the text must be the parameter's own";

    // The transform receives the parameter's text and its result is shown unchanged.
    knob->textTransform = [] (juce::String text)
    { return text + " %"; };
    EXPECT_EQ (knob->getValueText(), processor.mindParam->getCurrentValueAsText() + " %") << "the transform was not applied";
}

TEST_F (KnobTest, EveryValueChangeCallsTheCallback)
{
    int calls = 0;
    // Captures calls by reference. calls outlives the knob's use in this test, since TearDown only
    // releases the mouse.
    knob->valueChangedCallback = [&calls]
    { ++calls; };

    hostSets (33.0f);
    EXPECT_TRUE (pumpUntil ([&]
                            { return calls > 0; }))
        << "a value change by the poll did not call the callback";

    const int afterPoll = calls;
    // A drag after the poll, so the count must grow from a second, user-driven source of change.
    window.moveTo (centre);
    window.press (centre);
    window.dragTo ({ centre.x, 120.0f });
    window.release ({ centre.x, 120.0f });
    EXPECT_GT (calls, afterPoll) << "a drag did not call the callback";
}
