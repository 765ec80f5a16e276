#pragma once

/** Copies count floats from source to destination (the arrays must not overlap). Any thread; no allocation. */
void copyFloats (const float* source, float* destination, int count) noexcept;

/** Sets count floats at destination to 0. Any thread; no allocation. */
void zeroFloats (float* destination, int count) noexcept;
