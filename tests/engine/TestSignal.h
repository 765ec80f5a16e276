#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

/**
    A deterministic test signal for renders that are compared bit for bit: noise from a
    32-bit linear congruential generator (exact in float, no library maths) under a level
    that steps every 1500 samples, with a stretch of exact silence every fifth step.
    Different seeds give the left and right channels different signals.
*/
inline std::vector<float> testSignal (size_t numSamples, uint32_t seed)
{
    static constexpr float levels[] = { 0.9f, 0.35f, 0.6f, 0.15f, 0.0f };

    std::vector<float> signal (numSamples);
    uint32_t state = seed;
    for (size_t i = 0; i < numSamples; ++i)
    {
        state = state * 1664525u + 1013904223u;
        const float noise = static_cast<float> (state >> 8) / 16777216.0f - 0.5f;
        signal[i] = noise * levels[(i / 1500) % 5];
    }
    return signal;
}
