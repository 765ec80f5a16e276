#include "ui/WaveShapeDraw.h"

#include <cmath>

namespace
{
constexpr int numShapes = 4;

/** Writes the value (0 to 1) of shape index at d (0 to 1) into value; leaves it as is
    for an index outside 0 to 3. */
void shapeValueAt (int index, float d, float& value)
{
    switch (index)
    {
        case 0:
            value = std::sin (d * 3.14159f * 2.0f) * 0.5f + 0.5f;
            break;
        case 1:
            value = d < 0.05f ? 0.0f : 1.0f - d;
            break;
        case 2:
            value = d < 0.5f ? 1.0f : 0.0f;
            break;
        case 3:
            value = d > 0.95f ? 0.0f : d;
            break;
        default:
            break;
    }
}
} // namespace

WaveShapeDraw::~WaveShapeDraw() = default;

void WaveShapeDraw::paint (juce::Graphics& g)
{
    int k = -1;
    float f = 0.0f;

    // Anything that is no finite number in int range draws like an out-of-range index:
    // converting it to int would be undefined.
    if (std::isfinite (shapePosition) && std::abs (shapePosition) < 2.0e9f)
    {
        k = static_cast<int> (shapePosition);
        f = shapePosition - static_cast<float> (k);
    }

    const int next = k + 1 < numShapes ? k + 1 : k;

    float a = 1.0f - f;
    float b = 1.0f - f;

    const int w = getWidth();
    const int h = getHeight();
    juce::Path path;

    for (int i = 0; i < w; ++i)
    {
        // A one-pixel-wide component has no step; its single column is drawn at d = 0.
        const float d = w > 1 ? static_cast<float> (i) / static_cast<float> (w - 1) : 0.0f;
        shapeValueAt (k, d, a);
        shapeValueAt (next, d, b);

        const float v = (1.0f - f) * a + f * b;
        const float y = static_cast<float> (h - 5) * (1.0f - v) + 3.0f;

        if (i == 0)
            path.startNewSubPath (0.0f, y);
        else
            path.lineTo (static_cast<float> (i), y);
    }

    g.strokePath (path, juce::PathStrokeType (3.0f), juce::AffineTransform());
}
