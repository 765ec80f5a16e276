// The global allocation functions of engine_bench, with a size header in front of every
// block so that releases can be counted too.
#include "AllocationCounter.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace
{
// Bytes requested through the allocation functions and not yet released; the header and the
// alignment padding are not counted.
std::atomic<int64_t> live { 0 };
// The highest value live has reached since the last resetPeak; only allocate raises it.
std::atomic<int64_t> peak { 0 };

/** Sits just before every block handed out: its size and the start of what malloc gave. */
struct Header
{
    std::size_t size;
    void* base;
};
// Header sits directly below the pointer handed out, so release can find it from the user pointer
// alone.
static_assert (sizeof (Header) <= 16, "the header must fit the default alignment");

void* allocate (std::size_t size, std::size_t alignment)
{
    // Raising small alignments to 16 gives plain new 16-byte blocks; the mask below needs a power
    // of two, which std::align_val_t values are.
    if (alignment < 16)
        alignment = 16;

    // Extra room for the header plus worst-case rounding: with base 0x1008, 16 bytes of header and
    // alignment 16, user lands at 0x1020, ending within the block.
    auto* base = static_cast<char*> (std::malloc (size + alignment + sizeof (Header)));
    if (base == nullptr)
        throw std::bad_alloc();

    // Rounds base plus the header up to the next multiple of alignment, so the header always fits
    // between base and user.
    const auto user = (reinterpret_cast<std::uintptr_t> (base) + sizeof (Header) + alignment - 1) & ~(static_cast<std::uintptr_t> (alignment) - 1);
    auto* header = reinterpret_cast<Header*> (user - sizeof (Header));
    header->size = size;
    header->base = base;

    // fetch_add returns the old total, so adding size gives the total after this block.
    const auto now = live.fetch_add (static_cast<int64_t> (size)) + static_cast<int64_t> (size);
    auto highest = peak.load();
    // On failure compare_exchange_weak reloads highest; the loop stops once peak is at least now.
    while (now > highest && ! peak.compare_exchange_weak (highest, now))
    {
    }
    return reinterpret_cast<void*> (user);
}

void release (void* p) noexcept
{
    // Deleting null changes no counter.
    if (p == nullptr)
        return;
    auto* header = reinterpret_cast<Header*> (static_cast<char*> (p) - sizeof (Header));
    live.fetch_sub (static_cast<int64_t> (header->size));
    // Frees the start malloc gave, not p, which lies past the header and padding.
    std::free (header->base);
}

void* allocateNoThrow (std::size_t size, std::size_t alignment) noexcept
{
    try
    {
        return allocate (size, alignment);
    }
    catch (...)
    {
        // The nothrow forms turn bad_alloc into a null result.
        return nullptr;
    }
}
} // namespace

int64_t AllocationCounter::liveBytes() noexcept { return live.load(); }
int64_t AllocationCounter::peakBytes() noexcept { return peak.load(); }
void AllocationCounter::resetPeak() noexcept { peak.store (live.load()); }

void* operator new (std::size_t size) { return allocate (size, 16); }
void* operator new[] (std::size_t size) { return allocate (size, 16); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return allocateNoThrow (size, 16); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return allocateNoThrow (size, 16); }
void* operator new (std::size_t size, std::align_val_t a) { return allocate (size, static_cast<std::size_t> (a)); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocate (size, static_cast<std::size_t> (a)); }
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return allocateNoThrow (size, static_cast<std::size_t> (a)); }
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return allocateNoThrow (size, static_cast<std::size_t> (a)); }
// Every delete form ignores its size and alignment arguments, since the header records what
// release needs.
void operator delete (void* p) noexcept { release (p); }
void operator delete[] (void* p) noexcept { release (p); }
void operator delete (void* p, std::size_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t) noexcept { release (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete (void* p, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p); }
