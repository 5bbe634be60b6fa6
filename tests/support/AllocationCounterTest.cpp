#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <thread>

namespace
{
// Reached through pointers the optimiser cannot see through, so that no allocation below is
// folded away with its release.
void* (*volatile heapMalloc)(std::size_t) = std::malloc;
void* (*volatile heapCalloc)(std::size_t, std::size_t) = std::calloc;
void* (*volatile heapRealloc)(void*, std::size_t) = std::realloc;
void* (*volatile heapAlignedAlloc)(std::size_t, std::size_t) = std::aligned_alloc;
int (*volatile heapPosixMemalign)(void**, std::size_t, std::size_t) = posix_memalign;
void (*volatile heapFree)(void*) = std::free;

void* nothing()
{
    return nullptr;
}
void* someMemory()
{
    return heapMalloc(64);
}
void* someArray()
{
    return new int[4];
}
void releaseWithFree(void* p)
{
    heapFree(p);
}
void releaseArray(void* p)
{
    delete[] static_cast<int*>(p);
}

// Every way in which code takes memory from the heap or gives it back is counted.
TEST(AllocationCounterTest, SeesEveryKindOfHeapCall)
{
    const struct
    {
        const char* what;
        void* (*before)();               // outside the count
        void* (*measured)(void* before); // the one heap call counted
        void (*after)(void* measured);   // outside the count
    } cases[] = {
        {"malloc", nothing, [](void*) { return heapMalloc(32); }, releaseWithFree},
        {"calloc", nothing, [](void*) { return heapCalloc(4, 8); }, releaseWithFree},
        {"realloc", someMemory, [](void* p) { return heapRealloc(p, 4096); }, releaseWithFree},
        {"aligned_alloc", nothing, [](void*) { return heapAlignedAlloc(64, 128); }, releaseWithFree},
        {"posix_memalign", nothing,
         [](void*)
         {
             void* p = nullptr;
             return heapPosixMemalign(&p, 64, 128) == 0 ? p : nullptr;
         },
         releaseWithFree},
        {"free", someMemory,
         [](void* p)
         {
             heapFree(p);
             return nothing();
         },
         releaseWithFree},
        {"operator new", nothing, [](void*) { return someArray(); }, releaseArray},
        {"operator delete", someArray,
         [](void* p)
         {
             releaseArray(p);
             return nothing();
         },
         releaseWithFree},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto* taken = c.before();
        void* result = nullptr;
        std::size_t counted = 0;
        {
            const test::AllocationCounter counter;
            result = c.measured(taken);
            counted = counter.count();
        }
        // A sanitizer's hooks see a realloc as a new block and the release of the old one.
        EXPECT_GE(counted, 1u);
        EXPECT_LE(counted, 2u);
        c.after(result);
    }
}

std::size_t heapCallsCountedWhileAThreadRuns(std::function<void()> work)
{
    const test::AllocationCounter counter;
    std::thread(std::move(work)).join();
    return counter.count();
}

// Only the measuring thread's calls count, and a counter that ends stops only its own count.
TEST(AllocationCounterTest, CountsTheMeasuringThreadWhileItLives)
{
    heapCallsCountedWhileAThreadRuns([] {});
    EXPECT_EQ(heapCallsCountedWhileAThreadRuns([] { heapFree(heapMalloc(16)); }),
              heapCallsCountedWhileAThreadRuns([] {}));

    std::size_t counted = 0;
    {
        const test::AllocationCounter counter;
        {
            const test::AllocationCounter inner;
        }
        heapFree(heapMalloc(16));
        counted = counter.count();
    }
    EXPECT_EQ(counted, 2u);
}
} // namespace
