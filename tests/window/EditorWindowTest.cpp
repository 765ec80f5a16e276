// editor_window_test: the plug-in's editor in a real top-level window on an X display
// (Xvfb in the tests), driven with real pointer and key events from xdotool and
// photographed with ImageMagick's `import`.
//
// The program is a JUCEApplication because JUCE installs its X error handling only for
// applications. It owns the processor, so after every step it checks the plug-in's own
// state (parameters, gestures the host would see, request flags, readout texts). It
// prints one line per step and a closing "N passed, M failed" line, and exits non-zero
// when a step failed.
//
// Usage: editor_window_test --screenshots <folder>
#include <juce_gui_basics/juce_gui_basics.h>

#include "BinaryData.h"
#include "engine/PluginProcessor.h"
#include "support/ParameterEventRecorder.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace
{
using Kind = larkspire_test::ParameterEventRecorder::Kind;

// A top-level window with no native title bar and a title bar of height 0, so its content starts
// at the window's corner. It is placed at 40,40, which is why the first step's check accepts a
// pointer above or left of 40. The 200 x 200 bounds are only a start, because the editor is later
// set as content with resizing on.
class EditorWindow : public juce::DocumentWindow
{
public:
    EditorWindow()
        : juce::DocumentWindow ("Larkspire", juce::Colours::black, 0)
    {
        setUsingNativeTitleBar (false);
        setTitleBarHeight (0);
        setBounds (40, 40, 200, 200);
        setVisible (true);
        toFront (true);
    }

    // An empty override, so close requests are ignored and the run ends only through finish.
    void closeButtonPressed() override {}
};

/** One step of the script: an action, a settling time, a check and an optional screenshot. */
struct Step
{
    std::string name;
    std::function<void()> act;
    // Milliseconds to wait after the xdotool process has ended before the first check.
    int settleMs = 300;
    std::function<std::string()> check; ///< returns the empty string on success, else what broke
    std::string screenshot;             ///< file name, or empty
};
} // namespace

// Runs the script as a state machine on one timer. Each step acts once, waits for its xdotool
// process, waits settleMs, then checks, retrying with pointer nudges for up to 3 s. It takes a
// screenshot if one is named, reports, and moves on to the next step.
class EditorWindowTestApp : public juce::JUCEApplication, private juce::Timer
{
public:
    const juce::String getApplicationName() override { return "editor_window_test"; }
    const juce::String getApplicationVersion() override { return "1.0.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String& commandLine) override
    {
        // Tokens keep their quotes so that a quoted folder path stays one argument. The quotes are
        // stripped below, and without --screenshots followed by a value, the folder is
        // "screenshots" under the working directory.
        auto args = juce::StringArray::fromTokens (commandLine, true);
        const auto index = args.indexOf ("--screenshots");
        shotFolder = index >= 0 && index + 1 < args.size()
                         ? juce::File (args[index + 1].unquoted())
                         : juce::File::getCurrentWorkingDirectory().getChildFile ("screenshots");
        shotFolder.createDirectory();

        // Files the steps drop on the editor go into a folder of this run's own, so that no
        // run leaves a file in the shared temporary folder that a later run (perhaps by
        // another user) could not overwrite.
        scratchFolder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("larkspire-editor-window", "", false);
        // getNonexistentChildFile picks a name not yet taken, so concurrent runs get separate
        // folders.
        scratchFolder.createDirectory();

        processor = std::make_unique<CVIAudioProcessor>();
        // The recorder listens to every parameter change and gesture of the processor, seeing what
        // a host would.
        processor->addListener (&host);
        // Only the window exists now. The editor is created by the second step, after the pointer
        // has been parked.
        window = std::make_unique<EditorWindow>();

        buildScript();
        stepStarted = juce::Time::getMillisecondCounter();
        // Everything after this point happens in timerCallback, every 40 ms, on the message
        // thread.
        startTimer (40);
    }

    // Stops the timer first, so no step acts or checks during teardown.
    void shutdown() override
    {
        stopTimer();
        // The window holds the editor without owning it, so it goes before the editor. The editor
        // goes before the processor it belongs to.
        window.reset();
        editor.reset();
        // The listener must come off before the processor dies. The null check lets shutdown run
        // even when no processor was created.
        if (processor != nullptr)
            processor->removeListener (&host);
        processor.reset();
        scratchFolder.deleteRecursively();
    }

    void systemRequestedQuit() override { quit(); }

private:
    //==============================================================================
    juce::Component& child (const juce::String& id)
    {
        // Every action and check finds components through this by component ID. The reference is
        // into the editor and is valid only while the editor lives.
        auto* c = editor->findChildWithID (id);
        jassert (c != nullptr);
        return *c;
    }

    // The reference dynamic_cast throws std::bad_cast if the component with that ID is not a
    // Label.
    juce::String labelText (const juce::String& id) { return dynamic_cast<juce::Label&> (child (id)).getText(); }

    /** Screen position of a point given in editor coordinates. */
    juce::Point<int> onScreen (juce::Point<int> editorPoint) { return editor->localPointToGlobal (editorPoint); }
    // The child's bounds are in its parent's coordinates and are used here as editor coordinates,
    // so this gives the right spot only for children placed directly in the editor.
    juce::Point<int> centreOnScreen (const juce::String& id) { return onScreen (child (id).getBounds().getCentre()); }

    // Starts xdotool without waiting and without capturing output, replacing the previous handle.
    // The timer then waits while it runs. A failed start is kept in startFailure, which the timer
    // reports in place of the step's check.
    void xdotool (const juce::StringArray& arguments)
    {
        juce::StringArray command ("xdotool");
        command.addArray (arguments);
        tool = std::make_unique<juce::ChildProcess>();
        if (! tool->start (command, 0))
            startFailure = "could not start xdotool";
    }

    // Absolute screen coordinates, as xdotool's mousemove expects.
    static juce::StringArray moveTo (juce::Point<int> p) { return { "mousemove", juce::String (p.x), juce::String (p.y) }; }

    /** A right press at p, the button kept down: the menu opens on the press. */
    static juce::StringArray rightPressAt (juce::Point<int> p)
    {
        // Button 3 is the right button. With no mouseup, it stays down for a later step to release
        // over a menu entry. The 0.2 s pause lets the move be handled before the press.
        auto a = moveTo (p);
        a.addArray ({ "sleep", "0.2", "mousedown", "3" });
        return a;
    }

    // A menu counts as open when some component is modal and the desktop has a second window
    // beside the editor's.
    bool menuIsOpen() const
    {
        return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0
               && juce::Desktop::getInstance().getNumComponents() > 1;
    }

    /** Screen area of the open menu's entry at index (separators count), or an empty rectangle. */
    juce::Rectangle<int> menuEntryOnScreen (int index) const
    {
        // Takes the first desktop window other than the editor's that has more than index
        // children, and treats its children as the menu's entries in order.
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
        {
            auto* c = desktop.getComponent (i);
            if (c == window.get() || index >= c->getNumChildComponents())
                continue;
            return c->getChildComponent (index)->getScreenBounds();
        }
        return {};
    }

    /** Moves the pointer onto an entry of the open menu, then runs the given xdotool commands. */
    void onMenuEntry (int index, const juce::StringArray& then)
    {
        // With no entry found, no xdotool is started, so the timer goes straight past the wait and
        // reports this text instead of calling the check.
        const auto entry = menuEntryOnScreen (index);
        if (entry.isEmpty())
        {
            startFailure = "the menu entry is not on screen (" + menuState() + ")";
            return;
        }
        auto a = moveTo (entry.getCentre());
        // The pause lets the menu register the hover before the release or key press that follows.
        a.addArray ({ "sleep", "0.3" });
        a.addArray (then);
        xdotool (a);
    }

    // The modal count, the window count and both request flags, appended to failure messages.
    std::string menuState() const
    {
        return std::to_string (juce::ModalComponentManager::getInstance()->getNumModalComponents()) + " modal, "
               + std::to_string (juce::Desktop::getInstance().getNumComponents()) + " windows, reset "
               + std::to_string (processor->instanceStorage->resetRequested.load()) + ", randomise "
               + std::to_string (processor->instanceStorage->randomiseRequested.load());
    }

    // Compares JUCE's stored button state with a fresh query, plus the drag state, so a failure
    // shows whether a press or release was lost or just not handled yet.
    static std::string mouseState()
    {
        const auto mouse = juce::Desktop::getInstance().getMainMouseSource();
        return std::string (" (buttons down: ") + (juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown() ? "yes" : "no")
               + ", realtime: " + (juce::ModifierKeys::getCurrentModifiersRealtime().isAnyMouseButtonDown() ? "yes" : "no")
               + ", dragging: " + (mouse.isDragging() ? "yes" : "no") + ")";
    }

    int voiceCount() const { return processor->voiceCountParam->get(); }

    //==============================================================================
    /** A real click on "Voices <voices> Button": Voice Count becomes voices inside complete
        gestures, that button is on and the cross-outs show the voice count. */
    Step voicesClickStep (int voices)
    {
        // An ID such as "Voices 2 Button", matching the one the checks look up.
        const auto buttonId = "Voices " + juce::String (voices) + " Button";
        return { "a click on " + buttonId.toStdString() + " sets Voice Count to " + std::to_string (voices),
                 [this, buttonId]
                 {
                     // Points the recorder at Voice Count, so the gesture checks below concern
                     // that parameter.
                     host.watch (processor->voiceCountParam->getParameterIndex());
                     auto a = moveTo (centreOnScreen (buttonId));
                     // A full left click: press, 80 ms held, release, each sent as a real X event.
                     a.addArray ({ "sleep", "0.2", "mousedown", "1", "sleep", "0.08", "mouseup", "1" });
                     xdotool (a);
                 },
                 400,
                 [this, voices, buttonId]() -> std::string
                 {
                     if (voiceCount() != voices)
                         return "Voice Count is " + std::to_string (voiceCount()) + mouseState();
                     // An empty string from gestureProblems means the recorded writes sat inside
                     // well-formed gestures.
                     if (auto problem = host.gestureProblems(); ! problem.empty())
                         return problem + " " + host.describe();
                     auto& b = dynamic_cast<juce::Button&> (child (buttonId));
                     // Each cross-out must show only for its own count. With 3 voices both are
                     // hidden, and with 1 only "Voice1 Overlay X" shows.
                     if (! b.getToggleState() || child ("Voice1 Overlay X").isVisible() != (voices == 1)
                         || child ("Voice2 Overlay X").isVisible() != (voices == 2))
                         return "button or cross-outs do not show " + std::to_string (voices) + " voices";
                     // Printed on success under the step's line, so a log shows what the host
                     // received even when nothing failed.
                     std::cout << "    host saw " << host.describe() << std::endl;
                     return {};
                 },
                 "voices-" + std::to_string (voices) + ".png" };
    }

    // Steps run in the order pushed and depend on each other. The editor exists from the second
    // step on. The readout checks rely on earlier hovers. The menu steps rely on a right button
    // still held from the step before.
    void buildScript()
    {
        // The pointer starts in the middle of the screen, where the editor has a knob; park
        // it in the corner before the editor opens, so the default look has an empty readout.
        // (The X server takes pointer moves once a window is mapped.)
        steps.push_back ({ "the pointer is parked outside the window",
                           [this]
                           { xdotool ({ "mousemove", "5", "5" }); },
                           100,
                           []() -> std::string
                           {
                               // The window starts at 40,40, so a pointer parked at 5,5 is outside
                               // it.
                               const auto p = juce::Desktop::getMousePosition();
                               return p.x < 40 && p.y < 40 ? std::string() : "the pointer is at " + p.toString().toStdString();
                           },
                           {} });

        steps.push_back ({ "the editor opens in a window at the layout size",
                           [this]
                           {
                               // createEditor returns a raw pointer that editor now owns. Setting
                               // it as content with resizing on makes the window take the editor's
                               // size.
                               editor.reset (processor->createEditor());
                               window->setContentNonOwned (editor.get(), true);
                           },
                           600,
                           [this]() -> std::string
                           {
                               // The fixed size the layout is expected to give the editor.
                               if (editor->getWidth() != 729 || editor->getHeight() != 751)
                                   return "editor is " + std::to_string (editor->getWidth()) + "x" + std::to_string (editor->getHeight());
                               if (! editor->isShowing())
                                   return "editor is not showing";
                               // Both must start empty and hidden, which holds only if the pointer
                               // is off every knob when the editor opens.
                               if (labelText ("LastParam").isNotEmpty() || child ("WaveShapeDraw").isVisible())
                                   return "the readout shows " + labelText ("LastParam").toStdString() + " before any knob was hovered, pointer at " + juce::Desktop::getMousePosition().toString().toStdString();
                               return {};
                           },
                           "default.png" });

        // No action. The check only confirms the new processor starts at one voice and the editor
        // shows its cross-out.
        steps.push_back ({ "Voice Count 1 shows the one-voice cross-out",
                           [] {},
                           50,
                           [this]() -> std::string
                           {
                               if (voiceCount() != 1 || ! child ("Voice1 Overlay X").isVisible())
                                   return "cross-out for one voice not shown";
                               return {};
                           },
                           "voices-1.png" });

        steps.push_back ({ "the real pointer over Voice 1 Rate Knob makes LastParam read VOICE 1 RATE",
                           [this]
                           { xdotool (moveTo (centreOnScreen ("Voice 1 Rate Knob"))); },
                           300,
                           [this]() -> std::string
                           {
                               if (labelText ("LastParam") != "VOICE 1 RATE")
                                   return "LastParam reads '" + labelText ("LastParam").toStdString() + "'";
                               // The knob's untouched value as the readout formats it, since
                               // nothing has written that parameter yet.
                               if (labelText ("LastValue") != "0.40hz")
                                   return "LastValue reads '" + labelText ("LastValue").toStdString() + "'";
                               return {};
                           },
                           "hover-voice1-rate.png" });

        // Point 20,20 in editor coordinates, over the background rather than a knob.
        steps.push_back ({ "moving onto the background keeps the readout on the last knob",
                           [this]
                           { xdotool (moveTo (onScreen ({ 20, 20 }))); },
                           200,
                           [this]() -> std::string
                           {
                               return labelText ("LastParam") == "VOICE 1 RATE" ? std::string() : "readout changed to " + labelText ("LastParam").toStdString();
                           },
                           {} });

        steps.push_back ({ "a real drag up on Mind Knob raises Mind inside one gesture",
                           [this]
                           {
                               host.watch (processor->mindParam->getParameterIndex());
                               // Stored so the check can require a rise over the value before the
                               // drag.
                               mindBefore = processor->mindParam->get();
                               const auto c = centreOnScreen ("Mind Knob");
                               auto args = moveTo (c);
                               args.addArray ({ "sleep", "0.2", "mousedown", "1" });
                               // Eight moves of 10 pixels each, 60 ms apart, end 80 pixels above
                               // the knob's centre, with the button held throughout.
                               for (int dy = 10; dy <= 80; dy += 10)
                               {
                                   args.addArray ({ "sleep", "0.06" });
                                   args.addArray (moveTo (c.translated (0, -dy)));
                               }
                               args.addArray ({ "sleep", "0.3", "mouseup", "1" });
                               xdotool (args);
                           },
                           300,
                           [this]() -> std::string
                           {
                               if (! (processor->mindParam->get() > mindBefore))
                                   return "Mind did not rise: " + std::to_string (processor->mindParam->get());
                               // The watched events must open with a gesture begin and close with
                               // a gesture end, with exactly one begin, so every write falls
                               // inside one gesture.
                               if (host.events.empty() || host.events.front().kind != Kind::gestureBegin || host.events.back().kind != Kind::gestureEnd
                                   || host.count (Kind::gestureBegin) != 1)
                                   return "expected one gesture around the writes, host saw " + host.describe() + mouseState();
                               if (auto problem = host.gestureProblems(); ! problem.empty())
                                   return problem + " " + host.describe();
                               if (labelText ("LastParam") != "MIND")
                                   return "readout not on the dragged knob: " + labelText ("LastParam").toStdString();
                               return {};
                           },
                           "drag-mind.png" });

        // Two clicks in a row, 1 to 2 and then 2 to 3, so each click makes a real change from the
        // value before it.
        steps.push_back (voicesClickStep (2));
        steps.push_back (voicesClickStep (3));

        steps.push_back ({ "host automation back to one voice moves the buttons",
                           [this]
                           { processor->voiceCountParam->setValueNotifyingHost (0.0f); },
                           200,
                           [this]() -> std::string
                           {
                               auto& b1 = dynamic_cast<juce::Button&> (child ("Voices 1 Button"));
                               auto& b3 = dynamic_cast<juce::Button&> (child ("Voices 3 Button"));
                               if (! b1.getToggleState() || b3.getToggleState())
                                   return "buttons did not follow the automation";
                               return {};
                           },
                           "voices-1-again.png" });

        // Right clicks are a press, then a release over the disabled "Haunt Someone": a quick
        // click released over an enabled item would choose it whenever the release is handled
        // more than 250 ms after the menu opened (press-drag-release), as on a loaded machine.
        steps.push_back ({ "a right press on the background opens the context menu",
                           [this]
                           { xdotool (rightPressAt (onScreen ({ 60, 60 }))); },
                           300,
                           [this]() -> std::string
                           { return menuIsOpen() ? std::string() : "no menu is open (" + menuState() + ")"; },
                           {} });

        steps.push_back ({ "releasing the right button over a disabled item keeps the menu open",
                           [this]
                           { onMenuEntry (2, { "mouseup", "3" }); },
                           400,
                           [this]() -> std::string
                           {
                               if (! menuIsOpen())
                                   return "the menu closed (" + menuState() + ")";
                               // Releasing over that item must raise neither request.
                               if (processor->instanceStorage->resetRequested.load() || processor->instanceStorage->randomiseRequested.load())
                                   return "a request was raised (" + menuState() + ")";
                               return {};
                           },
                           "menu-open.png" });

        steps.push_back ({ "Escape closes the menu without a request",
                           [this]
                           { xdotool ({ "key", "Escape" }); },
                           400,
                           [this]() -> std::string
                           {
                               if (menuIsOpen())
                                   return "the menu is still open";
                               if (processor->instanceStorage->resetRequested.load() || processor->instanceStorage->randomiseRequested.load())
                                   return "a dismissed menu raised a request (" + menuState() + ")";
                               return {};
                           },
                           "menu-closed.png" });

        steps.push_back ({ "a right press over a knob opens the menu too",
                           [this]
                           {
                               // Watches Dry and stores its value, so the final step of this menu
                               // can show that the right press wrote nothing to the knob.
                               host.watch (processor->dryParam->getParameterIndex());
                               dryBefore = processor->dryParam->get();
                               xdotool (rightPressAt (centreOnScreen ("Dry Knob")));
                           },
                           300,
                           [this]() -> std::string
                           { return menuIsOpen() ? std::string() : "no menu is open (" + menuState() + ")"; },
                           {} });

        steps.push_back ({ "releasing over a disabled item there keeps the menu open",
                           [this]
                           { onMenuEntry (2, { "mouseup", "3" }); },
                           400,
                           [this]() -> std::string
                           { return menuIsOpen() ? std::string() : "the menu closed (" + menuState() + ")"; },
                           {} });

        steps.push_back ({ "choosing Reset All to Default raises the reset request and the knob wrote nothing",
                           [this]
                           { onMenuEntry (0, { "key", "Return" }); },
                           400,
                           [this]() -> std::string
                           {
                               if (menuIsOpen())
                                   return "the menu is still open";
                               if (! processor->instanceStorage->resetRequested.load())
                                   return "no reset request after choosing the first item (" + menuState() + ")";
                               if (processor->instanceStorage->randomiseRequested.load())
                                   return "a randomise request was raised";
                               if (processor->dryParam->get() != dryBefore)
                                   return "the right press moved the Dry knob's parameter";
                               if (auto problem = host.gestureProblems(); ! problem.empty())
                                   return problem + " on Dry " + host.describe();
                               return {};
                           },
                           {} });

        // A layout whose background leaves a strip of the editor uncovered: a press there
        // lands on the editor itself, which hears it twice (directly and as the listener of
        // its nested children). It must still open only one menu.
        steps.push_back ({ "a right press where no child covers the editor opens the menu",
                           [this]
                           {
                               // The layout is dropped before the press, so the shorter background
                               // is in place when the press arrives.
                               dropLayoutWithShortBackground();
                               // The background ends at height 721 and the editor at 751, so
                               // 20,735 in editor coordinates lies in the uncovered strip.
                               xdotool (rightPressAt (onScreen ({ 20, 735 })));
                           },
                           300,
                           [this]() -> std::string
                           {
                               // getComponentAt returns the editor itself only when no child
                               // covers that point, proving the strip exists.
                               if (editor->getComponentAt (juce::Point<int> (20, 735)) != editor.get())
                                   return "the dropped layout did not uncover the strip";
                               return menuIsOpen() ? std::string() : "no menu is open (" + menuState() + ")";
                           },
                           {} });

        steps.push_back ({ "releasing over a disabled item keeps that menu open",
                           [this]
                           { onMenuEntry (2, { "mouseup", "3" }); },
                           400,
                           [this]() -> std::string
                           { return menuIsOpen() ? std::string() : "the menu closed (" + menuState() + ")"; },
                           {} });

        steps.push_back ({ "Escape closes it and no second menu follows",
                           [this]
                           { xdotool ({ "key", "Escape", "sleep", "0.8" }); },
                           300,
                           [this]() -> std::string
                           { return menuIsOpen() ? "a menu is open after Escape (" + menuState() + ")" : std::string(); },
                           "uncovered-strip-menu-closed.png" });
    }

    /** Drops a copy of the compiled-in layout whose background is 30 pixels short. */
    void dropLayoutWithShortBackground()
    {
        // Starts from the compiled-in layout, sets the background's height to 721 and writes it to
        // the scratch folder.
        auto json = nlohmann::json::parse (std::string (BinaryData::layout_json, static_cast<size_t> (BinaryData::layout_jsonSize)));
        json["Components"]["Background"]["bounds"]["h"] = 721;
        const auto file = scratchFolder.getChildFile ("short-background.json");
        file.replaceWithText (juce::String (json.dump (2)));
        // If the editor is not a drop target, nothing is dropped, and the next step's check
        // reports that the strip stayed covered.
        if (auto* target = dynamic_cast<juce::FileDragAndDropTarget*> (editor.get()))
            target->filesDropped (juce::StringArray (file.getFullPathName()), 20, 735);
    }

    //==============================================================================
    void timerCallback() override
    {
        // Once the last step has reported, the next tick ends the run.
        if (current >= steps.size())
        {
            finish();
            return;
        }

        auto& step = steps[current];
        const auto now = juce::Time::getMillisecondCounter();

        // The first tick of a step runs its action and returns. Later ticks wait for the tool,
        // then for the settle time, then check.
        if (! acted)
        {
            acted = true;
            actedAt = now;
            startFailure.clear();
            step.act();
            return;
        }

        if (tool != nullptr && tool->isRunning())
        {
            // After 10 s the step fails and the script moves on, so a hung xdotool cannot stall
            // the whole run.
            if (now - actedAt > 10000)
                report (step, "xdotool did not finish");
            return;
        }

        // Zero means the tool's end has not been seen yet, so the settle time counts from the
        // first tick after it ended.
        if (toolFinishedAt == 0)
            toolFinishedAt = now;
        // With settleMs 300 and 40 ms ticks, the first check comes on the first tick at least 300
        // ms after the tool ended.
        if (now - toolFinishedAt < static_cast<juce::uint32> (step.settleMs))
            return;

        // A start failure replaces the check, because the action never happened.
        auto problem = startFailure.empty() ? step.check() : startFailure;

        // Keep checking for a while. JUCE reads X events only when the connection becomes
        // readable, and the editor's tick queries the pointer 62 times a second; events
        // that arrive during such a query wait in Xlib's queue until the next X traffic.
        // A real user's mouse makes that traffic all the time; here a one-pixel nudge does.
        if (! problem.empty() && startFailure.empty() && now - toolFinishedAt < static_cast<juce::uint32> (step.settleMs) + 3000)
        {
            // At most one nudge per 250 ms, moving one pixel right and back. With settleMs 400,
            // rechecks go on until 3400 ms after the tool ended.
            if (now - lastNudge > 250)
            {
                lastNudge = now;
                nudge = std::make_unique<juce::ChildProcess>();
                nudge->start (juce::StringArray { "xdotool", "mousemove_relative", "--", "1", "0", "mousemove_relative", "--", "-1", "0" }, 0);
            }
            // The step stays open, and the check runs again on the next tick.
            return;
        }

        // Only a passing step is photographed, and a failed screenshot becomes that step's
        // failure.
        if (problem.empty() && ! step.screenshot.empty())
            problem = takeScreenshot (step.screenshot);
        report (step, problem);
    }

    std::string takeScreenshot (const std::string& name)
    {
        // Crops the whole screen to the editor's screen bounds. +repage drops the crop offset from
        // the saved image. The wait of up to 15 s blocks the message thread.
        const auto area = editor->getScreenBounds();
        const auto file = shotFolder.getChildFile (name);
        juce::ChildProcess import;
        const juce::StringArray command { "import", "-window", "root", "-crop", juce::String (area.getWidth()) + "x" + juce::String (area.getHeight()) + "+" + juce::String (area.getX()) + "+" + juce::String (area.getY()), "+repage", file.getFullPathName() };
        if (! import.start (command, 0) || ! import.waitForProcessToFinish (15000) || import.getExitCode() != 0)
            return "screenshot " + name + " failed";
        return {};
    }

    // Counts and prints the outcome, then clears the per-step state so the next tick starts the
    // next step's action.
    void report (const Step& step, const std::string& problem)
    {
        if (problem.empty())
        {
            ++passed;
            std::cout << "[ PASS ] " << step.name << std::endl;
        }
        else
        {
            ++failed;
            std::cout << "[ FAIL ] " << step.name << ": " << problem << std::endl;
        }

        tool.reset();
        acted = false;
        toolFinishedAt = 0;
        ++current;
    }

    void finish()
    {
        // Stopping the timer first keeps later ticks from calling finish again.
        stopTimer();

        // A menu left open by a failed step would keep the modal loop alive.
        juce::PopupMenu::dismissAllActiveMenus();

        std::cout << "editor window: " << passed << " passed, " << failed << " failed" << std::endl;
        // Exit code 0 needs no failure and a pass for every step of the script.
        setApplicationReturnValue (failed == 0 && passed == static_cast<int> (steps.size()) ? 0 : 1);
        quit();
    }

    // Members are destroyed in reverse order, so even without shutdown the window goes before the
    // editor and the editor before the processor.
    std::unique_ptr<CVIAudioProcessor> processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<EditorWindow> window;
    /** What a host sees of the parameter a step watches; value writes show as "set" in messages. */
    larkspire_test::ParameterEventRecorder host { -1, larkspire_test::ParameterEventRecorder::noValueText };

    juce::File shotFolder;
    juce::File scratchFolder; ///< this run's own temporary folder, deleted at shutdown
    std::vector<Step> steps;
    // Index of the step now running. When it equals the number of steps, the run finishes.
    size_t current = 0;
    // False until the current step's action has run. report clears it.
    bool acted = false;
    // actedAt times the 10 s xdotool limit, and toolFinishedAt is 0 until the tool's end is seen.
    juce::uint32 actedAt = 0, toolFinishedAt = 0, stepStarted = 0;
    // The nudge process is kept in a member so its handle lives while it runs. Each new nudge
    // replaces the last.
    std::unique_ptr<juce::ChildProcess> tool, nudge;
    juce::uint32 lastNudge = 0;
    // Cleared when a step acts, and set only by a failed xdotool start or a missing menu entry.
    std::string startFailure;
    int passed = 0, failed = 0;
    // Values read in an action and compared in the matching check.
    float mindBefore = 0.0f, dryBefore = 0.0f;
};

// Defines the program's entry point, which creates EditorWindowTestApp and runs JUCE's message
// loop until quit.
START_JUCE_APPLICATION (EditorWindowTestApp)
