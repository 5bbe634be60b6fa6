#pragma once

#include <cstddef>

namespace test
{
// Counts the heap calls made on the calling thread while the counter lives: every
// allocation (operator new, malloc, calloc, realloc, aligned_alloc, posix_memalign)
// and every release of memory (delete, free). The test binary puts itself in front
// of the C heap to feed it (or, where a sanitizer owns the heap, listens to the
// sanitizer's hooks), so anything that takes or gives back memory inside a measured
// region (processBlock, a module's process) shows up, in a loaded plug-in too.
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();

    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    std::size_t count() const;

private:
    std::size_t startCount;
    bool wasCounting;
};
} // namespace test
