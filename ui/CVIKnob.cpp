#include "ui/CVIKnob.h"

CVIKnob::CVIKnob (juce::AudioParameterFloat* parameterToControl, float doubleClickValue, float interval)
    : juce::Slider (parameterToControl->name),
      parameter (parameterToControl),
      valueChangedCallback ([] {})
{
    // The slider takes the parameter's start and end only; the skew stays the slider's default.
    setRange (static_cast<double> (parameter->range.start),
              static_cast<double> (parameter->range.end),
              static_cast<double> (interval));
    // Alt + single click returns to the same value as a double-click (handled by juce::Slider).
    setDoubleClickReturnValue (true, static_cast<double> (doubleClickValue), juce::ModifierKeys::altModifier);
    valueChangedCallback = [] {};
    setTextBoxStyle (juce::Slider::NoTextBox, false, 90, 0);
    setSliderStyle (juce::Slider::RotaryVerticalDrag);
    setSliderSnapsToMousePosition (false);
    startTimerHz (16);
}

CVIKnob::~CVIKnob()
{
    stopTimer();
    textTransform = nullptr;
    valueChangedCallback = nullptr;
}

void CVIKnob::mouseEnter (const juce::MouseEvent& e) { juce::Slider::mouseEnter (e); }
void CVIKnob::mouseExit (const juce::MouseEvent& e) { juce::Slider::mouseExit (e); }
void CVIKnob::mouseDown (const juce::MouseEvent& e) { juce::Slider::mouseDown (e); }
void CVIKnob::mouseDrag (const juce::MouseEvent& e) { juce::Slider::mouseDrag (e); }

void CVIKnob::mouseDoubleClick (const juce::MouseEvent&)
{
    // Straight to the parameter, outside any gesture; the slider follows at the next poll.
    const auto value = static_cast<float> (getDoubleClickReturnValue());
    parameter->setValueNotifyingHost (parameter->range.convertTo0to1 (value));
}

void CVIKnob::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&)
{
    // The wheel never moves a knob.
}

bool CVIKnob::hitTest (int x, int y) { return juce::Component::hitTest (x, y); }

void CVIKnob::resized() { juce::Slider::resized(); }

void CVIKnob::startedDragging() { parameter->beginChangeGesture(); }

void CVIKnob::stoppedDragging() { parameter->endChangeGesture(); }

void CVIKnob::valueChanged()
{
    const auto value = static_cast<float> (getValue());

    // Only the user's own mouse writes the parameter; a poll that moved the slider must not.
    if (isMouseButtonDown())
        parameter->setValueNotifyingHost (parameter->range.convertTo0to1 (value));

    if (valueChangedCallback)
        valueChangedCallback();
}

void CVIKnob::timerCallback() { syncFromParameter(); }

juce::String CVIKnob::getValueText()
{
    auto text = parameter->getCurrentValueAsText();

    if (textTransform)
        return textTransform (text);

    return text;
}

void CVIKnob::syncFromParameter()
{
    const float parameterValue = parameter->get();

    // != is also true when either side is NaN, which counts as a difference.
    if (parameterValue != static_cast<float> (getValue()) && ! isMouseButtonDown())
        setValue (static_cast<double> (parameterValue), juce::sendNotificationAsync);
}

//==============================================================================
TextureKnob::TextureKnob (juce::AudioParameterFloat* parameterToControl, float doubleClickValue, float interval)
    : CVIKnob (parameterToControl, doubleClickValue, interval)
{
    syncFromParameter();
}

TextureKnob::~TextureKnob()
{
    filmstrip = juce::Image();
}

void TextureKnob::resized() { juce::Slider::resized(); }
