#pragma once

#include <algorithm>
#include <cstddef>
#include <type_traits>
#include <utility>

namespace quorin
{
namespace detail
{
// Reserves `bytes` of zeroed memory from the operating system, backed by
// physical pages only where it is written; throws std::bad_alloc on failure.
void* reserveZeroedPages(std::size_t bytes);
void releaseZeroedPages(void* memory, std::size_t bytes) noexcept;
// Asks the system to back the pages of [memory, memory + bytes) now, in one
// call, as their first writes would one page fault at a time. Where the
// system cannot, the pages are left to those faults.
void makePagesResident(void* memory, std::size_t bytes) noexcept;
} // namespace detail

// An array of zeros whose memory is taken when it is created but only becomes
// resident where it is written: a long audio line that is never used costs no
// memory, and one that fills up grows into its memory as it fills.
//
// Creating one allocates (not for the audio thread). The first write into
// each page of memory (4 KB) costs one minor page fault, in which the system
// supplies a zeroed page: a few microseconds of kernel time, and the only cost
// the audio thread pays for the memory. An array written in order can take
// its pages a stretch at a time instead (makeResidentAhead()), which spares
// most of the faults' own cost. Reading an element that was never written
// gives 0.
template<typename T>
class DemandZeroArray
{
    static_assert(std::is_trivial_v<T>, "the system's zeroed pages must be valid elements");

public:
    DemandZeroArray() noexcept = default;

    explicit DemandZeroArray(std::size_t numElements)
        : elements(numElements > 0 ? static_cast<T*>(detail::reserveZeroedPages(numElements * sizeof(T))) : nullptr)
        , count(numElements)
    {
    }

    ~DemandZeroArray() { release(); }

    DemandZeroArray(DemandZeroArray&& other) noexcept
        : elements(std::exchange(other.elements, nullptr))
        , count(std::exchange(other.count, 0))
        , residentEnd(std::exchange(other.residentEnd, 0))
    {
    }

    DemandZeroArray& operator=(DemandZeroArray&& other) noexcept
    {
        if (this != &other)
        {
            release();
            elements = std::exchange(other.elements, nullptr);
            count = std::exchange(other.count, 0);
            residentEnd = std::exchange(other.residentEnd, 0);
        }
        return *this;
    }

    DemandZeroArray(const DemandZeroArray&) = delete;
    DemandZeroArray& operator=(const DemandZeroArray&) = delete;

    std::size_t size() const noexcept { return count; }
    T* data() noexcept { return elements; }
    const T* data() const noexcept { return elements; }
    T& operator[](std::size_t index) noexcept { return elements[index]; }
    const T& operator[](std::size_t index) const noexcept { return elements[index]; }

    // For an array written in order from its start: makes element `index`
    // resident before its first write, together with the elements of the
    // next stretch of pages (about 64 KB), so that the memory is taken a
    // stretch at a time instead of one page fault per 4 KB. A page fault
    // costs far more time than supplying the zeroed page itself; this way
    // the array still only grows into its memory as it fills.
    void makeResidentAhead(std::size_t index) noexcept
    {
        if (index < residentEnd || index >= count)
            return;
        const auto end = std::min(count, index + elementsPerStretch);
        detail::makePagesResident(elements + residentEnd, (end - residentEnd) * sizeof(T));
        residentEnd = end;
    }

private:
    static constexpr std::size_t elementsPerStretch = std::max(std::size_t{1}, std::size_t{65536} / sizeof(T));

    void release() noexcept
    {
        if (elements != nullptr)
            detail::releaseZeroedPages(elements, count * sizeof(T));
        elements = nullptr;
        count = 0;
        residentEnd = 0;
    }

    T* elements = nullptr;
    std::size_t count = 0;
    // Elements below this one were made resident ahead of their writes.
    std::size_t residentEnd = 0;
};
} // namespace quorin
