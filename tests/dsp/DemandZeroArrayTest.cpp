#include "dsp/modules/DemandZeroArray.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace
{
TEST(DemandZeroArray, StartsAsZerosAndHandsItsMemoryOverWhenMoved)
{
    // 16 MB: spread over many pages, none of them written before.
    const std::size_t size = std::size_t{1} << 22;
    quorin::DemandZeroArray<float> array(size);
    ASSERT_EQ(array.size(), size);
    for (std::size_t i = 0; i < size; i += 1021)
        ASSERT_EQ(array[i], 0.0f) << i;

    array[size - 1] = 0.5f;
    auto* memory = array.data();

    // The memory changes owner, never is shared: the moved-from array is
    // empty, so that only one of them gives it back.
    quorin::DemandZeroArray<float> moved(std::move(array));
    EXPECT_EQ(moved.data(), memory);
    EXPECT_EQ(moved[size - 1], 0.5f);
    EXPECT_EQ(array.data(), nullptr);
    EXPECT_EQ(array.size(), 0u);

    quorin::DemandZeroArray<float> assigned(16);
    assigned = std::move(moved);
    EXPECT_EQ(assigned.data(), memory);
    EXPECT_EQ(moved.data(), nullptr);
}

// Made resident ahead, the array keeps what was written and reads zeros
// elsewhere, and moving it on element by element asks for memory again only
// past what it took last time.
TEST(DemandZeroArray, MakingElementsResidentAheadKeepsTheirValues)
{
    const std::size_t size = std::size_t{1} << 20;
    quorin::DemandZeroArray<float> array(size);
    array[3] = 0.25f;
    for (std::size_t i = 0; i < size; i += 7)
    {
        array.makeResidentAhead(i);
        ASSERT_EQ(array[i], i == 3 ? 0.25f : 0.0f) << i;
        array[i] = static_cast<float>(i);
    }
    array.makeResidentAhead(size); // past the end: nothing to take
    for (std::size_t i = 0; i < size; ++i)
        ASSERT_EQ(array[i], i % 7 == 0 ? static_cast<float>(i) : (i == 3 ? 0.25f : 0.0f)) << i;
}

#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
// Where the system can, the stretch after the element becomes resident at
// once, and the rest of the array stays without memory.
TEST(DemandZeroArray, TakesTheMemoryOfAStretchAheadAndNoMore)
{
    const auto pageSize = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t size = std::size_t{1} << 22;
    quorin::DemandZeroArray<float> array(size);
    array.makeResidentAhead(0);

    const auto bytes = size * sizeof(float);
    std::vector<unsigned char> residency((bytes + pageSize - 1) / pageSize);
    ASSERT_EQ(mincore(array.data(), bytes, residency.data()), 0);
    const auto resident = [&](std::size_t byte) { return (residency[byte / pageSize] & 1u) != 0; };
    EXPECT_TRUE(resident(0));
    EXPECT_TRUE(resident(60 * 1024));
    EXPECT_FALSE(resident(bytes / 2));
    EXPECT_FALSE(resident(bytes - 1));
}
#endif
} // namespace
