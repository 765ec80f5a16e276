// The voice-count image button: images by resource stem, swap, toggling, and the
// hit-box rule, both asked directly and through the framework's mouse routing.
#include "HeadlessWindow.h"

#include "BinaryData.h"
#include "ui/CorvImageButton.h"

#include <gtest/gtest.h>

using larkspire_test::HeadlessWindow;
using larkspire_test::render;

namespace
{
// Loads a compiled-in resource by its identifier through the image cache. The equality checks
// below depend on this: juce::Image compares equal only when both share the same pixel data.
juce::Image resourceImage (const char* resourceName)
{
    int size = 0;
    const char* data = BinaryData::getNamedResource (resourceName, size);
    return juce::ImageCache::getFromMemory (data, size);
}

/** Number of pixels (ARGB, premultiplied) that differ between a and b by more than one step. */
int differingPixels (const juce::Image& a, const juce::Image& b)
{
    // -1 for images of different size makes both the > 0 and the == 0 checks in the tests fail.
    if (a.getBounds() != b.getBounds())
        return -1;

    // Read-only bitmap views, so comparing touches neither image.
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    int count = 0;

    for (int y = 0; y < a.getHeight(); ++y)
    {
        for (int x = 0; x < a.getWidth(); ++x)
        {
            // getPixelColour unpremultiplies and getPixelARGB premultiplies again. The tolerance
            // of one step per channel absorbs the rounding of that round trip and of drawing.
            const auto pa = da.getPixelColour (x, y).getPixelARGB();
            const auto pb = db.getPixelColour (x, y).getPixelARGB();
            const bool same = std::abs (pa.getAlpha() - pb.getAlpha()) <= 1 && std::abs (pa.getRed() - pb.getRed()) <= 1
                              && std::abs (pa.getGreen() - pb.getGreen()) <= 1
                              && std::abs (pa.getBlue() - pb.getBlue()) <= 1;
            count += same ? 0 : 1;
        }
    }

    return count;
}

// Counts buttonClicked calls, so a test can check that the listener passed to the constructor is
// really registered.
struct ClickCounter : juce::Button::Listener
{
    void buttonClicked (juce::Button*) override { ++clicks; }
    int clicks = 0;
};
} // namespace

// The stem is the resource name without "_on_png" or "_off_png". The swap flag decides which of
// the two images is the resting one.
TEST (CorvImageButton, ItTakesItsImagesByStemAndSwapsThem)
{
    const auto on = resourceImage ("voicecount_2_on_png");
    const auto off = resourceImage ("voicecount_2_off_png");
    ASSERT_TRUE (on.isValid() && off.isValid()) << "the voice-count artwork is not compiled in";

    CorvImageButton swapped ("Voices 2 Button", "voicecount_2", nullptr, true);
    EXPECT_EQ (swapped.getNormalImage(), off) << "with swap the normal image must be the off image";
    EXPECT_EQ (swapped.getOverImage(), off) << "with swap the over image must be the off image";
    EXPECT_EQ (swapped.getDownImage(), on) << "with swap the down image must be the on image";
    // No size is set anywhere in this test, so the bounds can come only from the normal image.
    EXPECT_EQ (swapped.getBounds(), off.getBounds()) << "the button was not sized to its normal image";

    CorvImageButton plain ("Plain", "voicecount_2", nullptr, false);
    EXPECT_EQ (plain.getNormalImage(), on) << "without swap the normal image must be the on image";
    EXPECT_EQ (plain.getOverImage(), on) << "without swap the over image must be the on image";
    EXPECT_EQ (plain.getDownImage(), off) << "without swap the down image must be the off image";
}

TEST (CorvImageButton, ASwappedButtonShowsOffUntilToggledEvenUnderTheMouse)
{
    const auto on = resourceImage ("voicecount_1_on_png");
    const auto off = resourceImage ("voicecount_1_off_png");
    // Without differing artwork, every render comparison below would pass whichever image is
    // drawn.
    ASSERT_GT (differingPixels (on, off), 0) << "the on and off artwork cannot be told apart";

    HeadlessWindow window;
    CorvImageButton button ("Voices 1 Button", "voicecount_1", nullptr, true);
    // The button is 91 x 96, so in window coordinates it covers x 20 to 110 and y 30 to 125.
    button.setTopLeftPosition (20, 30);
    window.addAndMakeVisible (button);

    EXPECT_EQ (differingPixels (render (button), off), 0) << "untoggled, the button does not show the off image";

    // Window point (60, 70) is inside those bounds, so the framework routes hover to the button.
    window.moveTo ({ 60.0f, 70.0f });
    ASSERT_TRUE (button.isOver()) << "the mouse did not reach the button";
    EXPECT_EQ (differingPixels (render (button), off), 0) << "under the mouse, the untoggled button does not show off";

    // dontSendNotification changes only what is drawn, with no listener callback.
    button.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (differingPixels (render (button), on), 0) << "toggled on, the button does not show the on image";
    // The button is declared after the window, so it is destroyed first. Moving the mouse off it
    // first means it is not under the shared mouse source when it goes.
    window.moveTo ({ -100.0f, -100.0f });
}

TEST (CorvImageButton, AClickTogglesItAndTellsTheListener)
{
    HeadlessWindow window;
    ClickCounter listener;
    // The listener is a raw pointer and must outlive the button. ClickCounter is declared first,
    // so it is destroyed last.
    CorvImageButton button ("Voices 3 Button", "voicecount_3", &listener, true);
    button.setTopLeftPosition (10, 10);
    window.addAndMakeVisible (button);

    EXPECT_EQ (button.getComponentID(), "Voices 3 Button") << "the component ID is not the name";
    EXPECT_EQ (button.getName(), "Voices 3 Button") << "the component name is not the name";
    // Without keyboard focus, a click toggles the button without moving focus to it.
    EXPECT_FALSE (button.getWantsKeyboardFocus()) << "the button must not take keyboard focus";

    // Hovering before the click gives the framework a component under the mouse, as a real pointer
    // would.
    window.moveTo ({ 50.0f, 50.0f });
    window.click ({ 50.0f, 50.0f });
    EXPECT_TRUE (button.getToggleState()) << "a click did not toggle the button on";
    EXPECT_EQ (listener.clicks, 1) << "the listener was not told of the click";

    // Each HeadlessWindow event is 20 ms after the last, so this second click may also count as a
    // double click. It must still toggle back.
    window.click ({ 50.0f, 50.0f });
    EXPECT_FALSE (button.getToggleState()) << "a second click did not toggle the button off";
    window.moveTo ({ -100.0f, -100.0f });
}

TEST (CorvImageButton, AnUnknownStemGivesNullImagesButAWorkingButton)
{
    HeadlessWindow window;
    // An unknown stem gives the button no image to size from, hence the explicit setBounds below.
    CorvImageButton button ("Nothing", "no_such_stem", nullptr, true);
    EXPECT_TRUE (button.getNormalImage().isNull()) << "an unknown stem must give a null normal image";
    EXPECT_TRUE (button.getDownImage().isNull()) << "an unknown stem must give a null down image";

    button.setBounds (0, 0, 40, 40);
    window.addAndMakeVisible (button);
    window.moveTo ({ 20.0f, 20.0f });
    window.click ({ 20.0f, 20.0f });
    EXPECT_TRUE (button.getToggleState()) << "a button without images must still toggle";

    // Compared against a cleared, fully transparent 40 x 40 image, so any drawn pixel fails.
    const auto drawn = render (button);
    EXPECT_EQ (differingPixels (drawn, juce::Image (juce::Image::ARGB, 40, 40, true)), 0)
        << "a button without images must draw nothing";
    window.moveTo ({ -100.0f, -100.0f });
}

TEST (CorvImageButton, TheHitBoxReplacesTheBoundsWhenItsWidthIsPositive)
{
    struct Case
    {
        const char* name;
        juce::Rectangle<int> hitbox;
        juce::Point<int> parentPoint;
        bool hits;
    };

    // The button lies at (5, 10), 91 x 96 (its image's size), in its parent.
    const Case cases[] = {
        { "no hit box: top-left corner of the bounds", {}, { 5, 10 }, true },
        { "no hit box: last pixel of the bounds", {}, { 95, 105 }, true },
        { "no hit box: right edge is exclusive", {}, { 96, 50 }, false },
        { "no hit box: bottom edge is exclusive", {}, { 50, 106 }, false },
        { "no hit box: left of the bounds", {}, { 4, 50 }, false },
        { "hit box: its top-left corner", { 10, 20, 30, 40 }, { 10, 20 }, true },
        { "hit box: its last pixel", { 10, 20, 30, 40 }, { 39, 59 }, true },
        { "hit box: right edge is exclusive", { 10, 20, 30, 40 }, { 40, 20 }, false },
        { "hit box: bottom edge is exclusive", { 10, 20, 30, 40 }, { 10, 60 }, false },
        { "hit box: inside the bounds but outside the hit box", { 10, 20, 30, 40 }, { 6, 11 }, false },
        { "width 0: the bounds count despite the height", { 10, 20, 0, 40 }, { 80, 90 }, true },
        { "width 0: not the hit box's own area", { 10, 20, 0, 40 }, { 4, 25 }, false },
        { "height 0: nothing hits", { 10, 20, 30, 0 }, { 10, 20 }, false },
        { "height 0: not even inside the bounds", { 10, 20, 30, 0 }, { 50, 50 }, false },
    };

    CorvImageButton button ("Voices 1 Button", "voicecount_1", nullptr, true);
    button.setTopLeftPosition (5, 10);
    // All cases assume this size: the last bounds pixel (95, 105) is 5 + 90 and 10 + 95.
    ASSERT_EQ (button.getBounds(), juce::Rectangle<int> (5, 10, 91, 96)) << "unexpected button size";

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A default Rectangle gives 0, 0, 0, 0, the "no hit box" state.
        button.setHitbox (c.hitbox.getX(), c.hitbox.getY(), c.hitbox.getWidth(), c.hitbox.getHeight());
        EXPECT_EQ (button.hitbox, c.hitbox) << "setHitbox did not store the rectangle";
        // hitTest takes local coordinates, so the button's position (5, 10) is subtracted. Parent
        // (95, 105) becomes local (90, 95).
        EXPECT_EQ (button.hitTest (c.parentPoint.x - 5, c.parentPoint.y - 10), c.hits)
            << "wrong answer for parent point " << c.parentPoint.toString();
    }
}

TEST (CorvImageButton, OnlyPointsInsideBothBoundsAndHitBoxReceiveClicks)
{
    HeadlessWindow window;
    CorvImageButton button ("Voices 1 Button", "voicecount_1", nullptr, true);
    // Bounds span window x and y 50 to 140 and 50 to 145. The hit box (20, 20, 60, 60) spans 20 to
    // 79.
    button.setTopLeftPosition (50, 50); // 91 x 96
    window.addAndMakeVisible (button);

    // A hit box that starts above-left of the bounds and ends inside them.
    button.setHitbox (20, 20, 60, 60);

    // (30, 30) is in the hit box but left of and above the bounds. The framework's routing never
    // asks this button, so the hit box cannot widen its area.
    window.moveTo ({ 30.0f, 30.0f });
    window.click ({ 30.0f, 30.0f });
    EXPECT_FALSE (button.getToggleState()) << "a click outside the bounds reached the button through its hit box";

    // (100, 100) is in the bounds but past the hit box's end at 80, so hitTest refuses it.
    window.moveTo ({ 100.0f, 100.0f });
    window.click ({ 100.0f, 100.0f });
    EXPECT_FALSE (button.getToggleState()) << "a click inside the bounds but outside the hit box toggled the button";

    // (60, 60) lies in both rectangles, the only kind of point that toggles.
    window.moveTo ({ 60.0f, 60.0f });
    window.click ({ 60.0f, 60.0f });
    EXPECT_TRUE (button.getToggleState()) << "a click inside bounds and hit box did not toggle the button";
    window.moveTo ({ -100.0f, -100.0f });
}
