#include "dsp/afw/FastTanh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// The saturation's tanh stands in for std::tanh on gains that are divided by
// the level again, so it must be as accurate relative to the value for tiny
// arguments as for large ones: within 4 units in the last place from 1e-300
// to 30, 0 at 0, exactly 1 from 20 on, and 1 (not a crash) for infinity and
// NaN.
TEST(FastTanh, IsTheLibraryTanhWithinFourUlps)
{
    for (int decade = -300; decade <= 1; ++decade)
        for (int step = 0; step < 2000; ++step)
        {
            const double u = std::pow(10.0, decade + step / 2000.0);
            const double expected = std::tanh(u);
            const double ulp = std::nextafter(expected, 2.0) - expected;
            ASSERT_LE(std::abs(afw::dsp::tanhOfNonNegative(u) - expected), 4.0 * ulp) << u;
        }

    EXPECT_EQ(afw::dsp::tanhOfNonNegative(0.0), 0.0);
    for (const double u :
         {20.0, 25.0, 1e300, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()})
        EXPECT_EQ(afw::dsp::tanhOfNonNegative(u), 1.0) << u;
}
