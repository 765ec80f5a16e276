// Shared helpers of the editor tests: a processor with an open editor in a temporary HOME
// (constructing an editor reads the preferences file), access to the editor's tick and
// menu without a display, and the shared helpers they use from support/ (temporary HOME,
// recorder of what the host sees of a parameter) and HeadlessWindow.h (message pumping).
#pragma once

#include <gtest/gtest.h>

#include "HeadlessWindow.h"
#include "engine/PluginProcessor.h"
#include "support/ParameterEventRecorder.h"
#include "support/ScopedTemporaryHome.h"
#include "ui/PluginEditor.h"

#include <memory>
#include <string>
#include <vector>

using larkspire_test::ParameterEventRecorder;
using larkspire_test::pumpMessages;
using larkspire_test::ScopedTemporaryHome;

/** Reaches the editor's private tick and menu. The editor's own timer reads the desktop's
    mouse, which needs a display; the tests stop it and run the same steps with a given
    mouse position and button state. */
struct EditorTestAccess
{
    static void tick (CVIAudioProcessorEditor& e, juce::Point<int> mouse, bool anyButtonDown = false) { e.tick (mouse, anyButtonDown); }
    static const std::vector<ReadoutEntry>& readouts (const CVIAudioProcessorEditor& e) { return e.readouts; }
    static const ReadoutEntry* currentReadout (const CVIAudioProcessorEditor& e) { return e.currentReadout; }
    static const auto& hoverRects (const CVIAudioProcessorEditor& e) { return e.hoverRects; }
    static Layout& layout (CVIAudioProcessorEditor& e) { return e.layout; }
    static juce::LookAndFeel& lookAndFeel (CVIAudioProcessorEditor& e) { return e.lookAndFeel; }
    static juce::PopupMenu contextMenu (CVIAudioProcessorEditor& e) { return e.buildContextMenu(); }
    static void performMenuAction (CVIAudioProcessorEditor& e, int itemId) { e.performMenuAction (itemId); }
    static void addKnob (CVIAudioProcessorEditor& e, std::shared_ptr<CVIKnob> knob, std::string id, std::string name)
    {
        e.addKnob (std::move (knob), std::move (id), std::move (name), false, 0);
    }
};

/** Counts click notifications of a button. */
struct ClickCounter : public juce::Button::Listener
{
    void buttonClicked (juce::Button*) override { ++clicks; }
    int clicks = 0;
};

/** Opens the processor's editor as the host would, with the desktop-reading timer stopped. */
inline std::unique_ptr<CVIAudioProcessorEditor> openEditorOn (CVIAudioProcessor& processor)
{
    std::unique_ptr<CVIAudioProcessorEditor> editor (dynamic_cast<CVIAudioProcessorEditor*> (processor.createEditor()));
    if (editor != nullptr)
        editor->stopTimer();
    return editor;
}

/** A processor with an editor opened on it, the editor's desktop-reading timer stopped. */
class EditorFixture : public ::testing::Test
{
protected:
    void SetUp() override { openEditor(); }
    void TearDown() override { editor.reset(); }

    void openEditor()
    {
        editor = openEditorOn (processor);
        ASSERT_NE (editor, nullptr) << "createEditor did not return the plug-in's editor";
    }

    juce::Component& child (const juce::String& componentID)
    {
        auto* c = editor->findChildWithID (componentID);
        if (c == nullptr)
            throw std::runtime_error ("the editor has no child " + componentID.toStdString());
        return *c;
    }

    juce::Label& label (const juce::String& componentID) { return dynamic_cast<juce::Label&> (child (componentID)); }
    juce::Button& button (int voices) { return dynamic_cast<juce::Button&> (child ("Voices " + juce::String (voices) + " Button")); }

    /** Runs one tick with the mouse at the centre of a knob's hover area (compiled-in layout). */
    void hover (juce::Point<int> point, bool anyButtonDown = false) { EditorTestAccess::tick (*editor, point, anyButtonDown); }
    void tick() { EditorTestAccess::tick (*editor, { -1, -1 }); }

    juce::String lastParam() { return label ("LastParam").getText(); }
    juce::String lastValue() { return label ("LastValue").getText(); }

    ScopedTemporaryHome home;
    CVIAudioProcessor processor;
    std::unique_ptr<CVIAudioProcessorEditor> editor;
};
