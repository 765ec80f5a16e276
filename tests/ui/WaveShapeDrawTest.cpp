// The shape drawing, rendered into an image of the compiled-in layout's size (45 x 18):
// where its curve's pixels lie for whole, fractional and out-of-range positions.
#include "ui/WaveShapeDraw.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
constexpr int width = 45;
constexpr int height = 18;

/** Draws the shape at position in opaque red on a transparent 45 x 18 image. */
juce::Image drawShape (float position, int w = width, int h = height)
{
    WaveShapeDraw shape;
    shape.setSize (w, h);
    shape.shapePosition = position;

    juce::Image image (juce::Image::ARGB, juce::jmax (1, w), juce::jmax (1, h), true);
    juce::Graphics g (image);
    g.setColour (juce::Colours::red);
    shape.paint (g);
    return image;
}

/** Alpha-weighted mean row (pixel centres at y + 0.5) of the curve around x: columns x - 1
    and x together cover x - 1 to x + 1, centred on the path's point at x (column 0 alone
    for x = 0). -1 when nothing is drawn there. */
float curveCentreY (const juce::Image& image, int x)
{
    float weighted = 0.0f, total = 0.0f;

    for (int column = juce::jmax (0, x - 1); column <= x; ++column)
    {
        for (int y = 0; y < image.getHeight(); ++y)
        {
            const auto alpha = image.getPixelAt (column, y).getFloatAlpha();
            weighted += alpha * (static_cast<float> (y) + 0.5f);
            total += alpha;
        }
    }

    return total > 0.0f ? weighted / total : -1.0f;
}
} // namespace

TEST (WaveShapeDraw, TheCurveLiesWhereTheShapePositionPutsIt)
{
    struct Point
    {
        int column;
        float y; // value 1 at y 3, value 0 at y 16
    };

    struct Case
    {
        const char* name;
        float position;
        std::vector<Point> points;
    };

    const Case cases[] = {
        { "0, sine: top at a quarter, middle halfway, bottom at three quarters", 0.0f, { { 11, 3.0f }, { 22, 9.5f }, { 33, 16.0f } } },
        { "3, ramp up alone (no wrap to the sine)", 3.0f, { { 0, 16.0f }, { 22, 9.5f }, { 33, 6.25f } } },
        { "3.5, beyond the range: still the ramp up alone", 3.5f, { { 11, 12.75f }, { 33, 6.25f } } },
        { "2.5, average of square and ramp up", 2.5f, { { 11, 7.875f }, { 33, 11.125f } } },
        { "10, out of range: flat at the top line", 10.0f, { { 0, 3.0f }, { 22, 3.0f }, { 44, 3.0f } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto image = drawShape (c.position);

        for (const auto& p : c.points)
            EXPECT_NEAR (curveCentreY (image, p.column), p.y, 0.5f) << "curve off its place in column " << p.column;
    }
}

TEST (WaveShapeDraw, ItStrokesThreePixelsInTheCurrentColourAndNothingElse)
{
    const auto image = drawShape (10.0f);

    for (int x = 1; x < width - 1; ++x)
    {
        SCOPED_TRACE (x);
        EXPECT_EQ (image.getPixelAt (x, 3), juce::Colours::red) << "the line's centre row is not in the current colour";
        EXPECT_EQ (image.getPixelAt (x, 0).getAlpha(), 0) << "the stroke is thicker than 3 pixels";
        EXPECT_EQ (image.getPixelAt (x, 6).getAlpha(), 0) << "the stroke is thicker than 3 pixels";
    }
}

TEST (WaveShapeDraw, AComponentWithoutWidthDrawsNothing)
{
    const auto image = drawShape (0.0f, 0, height);

    for (int y = 0; y < height; ++y)
        EXPECT_EQ (image.getPixelAt (0, y).getAlpha(), 0) << "something was drawn at row " << y;
}
