#include "engine/VectorUnits.h"

#include <atomic>

namespace
{
bool processorRunsAvx2() noexcept
{
#if LARKSPIRE_WIDE_DISPATCH
    // Checks the processor's AVX2 flag and that the operating system saves the AVX registers.
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") != 0;
#else
    return false;
#endif
}

const bool available = processorRunsAvx2();
} // namespace

std::atomic<bool> VectorUnits::detail::wideChosen { available };

void VectorUnits::allowWide (bool allow) noexcept
{
    detail::wideChosen.store (available && allow, std::memory_order_relaxed);
}
