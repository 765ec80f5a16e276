#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "ui/CVIKnob.h"
#include "ui/CorvImageButton.h"
#include "ui/Layout.h"
#include "ui/LookAndFeel_Corvane.h"
#include "ui/WaveShapeDraw.h"
#include "ui/signals/Signals.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class CVIAudioProcessor;

/**
    One knob as the hover readout knows it: the name shown in "LastParam", the area
    (editor coordinates) in which the mouse selects it, and the knob whose value text
    "LastValue" shows. Shape knobs show the oscillator-shape drawing instead of a value.
*/
struct ReadoutEntry
{
    ReadoutEntry (std::string displayNameIn,
                  juce::Rectangle<int> hoverRectIn,
                  std::shared_ptr<CVIKnob> knobIn,
                  bool isShapeIn,
                  int voiceIndexIn);

    std::string displayName;        ///< the knob's display name in upper case
    juce::Rectangle<int> hoverRect; ///< empty when the layout had no hover area for the knob
    std::shared_ptr<CVIKnob> knob;  ///< shared with the editor's own knob member
    bool isShape = false;           ///< true for the three Shape knobs
    int voiceIndex = 0;             ///< voice - 1 for a Shape knob, 0 otherwise
};

/**
    The plug-in's editor window: a fixed-size, skinned component tree laid out entirely
    by the layout description (Layout), with fifteen filmstrip knobs, overlay pictures,
    three voice-count buttons, the oscillator-shape drawing and a two-line readout of the
    knob the mouse last rested over.

    Ownership: the processor outlives the editor; the editor holds it by reference and
    reaches its parameters and InstanceStorage directly. Knobs and voice-count buttons
    are held by std::shared_ptr (each knob is shared with its ReadoutEntry), every other
    child by std::unique_ptr. The look-and-feel and the layout are declared before every
    component that uses them, so the components go first at teardown.

    The editor polls: a 16 ms tick mirrors "Voice Count" and the hovered knob's value
    into the view without ever writing a parameter. It writes "Voice Count" only from a
    voice-count click, inside a change gesture, and talks to the audio thread only
    through the two request flags of InstanceStorage.

    Threads: everything here runs on the message thread.
*/
class CVIAudioProcessorEditor : public juce::AudioProcessorEditor,
                                public juce::Timer,
                                public juce::Button::Listener,
                                public juce::FileDragAndDropTarget,
                                public Signals::Trackable
{
public:
    /** Builds the whole component tree from the compiled-in layout; message thread, called by createEditor. */
    explicit CVIAudioProcessorEditor (CVIAudioProcessor& p);
    ~CVIAudioProcessorEditor() override;

    /** A right press anywhere in the window opens the context menu (modal); other presses do nothing. */
    void mouseDown (const juce::MouseEvent& event) override;
    /** Applies the layout to the editor (its size) and to every child by component ID. */
    void resized() override;

    /** The 16 ms tick: cross-outs, hover readout, readout value, shape drawing, voice-count buttons. */
    void timerCallback() override;

    /** Sets "Voice Count" from a voice-count button, inside a change gesture. */
    void buttonClicked (juce::Button* button) override;

    /** True for any non-empty list of files. */
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    /** Hands the list to Layout::loadDroppedFile; an accepted layout is applied before this returns. */
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    /** Slot of Layout::changed: new readout font height, layout applied, whole editor repainted. */
    void onLayoutChanged();

    /** Text transform of the Dry and Wet knobs: "-18.00" (the floor) becomes "-inf ", any other text is returned unchanged. */
    static const std::function<juce::String (juce::String)> floorAsMinusInf;

    /** Preference key read once per editor construction. */
    static const std::string firstLaunchKey;

    /** The four credit pages of the context menu's sub-menu (items 90 to 93), from the build settings. */
    static const std::array<juce::URL, 4> creditLinks;

private:
    friend struct EditorTestAccess; // the ui tests drive the tick and the menu without a display

    void addKnob (std::shared_ptr<CVIKnob> knob,
                  std::string knobID,
                  std::string displayName,
                  bool isShape,
                  int voiceIndex);
    bool isFirstLaunch();
    int currentVoiceCount() const;

    // The constructor's steps, in the order they add children (back to front).
    void addBackground();
    /** A TextureKnob for the parameter with this editor's look-and-feel, not yet added. */
    std::shared_ptr<TextureKnob> makeKnob (juce::AudioParameterFloat* parameter, float doubleClickValue, float interval);
    void addMixKnobs();
    void addVoiceKnobs (int voice);
    void addVoiceOverlays (int voice);
    void addDryOverlayAndCrossOuts();
    void addVoiceButtons();
    void addReadout();

    /** The five steps of the tick for a given mouse position (editor coordinates) and button state. */
    void tick (juce::Point<int> mousePosition, bool anyMouseButtonDown);
    void updateCrossOuts();
    void updateHover (juce::Point<int> mousePosition);
    void updateReadout();
    void updateVoiceButtons();

    /** The context menu with its items, sub-menu, look-and-feel and colours. */
    juce::PopupMenu buildContextMenu();
    /** What a menu result does: 1 and 2 set the request flags, 90 to 93 open a credit link, others nothing. */
    void performMenuAction (int itemId);

    CVIAudioProcessor& ownerProcessor;
    LookAndFeel_Corvane lookAndFeel;
    Layout layout;
    juce::Font readoutFont;
    std::unique_ptr<juce::ImageComponent> background;
    std::array<std::shared_ptr<TextureKnob>, 3> depthKnobs;
    std::array<std::shared_ptr<TextureKnob>, 3> phaseKnobs;
    std::array<std::shared_ptr<TextureKnob>, 3> rateKnobs;
    std::array<std::shared_ptr<TextureKnob>, 3> shapeKnobs;
    std::shared_ptr<TextureKnob> dryKnob;
    std::shared_ptr<TextureKnob> wetKnob;
    std::shared_ptr<TextureKnob> mindKnob;
    std::array<std::shared_ptr<CorvImageButton>, 3> voiceButtons;
    std::unique_ptr<juce::Label> lastParamLabel;
    std::unique_ptr<juce::Label> lastValueLabel;
    std::unique_ptr<juce::ImageComponent> dryOverlay;
    /** Rows: depth, phase, shape, rate; column: voice - 1. */
    std::array<std::array<std::unique_ptr<juce::ImageComponent>, 3>, 4> voiceOverlays;
    std::unique_ptr<juce::ImageComponent> voice1OverlayX;
    std::unique_ptr<juce::ImageComponent> voice2OverlayX;
    std::unique_ptr<WaveShapeDraw> waveShapeDraw;
    std::vector<ReadoutEntry> readouts;
    ReadoutEntry* currentReadout = nullptr;
    std::unordered_map<std::string, juce::Rectangle<int>> hoverRects;
    juce::Time lastOwnPressTime; ///< time of the last right press on the editor itself, to answer it once

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CVIAudioProcessorEditor)
};
