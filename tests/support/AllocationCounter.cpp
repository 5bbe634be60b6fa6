#include "support/AllocationCounter.h"

#include <cerrno>
#include <cstdlib>

// Whether a sanitizer's runtime owns the C heap of this build. It replaces malloc and its kin with
// its own, and a second replacement here would hand out memory the sanitizer knows nothing of; the
// runtime's allocation hooks are the counter's source instead.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VORNALT_SANITIZER_OWNS_THE_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VORNALT_SANITIZER_OWNS_THE_HEAP 1
#endif
#endif
#ifndef VORNALT_SANITIZER_OWNS_THE_HEAP
#define VORNALT_SANITIZER_OWNS_THE_HEAP 0
#endif

namespace
{
// Read inside malloc itself: plain values in the executable's own thread-local storage, which
// needs no allocation to reach.
thread_local bool countingOnThisThread = false;
thread_local std::size_t heapCallsOnThisThread = 0;

void countHeapCall() noexcept
{
    if (countingOnThisThread)
        ++heapCallsOnThisThread;
}
} // namespace

#if VORNALT_SANITIZER_OWNS_THE_HEAP
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, std::size_t),
                                                         void (*freeHook)(const volatile void*));

namespace
{
// The runtime calls these for every allocation and release of its heap, operator new and delete
// included (ThreadSanitizer's leaves aligned_alloc and posix_memalign out).
const int hooksInstalled =
    __sanitizer_install_malloc_and_free_hooks([](const volatile void*, std::size_t) { countHeapCall(); },
                                              [](const volatile void* p)
                                              {
                                                  if (p != nullptr)
                                                      countHeapCall();
                                              });
} // namespace
#else
// glibc's own allocator under its exported names: the functions below put the counter in front of
// it, so that everything in the process that takes memory from the heap is seen: JUCE's HeapBlock,
// AudioBuffer and Array, in the plug-in's binary as well as here, and operator new and delete,
// which take their memory from malloc.
extern "C"
{
    void* __libc_malloc(std::size_t);
    void* __libc_calloc(std::size_t, std::size_t);
    void* __libc_realloc(void*, std::size_t);
    void* __libc_memalign(std::size_t, std::size_t);
    void __libc_free(void*);

    void* malloc(std::size_t size)
    {
        countHeapCall();
        return __libc_malloc(size);
    }

    void* calloc(std::size_t count, std::size_t size)
    {
        countHeapCall();
        return __libc_calloc(count, size);
    }

    void* realloc(void* p, std::size_t size)
    {
        countHeapCall();
        return __libc_realloc(p, size);
    }

    void* memalign(std::size_t alignment, std::size_t size)
    {
        countHeapCall();
        return __libc_memalign(alignment, size);
    }

    void* aligned_alloc(std::size_t alignment, std::size_t size)
    {
        countHeapCall();
        return __libc_memalign(alignment, size);
    }

    int posix_memalign(void** result, std::size_t alignment, std::size_t size)
    {
        countHeapCall();
        if (alignment == 0 || alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0)
            return EINVAL;
        auto* p = __libc_memalign(alignment, size);
        if (p == nullptr)
            return ENOMEM;
        *result = p;
        return 0;
    }

    void free(void* p)
    {
        if (p != nullptr)
            countHeapCall();
        __libc_free(p);
    }
}

#endif

namespace test
{
AllocationCounter::AllocationCounter()
    : startCount(heapCallsOnThisThread)
    , wasCounting(countingOnThisThread)
{
    countingOnThisThread = true;
}

AllocationCounter::~AllocationCounter()
{
    countingOnThisThread = wasCounting;
}

std::size_t AllocationCounter::count() const
{
    return heapCallsOnThisThread - startCount;
}
} // namespace test
