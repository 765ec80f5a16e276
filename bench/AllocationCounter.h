#pragma once

#include <cstdint>

/**
    Heap accounting for the benchmarks: AllocationCounter.cpp replaces the global
    allocation functions of engine_bench with ones that keep every block's size, so the
    program knows how many bytes are live at any moment and the highest count reached
    since the last reset. Plain C++ (malloc and free underneath): it builds and runs
    wherever the benchmarks do.
*/
namespace AllocationCounter
{
/** Bytes allocated through operator new and not yet released. */
int64_t liveBytes() noexcept;

/** The highest liveBytes() since the last resetPeak(). */
int64_t peakBytes() noexcept;

/** Starts a new peak from the bytes live now. */
void resetPeak() noexcept;
} // namespace AllocationCounter
