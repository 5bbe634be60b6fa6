#pragma once

#include <cstddef>

namespace test
{
// Counts heap allocations made on the calling thread while the counter lives.
// The test binary replaces the global operator new to feed it, so anything that
// allocates inside a measured region (processBlock, a module's process) shows up.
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
