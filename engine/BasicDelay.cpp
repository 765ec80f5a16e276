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

    // The read point: the first slot the next read at this delay takes.
    const int32_t ri = interpolatedPosition (length, writePos, delay.current).i0;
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
    writePos = positionAfter (writePos, 1, length);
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
    // y = (next slot - x) x 0 + x, where the next slot holds the sample written length - 1
    // samples earlier. That is x except for a zero x or a non-finite earlier sample.
    delay.nextAtRest();
    float* slots = buffer.data();
    const int32_t w0 = writePos;
    const int32_t back = length - 1;
    constexpr int piece = 128;
    float history[piece + 64];
    if (back > 64)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const float x = data[i];
            slots[writePos] = x;
            const int32_t next = positionAfter (writePos, 1, length);
            data[i] = (slots[next] - x) * 0.0f + x;
            writePos = next;
        }
        return;
    }

    // The samples `back` before each one, oldest first: the ring, then the block's own input.
    for (int32_t k = 0; k < back; ++k)
        history[k] = slots[positionAfter (w0, 1 + k, length)];

    // The ring ends holding the last `length` inputs, where sample-by-sample writing leaves them.
    for (int i = std::max (0, numSamples - static_cast<int> (length)); i < numSamples; ++i)
        slots[(w0 + i) % length] = data[i];
    writePos = (w0 + numSamples) % length;

    for (int done = 0; done < numSamples; done += piece)
    {
        const int n = std::min (piece, numSamples - done);
        float* x = data + done;
        for (int i = 0; i < n; ++i)
            history[back + i] = x[i];
        for (int i = 0; i < n; ++i)
            x[i] = (history[i] - x[i]) * 0.0f + x[i];
        for (int32_t k = 0; k < back; ++k)
            history[k] = history[n + k];
    }
}
