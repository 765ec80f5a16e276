#include "engine/ModulatedDelay.h"

#include "engine/InterpolatedRead.h"

#include <algorithm>
#include <cmath>

float identityShaper (float x) noexcept
{
    return x;
}

namespace
{
/** Whole samples in a time constant: the rate as a float times the single-precision constant, in float, truncated. */
int samplesFor (int32_t sampleRate, float seconds) noexcept
{
    return static_cast<int> (static_cast<float> (sampleRate) * seconds);
}
} // namespace

ModulatedDelay::ModulatedDelay (int rate, int maxDelay)
    : sampleRate (rate),
      bufferLength (2 * std::max (1, maxDelay)),
      buffer (static_cast<size_t> (bufferLength), 0.0f),
      filter (rate),
      shaper (identityShaper)
{
    depth.setCoefficient (samplesFor (sampleRate, 0.05f));
    delay.setCoefficient (samplesFor (sampleRate, 0.035f));
    shape.setCoefficient (samplesFor (sampleRate, 0.25f));
    phaseOffset.setCoefficient (samplesFor (sampleRate, 0.03f));
    feedback.setCoefficient (samplesFor (sampleRate, 0.035f));
}

void ModulatedDelay::setDelay (int samples) noexcept
{
    if (samples >= 0 && samples < bufferLength)
        delay.setTarget (static_cast<float> (samples));
}

void ModulatedDelay::setDepth (float fraction) noexcept { depth.setTarget (fraction); }

void ModulatedDelay::setRate (float hz) noexcept
{
    // The period in samples is formed in single precision, its reciprocal in double.
    const float period = static_cast<float> (sampleRate) / hz;
    phaseIncrement = 1.0 / static_cast<double> (period);
}

void ModulatedDelay::setPhaseOffset (float cycles) noexcept { phaseOffset.setTarget (cycles); }

void ModulatedDelay::setShape (float position) noexcept { shape.setTarget (position); }

float ModulatedDelay::shapeValue (float offset, int k) const noexcept
{
    float a = static_cast<float> (phase + static_cast<double> (offset));
    if (a >= 1.0f)
        a -= 1.0f;

    // A triangle in phase with the sine: 0.5 at a = 0, 1 at 0.25, 0 at 0.75.
    const float t = std::abs (std::abs ((a - std::floor (a)) - 0.25f) - 0.5f);
    const float tri = 2.0f * t;

    switch (k)
    {
        case 0:
            return (std::sin (6.2831855f * a) + 1.0f) * 0.5f;
        case 1:
            return tri * tri;
        case 2:
            return tri;
        case 3:
        {
            const auto triD = static_cast<double> (tri);
            return static_cast<float> (1.0 - triD * triD);
        }
        default:
            return 0.0f;
    }
}

float ModulatedDelay::processSample (float x) noexcept
{
    // Feedback path (its amount stays 0, so it adds exactly 0, but it runs every sample).
    const float f = feedback.next() * lastOutput;
    const double h = filter.processHighpass (static_cast<double> (shaper (f)), 1600.0, 1.0);
    buffer[static_cast<size_t> (writePos)] = static_cast<float> (h) + x;

    // Oscillator, from the phase before this sample's advance.
    const float o = phaseOffset.next();
    const float s = shape.next();
    const int k = static_cast<int> (s);
    const int kNext = k + 1 < 4 ? k + 1 : k;
    const float frac = s - static_cast<float> (k);
    const float lfo = shapeValue (o, k) * (1.0f - frac) + shapeValue (o, kNext) * frac;

    phase += phaseIncrement;
    if (phase >= 1.0)
        phase -= 1.0;

    const float d = delay.next();
    const float p = depth.next();
    const float m = d * (p * lfo);
    readOffset = offsetIsModulationOnly ? m : d - m;

    const float y = readInterpolated();

    if (++writePos >= bufferLength)
        writePos = 0;

    lastOutput = y;
    return y;
}

float ModulatedDelay::readInterpolated() const noexcept
{
    return readInterpolatedFrom (buffer.data(), bufferLength, writePos, readOffset);
}
