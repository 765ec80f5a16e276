#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    Draws an oscillator shape as a 3-pixel curve across the component, in the
    graphics context's current colour: positions 0 sine, 1 ramp down, 2 square,
    3 ramp up, a fractional position cross-fading the two neighbours. A value of 1
    lies 3 pixels below the top, a value of 0 at height - 2. Message thread only.
*/
class WaveShapeDraw : public juce::Component
{
public:
    WaveShapeDraw() = default;
    ~WaveShapeDraw() override;

    void paint (juce::Graphics& g) override;

    /** The shape position drawn, 0 to 3; 10 (out of range, a flat top line) until set. */
    float shapePosition = 10.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveShapeDraw)
};
