#pragma once

/**
    Which vector instructions the engine's block loops run.

    The block loops (the reverb's chunks, the chorus lines' pieces) are compiled twice:
    for any x86-64 processor (SSE2), and for processors with AVX2, which runs them eight
    samples wide. Both compilations do the same single-precision operations in the same
    order (no fused multiply-add: AVX2 alone does not have it, and the engine is built
    with -ffp-contract=off), so they give the same bits; the golden renders check both.
    The AVX2 versions are chosen at run time, where the processor and the operating
    system support them; other compilers and processors run the baseline loops only.
*/
namespace VectorUnits
{
/** True when the block loops run their AVX2 versions. Any thread. */
bool wide() noexcept;

/** For tests: false runs the baseline loops even where AVX2 is there; true goes back to what the processor offers. */
void allowWide (bool allowed) noexcept;
} // namespace VectorUnits

#if defined(__GNUC__) && defined(__x86_64__)
// GCC and Clang on x86-64 (MinGW included): a function can be compiled for AVX2 alone,
// and the helpers it uses are inlined into it so that they are compiled for AVX2 too.
#define LARKSPIRE_WIDE_DISPATCH 1
#define LARKSPIRE_WIDE_FUNCTION __attribute__ ((target ("avx2")))
#define LARKSPIRE_INLINE __attribute__ ((always_inline)) inline
#else
#define LARKSPIRE_WIDE_DISPATCH 0
#define LARKSPIRE_WIDE_FUNCTION
#define LARKSPIRE_INLINE inline
#endif
