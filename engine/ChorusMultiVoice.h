#pragma once

#include "engine/FloatBits.h"
#include "engine/ModulatedDelay.h"
#include "engine/OnePoleSmoother.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

/**
    The chorus stage: per channel a fixed number of modulated delay voices, summed
    through per-voice on/off gains, scaled by 1 / activeVoices and written over the
    channel (wet only).

    Built in prepareToPlay (the only place it allocates). Afterwards the audio thread
    calls the setters, writes `activeVoices` and the targets of `voiceGains`
    directly, and calls process(). Voice v has the same settings on every channel.
    The lines are set through the setters and moved by process() alone: a setter given
    the value of its last call leaves the lines as they are (they hold it already), and a
    line found in the state of its voice's line on channel 0 is taken to stay in it.

    A voice whose gate has closed (at rest at 0) is not heard, but its lines keep moving
    so that it comes back as if it had never stopped: process() runs them without their
    reads (ModulatedDelay::runUnheard) wherever that leaves every output bit as the full
    run would give it. The lines' memory is written only by process().
*/
class ChorusMultiVoice
{
public:
    /** numChannels >= 1, blockSize = the largest block process() will see, sampleRate in Hz, numVoices >= 1. */
    ChorusMultiVoice (uint32_t numChannels, uint32_t blockSize, float sampleRate, uint32_t numVoices);

    /** Base delay of a voice in seconds on every channel; ignored when it does not fit the voice's buffer. */
    void setVoiceDelay (uint32_t voice, float seconds) noexcept;

    // The block routine sends the next four at every block: a value that has not changed since
    // the setter's last call costs a comparison, inline; the lines take a new one out of line.

    /** Modulation depth of a voice in percent of its delay (0 to 100). */
    void setVoiceDepth (uint32_t voice, float percent) noexcept
    {
        if (isNewSetting (voice, Setting::depth, percent))
            applyVoiceDepth (voice, percent);
    }

    /** Oscillator rate of a voice in Hz. */
    void setVoiceRate (uint32_t voice, float hz) noexcept
    {
        if (isNewSetting (voice, Setting::rate, hz))
            applyVoiceRate (voice, hz);
    }

    /** Oscillator phase offset of a voice in degrees. */
    void setVoicePhase (uint32_t voice, float degrees) noexcept
    {
        if (isNewSetting (voice, Setting::phase, degrees))
            applyVoicePhase (voice, degrees);
    }

    /** Oscillator shape position of a voice, 0 to 3. */
    void setVoiceShape (uint32_t voice, float position) noexcept
    {
        if (isNewSetting (voice, Setting::shape, position))
            applyVoiceShape (voice, position);
    }

    /** Runs the chorus in place on channels 0 .. numChannels - 1; numSamples <= blockSize. Audio thread. */
    void process (float** channels, uint32_t numSamples, uint32_t numChannels) noexcept;

    std::vector<std::vector<std::shared_ptr<ModulatedDelay>>> voices; ///< [channel][voice]
    uint32_t activeVoices;                                            ///< voices heard, at least 1
    std::vector<float> scratch;                                       ///< one channel's voice sum
    std::vector<std::vector<OnePoleSmoother>> voiceGains;             ///< [channel][voice] on/off gates, 5 ms
    std::vector<OnePoleSmoother> channelGains;                        ///< [channel] 1 / activeVoices, 10 ms

private:
    struct ChannelBlock;

    /** Which lines follow their voice's line on channel 0, decided before any line moves. */
    inline void decide (uint32_t numChannels) noexcept;

    /** Runs channel c's voices over the block into scratch. */
    inline void runVoices (uint32_t c, const float* input, int count) noexcept;

    /** A voice whose line's feedback path is not inert: processSample on every sample. */
    void runWithFeedback (ChannelBlock& block, size_t v) noexcept;

    /** Whether voice v's line skips its reads for the block (see ChorusMultiVoice.cpp); keeps its cleanWrites up to date. */
    inline bool skipsReads (ChannelBlock& block, size_t v) noexcept;

    /** A shut voice: its line moves on without its reads, and the sum stays as it is. */
    inline void runShut (ChannelBlock& block, size_t v) noexcept;

    /**
        A heard voice (or one on its way in or out): its line's read distances, writes and reads,
        added through its gate. On a watched channel the add also finds whether the sum takes a zero.
    */
    template <bool watched>
    inline void runHeard (ChannelBlock& block, size_t v) noexcept;

    // Work areas of process(), sized at construction. Voice v's line on channel 0 writes its
    // read distances to voiceOffsets[v], which the same voice's line on the other channels
    // reuses while it follows that line (decide).
    std::vector<float> voiceOffsets;      ///< [voice][sample]
    std::vector<float> ownOffsets;        ///< read distances of a line that does not share them
    std::vector<float> lineOutput;        ///< one line's output for the block
    std::vector<uint8_t> followsLeader;   ///< [channel][voice]: in the state of channel 0's line of the voice (decide)
    std::vector<uint8_t> offsetsRendered; ///< [voice]: channel 0's line rendered its read distances in this block

    // [channel][voice]: how many samples each line has written since the last one whose read
    // could come out non-finite (at most the line's buffer length, when none is left in it).
    std::vector<int32_t> cleanWrites;

    uint64_t linesRunUnheard = 0; ///< blocks run by lines without their reads, since construction

    /** The settings the setters of rate, depth, phase and shape last gave each voice. */
    enum class Setting
    {
        rate,
        depth,
        phase,
        shape
    };
    struct SettingSent
    {
        float value = 0.0f;
        bool known = false;
    };
    std::vector<std::array<SettingSent, 4>> settingsSent; ///< [voice][Setting]

    /** True (and noted) when value differs from what the setter last gave the voice, so the lines need it. */
    bool isNewSetting (uint32_t voice, Setting which, float value) noexcept
    {
        auto& sent = settingsSent[voice][static_cast<size_t> (which)];
        if (sent.known && bitsOf (sent.value) == bitsOf (value))
            return false;
        sent = { value, true };
        forgetFiniteDistances (voice);
        return true;
    }

    void applyVoiceDepth (uint32_t voice, float percent) noexcept;
    void applyVoiceRate (uint32_t voice, float hz) noexcept;
    void applyVoicePhase (uint32_t voice, float degrees) noexcept;
    void applyVoiceShape (uint32_t voice, float position) noexcept;

    /** [channel][voice]: the line's read distances are known to stay finite (readDistancesStayFinite) until its voice's next new setting. */
    std::vector<uint8_t> distancesStayFinite;

    /** The voice's lines are to be asked readDistancesStayFinite again. */
    void forgetFiniteDistances (uint32_t voice) noexcept;

    /** Every line of channels 1 and on follows its voice's line on channel 0 (decide). */
    bool allLinesFollow = false;

    friend struct ProcessorTestAccess; // engine tests: see that the lines of shut voices skip their reads

    JUCE_DECLARE_NON_COPYABLE (ChorusMultiVoice)
};
