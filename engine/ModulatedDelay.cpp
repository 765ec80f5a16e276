#include "engine/ModulatedDelay.h"

#include "engine/FloatBits.h"
#include "engine/InterpolatedRead.h"
#include "engine/PortableMath.h"
#include "engine/TimeConstants.h"
#include "engine/VectorUnits.h"

#include <algorithm>
#include <array>
#include <cmath>

float identityShaper (float x) noexcept
{
    return x;
}

namespace
{
bool sameState (const OnePoleSmoother& a, const OnePoleSmoother& b) noexcept
{
    return bitsOf (a.current) == bitsOf (b.current) && bitsOf (a.coef) == bitsOf (b.coef)
           && bitsOf (a.target) == bitsOf (b.target) && a.snap == b.snap;
}

/** The oscillator phase plus an offset: summed in double precision, converted to float, wrapped once. */
float phasePlusOffset (double phase, float offset) noexcept
{
    float a = static_cast<float> (phase + static_cast<double> (offset));
    if (a >= 1.0f)
        a -= 1.0f;
    return a;
}

/** The triangle in phase with the sine: 0.5 at a = 0, 1 at 0.25, 0 at 0.75. */
float triangleAt (float a) noexcept
{
    // a - floor (a) is a itself on [0, 1), where the oscillator keeps a; only other values need floor.
    const float wrapped = a >= 0.0f && a < 1.0f ? a : a - std::floor (a);
    return 2.0f * std::abs (std::abs (wrapped - 0.25f) - 0.5f);
}

/** The argument of the sine curve at phase a: 2 pi a, with 2 pi as the float 6.2831855. */
float sineArgument (float a) noexcept
{
    return 6.2831855f * a;
}

/** The sine curve, between 0 and 1, from the sine of its argument. */
float sineCurveOf (float sine) noexcept
{
    return (sine + 1.0f) * 0.5f;
}

float sineCurveAt (float a) noexcept
{
    return sineCurveOf (portableSin (sineArgument (a)));
}

/** Curve k, given the triangle and the sine curve at the phase (each used only by the curves made from it). */
float curveAt (float tri, float sineCurve, int k) noexcept
{
    switch (k)
    {
        case 0:
            return sineCurve;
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

/** The shape position s split into its curve, the next curve (position 3 does not wrap to 0) and the blend fraction. */
struct ShapeBlend
{
    explicit ShapeBlend (float s) noexcept
        : k (static_cast<int> (s)),
          kNext (k + 1 < 4 ? k + 1 : k),
          frac (s - static_cast<float> (k))
    {
    }

    int k, kNext;
    float frac;
};

/** True when the oscillator's value for shape blend b takes the sine curve. */
bool usesSine (const ShapeBlend& b) noexcept
{
    return b.k == 0 || (b.frac != 0.0f && b.kNext == 0);
}

/** The oscillator's value at phase a for shape blend b, given the sine curve at a where usesSine (b). */
float oscillatorFrom (float a, float sineCurve, const ShapeBlend& b) noexcept
{
    // Every curve is finite and non-negative for a finite phase, and never -0, so with a
    // blend fraction of exactly 0 the second curve would add +0 and the first one stands alone.
    if (b.frac == 0.0f)
        return curveAt (b.k == 0 ? 0.0f : triangleAt (a), sineCurve, b.k);

    const float tri = triangleAt (a);
    return curveAt (tri, sineCurve, b.k) * (1.0f - b.frac) + curveAt (tri, sineCurve, b.kNext) * b.frac;
}

/** The oscillator's value at `phase` for phase offset o and shape blend b. */
LARKSPIRE_INLINE float oscillatorAt (double phase, float o, const ShapeBlend& b) noexcept
{
    const float a = phasePlusOffset (phase, o);
    return oscillatorFrom (a, usesSine (b) ? sineCurveAt (a) : 0.0f, b);
}

void advancePhase (double& phase, double increment) noexcept
{
    phase += increment;
    if (phase >= 1.0)
        phase -= 1.0;
}

/**
    The phase after n steps of advancePhase, without taking them one by one where the result
    is known. Within one binade [2^e, 2^(e+1)) of the phase (below 1, so nothing wraps) every
    step rounds phase + increment to the same grid of u = 2^(e-52), and the phase is on that
    grid, so each step adds the same amount, delta (the increment rounded to the grid), unless
    the increment lies exactly halfway between two grid points, where the rounding goes by
    the parity of the phase. So the steps that stay inside the binade add k x delta at once,
    exactly: k x delta and the sum are multiples of u below 2^(e+1). The steps that cross into
    the next binade, or wrap, are taken one by one.
*/
double phaseAfter (double phase, double increment, int n) noexcept
{
    const bool gridSteps = increment > 0.0 && increment < 1.0;
    while (n > 0)
    {
        if (gridSteps && phase >= 0x1p-60 && phase < 1.0)
        {
            // The binade's top 2^(e+1): the phase's exponent field, one higher.
            const uint64_t exponentField = bitsOf (phase) & 0x7ff0000000000000u;
            const double top = doubleWithBits (exponentField + (uint64_t (1) << 52));

            const double next = phase + increment;
            const double delta = next - phase; // exact while next stays in the binade
            const double halfGrid = top * 0x1p-54;
            if (next < top && std::abs (increment - delta) != halfGrid)
            {
                // Every step k of those taken starts below top - increment - 2 x delta (with
                // a margin for the rounding of this estimate), so it rounds on the same grid.
                int k = n;
                if (delta > 0.0)
                {
                    const double room = ((top - phase) - increment) / delta - 2.0;
                    k = room < static_cast<double> (n) ? static_cast<int> (std::max (0.0, room)) : n;
                }

                if (k > 0)
                {
                    phase += static_cast<double> (k) * delta;
                    n -= k;
                    continue;
                }
            }
        }

        advancePhase (phase, increment);
        --n;
    }
    return phase;
}

/** The smallest power of two that is at least n. */
int32_t powerOfTwoAtLeast (int32_t n) noexcept
{
    int32_t p = 1;
    while (p < n)
        p *= 2;
    return p;
}

int32_t ringSizeFor (int32_t bufferLength, int reach) noexcept
{
    if (reach <= 0)
        return bufferLength;
    // A read reaches at most one sample beyond its distance, and the slot just written counts too.
    const auto ring = powerOfTwoAtLeast (reach + 2);
    return ring < bufferLength ? ring : bufferLength;
}
} // namespace

ModulatedDelay::ModulatedDelay (int rate, int maxDelay, int reach)
    : sampleRate (rate),
      bufferLength (2 * std::max (1, maxDelay)),
      buffer (static_cast<size_t> (ringSizeFor (bufferLength, reach)), 0.0f),
      filter (rate),
      shaper (identityShaper),
      slots (SlotMap::of (static_cast<int32_t> (buffer.size()), bufferLength))
{
    const auto rateF = static_cast<float> (sampleRate);
    depth.setCoefficient (samplesInSinglePrecision (rateF, 0.05f));
    delay.setCoefficient (samplesInSinglePrecision (rateF, 0.035f));
    shape.setCoefficient (samplesInSinglePrecision (rateF, 0.25f));
    phaseOffset.setCoefficient (samplesInSinglePrecision (rateF, 0.03f));
    feedback.setCoefficient (samplesInSinglePrecision (rateF, 0.035f));
}

void ModulatedDelay::setDelay (int samples) noexcept
{
    if (samples >= 0 && samples < bufferLength)
        delay.setTarget (static_cast<float> (samples));
}

void ModulatedDelay::setRate (float hz) noexcept
{
    // The period in samples is formed in single precision, its reciprocal in double.
    const float period = static_cast<float> (sampleRate) / hz;
    phaseIncrement = 1.0 / static_cast<double> (period);
}

float ModulatedDelay::shapeValue (float offset, int k) const noexcept
{
    const float a = phasePlusOffset (phase, offset);
    return curveAt (triangleAt (a), k == 0 ? sineCurveAt (a) : 0.0f, k);
}

float ModulatedDelay::oscillatorValue (float o, float s) const noexcept
{
    return oscillatorAt (phase, o, ShapeBlend (s));
}

float ModulatedDelay::processSample (float x) noexcept
{
    // Feedback path (its amount stays 0, so it adds a zero, but it runs every sample).
    const float f = feedback.next() * lastOutput;
    const double h = filter.processHighpass (static_cast<double> (shaper (f)), 1600.0, 1.0);
    buffer[static_cast<size_t> (slotOf (writePos, writePos))] = static_cast<float> (h) + x;

    // Oscillator, from the phase before this sample's advance.
    const float o = phaseOffset.next();
    const float s = shape.next();
    const float lfo = oscillatorValue (o, s);
    advancePhase (phase, phaseIncrement);

    const float d = delay.next();
    const float p = depth.next();
    readOffset = readDistance (d, modulationOf (p, lfo), offsetIsModulationOnly);

    const float y = readInterpolated();
    advanceWritePosition();

    lastOutput = y;
    return y;
}

float ModulatedDelay::feedbackZero (float lastOut) noexcept
{
    // As the feedback path forms it: feedback (0) x lastOut is a zero with the output's sign, or
    // NaN after a non-finite output, which the highpass (at rest) turns into +0. Formed at run
    // time, not chosen between two constants: the compiler would fold -0 + x into x, which is
    // not what the sum gives for a subnormal x where subnormals are treated as zero.
    const float zero = 0.0f * lastOut;
    return zero == zero ? zero : 0.0f;
}

bool ModulatedDelay::oscillatorMatches (const ModulatedDelay& other, bool includingDelayAndDepth) const noexcept
{
    const bool oscillator = bitsOf (phase) == bitsOf (other.phase) && bitsOf (phaseIncrement) == bitsOf (other.phaseIncrement)
                            && sameState (phaseOffset, other.phaseOffset) && sameState (shape, other.shape);
    if (! includingDelayAndDepth)
        return oscillator;
    return oscillator && sameState (delay, other.delay) && sameState (depth, other.depth)
           && offsetIsModulationOnly == other.offsetIsModulationOnly;
}

void ModulatedDelay::renderOscillator (float* lfo, int n) noexcept
{
    renderOscillatorInline (lfo, n);
}

LARKSPIRE_INLINE void ModulatedDelay::renderOscillatorInline (float* lfo, int n) noexcept
{
    if (n <= 0)
        return;

    double ph = phase;
    const double increment = phaseIncrement;

    if (phaseOffset.isAtRest() && shape.isAtRest())
    {
        const float o = phaseOffset.nextAtRest();
        const ShapeBlend blend (shape.nextAtRest());

        // The sine curve alone: the phases first, one after another (each depends on the
        // last), then the sines over the block in a loop that vectorises (the operations of
        // sineCurveAt, so the same values).
        if (blend.k == 0 && blend.frac == 0.0f)
        {
            for (int i = 0; i < n; ++i)
            {
                lfo[i] = sineArgument (phasePlusOffset (ph, o));
                advancePhase (ph, increment);
            }
            portableSinBlock (lfo, lfo, n);
            for (int i = 0; i < n; ++i)
                lfo[i] = sineCurveOf (lfo[i]);
            phase = ph;
            return;
        }

        if (! usesSine (blend))
        {
            for (int i = 0; i < n; ++i)
            {
                lfo[i] = oscillatorAt (ph, o, blend);
                advancePhase (ph, increment);
            }
            phase = ph;
            return;
        }
    }

    // The sine curve blended with another, or a gliding offset or shape: a piece at a time,
    // the phases, offsets and shapes first, then the piece's sines, then the curves.
    constexpr size_t pieceSize = 64;
    std::array<float, pieceSize> phases, shapes, sines;
    for (int done = 0; done < n; done += static_cast<int> (pieceSize))
    {
        const auto piece = std::min (static_cast<size_t> (n - done), pieceSize);
        for (size_t i = 0; i < piece; ++i)
        {
            const float o = phaseOffset.next();
            shapes[i] = shape.next();
            phases[i] = phasePlusOffset (ph, o);
            sines[i] = sineArgument (phases[i]);
            advancePhase (ph, increment);
        }
        portableSinBlock (sines.data(), sines.data(), static_cast<int> (piece));
        for (size_t i = 0; i < piece; ++i)
            lfo[static_cast<size_t> (done) + i] = oscillatorFrom (phases[i], sineCurveOf (sines[i]), ShapeBlend (shapes[i]));
    }

    phase = ph;
}

void ModulatedDelay::renderReadOffsets (float* offsets, int n) noexcept
{
    if (n <= 0)
        return;

    renderOscillatorInline (offsets, n);

    if (offsetIsModulationOnly)
        OnePoleSmoother::forEachNext (delay, depth, n, [offsets] (int i, float d, float p)
                                      { offsets[i] = readDistance (d, modulationOf (p, offsets[i]), true); });
    else
        OnePoleSmoother::forEachNext (delay, depth, n, [offsets] (int i, float d, float p)
                                      { offsets[i] = readDistance (d, modulationOf (p, offsets[i]), false); });

    readOffset = offsets[n - 1];
}

void ModulatedDelay::writeAndReadOneByOne (const float* input, const float* offsets, float* output, int n) noexcept
{
    float* data = buffer.data();
    for (int i = 0; i < n; ++i)
    {
        // (A NaN is stored as it came; adding the zero would differ only for a signalling NaN,
        // which no arithmetic produces.)
        data[slotOf (writePos, writePos)] = writtenWithInertFeedback (input[i], lastOutput);
        output[i] = lastOutput = readAt (writePos, offsets[i]);
        advanceWritePosition();
    }
}

void ModulatedDelay::runUnheard (const float* input, int n, bool zeroCanChangeInput) noexcept
{
    jassert (feedbackIsInert());
    if (n <= 0)
        return;

    feedback.nextAtRest();

    if (phaseOffset.isAtRest() && shape.isAtRest() && delay.isAtRest() && depth.isAtRest() && ! zeroCanChangeInput)
    {
        // Only the last sample is read: the phase steps there one add at a time, as processSample's.
        const double lastPhase = phaseAfter (phase, phaseIncrement, n - 1);
        const float lfo = oscillatorAt (lastPhase, phaseOffset.nextAtRest(), ShapeBlend (shape.nextAtRest()));
        const float p = depth.nextAtRest();
        readOffset = readDistance (delay.nextAtRest(), modulationOf (p, lfo), offsetIsModulationOnly);
        phase = lastPhase;
        advancePhase (phase, phaseIncrement);
        writeUnheard (input, n);
        return;
    }

    runUnheardOneByOne (input, n);
}

void ModulatedDelay::runUnheardOneByOne (const float* input, int n) noexcept
{
    // Sample by sample, as processSample, reading only where an output is needed.
    float last = lastOutput;
    for (int i = 0; i < n; ++i)
    {
        const float x = input[i];
        buffer[static_cast<size_t> (slotOf (writePos, writePos))] = writtenWithInertFeedback (x, last);

        const float o = phaseOffset.next();
        const float s = shape.next();
        const double phaseNow = phase;
        advancePhase (phase, phaseIncrement);
        const float d = delay.next();
        const float p = depth.next();

        if (i + 1 == n || zeroCanChangeBits (input[i + 1]) != 0)
        {
            readOffset = readDistance (d, modulationOf (p, oscillatorAt (phaseNow, o, ShapeBlend (s))), offsetIsModulationOnly);
            last = readInterpolated();
        }
        advanceWritePosition();
    }
    lastOutput = last;
}

void ModulatedDelay::followUnheard (const ModulatedDelay& leader, const float* input, int n) noexcept
{
    jassert (feedbackIsInert());
    if (n <= 0)
        return;

    feedback.nextAtRest();
    copyOscillatorFrom (leader, true);
    writeUnheard (input, n);
}

LARKSPIRE_INLINE void ModulatedDelay::writeUnheard (const float* input, int n) noexcept
{
    jassert (n > 0);

    for (int done = 0; done < n;)
    {
        // A run of writes ends where the write position wraps, and holds no more than the memory.
        const int piece = std::min ({ n - done, bufferLength - writePos, ringSize() });
        writeRun (input + done, piece);
        done += piece;
        if (done < n)
        {
            advanceWritePosition (piece);
            continue;
        }

        // The last sample was read at its own write position, before the position moved on.
        if (piece > 1)
            advanceWritePosition (piece - 1);
        lastOutput = readInterpolated();
        advanceWritePosition();
    }
}

namespace
{
/** ModulatedDelay::writeAndReadPiece, the kernel compiled for each vector unit (VectorUnits.h). */
LARKSPIRE_INLINE bool writeAndReadPieceOn (ModulatedDelay& line, const float* input, const float* offsets, float* output, int n) noexcept
{
    float* data = line.buffer.data();
    const int32_t length = line.bufferLength;
    const auto reachLimit = static_cast<float> (length - n - 2);
    const int32_t w0 = line.writePos;

    uint32_t refused = 0, belowOne = 0;
    for (int i = 0; i < n; ++i)
    {
        refused |= ModulatedDelay::zeroCanChangeBits (input[i]) | ((offsets[i] >= 0.0f) & (offsets[i] <= reachLimit) ? 0u : 1u);
        belowOne |= offsets[i] < 1.0f ? 1u : 0u;
    }
    if (refused != 0)
        return false;

    // Writes first, then every read. Only a distance below one sample can put a read's second
    // slot on a slot written later in the piece (the one after its own write position), so
    // only then are the samples the writes replace kept aside, for those reads.
    std::array<float, ModulatedDelay::maxPiece> replaced;
    const int firstPart = std::min (n, length - w0);
    if (belowOne != 0)
    {
        std::copy (data + w0, data + w0 + firstPart, replaced.data());
        std::copy (data, data + (n - firstPart), replaced.data() + firstPart);
    }
    std::copy (input, input + firstPart, data + w0);
    if (firstPart < n)
        std::copy (input + firstPart, input + n, data);

    std::array<float, ModulatedDelay::maxPiece> fraction;
    std::array<int32_t, ModulatedDelay::maxPiece> slot0, slot1;
    for (int i = 0; i < n; ++i)
    {
        const auto k = static_cast<size_t> (i);
        const auto p = slotsAt (wrappedPositionBehind (positionAfter (w0, i, length), offsets[i], length), length);
        fraction[k] = p.frac;
        slot0[k] = p.i0;
        slot1[k] = p.i1;
    }

    for (int i = 0; i < n; ++i)
    {
        const auto k = static_cast<size_t> (i);
        output[i] = interpolate (data[slot0[k]], data[slot1[k]], fraction[k]);
    }

    if (belowOne != 0)
    {
        for (int i = 0; i + 1 < n; ++i)
        {
            const auto k = static_cast<size_t> (i);
            if (slot1[k] == positionAfter (w0, i + 1, length))
                output[i] = interpolate (data[slot0[k]], replaced[k + 1], fraction[k]);
        }
    }

    line.lastOutput = output[n - 1];
    line.advanceWritePosition (n);
    return true;
}
} // namespace

bool ModulatedDelay::writeAndReadPiece (const float* input, const float* offsets, float* output, int n) noexcept
{
    jassert (n <= maxPiece);
    return VectorUnits::run<writeAndReadPieceOn> (*this, input, offsets, output, n);
}
