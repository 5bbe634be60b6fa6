#include "dsp/modules/DemandZeroArray.h"

#include <gtest/gtest.h>

#include <utility>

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
} // namespace
