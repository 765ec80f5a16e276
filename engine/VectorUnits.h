#pragma once

#include <atomic>
#include <utility>

/**
    Which vector instructions the engine's block loops run, decided here for the whole engine.

    A block loop (a kernel) is compiled twice: for any x86-64 processor (SSE2), and for
    processors with AVX2, which runs it eight samples wide. Both compilations do the same
    single-precision operations in the same order (no fused multiply-add: AVX2 alone does not
    have it, and every engine source is built with -ffp-contract=off), so they give the same
    bits; the golden renders check both. The AVX2 compilation runs where the processor and the
    operating system support it; other compilers and processors run the baseline one only.

    To give a function both compilations, write its body as a LARKSPIRE_INLINE function (the
    kernel; the helpers it calls are LARKSPIRE_INLINE too, so that they are compiled into each
    version) and call it through run:

        LARKSPIRE_INLINE void scaleOn (float* x, int n, float g) noexcept { ... }
        ...
        VectorUnits::run<scaleOn> (x, n, g);

    run checks wide() once per call, so a kernel should do a block's worth of work.
*/
namespace VectorUnits
{
namespace detail
{
/** What wide() returns: AVX2 is there and allowed. Set at start-up and by allowWide. */
extern std::atomic<bool> wideChosen;
} // namespace detail

/** True when the block loops run their AVX2 versions. Any thread; inline, as run asks it for every kernel call. */
inline bool wide() noexcept
{
    return detail::wideChosen.load (std::memory_order_relaxed);
}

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

namespace VectorUnits
{
namespace detail
{
/** The kernel compiled for any x86-64 processor. */
template <auto kernel, typename... Args>
decltype (auto) baseline (Args&&... args) noexcept
{
    return kernel (std::forward<Args> (args)...);
}

#if LARKSPIRE_WIDE_DISPATCH
/** The kernel compiled for AVX2 (only called where wide() holds). */
template <auto kernel, typename... Args>
LARKSPIRE_WIDE_FUNCTION decltype (auto) avx2 (Args&&... args) noexcept
{
    return kernel (std::forward<Args> (args)...);
}
#endif
} // namespace detail

/** Calls kernel (args...) in the compilation that wide() chooses. Audio thread; no allocation. */
template <auto kernel, typename... Args>
LARKSPIRE_INLINE decltype (auto) run (Args&&... args) noexcept
{
#if LARKSPIRE_WIDE_DISPATCH
    if (wide())
        return detail::avx2<kernel> (std::forward<Args> (args)...);
#endif
    return detail::baseline<kernel> (std::forward<Args> (args)...);
}
} // namespace VectorUnits
