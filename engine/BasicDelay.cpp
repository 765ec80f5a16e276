#include "engine/BasicDelay.h"

#include "engine/FloatBits.h"
#include "engine/InterpolatedRead.h"
#include "engine/VectorUnits.h"

#include <algorithm>
#include <cmath>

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
    moderateWrites = hazardBit (x) == 0 ? std::min (moderateWrites + 1, length) : 0;
    const float y = readInterpolated();
    writePos = positionAfter (writePos, 1, length);
    return y;
}

float BasicDelay::readInterpolated() noexcept
{
    return readInterpolatedFrom (buffer.data(), length, writePos, delay.next());
}

namespace
{
/**
    Nonzero for a -0, a subnormal and a hazard (hazardBit: a non-finite sample or one of 2^126 or
    more in size): the samples that need not come back unchanged.
*/
LARKSPIRE_INLINE uint32_t notPlainBits (float x) noexcept
{
    const uint32_t bits = bitsOf (x);
    return ((bits & 0x7f800000u) == 0 ? bits : 0u) | hazardBit (x);
}

/** Whether one of the n samples of x is a -0, a subnormal or a hazard. A kernel (VectorUnits.h). */
LARKSPIRE_INLINE bool anyNotPlainOn (const float* x, int n) noexcept
{
    uint32_t found = 0;
    for (int i = 0; i < n; ++i)
        found |= notPlainBits (x[i]);
    return found != 0;
}
} // namespace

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
    // samples earlier. Where neither is a hazard (hazardBit) that is x itself for a +0 and for a
    // normal x; a -0 takes the sign of the zero the product gives, a subnormal may be read as 0,
    // and a non-finite difference (a non-finite sample, or two huge ones of opposite sign) gives NaN.
    delay.nextAtRest();
    if (comesBackUnchanged (data, numSamples))
    {
        keepLatest (data, numSamples);
        moderateWrites = std::min (moderateWrites + numSamples, length);
    }
    else
    {
        readAtDelayZero (data, numSamples);
        moderateWrites = 0;
    }
}

LARKSPIRE_INLINE bool BasicDelay::comesBackUnchanged (const float* x, int n) const noexcept
{
    // The earlier samples: the block's own, and before them the first n of the ring's oldest,
    // which are known to be no hazard when none of the last length - 1 writes was.
    if (VectorUnits::run<anyNotPlainOn> (x, n))
        return false;
    if (moderateWrites >= length - 1)
        return true;

    uint32_t found = 0;

    const auto fromRing = std::min (n, length - 1);
    const float* slots = buffer.data();
    const int32_t first = positionAfter (writePos, 1, length);
    const auto firstPart = std::min (fromRing, length - first);
    for (int32_t k = 0; k < firstPart; ++k)
        found |= hazardBit (slots[first + k]);
    for (int32_t k = 0; k < fromRing - firstPart; ++k)
        found |= hazardBit (slots[k]);
    return found == 0;
}

LARKSPIRE_INLINE void BasicDelay::keepLatest (const float* x, int n) noexcept
{
    // The ring ends holding the last `length` inputs, where sample-by-sample writing leaves them.
    const auto kept = std::min (n, length);
    const int32_t start = positionAfter (writePos, (n - kept) % length, length);
    const auto firstPart = std::min (kept, length - start);
    float* slots = buffer.data();
    std::copy (x + n - kept, x + n - kept + firstPart, slots + start);
    std::copy (x + n - kept + firstPart, x + n, slots);
    writePos = positionAfter (start, kept, length);
}

void BasicDelay::readAtDelayZero (float* data, int numSamples) noexcept
{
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
            data[i] = interpolate (x, slots[next], 0.0f);
            writePos = next;
        }
        return;
    }

    // The samples `back` before each one, oldest first: the ring, then the block's own input.
    for (int32_t k = 0; k < back; ++k)
        history[k] = slots[positionAfter (w0, 1 + k, length)];

    keepLatest (data, numSamples);

    for (int done = 0; done < numSamples; done += piece)
    {
        const int n = std::min (piece, numSamples - done);
        float* x = data + done;
        for (int i = 0; i < n; ++i)
            history[back + i] = x[i];
        for (int i = 0; i < n; ++i)
            x[i] = interpolate (x[i], history[i], 0.0f);
        for (int32_t k = 0; k < back; ++k)
            history[k] = history[n + k];
    }
}
