// The look-and-feel: filmstrip frames for knobs, the context menu's items and
// separators, and the small overrides, all checked in rendered pixels.
#include "HeadlessWindow.h"

#include "BinaryData.h"
#include "engine/PluginProcessor.h"
#include "ui/CVIKnob.h"
#include "ui/LookAndFeel_Corvane.h"

#include <gtest/gtest.h>

#include <memory>

using larkspire_test::render;

namespace
{
// Each synthetic frame is an 8 by 8 square, and the 91 frames are stacked vertically, so the strip
// is 8 pixels wide and 728 tall.
constexpr int frameSize = 8;
constexpr int frames = 91;

/** The colour of frame i of the synthetic filmstrip; every frame differs. */
juce::Colour frameColour (int i)
{
    // Red rises by 2 and green falls by 2 with each frame. Frame 0 is (0, 255, 100) and frame 90
    // is (180, 75, 100), so every channel stays within 0..255 and no two of the 91 frames share a
    // colour.
    return juce::Colour (static_cast<juce::uint8> (2 * i), static_cast<juce::uint8> (255 - 2 * i), static_cast<juce::uint8> (100));
}

// Frame i fills rows i*8 to i*8+7 with frameColour(i). The strip has the same width as a frame, so
// every pixel belongs to some frame.
juce::Image syntheticFilmstrip()
{
    juce::Image strip (juce::Image::ARGB, frameSize, frameSize * frames, true);
    juce::Graphics g (strip);

    for (int i = 0; i < frames; ++i)
    {
        g.setColour (frameColour (i));
        g.fillRect (0, i * frameSize, frameSize, frameSize);
    }

    return strip;
}

// Returns true when every pixel has alpha 0, which shows that a draw call left its transparent
// target untouched. An image with no pixels also counts as clear.
bool isClear (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;
    return true;
}

/** Smallest rectangle holding every pixel for which predicate is true; empty when none. */
template <typename Predicate>
juce::Rectangle<int> boundsOf (const juce::Image& image, Predicate predicate)
{
    // r stays the default empty rectangle when no pixel matches, and the callers test that with
    // isEmpty.
    juce::Rectangle<int> r;
    bool any = false;

    for (int y = 0; y < image.getHeight(); ++y)
    {
        for (int x = 0; x < image.getWidth(); ++x)
        {
            if (! predicate (image.getPixelAt (x, y)))
                continue;

            const juce::Rectangle<int> pixel (x, y, 1, 1);
            // The first match seeds r with its own 1 by 1 rectangle, and each later match widens r
            // through getUnion.
            r = any ? r.getUnion (pixel) : pixel;
            any = true;
        }
    }

    return r;
}

// All four channels must each lie within tolerance, and a tolerance of 0 asks for an exact match.
bool near (juce::Colour a, juce::Colour b, int tolerance = 2)
{
    return std::abs (a.getAlpha() - b.getAlpha()) <= tolerance && std::abs (a.getRed() - b.getRed()) <= tolerance
           && std::abs (a.getGreen() - b.getGreen()) <= tolerance && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

// The four menu colours differ from one another, so a pixel's colour shows which role drew it.
// Only highlightedTextColour has high red and almost no green, and the last colour test relies on
// that.
const auto textColour = juce::Colour (0xff102030);
const auto headerColour = juce::Colour (0xff20c040);
const auto highlightColour = juce::Colour (0xff3060c0);
const auto highlightedTextColour = juce::Colour (0xffff0000);

/** The look-and-feel with the menu colours set, as the editor does before showing its menu. */
struct MenuLookAndFeel : LookAndFeel_Corvane
{
    MenuLookAndFeel()
    {
        setColour (juce::PopupMenu::textColourId, textColour);
        setColour (juce::PopupMenu::headerTextColourId, headerColour);
        setColour (juce::PopupMenu::highlightedBackgroundColourId, highlightColour);
        setColour (juce::PopupMenu::highlightedTextColourId, highlightedTextColour);
    }
};

// The defaults describe an active, plain item with no text, icon or explicit colour. The null
// pointers are passed on unchanged as "none".
struct ItemOptions
{
    bool active = true, highlighted = false, ticked = false, subMenu = false;
    juce::String text;
    const juce::Drawable* icon = nullptr;
    const juce::Colour* colour = nullptr;
};

/** One menu item drawn into the area (0, 0, 200, 24) of a transparent image. */
juce::Image drawItem (LookAndFeel_Corvane& lf, const ItemOptions& o)
{
    // The image starts fully transparent, so every opaque pixel afterwards came from
    // drawPopupMenuItem.
    juce::Image image (juce::Image::ARGB, 200, 24, true);
    juce::Graphics g (image);
    // The third argument, false, asks for a normal item rather than a separator, and the shortcut
    // text is always empty.
    lf.drawPopupMenuItem (g, { 0, 0, 200, 24 }, false, o.active, o.highlighted, o.ticked, o.subMenu, o.text, {}, o.icon, o.colour);
    return image;
}

// These are the expected regions inside the 200 by 24 item. The highlight is inset one pixel on
// every side (x 1..198, y 1..22), the icon strip covers x 175..195 and y 4..19, and the text area
// covers x 6..171.
const juce::Rectangle<int> itemHighlight { 1, 1, 198, 22 };
const juce::Rectangle<int> itemIconArea { 175, 4, 21, 16 };
const juce::Rectangle<int> itemTextArea { 6, 1, 166, 22 };
} // namespace

TEST (LookAndFeelCorvane, AKnobDrawsTheFilmstripFrameOfItsProportionWithTheFractionDropped)
{
    // Each case pairs a proportion with the frame floor(proportion * 90). For example, 0.5 gives
    // 45, 0.9999 gives 89.991 and truncates to 89 rather than rounding to 90, and 1.0 reaches the
    // last frame, 90.
    struct Case
    {
        double proportion;
        int frame;
    };

    const Case cases[] = { { 0.0, 0 }, { 0.5, 45 }, { 0.9999, 89 }, { 1.0, 90 } };

    CVIAudioProcessor processor;
    LookAndFeel_Corvane lookAndFeel;
    auto knob = std::make_shared<TextureKnob> (processor.shapeParams[0], 0.0f, 0.0f);
    knob->setLookAndFeel (&lookAndFeel);
    knob->setBounds (0, 0, 20, 20);
    // The synthetic strip and its geometry replace the knob's own filmstrip, so the colour of a
    // pixel identifies which frame was drawn.
    knob->filmstrip = syntheticFilmstrip();
    knob->frameCount = frames;
    knob->frameWidth = frameSize;
    knob->frameHeight = frameSize;
    // The offset (3, 2) puts the frame away from the knob's origin. A frame drawn at (0, 0) or
    // stretched to the 20 by 20 bounds would fail the bounds check.
    knob->drawOffset = { 3, 2 };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.proportion);
        // Converting through proportionOfLengthToValue keeps the test independent of the
        // parameter's range.
        knob->setValue (knob->proportionOfLengthToValue (c.proportion), juce::dontSendNotification);
        const auto image = render (*knob);

        // The sampled pixel (7, 6) is the frame's centre, well away from any edge blending.
        EXPECT_EQ (image.getPixelAt (3 + frameSize / 2, 2 + frameSize / 2), frameColour (c.frame)) << "wrong frame drawn";
        // The opaque pixels must cover exactly x 3..10 and y 2..9, which is one frame at its
        // native size.
        EXPECT_EQ (boundsOf (image, [] (juce::Colour p)
                             { return p.getAlpha() != 0; }),
                   juce::Rectangle<int> (3, 2, frameSize, frameSize))
            << "the frame is not drawn unscaled at the draw offset";
    }

    knob->setLookAndFeel (nullptr);
}

TEST (LookAndFeelCorvane, SlidersThatAreNoTextureKnobAndKnobsWithoutFilmstripDrawNothing)
{
    CVIAudioProcessor processor;
    LookAndFeel_Corvane lookAndFeel;

    // This knob never gets a filmstrip. It is tested alongside a plain rotary slider and a plain
    // linear slider.
    TextureKnob noFilmstrip (processor.mindParam, 0.0f, 0.01f);
    juce::Slider rotary (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
    juce::Slider linear (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);

    // The cast gives the initializer list the single element type juce::Slider*.
    for (juce::Slider* slider : { static_cast<juce::Slider*> (&noFilmstrip), &rotary, &linear })
    {
        SCOPED_TRACE (slider->getSliderStyle());
        slider->setLookAndFeel (&lookAndFeel);
        slider->setBounds (0, 0, 60, 60);
        // A mid-range value means that any drawn thumb or track would show up in the image.
        slider->setValue (slider->proportionOfLengthToValue (0.5));
        EXPECT_TRUE (isClear (render (*slider))) << "the slider drew something";
        EXPECT_EQ (lookAndFeel.getSliderThumbRadius (*slider), 0) << "thumb radius must be 0";
        slider->setLookAndFeel (nullptr);
    }
}

TEST (LookAndFeelCorvane, ASeparatorIsADarkRowOverALightRowInItsMiddle)
{
    MenuLookAndFeel lookAndFeel;
    // The third argument, true, selects separator drawing, so the text "ignored" must not appear.
    juce::Image image (juce::Image::ARGB, 100, 10, true);
    {
        juce::Graphics g (image);
        lookAndFeel.drawPopupMenuItem (g, { 0, 0, 100, 10 }, true, true, false, false, false, "ignored", {}, nullptr, nullptr);
    }

    // The two rows sit in the middle of the height of 10, at y 4 and 5, and are inset 5 pixels at
    // each end, so they span x 5..94.
    EXPECT_EQ (boundsOf (image, [] (juce::Colour p)
                         { return p.getAlpha() != 0; }),
               juce::Rectangle<int> (5, 4, 90, 2))
        << "the separator is not the two rows y 4 and 5 from x 5 to 94";
    // Both ends of each row are checked. Alpha 0x33 is 51, which is 20 % of 255, and 0x66 is 102,
    // which is 40 %.
    EXPECT_TRUE (near (image.getPixelAt (5, 4), juce::Colour (0x33000000))) << "row 4 is not 20 % black";
    EXPECT_TRUE (near (image.getPixelAt (94, 4), juce::Colour (0x33000000))) << "row 4 is not 20 % black";
    EXPECT_TRUE (near (image.getPixelAt (5, 5), juce::Colour (0x66ffffff))) << "row 5 is not 40 % white";
    EXPECT_TRUE (near (image.getPixelAt (94, 5), juce::Colour (0x66ffffff))) << "row 5 is not 40 % white";

    // An area one pixel high has room for the dark row only, and nothing goes above it.
    juce::Image thin (juce::Image::ARGB, 100, 10, true);
    {
        juce::Graphics g (thin);
        // The area starts at y 5 with height 1. The dark row lands on y 5, and the light row would
        // fall at y 6, outside the area.
        lookAndFeel.drawPopupMenuItem (g, { 0, 5, 100, 1 }, true, true, false, false, false, {}, {}, nullptr, nullptr);
    }
    EXPECT_EQ (boundsOf (thin, [] (juce::Colour p)
                         { return p.getAlpha() != 0; }),
               juce::Rectangle<int> (5, 5, 90, 1))
        << "a one-pixel separator area must hold just its dark row";
    EXPECT_TRUE (near (thin.getPixelAt (50, 5), juce::Colour (0x33000000))) << "the one row left is not the dark one";
}

TEST (LookAndFeelCorvane, AnItemsHighlightIconAndTextAreasLieWhereExpected)
{
    MenuLookAndFeel lookAndFeel;

    {
        SCOPED_TRACE ("highlight");
        ItemOptions o;
        o.highlighted = true;
        // With no text, icon or tick, the highlight fill is the only thing drawn, so its opaque
        // bounds are the highlight area.
        const auto image = drawItem (lookAndFeel, o);
        EXPECT_EQ (boundsOf (image, [] (juce::Colour p)
                             { return p.getAlpha() != 0; }),
                   itemHighlight)
            << "wrong highlight area";
        // The centre pixel (100, 12) is compared exactly, so the fill must be opaque and
        // unblended.
        EXPECT_EQ (image.getPixelAt (100, 12), highlightColour) << "wrong highlight colour";
    }
    {
        SCOPED_TRACE ("icon fills the icon area");
        // The opaque magenta icon is exactly the icon area's size, 21 by 16. Its opaque bounds
        // therefore equal itemIconArea only if it is placed there without being shrunk or moved.
        juce::Image iconImage (juce::Image::ARGB, itemIconArea.getWidth(), itemIconArea.getHeight(), false);
        iconImage.clear (iconImage.getBounds(), juce::Colours::magenta);
        juce::DrawableImage icon (iconImage);

        ItemOptions o;
        o.icon = &icon;
        const auto image = drawItem (lookAndFeel, o);
        EXPECT_EQ (boundsOf (image, [] (juce::Colour p)
                             { return p.getAlpha() != 0; }),
                   itemIconArea)
            << "wrong icon area";
    }
    {
        SCOPED_TRACE ("a tick lies inside the icon area, in the header colour");
        ItemOptions o;
        o.ticked = true;
        const auto image = drawItem (lookAndFeel, o);
        const auto tick = boundsOf (image, [] (juce::Colour p)
                                    { return p.getAlpha() != 0; });
        EXPECT_FALSE (tick.isEmpty()) << "no tick drawn";
        EXPECT_TRUE (itemIconArea.contains (tick)) << "tick outside the icon area: " << tick.toString();
        // At least one tick pixel must match the header colour exactly; antialiased edge pixels
        // may differ.
        EXPECT_TRUE (boundsOf (image, [] (juce::Colour p)
                               { return near (p, headerColour, 0); })
                         .getWidth()
                     > 0)
            << "the tick is not in the header text colour";
    }
    {
        SCOPED_TRACE ("text stays in the text area, left-aligned");
        ItemOptions o;
        // A run of wide glyphs far wider than the 166-pixel text area forces the item to clip or
        // shrink the text to keep it inside.
        o.text = "MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM";
        const auto image = drawItem (lookAndFeel, o);
        const auto text = boundsOf (image, [] (juce::Colour p)
                                    { return p.getAlpha() != 0; });
        EXPECT_TRUE (itemTextArea.contains (text)) << "text outside the text area: " << text.toString();
        EXPECT_LE (text.getX(), itemTextArea.getX() + 2) << "the text does not start at the text area's left edge";
        // 24 / 1.3 is about 18.5, so glyphs up to 19 rows tall pass.
        EXPECT_LE (text.getHeight(), 19) << "the font is taller than the area's height / 1.3";
    }
    {
        SCOPED_TRACE ("a sub-menu arrow lies between text and icon strip");
        ItemOptions o;
        o.subMenu = true;
        const auto image = drawItem (lookAndFeel, o);
        const auto arrow = boundsOf (image, [] (juce::Colour p)
                                     { return p.getAlpha() != 0; });
        EXPECT_FALSE (arrow.isEmpty()) << "no arrow drawn";
        // getRight is exclusive, so the arrow's last column is at most x 171, the text area's
        // right edge, before the icon strip begins at 175.
        EXPECT_LE (arrow.getRight(), 172) << "the arrow reaches into the icon strip";
        EXPECT_GE (arrow.getX(), 150) << "the arrow is not at the right end before the icon strip";
    }
}

TEST (LookAndFeelCorvane, ItemColoursFollowTickExplicitColourHighlightAndActivity)
{
    MenuLookAndFeel lookAndFeel;
    const auto explicitColour = juce::Colour (0xff804020);
    // The point (185, 12) lies inside the icon area, which spans x 175..195 and y 4..19.
    const auto inIconArea = [] (const juce::Image& image)
    { return image.getPixelAt (185, 12); };

    // A tick's centre is solid, so its pixels show the drawing colour and opacity exactly.
    const auto tickCentre = [&] (const ItemOptions& o)
    {
        const auto image = drawItem (lookAndFeel, o);
        const auto tick = boundsOf (image, [] (juce::Colour p)
                                    { return p.getAlpha() != 0; });
        // strongest starts as a default colour with alpha 0, and only a strictly more opaque pixel
        // replaces it. The first most-opaque pixel within the tick's bounds is the one returned.
        juce::Colour strongest;
        for (int y = tick.getY(); y < tick.getBottom(); ++y)
            for (int x = tick.getX(); x < tick.getRight(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > strongest.getAlpha())
                    strongest = image.getPixelAt (x, y);
        return strongest;
    };

    ItemOptions ticked;
    ticked.ticked = true;
    EXPECT_TRUE (near (tickCentre (ticked), headerColour)) << "a ticked item must draw in the header text colour";

    ticked.colour = &explicitColour;
    // The explicit colour pointer must override the header colour that the previous check
    // expected.
    EXPECT_TRUE (near (tickCentre (ticked), explicitColour)) << "an explicit colour must win over the header colour";

    ItemOptions inactive;
    inactive.ticked = true;
    inactive.active = false;
    const auto faded = tickCentre (inactive);
    // 30 % of 255 is 76.5, so an alpha of 77 ± 2 is expected.
    EXPECT_NEAR (faded.getAlpha(), 77, 2) << "an inactive item is not drawn at 30 % opacity";
    // withAlpha(1.0f) restores full opacity so that only the RGB channels are compared. The
    // tolerance of 3 absorbs rounding at low alpha.
    EXPECT_TRUE (near (faded.withAlpha (1.0f), headerColour, 3)) << "an inactive item changed its colour";

    inactive.highlighted = true;
    const auto highlightedInactive = drawItem (lookAndFeel, inactive);
    // An inactive item still gets the exact highlight fill at (100, 12). The pixel at (185, 12),
    // inside the icon area, must differ from that fill, which shows the tick was drawn over it.
    EXPECT_EQ (highlightedInactive.getPixelAt (100, 12), highlightColour) << "an inactive item lost its highlight fill";
    EXPECT_NE (inIconArea (highlightedInactive), highlightColour) << "no tick drawn over the highlight";

    ItemOptions highlightedText;
    highlightedText.highlighted = true;
    highlightedText.text = "MMMMMMMM";
    const auto image = drawItem (lookAndFeel, highlightedText);
    // A tolerance of 8 accepts solid glyph pixels despite small rendering differences, and at
    // least one pixel must match.
    EXPECT_TRUE (boundsOf (image, [] (juce::Colour p)
                           { return near (p, textColour, 8); })
                     .getWidth()
                 > 0)
        << "highlighted text is not in the normal text colour";
    // Neither highlightColour (red 0x30) nor textColour (red 0x10) has red above 200. Only the
    // pure red highlightedTextColour, or a blend dominated by it, would match this test.
    EXPECT_TRUE (boundsOf (image, [] (juce::Colour p)
                           { return p.getRed() > 200 && p.getGreen() < 80; })
                     .isEmpty())
        << "the highlighted-text colour was used";
}

TEST (LookAndFeelCorvane, TheSmallOverridesAnswerAsDocumented)
{
    LookAndFeel_Corvane lookAndFeel;

    // Two requests that differ in face name, size and style must both give the embedded font.
    const auto a = lookAndFeel.getTypefaceForFont (juce::Font (12.0f));
    const auto b = lookAndFeel.getTypefaceForFont (juce::Font ("Some Other Face", 20.0f, juce::Font::bold));
    const auto expected = juce::Typeface::createSystemTypefaceFor (BinaryData::PrintChar21_ttf,
                                                                   static_cast<size_t> (BinaryData::PrintChar21_ttfSize));
    ASSERT_TRUE (a != nullptr && b != nullptr) << "no typeface returned";
    EXPECT_EQ (a->getName(), expected->getName()) << "the typeface is not the compiled-in PrintChar21 font";
    EXPECT_EQ (b->getName(), expected->getName()) << "another font request did not get the compiled-in font";
    // Comparing raw pointers shows whether both calls returned one shared typeface object.
    EXPECT_NE (a.get(), b.get()) << "each call must make a new typeface";

    struct Case
    {
        int boxHeight;
        float fontHeight;
    };

    // Boxes 10 and 18 give 0.85 × height (8.5 and 15.3). A 30-pixel box would give 25.5 at that
    // ratio but expects 16, which shows a cap.
    for (const auto& c : { Case { 10, 8.5f }, Case { 18, 15.3f }, Case { 30, 16.0f } })
    {
        SCOPED_TRACE (c.boxHeight);
        juce::ComboBox box;
        box.setSize (100, c.boxHeight);
        EXPECT_FLOAT_EQ (lookAndFeel.getComboBoxFont (box).getHeight(), c.fontHeight) << "wrong combo box font height";

        juce::Image image (juce::Image::ARGB, 100, c.boxHeight, true);
        juce::Graphics g (image);
        // The button area passed is (80, 0, 20, height). The image starts transparent, so isClear
        // shows that drawComboBox painted nothing at all.
        lookAndFeel.drawComboBox (g, 100, c.boxHeight, false, 80, 0, 20, c.boxHeight, box);
        EXPECT_TRUE (isClear (image)) << "a combo box was drawn";
    }
}
