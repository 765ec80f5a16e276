// The block routine through CVIAudioProcessor: gains, Mind mapping, bypass, requests, layouts, long blocks.
#include "PreparedProcessor.h"
#include "ProcessorTestAccess.h"
#include "ReverbTestAccess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace
{
using Channels = std::vector<std::vector<float>>;

/** A prepared processor and a way to push blocks through it. */
struct Rig
{
    // Prepares the processor in the constructor, so every Rig is ready to process; mono selects
    // the one-channel layout, which MonoOutputEqualsStereoLeftForEqualInputs checks through
    // channels().
    explicit Rig (double rate = 48000.0, int blockSize = 512, bool mono = false) { prepareProcessor (*processor, rate, blockSize, mono); }

    int channels() const { return processor->getTotalNumOutputChannels(); }

    /** Processes one host block in place; returns the output. */
    Channels process (Channels data, bool bypassed = false)
    {
        // The buffer wraps these pointers instead of copying, so the processor writes straight
        // into the vectors of data, the by-value copy; returning data hands back the output while
        // the caller's input stays untouched. Data must hold at least one channel, and every
        // channel must be as long as data[0].
        std::vector<float*> pointers;
        for (auto& ch : data)
            pointers.push_back (ch.data());
        juce::AudioBuffer<float> buffer (pointers.data(), static_cast<int> (pointers.size()), static_cast<int> (data[0].size()));
        juce::MidiBuffer midi;
        if (bypassed)
            processor->processBlockBypassed (buffer, midi);
        else
            processor->processBlock (buffer, midi);
        return data;
    }

    // One vector per output channel, so a mono rig gives one and a stereo rig two.
    Channels constant (size_t n, float value) const { return Channels (static_cast<size_t> (channels()), std::vector<float> (n, value)); }

    Channels noise (size_t n, unsigned seed) const
    {
        Channels out (static_cast<size_t> (channels()), std::vector<float> (n));
        // All channels draw in turn from one generator, so the same seed gives the same block on
        // every rig with the same channel count, which lets the tests feed two rigs identical
        // audio.
        std::mt19937 gen (seed);
        std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
        for (auto& ch : out)
            for (auto& x : ch)
                x = dist (gen);
        return out;
    }

    CVIAudioProcessor& operator*() { return *processor; }
    CVIAudioProcessor* operator->() { return processor.get(); }

    std::unique_ptr<CVIAudioProcessor> processor = std::make_unique<CVIAudioProcessor>();
};

void serveRequestsWithAnEmptyBlock (CVIAudioProcessor& p)
{
    // A two-channel block of zero samples carries no audio, yet the tests below rely on
    // processBlock taking pending reset and randomise requests from it.
    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    p.processBlock (empty, midi);
}

// Normalised values in getParameters() order, so two results compare parameter by parameter.
std::vector<float> allValues (CVIAudioProcessor& p)
{
    std::vector<float> values;
    for (auto* parameter : p.getParameters())
        values.push_back (parameter->getValue());
    return values;
}
} // namespace

TEST (BlockRoutine, DefaultDryAndWetGiveTargets056234And089125AndTheFirstBlockPlaysAtThem)
{
    Rig rig;
    const auto in = rig.noise (512, 1);
    rig.process (in);
    for (size_t c = 0; c < 2; ++c)
    {
        // Targets are 10^(dB/20): -5 dB gives 0.56234 and -1 dB gives 0.89125.
        EXPECT_NEAR (ProcessorTestAccess::dryGain (*rig, c).target, 0.56234f, 1e-5f) << "default Dry -5 dB";
        EXPECT_NEAR (ProcessorTestAccess::wetGain (*rig, c).target, 0.89125f, 1e-5f) << "default Wet -1 dB";
    }

    // Wet muted: the output is the dry path alone, at its target from the very first sample.
    Rig dryOnly;
    *dryOnly->wetParam = -18.0f;
    // With Wet at -18 dB, below the -17 dB floor tested next, each output sample must be the input
    // times the dry target; a glide from any other starting gain would already fail at sample 0.
    const auto out = dryOnly.process (in);
    for (size_t c = 0; c < 2; ++c)
        for (size_t i = 0; i < in[c].size(); ++i)
            ASSERT_NEAR (out[c][i], 0.56234f * in[c][i], 1e-6f) << "channel " << c << " sample " << i;
}

TEST (BlockRoutine, DryIsMutedAtMinus17dBWhileWetStillPlaysThere)
{
    struct Case
    {
        const char* name;
        float dry, wet, expected;
    };
    // Both floors sit at -17 dB but on opposite sides: Dry at -17 is silent while Wet at -17
    // plays. -16.99 dB gives 10^(-16.99/20) ≈ 0.141416 and -17 dB gives 0.14125. The other gain is
    // -18 dB in each case, so only one path is heard.
    const Case cases[] = {
        { "Dry at exactly -17 dB is muted", -17.0f, -18.0f, 0.0f },
        { "Dry at -16.99 dB plays", -16.99f, -18.0f, 0.141416f },
        { "Wet at exactly -17 dB plays at 0.14125", -18.0f, -17.0f, 0.14125f },
        { "Wet at -17.01 dB is silent", -18.0f, -17.01f, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Rig rig;
        *rig->dryParam = c.dry;
        *rig->wetParam = c.wet;
        // The boundary values must be stored exactly as given, or a rounding parameter range could
        // pass the edge cases by accident.
        ASSERT_EQ (rig->dryParam->get(), c.dry) << "parameter did not take the value";
        ASSERT_EQ (rig->wetParam->get(), c.wet) << "parameter did not take the value";

        // A constant input: once the chorus line has filled, the wet path carries exactly that constant.
        Channels out;
        // Eight blocks are 4096 samples; only the output of the last block is checked.
        for (int block = 0; block < 8; ++block)
            out = rig.process (rig.constant (512, 1.0f));

        for (size_t ch = 0; ch < out.size(); ++ch)
            for (size_t i = 0; i < out[ch].size(); ++i)
            {
                // Muted cases use exact equality, so even a tiny leak from the muted path fails.
                if (c.expected == 0.0f)
                    ASSERT_EQ (out[ch][i], 0.0f) << "channel " << ch << " sample " << i << " must be silent";
                else
                    ASSERT_NEAR (out[ch][i], c.expected, 2e-5f) << "channel " << ch << " sample " << i;
            }
    }
}

TEST (BlockRoutine, MindSetsReverbLevelAndDecay)
{
    struct Case
    {
        float mind, level, decayMs;
    };
    // The cases expect the reverb level to rise toward 1 as Mind nears 50 (25 gives 0.17783, which
    // is -15 dB) with the decay held at 666 ms; above 50 the level stays at 1 and the decay rises
    // linearly to 2123 ms at 100, so 75 gives 666 + 0.5 × 1457 = 1394.5 ms.
    const Case cases[] = { { 0.0f, 0.0f, 666.0f }, { 25.0f, 0.17783f, 666.0f }, { 49.99f, 0.99931f, 666.0f }, { 50.0f, 1.0f, 666.0f }, { 75.0f, 1.0f, 1394.5f }, { 100.0f, 1.0f, 2123.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mind);
        // One 64-sample block is enough for the processor to read Mind and set the reverb targets.
        Rig rig (48000.0, 64);
        *rig->mindParam = c.mind;
        rig.process (rig.noise (64, 3));

        // A feedback gain g applied once per pass of D samples falls by 60 dB, a factor of 10^-3,
        // after N = -3D / log10(g) samples; at 48 kHz N should be 48 samples per millisecond of
        // decay, within 1.5 samples.
        auto& verb = ProcessorTestAccess::reverb (*rig);
        // Targets are checked rather than current values, so the result does not depend on how far
        // a glide has run.
        EXPECT_NEAR (verb.wetLevel.target, c.level, 1e-5f) << "reverb output level";
        EXPECT_EQ (verb.dryLevel.target, 1.0f) << "the reverb passes its input at level 1";

        // The decay shows in the gain of the 269 ms line: N samples for -60 dB.
        const double n = -3.0 * ReverbTestAccess::delaySamples (verb, 12) / std::log10 (static_cast<double> (ReverbTestAccess::feedbackGain (verb, 12)));
        // (ms / 1000 is formed in single precision and truncated, so 2123 ms gives 101903 samples.)
        EXPECT_NEAR (n, 48.0 * c.decayMs, 1.5) << "decay time";
    }
}

TEST (BlockRoutine, FirstBlockAfterPrepareToPlayPlaysAtTheTargetGainsWithoutAFade)
{
    Rig rig;
    *rig->wetParam = -18.0f;
    rig.process (rig.noise (512, 1));

    *rig->dryParam = 0.0f;
    // Dry moves to 0 dB after a block has run at -5 dB; re-preparing must snap the gain to its new
    // target, so the output equals the input exactly from sample 0 instead of gliding up from
    // 0.56234. Wet stays at -18 dB, keeping the wet path silent.
    prepareProcessor (*rig, 48000.0, 512, false);
    const auto in = rig.noise (512, 2);
    const auto out = rig.process (in);
    for (size_t c = 0; c < 2; ++c)
        for (size_t i = 0; i < in[c].size(); ++i)
            ASSERT_EQ (out[c][i], in[c][i]) << "0 dB dry must be exact from sample " << i << " on";
}

TEST (BlockRoutine, BypassFadesTheWetPathToExactSilenceAndKeepsTheReverbTail)
{
    // Two instances get the same audio; one is bypassed for a while, the other never.
    Rig toggled (48000.0, 480), reference (48000.0, 480);
    // Both instances play only the wet path, at 0 dB, with Mind at 100 for the longest tail, so
    // the bypassed one's output is exactly zero only if its wet path is cut.
    for (auto* rig : { &toggled, &reference })
    {
        *(*rig)->dryParam = -18.0f;
        *(*rig)->wetParam = 0.0f;
        *(*rig)->mindParam = 100.0f;
    }

    const size_t block = 480;
    int blockIndex = 0;
    // Noise blocks are seeded by blockIndex, so each block differs, while both rigs get the same
    // in; only the toggled rig is bypassed, and only when bypassToggled is set.
    auto step = [&] (bool bypassToggled, bool silent)
    {
        const auto in = silent ? toggled.constant (block, 0.0f) : toggled.noise (block, static_cast<unsigned> (blockIndex));
        ++blockIndex;
        return std::make_pair (toggled.process (in, bypassToggled), reference.process (in));
    };

    for (int b = 0; b < 25; ++b) // 250 ms of noise
        step (false, false);

    // 500 ms bypassed with silent input: after about 70 ms the wet path is cut to exact 0.
    for (int b = 0; b < 50; ++b)
    {
        const auto [out, ref] = step (true, true);
        // From block 10, 100 ms into the bypass, the output must be exactly zero while the
        // reference, fed the same silence, still rings.
        if (b >= 10)
        {
            double refEnergy = 0.0;
            for (size_t c = 0; c < out.size(); ++c)
                for (size_t i = 0; i < block; ++i)
                {
                    ASSERT_EQ (out[c][i], 0.0f) << "bypassed block " << b << " still carries wet signal";
                    refEnergy += static_cast<double> (ref[c][i]) * ref[c][i];
                }
            ASSERT_GT (refEnergy, 0.0) << "the reference tail died: the test shows nothing";
        }
    }

    // Bypass off: the tail fades back in, then matches the never-bypassed instance bit for bit.
    const auto [firstOut, firstRef] = step (false, true);
    // The first sample after the bypass ends must be under 1 % of the reference and the last
    // sample of that block nonzero: the wet path comes back through a fade, and the reverb has
    // kept its tail through the bypass.
    EXPECT_LT (std::abs (firstOut[0][0]), std::abs (firstRef[0][0]) * 0.01f + 1e-12f) << "wet path must fade in, not jump";
    EXPECT_NE (firstOut[0][block - 1], 0.0f) << "the reverb tail must come back after bypass";

    for (int b = 0; b < 50; ++b)
    {
        const auto [out, ref] = step (false, true);
        // Blocks 0 to 24 (250 ms) leave the fade-in time to land; after that the two instances
        // must match exactly, which holds only if the bypass left the reverb state as the
        // reference has it.
        if (b < 25)
            continue;
        for (size_t c = 0; c < out.size(); ++c)
            for (size_t i = 0; i < block; ++i)
                ASSERT_EQ (out[c][i], ref[c][i]) << "tail after bypass differs in block " << b << " channel " << c;
    }
}

TEST (BlockRoutine, BypassGlidesTheDryGainToOneInsteadOfJumping)
{
    Rig rig (48000.0, 480);
    // Ten normal blocks let the gains settle at their defaults, so the bypass starts from Dry at
    // -5 dB with the wet path playing.
    for (int b = 0; b < 10; ++b)
        rig.process (rig.noise (480, static_cast<unsigned> (b)));

    const auto firstIn = rig.noise (480, 100);
    const auto firstOut = rig.process (firstIn, true);
    // At the first bypassed sample the dry gain is still near 0.56234 and the wet path still
    // plays, so the output must differ from the input.
    EXPECT_NE (firstOut[0][0], firstIn[0][0]) << "bypass must fade, not cut to the dry signal";

    for (int b = 0; b < 60; ++b) // 600 ms: both glides have landed
    {
        const auto in = rig.noise (480, static_cast<unsigned> (200 + b));
        const auto out = rig.process (in, true);
        // Blocks 50 to 59 come after 510 ms of bypass; by then the output must be the input
        // exactly, with dry at 1 and no wet signal.
        if (b < 50)
            continue;
        for (size_t c = 0; c < in.size(); ++c)
            for (size_t i = 0; i < in[c].size(); ++i)
                ASSERT_EQ (out[c][i], in[c][i]) << "a settled bypass must pass the input unchanged, block " << b;
    }
}

TEST (BlockRoutine, TheReportedTailLengthCoversTheRingingAfterTheInputStops)
{
    // The longest ringing: Mind at 100 % (2123 ms decay), all three voices, wet path only.
    constexpr double rate = 48000.0;
    constexpr size_t block = 480; // 10 ms
    Rig rig (rate, static_cast<int> (block));
    *rig->dryParam = -18.0f;
    *rig->wetParam = 0.0f;
    *rig->mindParam = 100.0f;
    *rig->voiceCountParam = 3;

    // RMS over every channel and sample of one block.
    auto blockRms = [] (const Channels& out)
    {
        double sum = 0.0;
        for (const auto& ch : out)
            for (auto x : ch)
                sum += static_cast<double> (x) * x;
        return std::sqrt (sum / static_cast<double> (out.size() * out[0].size()));
    };

    // One second of noise; the level of its last 100 ms is the reference.
    double reference = 0.0;
    for (int b = 0; b < 100; ++b)
    {
        const auto out = rig.process (rig.noise (block, static_cast<unsigned> (b)));
        // Blocks 90 to 99, the last 100 ms of noise, are averaged into the reference level.
        if (b >= 90)
            reference += blockRms (out) / 10.0;
    }
    ASSERT_GT (reference, 0.01) << "the wet path is silent: the test shows nothing";

    // Then silence, measured 10 ms at a time: the last window still above -60 dB ends the ringing.
    const double sixtyDbDown = reference * 0.001;
    // -60 dB in amplitude is a factor of 0.001. ringingEnds holds the end time of the last block
    // above that level, so a final loud block at b = 149 gives 1.5 s; a block that dips below and
    // rises again does not end the ringing early.
    double ringingEnds = 0.0;
    for (int b = 0; b < 400; ++b) // 4 s
        if (blockRms (rig.process (rig.constant (block, 0.0f))) > sixtyDbDown)
            ringingEnds = (b + 1) * 0.01;

    ASSERT_GT (ringingEnds, 1.0) << "the output should ring on for well over a second after the input stops";
    ASSERT_LT (ringingEnds, 4.0) << "the output never fell by 60 dB";
    // The reported tail must reach at least the end of the last ringing window.
    EXPECT_GE (rig->getTailLengthSeconds(), ringingEnds) << "the reported tail ends while the output still rings above -60 dB";
}

TEST (BlockRoutine, AZeroSampleBlockServesAPendingReset)
{
    Rig rig;
    // Defaults are captured before every parameter is moved to 0.37 normalised.
    const auto defaults = allValues (*rig);
    for (auto* parameter : rig->getParameters())
        parameter->setValueNotifyingHost (0.37f);
    ASSERT_NE (allValues (*rig), defaults) << "set-up failed to move the parameters";

    // The flag is raised directly and served by the empty block; afterwards it must be cleared and
    // every parameter back at its default.
    rig->instanceStorage->resetRequested = true;
    serveRequestsWithAnEmptyBlock (*rig);

    EXPECT_FALSE (rig->instanceStorage->resetRequested) << "the request must be taken";
    const auto after = allValues (*rig);
    for (size_t i = 0; i < after.size(); ++i)
        EXPECT_FLOAT_EQ (after[i], rig->getParameters()[static_cast<int> (i)]->getDefaultValue()) << "parameter " << i;
}

TEST (BlockRoutine, ResetAndRandomiseTogetherLeaveDefaultDryAndWetAndDrawTheRest)
{
    constexpr uint32_t seed = 99;
    Rig rig;
    // The seed fixes the processor's random draws, so a second rig with the same seed draws the
    // same values.
    ProcessorTestAccess::seed (*rig, seed);
    *rig->dryParam = -10.0f;
    *rig->wetParam = 2.0f;
    rig->instanceStorage->resetRequested = true;
    rig->instanceStorage->randomiseRequested = true;
    // Both requests are served from one bypassed block; afterwards Dry and Wet must hold their
    // defaults -5 and -1 dB, not the -10 and 2 set here, so the reset ran and the draw left them
    // alone.
    rig.process (rig.noise (512, 1), true); // a bypassed block serves requests too

    EXPECT_FALSE (rig->instanceStorage->resetRequested) << "reset not taken";
    EXPECT_FALSE (rig->instanceStorage->randomiseRequested) << "randomise not taken";
    EXPECT_EQ (rig->dryParam->get(), -5.0f) << "Dry must be back at its default";
    EXPECT_EQ (rig->wetParam->get(), -1.0f) << "Wet must be back at its default";

    // The same seed drawn from the defaults alone: the reset must come first and the
    // draw after it, so each of the other fourteen holds exactly that draw.
    Rig drawnOnly;
    ProcessorTestAccess::seed (*drawnOnly, seed);
    // drawnOnly starts from its defaults and only randomises, giving the draw a reset-first order
    // must reproduce.
    drawnOnly->instanceStorage->randomiseRequested = true;
    serveRequestsWithAnEmptyBlock (*drawnOnly);

    const auto params = rig->getParameters();
    const auto drawn = drawnOnly->getParameters();
    ASSERT_EQ (params.size(), 16) << "parameter count";
    // The loop starts at index 2, leaving the first two parameters out of the comparison.
    for (int i = 2; i < params.size(); ++i)
    {
        SCOPED_TRACE (params[i]->getName (64).toStdString());
        // With this seed no draw lands on its parameter's default, so a parameter the
        // draw skipped (or the reset undid) shows.
        EXPECT_NE (params[i]->getValue(), params[i]->getDefaultValue()) << "still at its default: not drawn";
        EXPECT_EQ (params[i]->getValue(), drawn[i]->getValue()) << "not the value the draw gives after a reset";
    }
}

TEST (BlockRoutine, RandomiseDrawsEachParameterFromTwoGeneratorOutputsInOrder)
{
    for (uint32_t seed : { 1u, 42u, 2024u })
    {
        SCOPED_TRACE (seed);
        Rig rig, expected;
        ProcessorTestAccess::seed (*rig, seed);
        rig->instanceStorage->randomiseRequested = true;
        serveRequestsWithAnEmptyBlock (*rig);

        std::mt19937 gen (seed);
        // Each uniform joins two 32-bit outputs, the first as the low word and the second as the
        // high, into a 64-bit integer divided by 2^64, giving a value in [0, 1).
        auto u = [&gen]
        {
            const double a = gen();
            const double b = gen();
            return (a + b * 4294967296.0) / 18446744073709551616.0;
        };
        *expected->voiceCountParam = static_cast<int> ((static_cast<double> (3.0f + 0.9f) - 1.0) * u() + 1.0);
        // Float parameters take start + (end - start) × u, worked in double and stored as float.
        auto draw = [&u] (juce::AudioParameterFloat& p)
        { p = static_cast<float> (p.range.start + (static_cast<double> (p.range.end) - p.range.start) * u()); };
        // Order is voice count, Mind, then per voice phase, depth, rate and shape: fourteen draws
        // of two outputs each, 28 generator outputs in all.
        draw (*expected->mindParam);
        for (size_t v = 0; v < 3; ++v)
        {
            draw (*expected->phaseParams[v]);
            draw (*expected->depthParams[v]);
            draw (*expected->rateParams[v]);
            draw (*expected->shapeParams[v]);
        }

        // Exact equality, so a change in draw order, word order or a skipped parameter shows.
        EXPECT_EQ (allValues (*rig), allValues (*expected)) << "drawn values differ from the two-output uniform draws";
    }
}

TEST (BlockRoutine, VoiceCountDrawsFollowWeightsOneOneAndPointNineAndDryWetNeverChange)
{
    Rig rig;
    ProcessorTestAccess::seed (*rig, 7);
    *rig->dryParam = -7.5f;
    *rig->wetParam = 1.2f;
    const float dry = rig->dryParam->get();
    const float wet = rig->wetParam->get();

    // At 20000 draws the standard error of a frequency near 0.34 is about 0.0034, so the 0.012
    // tolerance is more than three of them.
    const int draws = 20000;
    int counts[4] = {};
    bool fractionalShape = false;
    for (int i = 0; i < draws; ++i)
    {
        rig->instanceStorage->randomiseRequested = true;
        serveRequestsWithAnEmptyBlock (*rig);
        // counts has slots 0 to 3 indexed by the drawn voice count; slot 0 must stay empty.
        ++counts[rig->voiceCountParam->get()];
        const float shape = rig->shapeParams[0]->get();
        // One non-integral shape among all draws is enough.
        fractionalShape = fractionalShape || shape != std::floor (shape);
        ASSERT_EQ (rig->dryParam->get(), dry) << "randomise changed Dry at draw " << i;
        ASSERT_EQ (rig->wetParam->get(), wet) << "randomise changed Wet at draw " << i;
    }

    EXPECT_EQ (counts[0], 0) << "count 0 is outside the range";
    // Weights 1, 1 and 0.9 over their sum 2.9 give 0.345, 0.345 and 0.310.
    EXPECT_NEAR (counts[1] / double (draws), 1.0 / 2.9, 0.012) << "count 1 frequency";
    EXPECT_NEAR (counts[2] / double (draws), 1.0 / 2.9, 0.012) << "count 2 frequency";
    EXPECT_NEAR (counts[3] / double (draws), 0.9 / 2.9, 0.012) << "count 3 frequency";
    EXPECT_TRUE (fractionalShape) << "shapes have no step, so drawn shapes are fractional";
}

TEST (BlockRoutine, VoiceCountOpensThatManyVoiceGatesOnEveryChannel)
{
    Rig rig (44100.0, 256);
    *rig->voiceCountParam = 2;
    // One block makes the processor apply the voice count to the chorus.
    rig.process (rig.noise (256, 5));
    auto& chorus = ProcessorTestAccess::chorus (*rig);
    EXPECT_EQ (chorus.activeVoices, 2u) << "voices heard";
    // Each entry of voiceGains holds one set of gates; with two voices the first two targets are 1
    // and the third 0.
    for (const auto& gates : chorus.voiceGains)
    {
        EXPECT_EQ (gates[0].target, 1.0f) << "voice 1 gate";
        EXPECT_EQ (gates[1].target, 1.0f) << "voice 2 gate";
        EXPECT_EQ (gates[2].target, 0.0f) << "voice 3 gate";
    }
    EXPECT_NEAR (chorus.voices[0][0]->depth.target, 0.303f, 1e-6f) << "default Depth 15 sends 30.3 percent";

    *rig->depthParams[1] = 0.0f;
    // A further block carries the new Depth of index 1 into the voice depth target.
    rig.process (rig.noise (256, 6));
    EXPECT_NEAR (chorus.voices[1][1]->depth.target, 0.18f, 1e-6f) << "Depth 0 still modulates at 18 percent";
}

TEST (BlockRoutine, MonoOutputEqualsStereoLeftForEqualInputs)
{
    // Mind, voice count and one shape move away from their defaults so the reverb and all three
    // voices take part in the comparison.
    Rig mono (48000.0, 256, true), stereo (48000.0, 256);
    ASSERT_EQ (mono.channels(), 1) << "mono rig is not mono";
    for (auto* rig : { &mono, &stereo })
    {
        *(*rig)->mindParam = 60.0f;
        *(*rig)->voiceCountParam = 3;
        *(*rig)->shapeParams[1] = 1.5f;
    }

    for (int block = 0; block < 40; ++block)
    {
        const auto left = stereo.noise (256, static_cast<unsigned> (block + 10))[0];
        // Mono gets the left channel alone and stereo gets it on both channels; the left outputs
        // must agree exactly and the mono output must stay finite.
        const auto monoOut = mono.process ({ left });
        const auto stereoOut = stereo.process ({ left, left });
        for (size_t i = 0; i < left.size(); ++i)
        {
            ASSERT_EQ (monoOut[0][i], stereoOut[0][i]) << "block " << block << " sample " << i;
            ASSERT_TRUE (std::isfinite (monoOut[0][i])) << "non-finite output";
        }
    }
}

TEST (BlockRoutine, ABlockLongerThanPreparedSoundsLikeItsSlicesAndServesRequestsOnce)
{
    struct Case
    {
        int prepared;
        std::vector<int> hostBlocks;
    };
    // Each case sends host blocks shorter than, equal to and longer than the prepared size: 1000
    // samples at 64 is 15 slices of 64 plus one of 40, and a prepared size of 1 splits every block
    // into single samples.
    const Case cases[] = { { 64, { 200, 64, 1000, 7 } }, { 1, { 5, 3 } }, { 100, { 100, 101, 300 } } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.prepared);
        // Both rigs take the same settings and a pending reset, so whole and sliced start alike.
        Rig whole (44100.0, c.prepared), sliced (44100.0, c.prepared);
        for (auto* rig : { &whole, &sliced })
        {
            *(*rig)->mindParam = 80.0f;
            *(*rig)->voiceCountParam = 3;
            *(*rig)->dryParam = -3.0f;
            (*rig)->instanceStorage->resetRequested = true; // must be served once, before the first slice
        }

        unsigned seed = 1;
        for (int n : c.hostBlocks)
        {
            // Noise follows whole's channel count; both rigs are stereo here, so sliced gets the
            // same data.
            const auto in = whole.noise (static_cast<size_t> (n), seed++);
            const auto big = whole.process (in);

            Channels pieces (in.size());
            // Slices of at most the prepared size, each a separate call on sliced, with outputs
            // appended per channel.
            for (int start = 0; start < n; start += c.prepared)
            {
                const auto len = static_cast<size_t> (std::min (c.prepared, n - start));
                Channels slice;
                for (const auto& ch : in)
                    slice.emplace_back (ch.begin() + start, ch.begin() + start + static_cast<std::ptrdiff_t> (len));
                const auto out = sliced.process (slice);
                for (size_t ch = 0; ch < out.size(); ++ch)
                    pieces[ch].insert (pieces[ch].end(), out[ch].begin(), out[ch].end());
            }
            // Whole-block and sliced outputs must match sample for sample.
            EXPECT_EQ (big, pieces) << "a " << n << "-sample block differs from its slices";
        }
        // Dry was set to -3 dB, so only the served reset brings it back to its default of -5.
        EXPECT_EQ (whole->dryParam->get(), -5.0f) << "the pending reset was not served";
    }
}
