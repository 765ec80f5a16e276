#pragma once

#include "engine/FloatBits.h"

#include <cmath>
#include <cstdint>
#include <limits>

/**
    Where a linear-interpolated read from a delay line's buffer lands: the arithmetic of every
    read in the engine, sample by sample and in blocks. A read `distance` samples behind the
    logical position w of a buffer of `length` samples lies at w - distance, formed in single
    precision and moved into [0, length) by the wrap; it takes the slot at or before that
    position and the one after it, the second taken from the position plus one, also in single
    precision. The pieces block loops use (positionBehind, wrappedPositionBehind, slotsAt,
    SlotMap) are branch-free, so loops over samples stay vectorisable; interpolatedPosition
    also takes distances that no single wrap brings into the buffer. Audio thread; no
    allocation.
*/
struct InterpolatedPosition
{
    int32_t i0; ///< the slot at or before the read position
    int32_t i1; ///< the slot written one sample after i0
    float frac; ///< how far the read position lies from i0 toward i1, [0, 1)
};

/**
    Linear interpolation between the samples y0 (at fraction 0) and y1 (at 1): every
    interpolated read in the engine forms its value here, (y1 - y0) x frac + y0.
*/
LARKSPIRE_INLINE float interpolate (float y0, float y1, float frac) noexcept
{
    return (y1 - y0) * frac + y0;
}

/**
    Position p (in [0, length)) moved on by n (0 to length) and wrapped once at length: the
    advance of every write position in the engine, and of positions that follow one.
*/
LARKSPIRE_INLINE int32_t positionAfter (int32_t p, int32_t n, int32_t length) noexcept
{
    const int32_t q = p + n;
    return q >= length ? q - length : q;
}

/** w - distance in single precision: the read position before any wrap. */
LARKSPIRE_INLINE float positionBehind (int32_t w, float distance) noexcept
{
    return static_cast<float> (w) - distance;
}

/** positionBehind moved by one length either way: in [0, length) for any distance in (w - length, w + length). */
LARKSPIRE_INLINE float wrappedPositionBehind (int32_t w, float distance, int32_t length) noexcept
{
    // The position is never -0 (w is a whole number), so adding or taking away +0 leaves it as it is.
    const auto lengthF = static_cast<float> (length);
    float r = positionBehind (w, distance);
    r += selectFloat (r < 0.0f, lengthF, 0.0f);
    return r - selectFloat (r >= lengthF, lengthF, 0.0f);
}

/** The slots and fraction at a position r >= 0 whose second slot needs no wrap (r + 1 < length). */
LARKSPIRE_INLINE InterpolatedPosition slotsAt (float r) noexcept
{
    // On r >= 0, truncation is the floor.
    InterpolatedPosition p;
    p.i0 = static_cast<int32_t> (r);
    p.i1 = static_cast<int32_t> (r + 1.0f);
    p.frac = r - static_cast<float> (p.i0);
    return p;
}

/** The slots and fraction at a position r in [0, length), the second slot wrapped to 0 at the end. */
LARKSPIRE_INLINE InterpolatedPosition slotsAt (float r, int32_t length) noexcept
{
    auto p = slotsAt (r);
    p.i1 = p.i1 >= length ? p.i1 - length : p.i1;
    return p;
}

/**
    Where a delay line keeps its logical positions in memory. A line that holds its whole
    logical buffer keeps each position in its own slot. A line that keeps only a ring (a power
    of two of slots) keeps position p of the current pass in slot (p + offset) mod the ring
    size; a position after the write position was written in the previous pass, one logical
    length back, and offset moves on by the logical length at each wrap of the write position.
*/
struct SlotMap
{
    int32_t mask = std::numeric_limits<int32_t>::max(); ///< ring size - 1; for a whole buffer, every bit below the sign
    int32_t passLength = 0;                             ///< ring: the logical length; whole buffer: 0
    int32_t offset = 0;                                 ///< ring: the slot of logical position 0 in the current pass

    /** The map of a line with `slots` slots of memory for a logical buffer of `length` positions. */
    static SlotMap of (int32_t slots, int32_t length) noexcept
    {
        SlotMap map;
        if (slots < length)
        {
            map.mask = slots - 1;
            map.passLength = length;
        }
        return map;
    }

    /** The slot of logical position `logical` (in [-1, length)) as seen from the logical write position w. */
    LARKSPIRE_INLINE int32_t slotOf (int32_t logical, int32_t w) const noexcept
    {
        return slotInPass (logical - (logical > w ? passLength : 0));
    }

    /** The slot of a logical position at or before the write position (-1 is the previous pass's last). */
    LARKSPIRE_INLINE int32_t slotInPass (int32_t logical) const noexcept
    {
        return (logical + offset) & mask;
    }

    /** Follows the write position's wrap to logical position 0. */
    void startNextPass() noexcept { offset = (offset + passLength) & mask; }
};

/**
    Where a read `distance` samples behind writePos lands in a buffer of `length` samples (a
    distance of 0 lands on the slot at writePos). Takes any distance: one that a single wrap
    does not bring into the buffer (never produced by the engine's setters) is brought there
    by repeated wraps, or reads slot 0 when it is not finite.
*/
inline InterpolatedPosition interpolatedPosition (int32_t length, int32_t writePos, float distance) noexcept
{
    const auto lengthF = static_cast<float> (length);
    float r = wrappedPositionBehind (writePos, distance, length);

    if (r >= 0.0f && r < lengthF)
        return slotsAt (r, length);

    InterpolatedPosition p;
    p.frac = r - std::floor (r);

    // A position still negative is raised by the length until it is not; one that no longer
    // moves (or a non-finite distance) reads slot 0 instead.
    while (r < 0.0f)
    {
        const float raised = r + lengthF;
        if (raised == r)
            break;
        r = raised;
    }
    if (! (r >= 0.0f && r < lengthF))
        r = 0.0f;

    p.i0 = static_cast<int32_t> (r) % length;
    p.i1 = static_cast<int32_t> (r + 1.0f) % length;
    return p;
}

/**
    Linear-interpolated read from a circular buffer of `length` samples, `distance`
    samples behind `writePos` (see interpolatedPosition). Used by BasicDelay
    (ModulatedDelay::readAt takes the same position in its logical buffer). Audio thread;
    no allocation.
*/
inline float readInterpolatedFrom (const float* buffer, int32_t length, int32_t writePos, float distance) noexcept
{
    const auto p = interpolatedPosition (length, writePos, distance);
    return interpolate (buffer[p.i0], buffer[p.i1], p.frac);
}
