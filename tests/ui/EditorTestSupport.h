// Shared helpers of the editor tests: a temporary HOME (constructing an editor reads the
// preferences file), a processor with an open editor, access to the editor's tick and
// menu without a display, and a recorder of what the host would see of the parameters.
#pragma once

#include <gtest/gtest.h>

#include "engine/PluginProcessor.h"
#include "ui/PluginEditor.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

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

/** Points HOME (and so the preferences folder) at a fresh temporary folder for one test. */
class ScopedTemporaryHome
{
public:
    ScopedTemporaryHome()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getNonexistentChildFile ("larkspire-home", "", false))
    {
        folder.createDirectory();
        if (const char* home = std::getenv ("HOME"))
            previousHome = home;
        if (const char* xdg = std::getenv ("XDG_CONFIG_HOME"))
            previousXdg = xdg;
        setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        unsetenv ("XDG_CONFIG_HOME");
    }

    ~ScopedTemporaryHome()
    {
        setenv ("HOME", previousHome.c_str(), 1);
        if (! previousXdg.empty())
            setenv ("XDG_CONFIG_HOME", previousXdg.c_str(), 1);
        folder.deleteRecursively();
    }

    const juce::File& get() const { return folder; }

private:
    juce::File folder;
    std::string previousHome;
    std::string previousXdg;
};

/** Records what a host sees of one parameter: gesture begins and ends, and value changes, in order. */
class HostRecorder : public juce::AudioProcessorListener
{
public:
    explicit HostRecorder (int parameterIndexIn) : parameterIndex (parameterIndexIn) {}

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        if (index == parameterIndex)
            events.push_back ("set " + juce::String (value, 3).toStdString());
    }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        if (index == parameterIndex)
            events.push_back ("begin");
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        if (index == parameterIndex)
            events.push_back ("end");
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    std::vector<std::string> events;

private:
    int parameterIndex;
};

/** Counts click notifications of a button. */
struct ClickCounter : public juce::Button::Listener
{
    void buttonClicked (juce::Button*) override { ++clicks; }
    int clicks = 0;
};

/** Pumps the message loop for the given time (timers, async updates, posted clicks). */
inline void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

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
