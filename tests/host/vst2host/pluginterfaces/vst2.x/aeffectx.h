// VST2 declarations for host_tests' own copy of JUCE's VST2 hosting classes.
//
// 1. Speaker arrangement. Debian's fst headers declare it with an open-ended
//    speaker array, so its sizeof covers only the two leading ints. JUCE's hosting
//    code sizes its arrangement buffers as sizeof (VstSpeakerArrangement) plus room
//    for any speakers beyond eight, then writes one entry per channel: against the
//    open-ended struct every prepareToPlay writes past the end of a heap block.
//    Here fst's struct keeps its place under another name, and VstSpeakerArrangement
//    becomes the same layout with eight speakers built in.
//
// 2. Effect opcodes. fst gives the opcodes it has not identified made-up numbers
//    (100000 plus a line number). A host built on them would send, for example, a
//    bypass request that no real plug-in knows, and would hide a plug-in that does
//    not understand the real one. The opcodes that JUCE's hosting sends get the
//    numbers of the VST 2.4 interface here, so host_tests talks to the module the
//    way a real host does.
//
// JUCE includes this file (and aeffect.h, which forwards here) inside its
// namespace Vst2, so everything below lands in that namespace too.
#pragma once

#define VstSpeakerArrangement FstOpenEndedSpeakerArrangement
#define effConnectInput fstUnknownEffConnectInput
#define effConnectOutput fstUnknownEffConnectOutput
#define effEditTop fstUnknownEffEditTop
#define effSetBypass fstUnknownEffSetBypass
#define effGetTailSize fstUnknownEffGetTailSize
#define effIdle fstUnknownEffIdle
#define effKeysRequired fstUnknownEffKeysRequired

// fst marks its open questions with #warning; they are not this program's to answer.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wcpp"
#include <pluginterfaces/fst/aeffectx.h>
#pragma GCC diagnostic pop

#undef VstSpeakerArrangement
#undef effConnectInput
#undef effConnectOutput
#undef effEditTop
#undef effSetBypass
#undef effGetTailSize
#undef effIdle
#undef effKeysRequired

/** Effect opcodes that fst leaves unidentified, with their VST 2.4 numbers. */
enum
{
    effEditTop = 20,
    effConnectInput = 31,
    effConnectOutput = 32,
    effSetBypass = 44,
    effGetTailSize = 52,
    effIdle = 53,
    effKeysRequired = 57
};

struct VstSpeakerArrangement
{
    int type;
    int numChannels;
    VstSpeakerProperties speakers[8];
};

static_assert (offsetof (VstSpeakerArrangement, type) == offsetof (FstOpenEndedSpeakerArrangement, type),
               "speaker arrangement layout differs from fst's");
static_assert (offsetof (VstSpeakerArrangement, numChannels) == offsetof (FstOpenEndedSpeakerArrangement, numChannels),
               "speaker arrangement layout differs from fst's");
static_assert (offsetof (VstSpeakerArrangement, speakers) == offsetof (FstOpenEndedSpeakerArrangement, speakers),
               "speaker arrangement layout differs from fst's");
static_assert (sizeof (VstSpeakerArrangement) == offsetof (VstSpeakerArrangement, speakers) + 8 * sizeof (VstSpeakerProperties),
               "speaker arrangement must hold eight speakers without padding");
