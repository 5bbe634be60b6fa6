#include "dsp/modules/DemandZeroArray.h"

#include <cstdint>
#include <new>

#if defined(_WIN32)
#define NOMINMAX
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace quorin::detail
{
// Anonymous pages come from the system zeroed and are only backed by memory on
// their first write. (Large blocks from malloc usually are too, but not
// reliably: the allocator may hand out recycled, already resident memory.)
void* reserveZeroedPages(std::size_t bytes)
{
#if defined(_WIN32)
    auto* memory = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (memory == nullptr)
        throw std::bad_alloc();
    return memory;
#else
    auto* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        throw std::bad_alloc();
#ifdef MADV_NOHUGEPAGE
    // A transparent huge page would make the first write in every 2 MB zero
    // the whole of it on the audio thread, and make the line resident in 2 MB
    // steps; plain pages keep each first touch small.
    madvise(memory, bytes, MADV_NOHUGEPAGE);
#endif
    return memory;
#endif
}

void makePagesResident(void* memory, std::size_t bytes) noexcept
{
#if defined(MADV_POPULATE_WRITE)
    // The call wants the start of a page; the page the range starts in is
    // taken with it (it may be resident already, which costs nothing).
    static const auto pageSize = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(memory);
    const auto pageStart = start - start % pageSize;
    madvise(reinterpret_cast<void*>(pageStart), bytes + (start - pageStart), MADV_POPULATE_WRITE);
#else
    static_cast<void>(memory);
    static_cast<void>(bytes);
#endif
}

void releaseZeroedPages(void* memory, std::size_t bytes) noexcept
{
#if defined(_WIN32)
    static_cast<void>(bytes);
    VirtualFree(memory, 0, MEM_RELEASE);
#else
    munmap(memory, bytes);
#endif
}
} // namespace quorin::detail
