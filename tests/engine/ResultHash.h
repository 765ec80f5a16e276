#pragma once

#include <cstdint>

// FNV-1a (64-bit) taken one whole 32-bit result at a time (not byte by byte: one multiply
// per result keeps an exhaustive sweep fast). The tests hash results that must be the same
// on every platform: the Linux run proves them and fixes the hash, and the Windows build,
// run under Wine, must give the same hash.

/** The hash of no results. */
constexpr uint64_t fnvOffset = 0xcbf29ce484222325ull;

/** The hash after one more result. */
constexpr uint64_t fnvStep (uint64_t hash, uint64_t word) { return (hash ^ word) * 0x100000001b3ull; }
