/*
 * Draws the editor's controls on top of LookAndFeel_V3. Every font request gets a typeface from
 * the compiled-in PrintChar21 data, popup menu items get a flat highlight and a two-line
 * separator, and a rotary slider that is a TextureKnob draws one frame of its filmstrip. Combo
 * boxes and linear sliders draw nothing. Layout fills in the knob's filmstrip, frame size and draw
 * offset, so a knob draws nothing until the layout has given it a valid filmstrip.
 */
#include "ui/LookAndFeel_Corvane.h"

#include "BinaryData.h"
#include "ui/CVIKnob.h"

#include <cmath>

LookAndFeel_Corvane::~LookAndFeel_Corvane() = default;

juce::Typeface::Ptr LookAndFeel_Corvane::getTypefaceForFont (const juce::Font&)
{
    return juce::Typeface::createSystemTypefaceFor (BinaryData::PrintChar21_ttf,
                                                    static_cast<size_t> (BinaryData::PrintChar21_ttfSize));
}

void LookAndFeel_Corvane::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text, const juce::String& shortcutKeyText, const juce::Drawable* icon, const juce::Colour* textColour)
{
    if (isSeparator)
    {
        auto r = area.reduced (5, 0);
        // For example, an area 10 pixels high drops 4 rows, so the dark line is row 4 and the
        // light line is row 5.
        r.removeFromTop (r.getHeight() / 2 - 1);

        g.setColour (juce::Colour (0x33000000));
        g.fillRect (r.removeFromTop (1));

        g.setColour (juce::Colour (0x66ffffff));
        g.fillRect (r.removeFromTop (1));
        return;
    }

    auto textColourToUse = findColour (isTicked ? juce::PopupMenu::headerTextColourId
                                                : juce::PopupMenu::textColourId);

    if (textColour != nullptr)
        textColourToUse = *textColour;

    auto r = area.reduced (1);

    if (isHighlighted)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (r);
    }

    // The normal text colour also over the highlight; inactive items at 30 % opacity.
    g.setColour (textColourToUse);

    // setOpacity changes the colour just set, so it must follow setColour.
    if (! isActive)
        g.setOpacity (0.3f);

    auto font = getPopupMenuFont();
    // For example, an item 26 pixels high allows a font up to 20 pixels high.
    const auto maxFontHeight = static_cast<float> (area.getHeight()) / 1.3f;

    if (font.getHeight() > maxFontHeight)
        font.setHeight (maxFontHeight);

    g.setFont (font);

    // The icon strip is kept free even when there is neither icon nor tick.
    const auto iconArea = r.removeFromRight ((r.getHeight() * 5) / 4).reduced (3).toFloat();

    if (icon != nullptr)
    {
        icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
    }
    else if (isTicked)
    {
        const auto tick = getTickShape (1.0f);
        g.fillPath (tick, tick.getTransformToScaleToFit (iconArea, true));
    }

    if (hasSubMenu)
    {
        // Sized from the menu font before the height cap, and placed at the right of what the icon
        // strip left.
        const auto arrowHeight = 0.6f * getPopupMenuFont().getAscent();
        const auto x = static_cast<float> (r.removeFromRight (static_cast<int> (arrowHeight)).getX());
        const auto centreY = static_cast<float> (r.getY() + r.getHeight() / 2);

        juce::Path arrow;
        arrow.addTriangle (x, centreY - arrowHeight * 0.5f, x, centreY + arrowHeight * 0.5f, x + arrowHeight * 0.6f, centreY);
        g.fillPath (arrow);
    }

    r.removeFromLeft (5);
    g.drawFittedText (text, r, juce::Justification::centredLeft, 1, 0.0f);

    if (shortcutKeyText.isNotEmpty())
    {
        auto shortcutFont = font;
        shortcutFont.setHeight (shortcutFont.getHeight() * 0.75f);
        shortcutFont.setHorizontalScale (0.95f);
        g.setFont (shortcutFont);
        // Drawn into the same rectangle as the label, right-aligned, at three quarters of the font
        // height.
        g.drawText (shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}

void LookAndFeel_Corvane::drawComboBox (juce::Graphics&, int, int, bool, int, int, int, int, juce::ComboBox&)
{
    // No combo box in this editor: nothing to draw.
}

juce::Font LookAndFeel_Corvane::getComboBoxFont (juce::ComboBox& box)
{
    // For example, a box 20 pixels high gets a 16-pixel font; one 14 pixels high gets 11.9.
    return juce::Font (juce::jmin (16.0f, static_cast<float> (box.getHeight()) * 0.85f));
}

void LookAndFeel_Corvane::drawLinearSlider (juce::Graphics&, int, int, int, int, float, float, float, juce::Slider::SliderStyle, juce::Slider&)
{
    // No linear slider in this editor: nothing to draw.
}

int LookAndFeel_Corvane::getSliderThumbRadius (juce::Slider&) { return 0; }

void LookAndFeel_Corvane::drawRotarySlider (juce::Graphics& g, int x, int y, int, int, float, float, float, juce::Slider& slider)
{
    auto* knob = dynamic_cast<TextureKnob*> (&slider);

    if (knob == nullptr || ! knob->filmstrip.isValid() || knob->frameCount < 1)
        return;

    // The frame follows the slider's own value; the fraction is dropped, so only the
    // range's end shows the last frame.
    const double proportion = slider.valueToProportionOfLength (slider.getValue());

    if (! std::isfinite (proportion))
        return;

    // With 91 frames, a proportion of 0.5 gives frame 45, and 0.999 gives 89.91, so frame 89; only
    // 1.0 reaches frame 90.
    const auto frameIndex = static_cast<int> (static_cast<double> (knob->frameCount - 1) * proportion);

    // Copies the frame at its own size, without scaling, starting at row frameIndex * frameHeight,
    // and places it at drawOffset inside the slider; the slider's width and height play no part.
    g.drawImage (knob->filmstrip,
                 x + knob->drawOffset.x,
                 y + knob->drawOffset.y,
                 knob->frameWidth,
                 knob->frameHeight,
                 0,
                 frameIndex * knob->frameHeight,
                 knob->frameWidth,
                 knob->frameHeight,
                 false);
}
