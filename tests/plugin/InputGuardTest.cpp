/*
 * Tests InputGuard::clean in its single-sample form and its block form, both out of place and in
 * place. NaNs and infinities must come out as 0, finite values beyond ±ceiling must be clamped to
 * it, and every other sample must pass bit for bit.
 */
#include "plugin/InputGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
using quorin::InputGuard;
using Limits = std::numeric_limits<float>;

bool sameBits(float a, float b)
{
    // Compares representations, so -0.0f and 0.0f count as different, which == would treat as
    // equal.
    return std::memcmp(&a, &b, sizeof(float)) == 0;
}
} // namespace

TEST(InputGuard, SilencesWhatIsNoNumberAndLimitsAbsurdValues)
{
    struct Case
    {
        float in, out;
    };
    // The last case is the smallest float above ceiling, showing that even the least overshoot is
    // clamped.
    const Case cases[] = {{Limits::quiet_NaN(), 0.0f},
                          {-Limits::quiet_NaN(), 0.0f},
                          {Limits::signaling_NaN(), 0.0f},
                          {Limits::infinity(), 0.0f},
                          {-Limits::infinity(), 0.0f},
                          {1.0e30f, InputGuard::ceiling},
                          {-1.0e30f, -InputGuard::ceiling},
                          {Limits::max(), InputGuard::ceiling},
                          {-Limits::max(), -InputGuard::ceiling},
                          {std::nextafter(InputGuard::ceiling, Limits::infinity()), InputGuard::ceiling}};

    for (const auto& c : cases)
    {
        EXPECT_TRUE(sameBits(InputGuard::clean(c.in), c.out)) << c.in;
        // In a block long enough for the vectorised loops, at every position.
        for (size_t position = 0; position < 37; ++position)
        {
            std::vector<float> block(37, 0.25f), cleaned(37);
            // One bad sample among 0.25 values, moved through every position, must change only
            // itself and never its neighbours.
            block[position] = c.in;
            InputGuard::clean(block.data(), cleaned.data(), static_cast<int>(block.size()));
            for (size_t i = 0; i < block.size(); ++i)
                ASSERT_TRUE(sameBits(cleaned[i], i == position ? c.out : 0.25f)) << c.in << " at " << position;
        }
    }
}

// Real signals, hot ones and tiny ones included, pass bit for bit, also in
// blocks long enough for the vectorised loop.
TEST(InputGuard, PassesEveryRealSampleBitForBit)
{
    // Denormals, negative zero and exactly ±ceiling are included: none of them may be flushed or
    // clamped.
    const std::vector<float> values{
        0.0f,  -0.0f,  Limits::denorm_min(), -1.0e-40f,           Limits::min(), 0.5f, -1.0f,
        16.0f, -63.9f, InputGuard::ceiling,  -InputGuard::ceiling};
    std::vector<float> block;
    for (int repeat = 0; repeat < 37; ++repeat)
        block.insert(block.end(), values.begin(), values.end());

    std::vector<float> cleaned(block.size());
    InputGuard::clean(block.data(), cleaned.data(), static_cast<int>(block.size()));
    auto inPlace = block;
    // Same pointer as source and destination, to check that in-place cleaning gives the same bits
    // as a separate output.
    InputGuard::clean(inPlace.data(), inPlace.data(), static_cast<int>(inPlace.size()));

    for (size_t i = 0; i < block.size(); ++i)
    {
        EXPECT_TRUE(sameBits(cleaned[i], block[i])) << block[i];
        EXPECT_TRUE(sameBits(inPlace[i], block[i])) << block[i];
        EXPECT_TRUE(sameBits(InputGuard::clean(block[i]), block[i])) << block[i];
    }
}
