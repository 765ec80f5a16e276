#pragma once

#include "engine/InterpolatedRead.h"
#include "engine/OnePoleSmoother.h"
#include "engine/StateVariableFilter.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

/** The default feedback shaper: returns its argument. */
float identityShaper (float x) noexcept;

/**
    The function object that shapes a ModulatedDelay's feedback sample: any callable from
    float to float, set by assignment. It tells whether it is identityShaper itself, decided
    when it is set, so that the line's block paths know at no cost whether its feedback path
    can add more than a signed zero. Set on the thread that sets the line up, or between blocks.
*/
class FeedbackShaper
{
public:
    FeedbackShaper (float (*f) (float) noexcept) : function (f), identity (f == &identityShaper) {}

    /** Takes any callable from float to float (a function pointer, a lambda, a std::function). */
    template <typename F, typename = std::enable_if_t<! std::is_same_v<std::decay_t<F>, FeedbackShaper>>>
    FeedbackShaper& operator= (F&& f)
    {
        function = std::forward<F> (f);
        const auto* pointer = function.template target<float (*) (float) noexcept>();
        identity = pointer != nullptr && *pointer == &identityShaper;
        return *this;
    }

    float operator() (float x) const { return function (x); }

    /** True while the shaper is identityShaper itself (not merely a function giving the same values). */
    bool isIdentity() const noexcept { return identity; }

private:
    std::function<float (float)> function;
    bool identity;
};

/**
    A fractional delay line whose read point is swept by a low-frequency oscillator.

    The oscillator has four curves (0: sine, 1: squared triangle, 2: triangle,
    3: inverted squared triangle); a fractional shape position blends the two
    neighbouring curves. Each chorus voice and each reverb line is one of these.

    The read position is worked out in the line's logical buffer of bufferLength samples
    (its float rounding depends on that length). A line whose reads never reach further
    back than a given distance (the reverb's lines) keeps only a ring of the next power of
    two above that reach in memory; the logical positions are mapped onto it, so both give
    the same samples.

    processSample runs the whole line one sample at a time. Owners that run many samples
    at once use the block operations below instead: renderReadOffsets (or renderOscillator)
    for the oscillator, then writeAndRead for the delay memory, which give the same values
    while the feedback path is inert (feedbackIsInert), as it always is in this engine.

    The buffer is allocated in the constructor only. The owner configures the line
    right after construction (on the thread running prepareToPlay); afterwards only
    the audio thread calls it. The smoother fields are public so that owners can set
    their time constants.
*/
class ModulatedDelay
{
public:
    /**
        Builds a silent line for sampleRate (Hz, > 0) whose logical buffer holds 2 x maxDelay
        samples (maxDelay >= 1). reach > 0 promises that no read goes further back than reach
        samples (delay and depth stay where they keep the read distance within it); the memory
        then holds a ring of the next power of two above reach + 2 samples, when that is smaller.
    */
    ModulatedDelay (int sampleRate, int maxDelay, int reach = 0);

    /** Sets the base delay target in whole samples; accepted only for 0 <= samples < bufferLength. */
    void setDelay (int samples) noexcept;

    /** Sets the modulation depth target, a fraction of the delay from 0 to 1. */
    void setDepth (float fraction) noexcept { depth.setTarget (fraction); }

    /** Sets the oscillator rate in Hz (> 0); takes effect at the next sample without smoothing. */
    void setRate (float hz) noexcept;

    /** Sets the phase offset target in cycles. */
    void setPhaseOffset (float cycles) noexcept { phaseOffset.setTarget (cycles); }

    /** Sets the shape position target, 0 to 3. */
    void setShape (float position) noexcept { shape.setTarget (position); }

    /** One sample in, one sample out. Audio thread. */
    float processSample (float x) noexcept;

    /** The value readOffset samples behind the write position. Audio thread. */
    float readInterpolated() const noexcept { return readAt (writePos, readOffset); }

    /** Oscillator curve k (0 to 3, otherwise 0) at phase + offset cycles, in the range 0 to 1. */
    float shapeValue (float offset, int k) const noexcept;

    //==============================================================================
    // Block operations (audio thread, no allocation).

    /** True while the feedback path adds nothing but a signed zero: amount 0, identity shaper, filter at rest. */
    bool feedbackIsInert() const noexcept
    {
        return bitsOf (feedback.current) == 0 && bitsOf (feedback.target) == 0 && bitsOf (filter.s1) == 0
               && bitsOf (filter.s2) == 0 && shaper.isIdentity();
    }

    /**
        True when the oscillator (phase, rate, phase offset and shape smoothers) holds exactly the
        same state as other's; with includingDelayAndDepth, the delay and depth smoothers and the
        way the read distance is formed too, so both lines would read at the same distances.
    */
    bool oscillatorMatches (const ModulatedDelay& other, bool includingDelayAndDepth) const noexcept;

    /**
        Takes over other's oscillator state; with includingDelayAndDepth also its delay and depth
        smoothers and read offset. Inline: the chorus's following lines take it at every block.
    */
    void copyOscillatorFrom (const ModulatedDelay& other, bool includingDelayAndDepth) noexcept
    {
        phase = other.phase;
        phaseOffset = other.phaseOffset;
        shape = other.shape;
        if (includingDelayAndDepth)
        {
            delay = other.delay;
            depth = other.depth;
            readOffset = other.readOffset;
        }
    }

    /** Runs the oscillator for n samples as processSample would, writing its value for each sample to lfo. */
    void renderOscillator (float* lfo, int n) noexcept;

    /**
        Runs the oscillator, the delay and the depth for n samples as processSample would, writing
        each sample's read offset to offsets (readOffset ends on the last of them).
    */
    void renderReadOffsets (float* offsets, int n) noexcept;

    /**
        The delay memory part of processSample for n samples: writes each input sample, reads
        offsets[i] behind it and advances. Only while feedbackIsInert(); the oscillator part
        must come from renderReadOffsets. input and output may be the same array. Inline: the
        chorus runs every heard voice's line through here at every block.
    */
    LARKSPIRE_INLINE void writeAndRead (const float* input, const float* offsets, float* output, int n) noexcept
    {
        jassert (feedbackIsInert());
        if (n <= 0)
            return;

        // The inert feedback path: its smoother stays at rest and the highpass at zero; what it
        // adds to each written sample is a zero whose sign follows the last output.
        feedback.nextAtRest();

        if (ringSize() < bufferLength)
        {
            writeAndReadOneByOne (input, offsets, output, n);
            return;
        }

        // The whole logical buffer in memory: slots are logical positions. A piece that holds a
        // sample the feedback path's zero can change (its sign depends on the previous output),
        // or a distance outside [0, length - piece - 2], runs sample by sample.
        for (int done = 0; done < n;)
        {
            const int piece = std::min (n - done, maxPiece);
            if (! writeAndReadPiece (input + done, offsets + done, output + done, piece))
                writeAndReadOneByOne (input + done, offsets + done, output + done, piece);
            done += piece;
        }
    }

    //==============================================================================
    // A line nobody hears (a chorus voice switched off): it moves on as processSample
    // would, so that it comes back exactly as if it had run all along, but evaluates the
    // oscillator and reads the memory only where its own state needs an output.

    /**
        True when every read distance from now on is sure to be finite, whatever the number of
        samples: phase, rate and phase offset keep the oscillator within a few cycles of 0, and
        shape, delay and depth stay moderate (all as the parameters set them). A read at such a
        distance gives a non-finite value only from a non-finite or huge sample in the memory.
    */
    bool readDistancesStayFinite() const noexcept
    {
        // For an increment in [0, 1] the phase stays in [0, 2] (a step that reaches 1 takes 1
        // off), so with a phase offset within 2 cycles every curve is taken within a few cycles
        // of 0, where each lies between 0 and 1. A shape position within 2^20 splits exactly into
        // a curve and a blend fraction below 1 in size, so the blend stays within 3; with delay
        // and depth within 2^20 too, the distance stays far inside the float range. A glide never
        // leaves the span between its value and its target, so checking both covers every step.
        auto within = [] (const OnePoleSmoother& s, float limit)
        { return std::abs (s.current) <= limit && std::abs (s.target) <= limit; };
        constexpr float moderate = 1048576.0f;

        return phase >= 0.0 && phase <= 2.0 && phaseIncrement >= 0.0 && phaseIncrement <= 1.0
               && within (phaseOffset, 2.0f) && within (shape, moderate) && within (delay, moderate)
               && within (depth, moderate);
    }

    /**
        processSample for n input samples whose outputs are dropped: the oscillator, its
        smoothers and the write position move on, the input is written, and readOffset and
        lastOutput end as processSample leaves them. Only the last sample, and a sample
        followed by an input the feedback path's zero can change (a -0 or a subnormal, see
        zeroCanChangeBits: what is written then follows that output's sign), are read.
        zeroCanChangeInput tells whether any input sample is such a one (worked out once by a
        caller that runs several lines on the same input). Only while feedbackIsInert().
    */
    void runUnheard (const float* input, int n, bool zeroCanChangeInput) noexcept;

    /**
        runUnheard for a line in the same state as leader (oscillatorMatches including delay and
        depth) before leader ran these n samples: takes over leader's oscillator, delay and
        depth, then writes the input. Only for input that holds no sample the feedback path's
        zero can change (zeroCanChangeBits), whose written value would need this line's own
        outputs. Only while feedbackIsInert().
    */
    void followUnheard (const ModulatedDelay& leader, const float* input, int n) noexcept;

    /** The interpolated value at `distance` behind the logical position w of the current pass. */
    float readAt (int32_t w, float distance) const noexcept
    {
        const auto p = interpolatedPosition (bufferLength, w, distance);
        const float* data = buffer.data();
        return interpolate (data[slotOf (p.i0, w)], data[slotOf (p.i1, w)], p.frac);
    }

    /**
        Writes x[0 .. n - 1] at the logical positions writePos .. writePos + n - 1 (which must not
        pass bufferLength, and n no more than ringSize()) as they are, without reading or moving
        the write position.
    */
    void writeRun (const float* x, int n) noexcept
    {
        jassert (n >= 0 && writePos + n <= bufferLength && n <= ringSize());
        // The run's slots follow each other but for the ring's own end.
        const int32_t start = slotOf (writePos, writePos);
        const int firstPart = std::min (n, ringSize() - start);
        std::copy (x, x + firstPart, buffer.data() + start);
        if (firstPart < n)
            std::copy (x + firstPart, x + n, buffer.data());
    }

    /**
        Moves the write position on by n (0 to bufferLength), wrapping once at bufferLength,
        where the slot map starts its next pass. Every move of the write position goes through here.
    */
    LARKSPIRE_INLINE void advanceWritePosition (int n = 1) noexcept
    {
        const bool wraps = writePos + n >= bufferLength;
        writePos = positionAfter (writePos, n, bufferLength);
        if (wraps)
            slots.startNextPass();
    }

    /** How the logical positions map onto the memory slots now; a copy, for block loops. */
    SlotMap slotMap() const noexcept { return slots; }

    /** The memory slot that holds logical position `logical` as seen from the logical write position w. */
    int32_t slotOf (int32_t logical, int32_t w) const noexcept { return slots.slotOf (logical, w); }

    /** The number of memory slots: bufferLength, or the ring's size. */
    int32_t ringSize() const noexcept { return static_cast<int32_t> (buffer.size()); }

    /** The zero that the inert feedback path adds to the next written sample: -0 after a finite negative (or -0) output. */
    static float feedbackZero (float lastOut) noexcept;

    /**
        Nonzero exactly for the samples that adding a signed zero (the inert feedback path's, or a
        shut voice's) can change: a -0 (the zero decides its sign), and a subnormal (which a
        processor set to treat subnormals as zero, as the block routine sets it, turns into that
        zero). Every other sample comes out unchanged. Bits rather than a bool, so that loops
        over samples can OR them.
    */
    LARKSPIRE_INLINE static uint32_t zeroCanChangeBits (float x) noexcept
    {
        const auto bits = bitsOf (x);
        return (bits & 0x7f800000u) == 0 ? bits : 0u;
    }

    /** The first product of the read distance: depth p times the oscillator value lfo. */
    LARKSPIRE_INLINE static float modulationOf (float p, float lfo) noexcept { return p * lfo; }

    /**
        The read distance at base delay d for modulation m (modulationOf): d x m with
        offsetIsModulationOnly, else d less that. Every read distance in the engine is formed here.
    */
    LARKSPIRE_INLINE static float readDistance (float d, float m, bool modulationOnly) noexcept
    {
        const float dm = d * m;
        return modulationOnly ? dm : d - dm;
    }

    /** The sample processSample writes for input x after the output lastOut, while feedbackIsInert(). */
    static float writtenWithInertFeedback (float x, float lastOut) noexcept
    {
        return zeroCanChangeBits (x) != 0 ? feedbackZero (lastOut) + x : x;
    }

    //==============================================================================
    // A line that its owner runs in runs of samples of its own (the reverb's chunks, whose
    // lines share one oscillator): the owner renders the oscillator of one line
    // (renderOscillator), reads the memory and writes the run (writeRun) itself, then moves
    // each line on with endRun, so that every line ends as processSample would leave it.
    // Only while feedbackIsInert() and the delay and depth are at rest.

    /**
        Ends a run of n samples (1 to bufferLength - writePos) that the owner has written with
        writeRun: the feedback, delay and depth smoothers take their n steps at rest, readOffset
        becomes the read distance at lastLfo (the oscillator's value for the run's last
        sample), lastOutput the value read there from the last sample's write position, and the
        write position moves on by n. The oscillator itself ends as oscillatorSource's, which
        has already run these n samples (the line itself, or another line that held the same
        oscillator state before the run). Inline: the owner ends every line of every run
        through here.
    */
    LARKSPIRE_INLINE void endRun (int n, float lastLfo, const ModulatedDelay& oscillatorSource) noexcept
    {
        jassert (delay.isAtRest() && depth.isAtRest() && feedback.isAtRest());
        jassert (n >= 1 && writePos + n <= bufferLength);

        feedback.nextAtRest();
        const float d = delay.nextAtRest();
        readOffset = readDistance (d, modulationOf (depth.nextAtRest(), lastLfo), offsetIsModulationOnly);

        // readAt; where the distance lies in [1, w] (the usual case) the position needs no wrap
        // and both slots lie in the current pass, at or before w: the same slots, found directly.
        const int32_t w = writePos + n - 1;
        if (readOffset >= 1.0f && readOffset <= static_cast<float> (w))
        {
            const auto p = slotsAt (positionBehind (w, readOffset));
            const float* data = buffer.data();
            lastOutput = interpolate (data[slots.slotInPass (p.i0)], data[slots.slotInPass (p.i1)], p.frac);
        }
        else
        {
            lastOutput = readAt (w, readOffset);
        }

        advanceWritePosition (n);
        if (&oscillatorSource != this)
        {
            phase = oscillatorSource.phase;
            phaseOffset = oscillatorSource.phaseOffset;
            shape = oscillatorSource.shape;
        }
    }

    const int32_t sampleRate;
    OnePoleSmoother depth;       ///< modulation depth, fraction of the delay, 50 ms
    OnePoleSmoother delay;       ///< base delay in samples, 35 ms
    const int32_t bufferLength;  ///< 2 x maxDelay: the logical length the read position wraps at
    std::vector<float> buffer;   ///< the samples: bufferLength of them, or the ring of a line with a short reach
    OnePoleSmoother shape;       ///< shape position 0 to 3, 250 ms
    double phase = 0.0;          ///< oscillator phase in cycles, [0, 1)
    OnePoleSmoother phaseOffset; ///< phase offset in cycles, 30 ms
    double phaseIncrement = 0.0; ///< cycles per sample
    bool offsetIsModulationOnly = true;
    int32_t writePos = 0;     ///< logical index of the next write, 0 to bufferLength - 1
    OnePoleSmoother feedback; ///< feedback amount, 35 ms; never given a target other than 0
    float lastOutput = 0.0f;
    float readOffset = 0.0f; ///< distance behind writePos read by readInterpolated
    StateVariableFilter filter;
    FeedbackShaper shaper;

    /** The most samples writeAndRead handles in one piece on a line holding its whole logical buffer. */
    static constexpr int maxPiece = 128;

private:
    SlotMap slots; ///< where the logical positions lie in buffer

    /** writeAndRead on a line that holds its whole logical buffer, for n <= maxPiece samples; false (and nothing done) where it cannot. */
    bool writeAndReadPiece (const float* input, const float* offsets, float* output, int n) noexcept;

    /** writeAndRead one sample at a time, for any line and any samples. */
    void writeAndReadOneByOne (const float* input, const float* offsets, float* output, int n) noexcept;

    /** renderOscillator, inlined into renderReadOffsets (every heard chorus voice renders its oscillator there at every block). */
    inline void renderOscillatorInline (float* lfo, int n) noexcept;

    /** runUnheard sample by sample, for smoothers on a glide or input the feedback path's zero can change (out of line, so the usual case stays lean). */
    void runUnheardOneByOne (const float* input, int n) noexcept;

    /** Writes n input samples that the feedback path's zero cannot change (each is stored as it came), the last one's read leaving lastOutput. */
    inline void writeUnheard (const float* input, int n) noexcept;

    /** The oscillator's value at the current phase for offset o and shape position s (one or two curves). */
    float oscillatorValue (float o, float s) const noexcept;

    JUCE_DECLARE_NON_COPYABLE (ModulatedDelay)
};
