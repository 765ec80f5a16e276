#include "engine/BasicDelay.h"

#include "engine/InterpolatedRead.h"

#include <algorithm>

BasicDelay::BasicDelay (int lengthInSamples)
    : length (std::max (1, lengthInSamples)),
      buffer (static_cast<size_t> (length), 0.0f)
{
}

void BasicDelay::setDelay (int samples) noexcept
{
    if (samples >= 0 && samples < length)
        delay.setTarget (static_cast<float> (samples));
}

void BasicDelay::reset() noexcept
{
    delay.snapToTarget();

    const auto lengthF = static_cast<float> (length);
    float r = static_cast<float> (writePos) - delay.current;
    while (r < 0.0f)
        r += lengthF;
    while (r >= lengthF)
        r -= lengthF;
    if (! (r >= 0.0f && r < lengthF))
        r = 0.0f;

    const auto ri = static_cast<int32_t> (r);
    auto* data = buffer.data();

    // Zero what lies between the read point and the write point (possibly wrapping).
    if (ri < writePos)
    {
        std::fill (data + ri, data + writePos, 0.0f);
    }
    else if (ri > writePos)
    {
        std::fill (data, data + writePos, 0.0f);
        std::fill (data + ri, data + length, 0.0f);
    }
}

float BasicDelay::process (float x) noexcept
{
    buffer[static_cast<size_t> (writePos)] = x;
    const float y = readInterpolated();
    if (++writePos >= length)
        writePos = 0;
    return y;
}

float BasicDelay::readInterpolated() noexcept
{
    return readInterpolatedFrom (buffer.data(), length, writePos, delay.next());
}

void BasicDelay::processBlock (float* data, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    if (! (delay.current == delay.target && delay.current == 0.0f))
    {
        for (int i = 0; i < numSamples; ++i)
            data[i] = process (data[i]);
        return;
    }

    // At a delay of 0 at rest, each read lands on the slot just written with a fraction of +0:
    // y = (next slot - x) x 0 + x, which is x except for a zero x or a non-finite next slot.
    delay.snap = false;
    float* slots = buffer.data();
    int32_t w = writePos;
    for (int i = 0; i < numSamples; ++i)
    {
        const float x = data[i];
        slots[w] = x;
        const int32_t next = w + 1 < length ? w + 1 : 0;
        data[i] = (slots[next] - x) * 0.0f + x;
        w = next;
    }
    writePos = w;
}
