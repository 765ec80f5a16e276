#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

/**
    An image button whose two images come from the compiled-in resources by a name
    stem ("<stem>_on_png" and "<stem>_off_png"). Clicking toggles it; it takes no
    keyboard focus. When the layout sets a hit box (width > 0), that rectangle in the
    parent's coordinates replaces the button's bounds for the hit test; the images'
    transparency never counts. Message thread only.
*/
class CorvImageButton : public juce::ImageButton
{
public:
    /** name becomes the component name and ID; imageBase is the resource stem; listener
        may be null; with swap the off image is shown until pressed or toggled on. */
    CorvImageButton (const std::string& name, const std::string& imageBase, juce::Button::Listener* listener, bool swap);
    ~CorvImageButton() override;

    /** Sets the hit box, in the parent's coordinates, pixels. A width of 0 clears it. */
    void setHitbox (int x, int y, int width, int height);

    /** x, y in the button's own coordinates. */
    bool hitTest (int x, int y) override;

    /** The hit box in the parent's coordinates; all zero means none. */
    juce::Rectangle<int> hitbox;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CorvImageButton)
};
