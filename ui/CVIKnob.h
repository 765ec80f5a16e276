#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/**
    A rotary slider bound to one float parameter of the processor.

    Two rules keep the slider and the parameter from feeding each other: the knob
    writes its parameter only while a mouse button is held down on it (inside the
    change gesture that a drag opens), and it follows its parameter, through a
    16 Hz poll, only while no mouse button is held down on it. A double-click (or a
    click with Alt held) returns the parameter to the double-click value; the mouse
    wheel does nothing.

    The parameter is not owned: the processor owns it and outlives the editor.
    Message thread only.
*/
class CVIKnob : public juce::Slider,
                public juce::Timer
{
public:
    /** Binds the knob to parameter (never null). doubleClickValue is in the
        parameter's own units; interval is the slider's step (0 for continuous).
        Starts the 16 Hz poll. Message thread. */
    CVIKnob (juce::AudioParameterFloat* parameter, float doubleClickValue, float interval);
    ~CVIKnob() override;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    bool hitTest (int x, int y) override;
    void resized() override;
    void startedDragging() override;
    void stoppedDragging() override;
    void valueChanged() override;
    void timerCallback() override;

    /** The parameter's current value as text, passed through textTransform when set. */
    juce::String getValueText();

    /** Moves the knob to the parameter's value when the two differ and no mouse
        button is held down on the knob; never writes the parameter. */
    void syncFromParameter();

    /** Top-left corner of the drawn frame inside the component, in pixels. */
    juce::Point<int> drawOffset;

    /** The bound parameter; not owned, never null. */
    juce::AudioParameterFloat* parameter = nullptr;

    /** Called at the end of every valueChanged. */
    std::function<void()> valueChangedCallback;

    /** Applied to the value text by getValueText when not empty. */
    std::function<juce::String (juce::String)> textTransform;

    /** The layout's hit box in the parent's coordinates, as last applied; the knob's
        own hit test does not use it. */
    juce::Rectangle<int> hitbox;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CVIKnob)
};

/**
    A CVIKnob drawn as one frame of a vertical filmstrip (top frame first). The
    layout sets the filmstrip and the frame numbers; the look-and-feel draws the
    frame for the knob's value. A knob without a filmstrip draws nothing.
*/
class TextureKnob : public CVIKnob
{
public:
    /** As CVIKnob's constructor; the new knob then shows the parameter's current
        value without writing it. Message thread. */
    TextureKnob (juce::AudioParameterFloat* parameter, float doubleClickValue, float interval);
    ~TextureKnob() override;

    void resized() override;

    juce::Image filmstrip; ///< frames stacked top to bottom; null until the layout sets it
    int frameCount = 0;    ///< number of frames in filmstrip
    int frameWidth = 0;    ///< pixels, the filmstrip's width
    int frameHeight = 0;   ///< pixels, the filmstrip's height / frameCount rounded down

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextureKnob)
};
